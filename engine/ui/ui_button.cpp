/*
 * Turns mouse and key input into button signals and draws the button for its current state. A
 * mouse press arms it, and the matching release disarms it and may fire; the keyboard and press()
 * go straight to fire(). Three flags, disabled, armed and toggled, are combined by draw_state into
 * the one state that picks both style and text colour. Changes to text or icon queue a layout
 * because they alter the minimum size, while state changes only queue a redraw.
 */
#include "engine/ui/ui_button.hpp"

#include <SDL_keycode.h>

#include <algorithm>
#include <cmath>

#include "engine/render/font_library.hpp"

namespace velmora::engine {

UiButton::UiButton(std::string text, std::string name) : UiControl(std::move(name)), _text(std::move(text)) {
    // Keys are handled only while the button has focus, so it must be able to take it.
    set_focus_mode(FocusMode::Any);
}

void UiButton::set_text(std::string text) {
    if (text == _text) return;
    _text = std::move(text);
    queue_layout();
}

void UiButton::set_icon(std::shared_ptr<const Texture> icon) {
    _icon = std::move(icon);
    queue_layout();
}

void UiButton::set_icon_size(double pixels) {
    // Infinite, NaN and negative sizes are ignored and the previous size stays.
    if (!std::isfinite(pixels) || pixels < 0) return;
    _icon_size = pixels;
    queue_layout();
}

void UiButton::set_disabled(bool on) {
    if (_disabled == on) return;
    _disabled = on;
    // Drops a press in progress, so letting go of the mouse after the button is enabled again does
    // not fire it.
    _armed = false;
    queue_redraw();
}

// Works on a disabled button too. The new state is stored before the signal goes out, so a
// listener calling is_pressed() reads it, and setting the same value again emits nothing.
void UiButton::set_pressed(bool on) {
    if (_toggled == on) return;
    _toggled = on;
    queue_redraw();
    switched.emit(on);
}

UiButton::DrawState UiButton::draw_state() const {
    if (_disabled) return DrawState::Disabled;
    // An armed button looks pressed only while the pointer is over it, showing that a release
    // elsewhere will not fire.
    if ((_armed && is_hovered()) || (_toggles && _toggled)) return DrawState::Pressed;
    if (is_hovered()) return DrawState::Hover;
    return DrawState::Normal;
}

void UiButton::press() {
    if (_disabled) return;
    fire();
}

// A toggle flips first, so `switched` goes out before `pressed` and listeners of `pressed` see the
// new state.
void UiButton::fire() {
    if (_toggles) set_pressed(!_toggled);
    pressed.emit();
}

bool UiButton::handle_input(const PlayerInput& e) {
    if (e.kind == InputKind::MouseButton) {
        if (!(mouse_button_bit(e.button) & _buttons_taken)) return false;
        // Consumes the click without acting on it.
        if (_disabled) return true;
        if (e.pressed) {
            _armed = true;
            queue_redraw();
            press_started.emit();
            if (_fire_on == FireOn::Press) fire();
            return true;
        }
        bool was_armed = _armed;
        _armed = false;
        queue_redraw();
        if (!was_armed) return true;
        // Sent for a release outside the button too, so each `press_started` from a press that
        // stays armed is paired; only the firing below depends on the position.
        press_ended.emit();
        if (_fire_on == FireOn::Release && contains_point(e.position)) fire();
        return true;
    }
    if (e.kind == InputKind::Key && has_focus() && !_disabled && !e.modifiers.ctrl && !e.modifiers.alt) {
        bool activate = e.key_code == SDLK_RETURN || e.key_code == SDLK_KP_ENTER || e.key_code == SDLK_SPACE;
        if (!activate) return false;
        // Holding the key down fires once. Repeats and the key's release are still consumed, and
        // the fire mode plays no part here.
        if (e.pressed && !e.repeat) fire();
        return true;
    }
    return false;
}

Vec2 UiButton::icon_draw_size() const {
    if (!_icon) return {};
    Vec2 s = _icon->size();
    if (_icon_size > 0 && s.x > 0 && s.y > 0) {
        // Scales the longer side to the wanted size and keeps the proportions: 64 by 32 with a
        // size of 16 becomes 16 by 8. Smaller textures are enlarged the same way.
        double k = _icon_size / std::max(s.x, s.y);
        s = s * k;
    }
    return s;
}

Vec2 UiButton::content_minimum_size() const {
    Vec2 m;
    std::string shown = tr(_text);
    if (!shown.empty()) {
        m = FontLibrary::shared().measure(theme_font(), theme_font_size(), shown);
        m.y = std::max(m.y, FontLibrary::shared().line_height(theme_font(), theme_font_size()));
    }
    if (_icon) {
        Vec2 is = icon_draw_size();
        m.x += is.x + (shown.empty() ? 0 : theme_constant("icon_gap"));
        m.y = std::max(m.y, is.y);
    }
    double pad_x = 0, pad_y = 0;
    // Takes the largest padding of all four states, so the button does not change size when
    // hovered, pressed or disabled.
    for (const char* n : {"normal", "hover", "pressed", "disabled"})
        if (auto s = theme_style(n)) {
            pad_x = std::max(pad_x, s->minimum_size().x);
            pad_y = std::max(pad_y, s->minimum_size().y);
        }
    return Vec2(std::ceil(m.x + pad_x), std::ceil(m.y + pad_y));
}

void UiButton::draw_background(Canvas& canvas, DrawState state) {
    // The order must match DrawState, whose value is the index; the same holds for the arrays in
    // draw_control.
    static const char* names[] = {"normal", "hover", "pressed", "disabled"};
    if (auto s = theme_style(names[static_cast<int>(state)])) s->draw(canvas, Rect(Vec2(), size()));
}

void UiButton::draw_control(Canvas& canvas) {
    DrawState state = draw_state();
    draw_background(canvas, state);
    Rect area(Vec2(), size());
    static const char* names[] = {"normal", "hover", "pressed", "disabled"};
    if (auto s = theme_style(names[static_cast<int>(state)])) area = s->content_rect(area);
    std::string shown = tr(_text);
    Vec2 text_size = shown.empty() ? Vec2() : FontLibrary::shared().measure(theme_font(), theme_font_size(), shown);
    Vec2 is = icon_draw_size();
    double gap = (_icon && !shown.empty()) ? theme_constant("icon_gap") : 0;
    double total = is.x + gap + text_size.x;
    // Icon, gap and text are centred as one group. Content wider than the area gives a negative
    // offset and spills over both sides.
    double x = area.position.x + std::floor((area.size.x - total) / 2);
    if (_icon) {
        canvas.draw_texture(_icon, Rect(x, area.position.y + std::floor((area.size.y - is.y) / 2), is.x, is.y));
        x += is.x + gap;
    }
    if (!shown.empty()) {
        static const char* colors[] = {"text_color", "text_hover_color", "text_pressed_color", "text_disabled_color"};
        TextStyle style;
        style.font = theme_font();
        style.size = theme_font_size();
        // A state without a colour of its own reads the normal one.
        const char* color_name = colors[static_cast<int>(state)];
        style.color = theme_color(has_theme_color(color_name) ? color_name : "text_color");
        style.outline_size = std::max(0, theme_constant("outline_width"));
        style.outline_color = theme_color("outline_color");
        double lh = FontLibrary::shared().line_height(style.font, style.size);
        canvas.draw_text(shown, Vec2(x, area.position.y + std::floor((area.size.y - lh) / 2)), style);
    }
    if (has_focus())
        if (auto f = theme_style("focus_ring")) f->draw(canvas, Rect(Vec2(), size()));
}

std::optional<std::string> UiButton::control_text(TextRole role) const {
    // Gives the untranslated source text; an empty one leaves the answer to the base class.
    if (role == TextRole::Text && !_text.empty()) return _text;
    return UiControl::control_text(role);
}

void UiButton::set_control_text(TextRole role, std::string text) {
    if (role == TextRole::Text)
        set_text(std::move(text));
    else
        UiControl::set_control_text(role, std::move(text));
}

}  // namespace velmora::engine
