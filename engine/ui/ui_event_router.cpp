/*
 * Turns raw player input into events on controls, and keeps the state that outlives one event:
 * focus, hover, captures, open overlays, the drag and the tooltip. route_ui_input picks a target,
 * from control_at, a capture or the focus, and deliver carries the event up from there; its result
 * says whether the input was consumed. Mouse motion drives hover and may start a drag, which the
 * left release or Escape ends. update runs apart from input and only opens tooltips. Controls are
 * held through NodeRef, since any handler may free them.
 */
#include "engine/ui/ui_event_router.hpp"

#include <SDL_keycode.h>

#include <algorithm>

#include "engine/core/node_tree.hpp"
#include "engine/scene/draw_layer.hpp"
#include "engine/ui/ui_control.hpp"
#include "engine/ui/ui_drawer.hpp"
#include "engine/ui/ui_overlay_panel.hpp"
#include "engine/ui/ui_tooltip.hpp"

namespace velmora::engine {

namespace {

// The same product draw_entry sets on the canvas, so hit tests agree with what is painted.
Transform view_transform(const UiControl* c) {
    Transform lt;
    if (DrawLayer* dl = c->draw_layer()) lt = dl->layer_transform();
    return lt * c->draw_transform();
}

Vec2 to_local(const UiControl* c, Vec2 view_point) { return view_transform(c).inverse().apply(view_point); }

// Only the position changes; events without one, such as keys, pass through as they are.
PlayerInput localised(const UiControl* c, const PlayerInput& e) {
    if (!e.has_position()) return e;
    PlayerInput local = e;
    local.position = to_local(c, e.position);
    return local;
}

// A control counts as inside itself.
bool is_inside(const UiControl* c, const Node* ancestor) {
    return c == ancestor || (ancestor && ancestor->is_ancestor_of(c));
}

// Covers the whole subtree, because a child that still took the pointer would be found by
// control_at and hide what lies beneath the preview or tooltip.
void ignore_mouse(Node* n) {
    if (auto* c = dynamic_cast<UiControl*>(n)) c->set_pointer_mode(UiControl::PointerMode::Ignore);
    for (int i = 0; i < n->child_count(); ++i) ignore_mouse(n->child(i));
}

}  // namespace

UiEventRouter::UiEventRouter(std::string name) : Node(std::move(name)) {}

void UiEventRouter::on_enter_tree() {
    add_to_group(GROUP);
    // update needs this to time the tooltip delay.
    set_update_enabled(true);
}

// Null outside a tree; draw_order then returns an empty list and control_at finds nothing.
Node* UiEventRouter::scene_root() const { return tree() ? tree()->root() : nullptr; }

int64_t UiEventRouter::now() const { return tree() ? tree()->clock().ticks_msec() : 0; }

// A control that was freed or taken out of the tree does not count as focused, even while _focus
// still refers to it.
UiControl* UiEventRouter::focused() const {
    UiControl* c = _focus.get();
    return c && c->is_inside_tree() ? c : nullptr;
}

bool UiEventRouter::text_entry_has_focus() const {
    UiControl* f = focused();
    return f && f->is_text_entry() && f->is_visible_in_tree();
}

UiControl* UiEventRouter::control_at(Vec2 point) const {
    // The list is rebuilt for each query, so changes to layout, visibility or z since the last
    // event are taken into account.
    auto order = UiDrawer::draw_order(scene_root());
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        UiControl* c = it->control;
        if (c->pointer_mode() == UiControl::PointerMode::Ignore) continue;
        // The clip is in layer space, so the point is brought there first. Without this test a
        // control scrolled out of its clipping parent could still be clicked.
        if (it->clipped && !it->clip.has_point(it->layer_transform.inverse().apply(point))) continue;
        if (c->contains_point(to_local(c, point))) return c;
    }
    return nullptr;
}

void UiEventRouter::set_focus(UiControl* control) {
    UiControl* old = focused();
    if (old == control) return;
    // Stored before the notifications, so a handler that asks for the focus gets the new control.
    _focus = control;
    if (old) {
        old->on_focus_changed(false);
        old->queue_redraw();
        old->focus_lost.emit();
    }
    if (control) {
        control->on_focus_changed(true);
        control->queue_redraw();
        control->focus_gained.emit();
    }
}

void UiEventRouter::set_hover(UiControl* control) {
    UiControl* old = _hover.get();
    if (old == control) return;
    _hover = control;
    // Entering another control restarts the tooltip delay.
    _hover_since = now();
    PointerCursor::shared().set_shape(control ? control->cursor_shape() : PointerCursor::Shape::Arrow);
    if (old) {
        old->_hovered = false;
        old->on_pointer_left();
        old->queue_redraw();
        old->pointer_left.emit();
    }
    if (control) {
        control->_hovered = true;
        control->on_pointer_entered();
        control->queue_redraw();
        control->pointer_entered.emit();
    }
}

