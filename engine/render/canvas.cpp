/*
 * Turns shapes into rectangles, triangles or texture pieces in local coordinates and hands them to
 * the primitives that a concrete canvas implements. A shape made of triangles is gathered in one
 * vertex list and sent in a single draw_triangles call. Rounded fills and borders share
 * rounded_contour, whose fixed order and number of points let an outer and an inner outline be
 * joined index by index.
 */
#include "engine/render/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora::engine {

namespace {
// Straight pieces per rounded corner: 6 pieces need 7 points, so a whole outline has 28.
constexpr int CORNER_SEGMENTS = 6;

void push_triangle(std::vector<Vertex>& out, Vec2 a, Vec2 b, Vec2 c, const Color& color) {
    out.push_back({a, color, {}});
    out.push_back({b, color, {}});
    out.push_back({c, color, {}});
}
}  // namespace

void Canvas::draw_rect_outline(const Rect& r, const Color& color, double w) {
    if (w <= 0) return;
    // At most half the shorter side: width 3 on a 10 x 4 rectangle becomes 2, so the top and
    // bottom bands meet without overlapping.
    w = std::min({w, r.size.x / 2, r.size.y / 2});
    fill_rect(Rect(r.position.x, r.position.y, r.size.x, w), color);
    fill_rect(Rect(r.position.x, r.end().y - w, r.size.x, w), color);
    // The side bands run between the top and bottom ones, so no corner is painted twice, which
    // would show in a translucent colour.
    fill_rect(Rect(r.position.x, r.position.y + w, w, r.size.y - 2 * w), color);
    fill_rect(Rect(r.end().x - w, r.position.y + w, w, r.size.y - 2 * w), color);
}

void Canvas::draw_line(Vec2 from, Vec2 to, const Color& color, double width) {
    Vec2 d = to - from;
    double len = d.length();
    // Also guards the division by the length below.
    if (len <= 1e-9 || width <= 0) return;
    // Half the width, at right angles to the line: from (0,0) to (10,0) with width 2 this is
    // (0,1), so the quad spans y from -1 to 1.
    Vec2 n = Vec2(-d.y, d.x) / len * (width / 2);
    std::vector<Vertex> v;
    push_triangle(v, from + n, to + n, to - n, color);
    push_triangle(v, from + n, to - n, from - n, color);
    draw_triangles(v);
}

void Canvas::fill_polygon(std::span<const Vec2> points, const Color& color) {
    if (points.size() < 3) return;
    std::vector<Vertex> v;
    v.reserve((points.size() - 2) * 3);
    // A fan from the first point, n - 2 triangles for n points. It covers the shape exactly only
    // when the polygon is convex.
    for (size_t i = 1; i + 1 < points.size(); ++i) push_triangle(v, points[0], points[i], points[i + 1], color);
    draw_triangles(v);
}

void Canvas::fill_circle(Vec2 center, double radius, const Color& color, int segments) {
    if (radius <= 0) return;
    segments = std::max(segments, 3);
    std::vector<Vertex> v;
    v.reserve(static_cast<size_t>(segments) * 3);
    for (int i = 0; i < segments; ++i) {
        double a0 = 2 * std::numbers::pi * i / segments, a1 = 2 * std::numbers::pi * (i + 1) / segments;
        push_triangle(v, center, center + Vec2::from_angle(a0) * radius, center + Vec2::from_angle(a1) * radius, color);
    }
    draw_triangles(v);
}

void Canvas::draw_ring(Vec2 center, double radius, double width, const Color& color, int segments) {
    // Here `radius` is the outer edge, while draw_arc takes the middle of the stroke: radius 10
    // with width 2 passes 9 and covers 8 to 10.
    draw_arc(center, radius - width / 2, 0, 2 * std::numbers::pi, width, color, segments);
}

void Canvas::draw_arc(Vec2 center, double radius, double from, double to, double width, const Color& color,
                      int segments) {
    if (width <= 0 || radius <= 0 || from == to) return;
    segments = std::max(segments, 2);
    // A stroke wider than twice the radius would give a negative inner edge and cross the centre:
    // radius 3 with width 8 gives inner 0 and outer 7.
    double inner = std::max(0.0, radius - width / 2), outer = radius + width / 2;
    std::vector<Vertex> v;
    v.reserve(static_cast<size_t>(segments) * 6);
    for (int i = 0; i < segments; ++i) {
        // The signed difference lets an arc with `to` below `from` sweep the other way.
        double a0 = from + (to - from) * i / segments, a1 = from + (to - from) * (i + 1) / segments;
        Vec2 d0 = Vec2::from_angle(a0), d1 = Vec2::from_angle(a1);
        push_triangle(v, center + d0 * inner, center + d0 * outer, center + d1 * outer, color);
        push_triangle(v, center + d0 * inner, center + d1 * outer, center + d1 * inner, color);
    }
    draw_triangles(v);
}

