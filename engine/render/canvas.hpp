#pragma once
// Where nodes and controls draw: a handful of primitives (rectangles, textures, coloured or
// textured triangles, text, clipping) in the drawer's local space, mapped to the target by
// `transform` and coloured by `modulate`, plus shapes built from them (outlines, lines,
// circles, arcs, rounded rectangles, nine-patch). The Renderer implements it on SDL; the
// RecordingCanvas keeps the calls so that tests can check what a node draws without a
// window. Drawing code never touches SDL itself. Main thread, clients.
#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/color.hpp"
#include "engine/math/rect.hpp"
#include "engine/math/transform.hpp"
#include "engine/render/texture.hpp"

namespace velmora::engine {

struct Vertex {
    Vec2 position;
    Color color;
    Vec2 uv;  // 0..1 across the texture
};

struct TextStyle {
    std::string font;  // packaged path; empty is the default font
    int size = 16;
    Color color{1, 1, 1, 1};
    int outline_size = 0;
    Color outline_color{0, 0, 0, 1};
};

// Left, top, right, bottom.
using Sides = std::array<double, 4>;
// Top-left, top-right, bottom-right, bottom-left.
using Corners = std::array<double, 4>;

class Canvas {
public:
    virtual ~Canvas() = default;

    void set_transform(const Transform& t) { _transform = t; }
    const Transform& transform() const { return _transform; }
    void set_modulate(const Color& c) { _modulate = c; }
    const Color& modulate() const { return _modulate; }

    virtual void fill_rect(const Rect& rect, const Color& color) = 0;
    // `source` in texture pixels; a zero size means the whole texture.
    virtual void draw_texture(const std::shared_ptr<const Texture>& texture, const Rect& dest,
                              const Rect& source = Rect(), const Color& tint = Color(), bool flip_h = false,
                              bool flip_v = false) = 0;
    // Triangles as vertex triples; `texture` may be null for plain colours.
    virtual void draw_triangles(std::span<const Vertex> vertices,
                                const std::shared_ptr<const Texture>& texture = nullptr) = 0;
    // One line of text with its top-left corner at `top_left` (the baseline lies the
    // font's ascent lower).
    virtual void draw_text(std::string_view text, Vec2 top_left, const TextStyle& style) = 0;
    // Clips further drawing to the rectangle (intersected with the clip in force).
    virtual void push_clip(const Rect& rect) = 0;
    virtual void pop_clip() = 0;

    void draw_rect_outline(const Rect& rect, const Color& color, double width = 1.0);
    void draw_line(Vec2 from, Vec2 to, const Color& color, double width = 1.0);
    void fill_polygon(std::span<const Vec2> points, const Color& color);  // convex
    void fill_circle(Vec2 center, double radius, const Color& color, int segments = 40);
    void draw_ring(Vec2 center, double radius, double width, const Color& color, int segments = 40);
    // Angles in radians from +x, growing clockwise on screen.
    void draw_arc(Vec2 center, double radius, double from_angle, double to_angle, double width, const Color& color,
                  int segments = 40);
    void fill_rounded_rect(const Rect& rect, const Corners& radii, const Color& color);
    // A border of per-side widths inside `rect`, following the rounded corners.
    void draw_rounded_border(const Rect& rect, const Sides& widths, const Corners& radii, const Color& color);
    // The texture cut in nine by `margins` (texture pixels: left, top, right, bottom); the
    // corners keep their size, the edges and centre stretch.
    void draw_nine_patch(const std::shared_ptr<const Texture>& texture, const Rect& dest, const Sides& margins,
                         const Color& tint = Color(), bool draw_center = true);

    // The contour of a rounded rectangle, clockwise from the top-left corner, with the same
    // number of points whatever the radii (so two contours can be joined by a strip).
    static std::vector<Vec2> rounded_contour(const Rect& rect, const Corners& radii, int segments_per_corner);

protected:
    Transform _transform;
    Color _modulate{1, 1, 1, 1};
};

}  // namespace velmora::engine