// Climbs from the target to its parents until a control accepts the event, handles it or stops it.
// Events without a position ignore the pointer mode, so a focused control with mode Ignore still
// gets its keys.
UiControl* UiEventRouter::deliver(UiControl* target, const PlayerInput& e) {
    const bool pointer = e.has_position();
    // Wheel steps and touches are what scrolling areas and touch overlays listen to: they
    // travel past controls that stop the mouse (a button in a list only knows clicks).
    const bool travels = (e.kind == InputKind::MouseButton && is_wheel(e.button)) || e.kind == InputKind::Touch ||
                         e.kind == InputKind::TouchDrag;
    UiControl* stopped = nullptr;
    NodeRef<UiControl> ref(target);
    while (UiControl* c = ref.get()) {
        // Read before any handler runs, because afterwards the control may be gone and its parent
        // could not be asked for. A layout root ends the climb.
        UiControl* parent = c->layout_root() == c ? nullptr : c->parent_control();
        NodeRef<UiControl> parent_ref(parent);
        if (!pointer || c->pointer_mode() != UiControl::PointerMode::Ignore) {
            PlayerInput local = localised(c, e);
            // Cleared for each control, so an acceptance left from an earlier event does not
            // count.
            c->_accepted = false;
            c->input_received.emit(local);
            // A handler may free the control: `ref` tells.
            if (ref.valid() && (c->_accepted || c->handle_input(local))) return c;
            if (!ref.valid()) return stopped ? stopped : target;
            if (pointer && c->pointer_mode() == UiControl::PointerMode::Consume) {
                if (!travels) return c;
                // Remembers the first control that stopped a travelling event. If no parent takes
                // it, this control is returned and the event still counts as consumed.
                if (!stopped) stopped = c;
            }
        }
        ref = parent_ref;
    }
    return stopped;
}

UiOverlayPanel* UiEventRouter::top_overlay() {
    // Overlays that were freed, removed or hidden without overlay_closed are dropped here, so the
    // last one left is really on show.
    std::erase_if(_overlays, [](const NodeRef<UiOverlayPanel>& p) {
        return !p.valid() || !p->is_inside_tree() || !p->is_visible_in_tree();
    });
    return _overlays.empty() ? nullptr : _overlays.back().get();
}

void UiEventRouter::overlay_opened(UiOverlayPanel* popup) {
    // Removing it first means a panel opened again moves to the top and is listed once.
    std::erase_if(_overlays, [&](const NodeRef<UiOverlayPanel>& p) { return p.get() == popup; });
    _overlays.emplace_back(popup);
}

void UiEventRouter::overlay_closed(UiOverlayPanel* popup) {
    std::erase_if(_overlays, [&](const NodeRef<UiOverlayPanel>& p) { return p.get() == popup; });
}

