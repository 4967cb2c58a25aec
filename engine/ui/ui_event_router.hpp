#pragma once
// The interface's share of input (the middle of the three input passes): it finds the
// control under the pointer (the top one drawn there whose mouse filter does not ignore the
// mouse), hands it the event in its own space, and passes it up to the parent controls
// while they let it through; keys and typed text go to the control with the focus and up
// its parents. It keeps the focus, the hovered control (pointer_entered / pointer_left), the
// control that took a button or finger press (which then gets the drags and the release
// wherever they happen), the open popups (a press outside the top one closes it and is
// consumed; Escape too), and the tooltip, shown once the pointer rests TOOLTIP_DELAY_MS on
// a control that has one. It also runs drag and drop: a left press that moves
// DRAG_DISTANCE pixels over a control with a drag source starts a drag (the pressed control
// is let go without a click), a preview follows the pointer, and the release hands the data
// to the drop target under it; Escape cancels. Wheel steps travel up through controls that stop the mouse so
// that a list scrolls under its buttons, but are consumed at the end if one of them stopped
// it. One per client tree, a node in group GROUP (controls find it there); the client loop
// gives it to the InputDispatcher as the UI pass. Main thread, clients.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/variant.hpp"
#include "engine/input/ui_input_pass.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::engine {

class UiControl;
class UiOverlayPanel;

class UiEventRouter : public Node, public UiInputPass {
public:
    static constexpr const char* GROUP = "ui_event_router";
    static constexpr int64_t TOOLTIP_DELAY_MS = 500;
    static constexpr double TOOLTIP_MAX_WIDTH = 420;
    static constexpr double DRAG_DISTANCE = 6;

    explicit UiEventRouter(std::string name = "UiEventRouter");

    bool route_ui_input(const PlayerInput& event) override;

    // The top control that takes the mouse at `point` (view pixels), or nullptr.
    UiControl* control_at(Vec2 point) const;

    void set_focus(UiControl* control);
    UiControl* focused() const;
    UiControl* hovered() const { return _hover.get(); }
    // True while a text field has the focus: game code that polls actions (rather than
    // listening to unhandled input) skips them then, so typing never casts a spell.
    bool text_entry_has_focus() const;
    // The shown tooltip control, or nullptr.
    UiControl* tooltip() const { return _tooltip.get(); }

    bool is_dragging() const { return _drag.active; }
    // The data of the drag under way, or nullptr.
    const Variant* drag_data() const { return _drag.active ? &_drag.data : nullptr; }
    UiControl* drag_preview() const { return _drag.preview.get(); }
    void cancel_drag() { end_drag(false); }

    // Overlay panels announce themselves when shown and hidden.
    void overlay_opened(UiOverlayPanel* popup);
    void overlay_closed(UiOverlayPanel* popup);

protected:
    void on_enter_tree() override;
    void update(double delta) override;

private:
    // The control that consumed or stopped the event, or nullptr.
    UiControl* deliver(UiControl* target, const PlayerInput& event);
    void set_hover(UiControl* control);
    // True when the motion started a drag.
    bool try_start_drag(const PlayerInput& motion);
    void move_preview();
    bool finish_drag(Vec2 point);
    void end_drag(bool dropped);
    void show_tooltip(UiControl* owner);
    void hide_tooltip();
    bool move_focus(bool forward);
    UiOverlayPanel* top_overlay();
    Node* scene_root() const;
    int64_t now() const;

    NodeRef<UiControl> _focus;
    NodeRef<UiControl> _hover;
    NodeRef<UiControl> _mouse_capture;
    std::map<int, NodeRef<UiControl>> _finger_capture;
    std::vector<NodeRef<UiOverlayPanel>> _overlays;
    NodeRef<UiControl> _tooltip;
    NodeRef<UiControl> _tooltip_owner;
    struct Drag {
        bool active = false;
        NodeRef<UiControl> pressed;  // under the pointer at the press
        Vec2 press_point;
        NodeRef<UiControl> source;
        NodeRef<UiControl> preview;
        Variant data;
    };
    Drag _drag;
    int64_t _hover_since = 0;
    uint32_t _buttons = 0;
    Vec2 _mouse;
};

}  // namespace velmora::engine
