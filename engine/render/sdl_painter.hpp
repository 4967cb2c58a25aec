#pragma once
// The painter of a window: draws on an SDL renderer (hardware or software). It uploads
// each texture the first time it is drawn and keeps the upload while the texture lives,
// gives render-target textures (off-screen views) a drawable SDL texture, renders each
// distinct text once per font, size and outline and reuses the picture (coloured at draw
// time) while it keeps being drawn, and keeps the clip stack of the current target.
// Colours above 1 are clamped (SDL modulation cannot brighten). Text without a usable font
// is drawn as outlined boxes, one per character, so a missing font shows and never
// crashes. Owned by the RenderWindow; main thread, clients.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/image.hpp"
#include "engine/render/painter.hpp"

struct SDL_Renderer;
struct SDL_Texture;

namespace velmora::engine {

class SdlPainter final : public Painter {
public:
    // Text pictures not drawn for this many frames are released.
    static constexpr uint64_t TEXT_KEEP_FRAMES = 120;
    static constexpr size_t TEXT_CACHE_LIMIT = 4096;
    // Longer texts are cut before they reach the font renderer.
    static constexpr size_t MAX_TEXT_BYTES = 4096;

    explicit SdlPainter(SDL_Renderer* renderer);
    ~SdlPainter() override;
    SdlPainter(const SdlPainter&) = delete;
    SdlPainter& operator=(const SdlPainter&) = delete;

    void fill_rect(const Rect& rect, const Color& color) override;
    void draw_texture(const std::shared_ptr<const Texture>& texture, const Rect& dest, const Rect& source,
                      const Color& tint, bool flip_h, bool flip_v) override;
    void draw_triangles(std::span<const Vertex> vertices, const std::shared_ptr<const Texture>& texture) override;
    void draw_text(std::string_view text, Vec2 top_left, const TextStyle& style) override;
    void push_clip(const Rect& rect) override;
    void pop_clip() override;
    bool begin_offscreen(const std::shared_ptr<const Texture>& target, const Color& clear) override;
    void end_offscreen() override;

    // Clears the current target.
    void clear(const Color& color);
    // Releases uploads of textures that are gone and text pictures no longer drawn; call
    // once per presented frame.
    void end_frame();
    // The pixels of the current target (the window when no off-screen view is open), or of
    // a drawn render-target texture; nothing when the renderer cannot read them back.
    std::optional<Image> read_pixels();
    std::optional<Image> read_texture(const std::shared_ptr<const Texture>& texture);
    // What the GPU holds of a texture at `grid` x `grid` points: cell (gx, gy) of the
    // answer is the texture's pixel at x = int((gx + 0.5) * width / grid), y likewise.
    // The texture is uploaded first when it was never drawn; the points are copied,
    // unblended, into a scratch target of `grid` pixels a side and read back there, so
    // the window's frame is left alone. Nothing when the texture cannot be uploaded or
    // the renderer cannot draw into a target or read it back.
    std::optional<Image> read_texture_samples(const std::shared_ptr<const Texture>& texture, int grid);

    // Destroys the uploads of textures loaded from that packaged path (however it is
    // written), so a picture put in the path's place is uploaded afresh and the old one's
    // GPU copy does not wait for its last holder. A holder that draws the old texture
    // again uploads it again.
    void forget_uploads_of(std::string_view packaged_path);

    size_t upload_count() const { return _uploads.size(); }
    // Bytes of video memory held by the uploads and text pictures (four per pixel).
    size_t upload_bytes() const;
    size_t text_cache_size() const { return _texts.size(); }

private:
    struct Upload {
        std::weak_ptr<const Texture> texture;
        SDL_Texture* sdl = nullptr;
    };
    struct TextPicture {
        SDL_Texture* sdl = nullptr;
        int width = 0;
        int height = 0;
        uint64_t last_frame = 0;
    };
    struct ClipRect {
        int x, y, w, h;
    };
    struct TargetState {
        SDL_Texture* previous;
        std::vector<ClipRect> clips;
        bool discard;  // the target could not be made: drawing goes nowhere
    };

    SDL_Texture* sdl_texture(const std::shared_ptr<const Texture>& texture);
    const TextPicture* text_picture(std::string_view text, const TextStyle& style, bool outline);
    // Draws `sdl` (of `size` pixels) from `source` onto the local rectangle `dest`.
    void blit(SDL_Texture* sdl, Vec2 size, const Rect& source, const Rect& dest, const Color& color, bool flip_h,
              bool flip_v);
    void draw_missing_glyphs(std::string_view text, Vec2 top_left, const TextStyle& style);
    void apply_clip();
    bool axis_aligned() const;
    // Inside a target that could not be made, or under an empty clip.
    bool drawing_suppressed() const;

    SDL_Renderer* _renderer;
    std::unordered_map<uint64_t, Upload> _uploads;
    std::unordered_map<std::string, TextPicture> _texts;
    std::vector<ClipRect> _clips;
    std::vector<TargetState> _targets;
    uint64_t _frame = 0;
    int _discarding = 0;
};

}  // namespace velmora::engine