std::vector<Vec2> Canvas::rounded_contour(const Rect& r, const Corners& radii_in, int segs) {
    // No radius may pass half the shorter side, or neighbouring corners would overlap: on 100 x 20
    // a radius of 50 becomes 10.
    double limit = std::min(r.size.x, r.size.y) / 2;
    Corners radii;
    // The inner max keeps the upper bound from falling below 0 for a negative size, since
    // std::clamp needs its bounds in order.
    for (int i = 0; i < 4; ++i) radii[i] = std::clamp(radii_in[i], 0.0, std::max(0.0, limit));
    const Vec2 centers[4] = {
        {r.position.x + radii[0], r.position.y + radii[0]},
        {r.end().x - radii[1], r.position.y + radii[1]},
        {r.end().x - radii[2], r.end().y - radii[2]},
        {r.position.x + radii[3], r.end().y - radii[3]},
    };
    // Each corner sweeps a quarter turn, starting where the previous edge arrives.
    const double starts[4] = {std::numbers::pi, 1.5 * std::numbers::pi, 0, 0.5 * std::numbers::pi};
    std::vector<Vec2> pts;
    pts.reserve(4 * static_cast<size_t>(segs + 1));
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= segs; ++i) {
            // Both ends of the quarter turn are included. With radius 0 the same corner point is
            // repeated segs + 1 times, which keeps the number of points fixed.
            double a = starts[c] + 0.5 * std::numbers::pi * i / segs;
            pts.push_back(centers[c] + Vec2::from_angle(a) * radii[c]);
        }
    return pts;
}

void Canvas::fill_rounded_rect(const Rect& rect, const Corners& radii, const Color& color) {
    if (rect.size.x <= 0 || rect.size.y <= 0) return;
    if (radii[0] <= 0 && radii[1] <= 0 && radii[2] <= 0 && radii[3] <= 0) {
        fill_rect(rect, color);
        return;
    }
    auto pts = rounded_contour(rect, radii, CORNER_SEGMENTS);
    std::vector<Vertex> v;
    v.reserve(pts.size() * 3);
    Vec2 c = rect.center();
    // A fan around the centre; the modulo joins the last point to the first and closes the shape.
    for (size_t i = 0; i < pts.size(); ++i) push_triangle(v, c, pts[i], pts[(i + 1) % pts.size()], color);
    draw_triangles(v);
}

void Canvas::draw_rounded_border(const Rect& rect, const Sides& w, const Corners& radii, const Color& color) {
    if (rect.size.x <= 0 || rect.size.y <= 0) return;
    if (w[0] <= 0 && w[1] <= 0 && w[2] <= 0 && w[3] <= 0) return;
    if (radii[0] <= 0 && radii[1] <= 0 && radii[2] <= 0 && radii[3] <= 0) {
        const Vec2 p = rect.position, e = rect.end();
        if (w[1] > 0) fill_rect(Rect(p.x, p.y, rect.size.x, w[1]), color);
        if (w[3] > 0) fill_rect(Rect(p.x, e.y - w[3], rect.size.x, w[3]), color);
        // The height left between the top and bottom bands; the side bands fill only this, so
        // corners are not painted twice.
        double mid = rect.size.y - w[1] - w[3];
        if (mid > 0 && w[0] > 0) fill_rect(Rect(p.x, p.y + w[1], w[0], mid), color);
        if (mid > 0 && w[2] > 0) fill_rect(Rect(e.x - w[2], p.y + w[1], w[2], mid), color);
        return;
    }
    Rect inner(rect.position.x + w[0], rect.position.y + w[1], rect.size.x - w[0] - w[2], rect.size.y - w[1] - w[3]);
    // The borders meet and leave no opening, so the result is the solid shape.
    if (inner.size.x <= 0 || inner.size.y <= 0) {
        fill_rounded_rect(rect, radii, color);
        return;
    }
    // Each inner radius is the outer one less the thicker of the two adjoining sides: radius 8
    // with left 2 and top 3 gives 5. At 0 the inner corner is square.
    Corners inner_radii = {
        std::max(0.0, radii[0] - std::max(w[0], w[1])), std::max(0.0, radii[1] - std::max(w[2], w[1])),
        std::max(0.0, radii[2] - std::max(w[2], w[3])), std::max(0.0, radii[3] - std::max(w[0], w[3]))};
    auto outer_pts = rounded_contour(rect, radii, CORNER_SEGMENTS);
    auto inner_pts = rounded_contour(inner, inner_radii, CORNER_SEGMENTS);
    std::vector<Vertex> v;
    v.reserve(outer_pts.size() * 6);
    // Equal indices lie at the same corner and angle on both outlines, so each step joins two
    // neighbouring pairs into a quad of two triangles.
    for (size_t i = 0; i < outer_pts.size(); ++i) {
        size_t j = (i + 1) % outer_pts.size();
        push_triangle(v, outer_pts[i], outer_pts[j], inner_pts[j], color);
        push_triangle(v, outer_pts[i], inner_pts[j], inner_pts[i], color);
    }
    draw_triangles(v);
}

void Canvas::draw_nine_patch(const std::shared_ptr<const Texture>& tex, const Rect& dest, const Sides& m,
                             const Color& tint, bool draw_center) {
    if (!tex) return;
    const double tw = tex->width(), th = tex->height();
    // Cut positions in the texture, matched by those in `dest` below. With side margins of 8, a
    // texture 64 wide is cut at 0, 8, 56, 64; drawn 100 wide from x = 20 it lands at 20, 28, 112,
    // 120, so the middle stretches from 48 to 84.
    const double xs[4] = {0, m[0], tw - m[2], tw};
    const double ys[4] = {0, m[1], th - m[3], th};
    const double dx[4] = {dest.position.x, dest.position.x + m[0], dest.end().x - m[2], dest.end().x};
    const double dy[4] = {dest.position.y, dest.position.y + m[1], dest.end().y - m[3], dest.end().y};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if (!draw_center && row == 1 && col == 1) continue;
            Rect src(xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]);
            Rect dst(dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]);
            // A margin of 0 leaves an empty row or column. It must be skipped, because
            // draw_texture takes a source of zero size as the whole texture.
            if (src.size.x <= 0 || src.size.y <= 0 || dst.size.x <= 0 || dst.size.y <= 0) continue;
            draw_texture(tex, dst, src, tint);
        }
}

}  // namespace velmora::engine
