#pragma once
// How a control's box looks behind its content: something drawn over a rectangle, and the
// content margins that keep the content off its edges (so a panel knows where its children
// go). Shared read-only between controls through themes and overrides; FlatBoxStyle is the
// one the game paints its windows with. Main thread, clients.
#include "engine/math/rect.hpp"
#include "engine/render/canvas.hpp"

namespace velmora::engine {

class BoxStyle {
public:
    virtual ~BoxStyle() = default;

    virtual void draw(Canvas& canvas, const Rect& rect) const = 0;

    // Left, top, right, bottom.
    void set_content_margins(const Sides& m) { _margins = m; }
    void set_content_margin_all(double m) { _margins = {m, m, m, m}; }
    const Sides& content_margins() const { return _margins; }
    double margin(int side) const { return _margins[static_cast<size_t>(side)]; }
    // The room the margins take: what a control adds to its content's minimum size.
    Vec2 minimum_size() const { return {_margins[0] + _margins[2], _margins[1] + _margins[3]}; }
    // Where the content goes inside `rect`.
    Rect content_rect(const Rect& rect) const {
        return {rect.position + Vec2(_margins[0], _margins[1]), rect.size - minimum_size()};
    }

private:
    Sides _margins{0, 0, 0, 0};
};

}  // namespace velmora::engine
