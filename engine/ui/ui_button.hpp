#pragma once
// A pressable box with a text (a French source, shown translated) and an optional icon,
// drawn with the theme's "normal", "hover", "pressed" and "disabled" styles (and "focus_ring"
// over them while focused) and the matching font colours. A press of a button in its mask
// (the left one by default) arms it; releasing over it fires `pressed` (or at the press
// itself in press mode). A toggle button flips its state and emits `switched`. Enter or
// Space fire a focused button. Disabled, it ignores everything but still stops the mouse.
// Main thread, clients.
#include <memory>
#include <string>

#include "engine/render/texture.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::engine {

class UiButton : public UiControl {
public:
    enum class FireOn { Press, Release };
    enum class DrawState { Normal, Hover, Pressed, Disabled };

    explicit UiButton(std::string text = {}, std::string name = "UiButton");
    std::string_view theme_type() const override { return "UiButton"; }

    void set_text(std::string text);
    const std::string& text() const { return _text; }
    void set_icon(std::shared_ptr<const Texture> icon);
    const std::shared_ptr<const Texture>& icon() const { return _icon; }
    // The icon's largest side in pixels (0: the texture's own size).
    void set_icon_size(double pixels);
    void set_disabled(bool on);
    bool is_disabled() const { return _disabled; }
    void set_toggles(bool on) { _toggles = on; }
    bool toggles() const { return _toggles; }
    // The toggle state; setting it emits `switched` when it changes.
    void set_pressed(bool on);
    bool is_pressed() const { return _toggled; }
    void set_fire_on(FireOn mode) { _fire_on = mode; }
    // Which mouse buttons press it (bits of mouse_button_bit).
    void set_buttons(uint32_t mask) { _buttons_taken = mask; }
    uint32_t buttons() const { return _buttons_taken; }
    void set_font_size(int size) { override_text_size("text_size", size); }

    DrawState draw_state() const;
    // Arms and fires as a click would (for keyboard shortcuts and tests of callers).
    void press();

    Signal<> pressed;
    Signal<bool> switched;
    Signal<> press_started;
    Signal<> press_ended;

    void draw_control(Canvas& canvas) override;
    std::optional<std::string> control_text(TextRole role) const override;
    void set_control_text(TextRole role, std::string text) override;

protected:
    Vec2 content_minimum_size() const override;
    bool handle_input(const PlayerInput& event) override;
    void on_focus_changed(bool) override { queue_redraw(); }
    // The box behind the content; image buttons draw textures instead.
    virtual void draw_background(Canvas& canvas, DrawState state);
    Vec2 icon_draw_size() const;

private:
    void fire();

    std::string _text;
    std::shared_ptr<const Texture> _icon;
    double _icon_size = 0;
    FireOn _fire_on = FireOn::Release;
    uint32_t _buttons_taken = mouse_button_bit(MouseButton::Left);
    bool _disabled = false;
    bool _toggles = false;
    bool _toggled = false;
    bool _armed = false;  // a press began on it and is still held
};

}  // namespace velmora::engine