bool UiEventRouter::route_ui_input(const PlayerInput& e) {
    switch (e.kind) {
        case InputKind::MouseButton: {
            _mouse = e.position;
            const bool wheel = is_wheel(e.button);
            if (e.pressed) {
                hide_tooltip();
                // Wheel steps are not held buttons; a bit set for one would keep the capture and
                // block tooltips and so on.
                if (!wheel) _buttons |= mouse_button_bit(e.button);
                UiControl* target = control_at(e.position);
                // Checked before focus and delivery, so the press that closes the overlay neither
                // moves the focus nor reaches the control beneath.
                if (UiOverlayPanel* p = top_overlay();
                    p && p->closes_on_outside_press() && !(target && is_inside(target, p))) {
                    p->hide();
                    return true;
                }
                if (!target) {
                    if (!wheel) set_focus(nullptr);
                    return false;
                }
                if (!wheel) {
                    if (target->focus_mode() != UiControl::FocusMode::Never)
                        set_focus(target);
                    else if (!focused() || !is_inside(focused(), target))
                        set_focus(nullptr);
                }
                if (e.button == MouseButton::Left) {
                    // Remembered even if no control takes the press, so that a drag can still
                    // start from it.
                    _drag.pressed = target;
                    _drag.press_point = e.position;
                }
                UiControl* taker = deliver(target, e);
                if (!wheel && taker) _mouse_capture = taker;
                return taker != nullptr;
            }
            _buttons &= ~mouse_button_bit(e.button);
            if (e.button == MouseButton::Left) {
                _drag.pressed.reset();
                if (_drag.active) return finish_drag(e.position);
            }
            if (UiControl* c = _mouse_capture.get(); c && !wheel) {
                // The control that took the press hears the release wherever it happens,
                // and keeps the pointer until the last button is up.
                if (_buttons == 0) _mouse_capture.reset();
                if (c->is_inside_tree()) deliver(c, e);
                return true;
            }
            UiControl* target = control_at(e.position);
            return target && deliver(target, e) != nullptr;
        }
        case InputKind::MouseMotion: {
            _mouse = e.position;
            UiControl* under = control_at(e.position);
            set_hover(under);
            if (_tooltip.valid() && _tooltip_owner.get() != under) hide_tooltip();
            if (_drag.active) {
                move_preview();
                return true;
            }
            // Tried before the captured control hears the motion, since starting a drag takes the
            // capture away.
            if (try_start_drag(e)) return true;
            UiControl* c = _mouse_capture.get();
            if (c && c->is_inside_tree()) {
                deliver(c, e);
                return true;
            }
            return under && deliver(under, e) != nullptr;
        }
        case InputKind::Touch:
        case InputKind::TouchDrag: {
            auto it = _finger_capture.find(e.finger);
            if (e.kind == InputKind::Touch && e.pressed) {
                UiControl* target = control_at(e.position);
                UiControl* taker = target ? deliver(target, e) : nullptr;
                if (taker) _finger_capture[e.finger] = taker;
                return taker != nullptr;
            }
            if (it != _finger_capture.end()) {
                // Copied out because erasing the map entry would destroy the reference it holds.
                NodeRef<UiControl> held = it->second;
                if (e.kind == InputKind::Touch) _finger_capture.erase(it);
                if (UiControl* c = held.get(); c && c->is_inside_tree()) deliver(c, e);
                // The finger belongs to the control that took it, so its events are consumed even
                // if that control has gone.
                return true;
            }
            UiControl* target = control_at(e.position);
            return target && deliver(target, e) != nullptr;
        }
        case InputKind::Key:
        case InputKind::Text: {
            // The focused control and its parents come first; Escape and Tab act here only when
            // none of them took the key.
            if (UiControl* f = focused(); f && f->is_visible_in_tree()) {
                if (deliver(f, e)) return true;
            }
            if (e.kind == InputKind::Key && e.pressed) {
                // Escape undoes one thing at a time: a running drag first, and the top overlay
                // only when there is no drag.
                if (e.key_code == SDLK_ESCAPE && _drag.active) {
                    end_drag(false);
                    return true;
                }
                if (e.key_code == SDLK_ESCAPE) {
                    if (UiOverlayPanel* p = top_overlay()) {
                        p->hide();
                        return true;
                    }
                }
                // Without a focused control Tab is left unconsumed, for whatever handles input
                // next.
                if (e.key_code == SDLK_TAB && !e.modifiers.ctrl && !e.modifiers.alt && focused())
                    return move_focus(!e.modifiers.shift);
            }
            return false;
        }
    }
    return false;
}

bool UiEventRouter::try_start_drag(const PlayerInput& e) {
    if (!(_buttons & mouse_button_bit(MouseButton::Left))) return false;
    UiControl* pressed = _drag.pressed.get();
    if (!pressed || !pressed->is_inside_tree()) return false;
    // From a press at (10, 10), motion to (14, 14) is about 5.7 pixels and does nothing; (15, 14)
    // is about 6.4 and starts the drag.
    if ((e.position - _drag.press_point).length() < DRAG_DISTANCE) return false;
    UiControl* source = pressed;
    while (source && !source->is_drag_source())
        source = source->layout_root() == source ? nullptr : source->parent_control();
    _drag.pressed.reset();  // asked once per press
    if (!source) return false;
    // The source is asked about the point of the press, not where the pointer has moved to since.
    // It may decline by returning nothing.
    std::optional<UiControl::DragStart> start = source->_drag_source(to_local(source, _drag.press_point));
    if (!start) return false;
    // The control that took the press lets go without a click: its release lands nowhere.
    if (UiControl* held = _mouse_capture.get()) {
        _mouse_capture.reset();
        // The position lies far outside any control, so the release is not taken for a click.
        PlayerInput away = PlayerInput::mouse_button(MouseButton::Left, false, Vec2(-1e9, -1e9), 0);
        if (held->is_inside_tree()) deliver(held, away);
    }
    hide_tooltip();
    _drag.active = true;
    _drag.source = source;
    _drag.data = std::move(start->data);
    if (start->preview) {
        start->preview->set_floating(true);
        start->preview->set_z_relative(false);
        start->preview->set_z_index(VisualNode::Z_MAX);
        // Otherwise the preview, which sits under the pointer, would be found as the drop target.
        ignore_mouse(start->preview.get());
        _drag.preview = scene_root()->add_child(std::move(start->preview));
        move_preview();
    }
    return true;
}

void UiEventRouter::move_preview() {
    UiControl* p = _drag.preview.get();
    if (!p) return;
    Vec2 size = p->minimum_size();
    // Centred on the pointer: a 40 by 20 preview with the mouse at (100, 50) is placed at (80,
    // 40).
    p->set_position(_mouse - size * 0.5);
    p->set_size(size);
}

