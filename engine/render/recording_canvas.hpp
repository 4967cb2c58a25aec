#pragma once
// A painter that draws nothing and keeps every call, already mapped to target coordinates
// and with the modulation applied: what tests use to check, without a window, what a node
// or a control draws (which texts, which colours, where, into which off-screen view).
// Main thread, tests and tools.
#include <string>
#include <vector>

#include "engine/render/painter.hpp"

namespace velmora::engine {

class RecordingCanvas final : public Painter {
public:
    enum class Kind { Rect, Texture, Triangles, Text };
    struct Call {
        Kind kind;
        Rect rect;            // target-space bounds (rectangles, textures, text)
        Color color;          // fill colour, tint or text colour, modulation included
        std::string text;     // text calls
        std::string texture;  // texture name (texture and textured triangle calls)
        TextStyle style;      // text calls
        size_t vertex_count = 0;
        Rect source;          // texture calls: the source rectangle asked for
        bool flip_h = false;  // texture calls
        bool flip_v = false;
        std::string target;  // name of the off-screen texture drawn into; empty = the view
        int clip_depth = 0;  // clips in force when the call was made
    };

    void fill_rect(const Rect& rect, const Color& color) override;
    void draw_texture(const std::shared_ptr<const Texture>& texture, const Rect& dest, const Rect& source,
                      const Color& tint, bool flip_h, bool flip_v) override;
    void draw_triangles(std::span<const Vertex> vertices, const std::shared_ptr<const Texture>& texture) override;
    void draw_text(std::string_view text, Vec2 top_left, const TextStyle& style) override;
    void push_clip(const Rect& rect) override;
    void pop_clip() override;
    bool begin_offscreen(const std::shared_ptr<const Texture>& target, const Color& clear) override;
    void end_offscreen() override;

    const std::vector<Call>& calls() const { return _calls; }
    void clear() { _calls.clear(); }
    // Every text drawn, in order.
    std::vector<std::string> texts() const;
    bool drew_text_containing(std::string_view needle) const;
    // Calls that drew a texture of that name (texture and textured triangle calls), in order.
    std::vector<const Call*> calls_with_texture(std::string_view name) const;

private:
    Rect map(const Rect& r) const;
    Call& record(Kind kind, const Rect& rect, const Color& color);
    std::vector<Call> _calls;
    std::vector<std::string> _targets;
    int _clip_depth = 0;
};

}  // namespace velmora::engine
