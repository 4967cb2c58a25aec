/*
 * Paints its whole area in one colour; a new colour needs only a redraw, since the layout does not
 * depend on it.
 */
#include "engine/ui/ui_color_block.hpp"

namespace velmora::engine {

UiColorBlock::UiColorBlock(Color color, std::string name) : UiControl(std::move(name)), _color(color) {}

void UiColorBlock::set_color(const Color& c) {
    _color = c;
    queue_redraw();
}

void UiColorBlock::draw_control(Canvas& canvas) { canvas.fill_rect(Rect(Vec2(), size()), _color); }

}  // namespace velmora::engine
