/*
 * Builds a popup as two stacked children, a catcher that fills the layer and a panel added after
 * it, and closes on a press that reaches the catcher. Callers fill the column inside the panel.
 */
#include "game/community/popup_layer.hpp"

#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_panel.hpp"
#include "game/shell/npc_ui.hpp"

namespace velmora::game {

PopupLayer::PopupLayer(std::string name, engine::Vec2 at, const std::string& column_name)
    : engine::UiControl(std::move(name)) {
    set_floating(true);
    set_anchors(0, 0, 1, 1);
    set_offsets(0, 0, 0, 0);
    auto* catcher = add_child(std::make_unique<engine::UiControl>("OutsideClickCatcher"));
    catcher->set_anchors(0, 0, 1, 1);
    catcher->set_offsets(0, 0, 0, 0);
    catcher->input_received.connect(this, [this, catcher](const engine::PlayerInput& event) {
        // Button releases are ignored, so letting go of the click that opened the popup does not
        // close it.
        if (!event.is_mouse_button() || !event.pressed) return;
        catcher->consume_event();
        close();
    });
    _panel = add_child(std::make_unique<engine::UiPanel>("Panel"));
    _panel->set_style(NpcUI::style(NpcUI::COL_PARCHMENT, NpcUI::COL_BORDER, 2, 8, 6));
    _panel->set_position(at);
    _column = _panel->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Vertical, column_name));
    _column->set_spacing(2);
}

// The deletion is deferred because the catcher's own signal handler calls this; freeing the layer
// at once would destroy the catcher while it is still emitting.
void PopupLayer::close() { delete_later(); }

}  // namespace velmora::game
