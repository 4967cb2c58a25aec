/*
 * Turns pointer events into the row's look and its two signals; the look is recomputed from the
 * selected and hover flags by restyle().
 */
#include "game/hud/travik_destination_row.hpp"

#include "engine/input/player_input.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "game/hud/travik_menu.hpp"
#include "game/shell/npc_ui.hpp"

namespace velmora::game {

DestinationRow::DestinationRow(std::string row_key, engine::Color background)
    : engine::UiPanel("Row"), key(std::move(row_key)), _background(background) {
    set_cursor_shape(engine::PointerCursor::Shape::Hand);
    restyle();
}

// Only changes the look: no signal is emitted, so the window can call it from its own `chosen`
// handler.
void DestinationRow::set_selected(bool value) {
    _selected = value;
    restyle();
}

// Selection wins over hover.
void DestinationRow::restyle() {
    if (_selected)
        set_style(NpcUI::style(TravikMenu::COL_SELECTED, NpcUI::COL_GOLD, 3, 8, 8));
    else if (_hover)
        set_style(NpcUI::style(TravikMenu::lightened(_background, 0.08), NpcUI::COL_BORDER, 2, 8, 8));
    else
        set_style(NpcUI::style(_background, NpcUI::COL_SOFT_BORDER, 1, 8, 8));
    queue_redraw();
}

// Releases and other buttons return false and stay unhandled.
bool DestinationRow::handle_input(const engine::PlayerInput& event) {
    if (event.kind != engine::InputKind::MouseButton || event.button != engine::MouseButton::Left || !event.pressed)
        return false;
    if (event.double_click)
        confirmed.emit();
    else
        chosen.emit();
    return true;
}

// The flag is kept even while selected, so a row deselected under the pointer goes straight to its
// hover look.
void DestinationRow::on_pointer_entered() {
    _hover = true;
    if (!_selected) restyle();
}

void DestinationRow::on_pointer_left() {
    _hover = false;
    if (!_selected) restyle();
}

}  // namespace velmora::game