bool UiEventRouter::finish_drag(Vec2 point) {
    bool dropped = false;
    // Climbs from the top control to its parents, so a slot that refuses the data leaves the
    // chance to a drop target around it.
    for (UiControl* c = control_at(point); c; c = c->layout_root() == c ? nullptr : c->parent_control()) {
        if (!c->is_drop_target()) continue;
        Vec2 local = to_local(c, point);
        if (c->_drop_test && !c->_drop_test(local, _drag.data)) continue;
        // A copy, so the data outlives a handler that cancels the drag, which clears _drag.data.
        Variant data = _drag.data;
        c->_drop_handler(local, data);
        dropped = true;
        break;
    }
    end_drag(dropped);
    return true;
}

void UiEventRouter::end_drag(bool dropped) {
    if (!_drag.active) return;
    // Cleared first, so a nested call returns at once. The rest is reset before drag_ended, whose
    // handlers therefore see no drag and may start from a clean state.
    _drag.active = false;
    if (UiControl* p = _drag.preview.get()) {
        p->hide();
        p->delete_later();
    }
    _drag.preview.reset();
    _drag.data = nullptr;
    NodeRef<UiControl> source = _drag.source;
    _drag.source.reset();
    if (UiControl* s = source.get()) s->drag_ended.emit(dropped);
}

bool UiEventRouter::move_focus(bool forward) {
    // Tree order reads like the form does: top to bottom, left to right as built.
    auto order = UiDrawer::draw_order(scene_root());
    // Undoes the sorting by layer and z. Hidden controls are already absent, so Tab cannot land on
    // them.
    std::stable_sort(order.begin(), order.end(),
                     [](const UiDrawer::Entry& a, const UiDrawer::Entry& b) { return a.order < b.order; });
    std::vector<UiControl*> candidates;
    for (const auto& entry : order)
        if (entry.control->focus_mode() == UiControl::FocusMode::Any) candidates.push_back(entry.control);
    if (candidates.empty()) return false;
    auto it = std::find(candidates.begin(), candidates.end(), focused());
    size_t n = candidates.size(), i = it == candidates.end() ? 0 : static_cast<size_t>(it - candidates.begin());
    // Wraps at both ends: with 3 candidates, going back from 0 gives (0 + 3 - 1) % 3 = 2. Adding n
    // first keeps the unsigned value from going below zero. If the focused control is no
    // candidate, both directions start at the first.
    size_t next = it == candidates.end() ? 0 : (forward ? (i + 1) % n : (i + n - 1) % n);
    set_focus(candidates[next]);
    return true;
}

void UiEventRouter::show_tooltip(UiControl* owner) {
    std::string text = owner->tr(owner->tooltip());
    std::unique_ptr<UiControl> tip = owner->make_tooltip(text);
    // make_tooltip may return null, which selects the plain text tooltip.
    if (!tip) tip = std::make_unique<UiTooltip>(text, TOOLTIP_MAX_WIDTH);
    tip->set_floating(true);
    tip->set_z_relative(false);
    tip->set_z_index(VisualNode::Z_MAX);
    ignore_mouse(tip.get());
    UiControl* shown = scene_root()->add_child(std::move(tip));
    Vec2 size = shown->minimum_size();
    Vec2 view = UiControl::view_size();
    Vec2 p = _mouse + Vec2(12, 16);
    // Kept on screen: flipped to the other side of the pointer when it would leave it.
    if (p.x + size.x > view.x) p.x = std::max(0.0, _mouse.x - size.x - 4);
    if (p.y + size.y > view.y) p.y = std::max(0.0, _mouse.y - size.y - 4);
    shown->set_position(p);
    shown->set_size(size);
    _tooltip = shown;
    _tooltip_owner = owner;
}

void UiEventRouter::hide_tooltip() {
    if (UiControl* t = _tooltip.get()) {
        t->hide();
        t->delete_later();
    }
    _tooltip.reset();
    _tooltip_owner.reset();
    // Restarts the delay, so the tooltip does not come straight back on the next update.
    _hover_since = now();
}

void UiEventRouter::update(double) {
    if (_tooltip.valid() || _buttons != 0) return;
    UiControl* h = _hover.get();
    if (!h || !h->is_visible_in_tree()) return;
    // Time counts from entering the control or from the last hide; motion within the same control
    // does not restart it.
    if (now() - _hover_since < TOOLTIP_DELAY_MS) return;
    // The nearest control with a text wins, so an icon without one shows its parent's tooltip.
    for (UiControl* c = h; c; c = c->layout_root() == c ? nullptr : c->parent_control())
        if (!c->tooltip().empty()) {
            show_tooltip(c);
            return;
        }
}

}  // namespace velmora::engine
