/*
 * Treats the style as padding: its minimum size is added to the largest child's, and without a
 * style the children get the whole panel.
 */
#include "engine/ui/ui_panel.hpp"

#include <algorithm>

namespace velmora::engine {

UiPanel::UiPanel(std::string name) : UiContainer(std::move(name)) { set_pointer_mode(PointerMode::Consume); }

void UiPanel::draw_control(Canvas& canvas) {
    if (auto s = style()) s->draw(canvas, Rect(Vec2(), size()));
}

Vec2 UiPanel::content_minimum_size() const {
    Vec2 m = largest_child_minimum();
    if (auto s = style()) m += s->minimum_size();
    return m;
}

void UiPanel::arrange_children() {
    Rect inner(Vec2(), rect().size);
    if (auto s = style()) inner = s->content_rect(inner);
    // Padding larger than the panel gives children a size of 0, not a negative one.
    inner.size = Vec2(std::max(0.0, inner.size.x), std::max(0.0, inner.size.y));
    for (UiControl* c : child_controls()) fit_child(c, inner);
}

}  // namespace velmora::engine
