/*
 * Draws a gauge as a polygon filled from the bottom, with its numbers on top. outline gives the
 * points, fill_level turns the ratio into a height, and fill_rows paints between two heights in
 * strips whose extents come from spans_at. draw_control layers the empty shape, the liquid, the
 * border and the text in that order. y grows downwards, so the bottom is the largest y.
 */
#include "game/hud/resource_orb.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/render/font_library.hpp"

namespace velmora::game {

namespace {

constexpr int CIRCLE_POINTS = 48;
constexpr int HEART_STEPS = 48;

long long rounded(double value) {
    // NaN and infinities have no whole number to show and become 0; the clamp keeps llround within
    // the range of its result.
    if (!std::isfinite(value)) return 0;
    return static_cast<long long>(std::llround(std::clamp(value, -1e15, 1e15)));
}

}  // namespace

ResourceOrb::ResourceOrb(std::string name) : engine::UiControl(std::move(name)) {
    set_pointer_mode(PointerMode::Ignore);
}

// Values are stored as given and the readers cope with odd ones: 120 of 100 reads "120 / 100"
// while the fill stops at full.
void ResourceOrb::set_value(double current, double max) {
    current_value = current;
    max_value = max;
}

std::string ResourceOrb::value_text() const {
    return std::to_string(rounded(current_value)) + " / " + std::to_string(rounded(max_value));
}

double ResourceOrb::fill_ratio() const {
    if (!std::isfinite(current_value) || !std::isfinite(max_value) || max_value <= 0.0) return 0.0;
    return std::clamp(current_value / max_value, 0.0, 1.0);
}

std::vector<engine::Vec2> ResourceOrb::outline(Shape shape, engine::Vec2 size) {
    const double cx = size.x / 2.0, cy = size.y / 2.0;
    // Half the smaller side, so the shape keeps its proportions and stays centred when the control
    // is not square.
    const double r = std::min(size.x, size.y) / 2.0;
    std::vector<engine::Vec2> points;
    if (shape == Shape::CIRCLE) {
        points.reserve(CIRCLE_POINTS);
        for (int i = 0; i < CIRCLE_POINTS; ++i) {
            const double a = 2.0 * std::numbers::pi * i / CIRCLE_POINTS;
            points.push_back({cx + std::cos(a) * r, cy + std::sin(a) * r});
        }
        return points;
    }
    // The heart curve runs from -16 to 16 in x, so this scale makes it as wide as the circle would
    // be.
    const double s = r / 16.0;
    points.reserve(HEART_STEPS + 1);
    for (int i = 0; i <= HEART_STEPS; ++i) {
        const double t = 2.0 * std::numbers::pi * i / HEART_STEPS;
        const double x = 16.0 * std::pow(std::sin(t), 3);
        // The minus sign turns the curve over for a downward y, putting the tip below. At the tip
        // y is 17: with r at 32 the factor 0.9 and the upward shift place it 25.8 below the
        // centre, where the bare curve would reach 34 and leave the control.
        const double y = -(13.0 * std::cos(t) - 5.0 * std::cos(2 * t) - 2.0 * std::cos(3 * t) - std::cos(4 * t));
        points.push_back({cx + x * s, cy + y * s * 0.9 - 0.15 * r});
    }
    return points;
}

std::optional<double> ResourceOrb::fill_level(const std::vector<engine::Vec2>& points, double ratio) {
    // Written as a negation so that NaN is refused as well.
    if (points.size() < 3 || !(ratio > 0.0)) return std::nullopt;
    double top = points.front().y, bottom = points.front().y;
    for (const engine::Vec2& p : points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const double height = bottom - top;
    // The ratio applies to height, not area. For a shape 60 tall, 0.25 puts the level 15 above the
    // bottom, while 0.01 gives 0.6 of a pixel and so no level.
    if (std::min(ratio, 1.0) * height < 1.0) return std::nullopt;
    return bottom - std::min(ratio, 1.0) * height;
}

std::vector<std::pair<double, double>> ResourceOrb::spans_at(const std::vector<engine::Vec2>& points, double y) {
    // Even-odd crossings of the closed outline (a repeated closing point adds an empty edge).
    std::vector<double> xs;
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        const engine::Vec2 a = points[i], b = points[(i + 1) % n];
        // Each edge includes its upper end and leaves out its lower one, so a line through a
        // shared corner is not counted twice there. Level edges never match, which also rules out
        // a division by zero.
        if ((a.y <= y && b.y > y) || (b.y <= y && a.y > y)) xs.push_back(a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x));
    }
    std::sort(xs.begin(), xs.end());
    std::vector<std::pair<double, double>> spans;
    // Sorted crossings pair up as entry and exit. A row through both lobes of the heart has four
    // of them and gives two spans, leaving the notch unpainted.
    for (size_t i = 0; i + 1 < xs.size(); i += 2) spans.emplace_back(xs[i], xs[i + 1]);
    return spans;
}

void ResourceOrb::fill_rows(engine::Canvas& canvas, const std::vector<engine::Vec2>& points, double from_y, double to_y,
                            const engine::Color& color) const {
    // One-pixel rows, each sampled at its middle: exact for any outline, concave included.
    for (double y = std::floor(from_y); y < to_y; y += 1.0) {
        // The end strips are cut to the range: from 10.4 to 12.5 the rows are 10.4 to 11, 11 to 12
        // and 12 to 12.5.
        const double top = std::max(y, from_y);
        const double bottom = std::min(y + 1.0, to_y);
        if (bottom <= top) continue;
        for (const auto& [x0, x1] : spans_at(points, (top + bottom) / 2.0))
            canvas.fill_rect(engine::Rect(x0, top, x1 - x0, bottom - top), color);
    }
}

void ResourceOrb::draw_control(engine::Canvas& canvas) {
    const engine::Vec2 area = size();
    const std::vector<engine::Vec2> points = outline(shape, area);
    if (points.size() < 3) return;
    double top = points.front().y, bottom = points.front().y;
    for (const engine::Vec2& p : points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    fill_rows(canvas, points, top, bottom, empty_color);
    if (auto level = fill_level(points, fill_ratio())) fill_rows(canvas, points, *level, bottom, fill_color);
    for (size_t i = 0; i < points.size(); ++i)
        canvas.draw_line(points[i], points[(i + 1) % points.size()], border_color, 2.0);

    const std::string text = value_text();
    engine::TextStyle style;
    style.size = FONT_SIZE;
    style.color = text_color;
    style.outline_size = 3;
    style.outline_color = engine::Color(0, 0, 0, 0.6);
    engine::FontLibrary& fonts = engine::FontLibrary::shared();
    const engine::Vec2 measured = fonts.measure(style.font, FONT_SIZE, text);
    const double baseline = area.y / 2.0 + FONT_SIZE / 3.0;
    // The text is placed by its top, so the ascent is taken off the baseline.
    canvas.draw_text(text, {(area.x - measured.x) / 2.0, baseline - fonts.ascent(style.font, FONT_SIZE)}, style);
}

}  // namespace velmora::game
