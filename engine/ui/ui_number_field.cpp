/*
 * Keeps a child text field and the range's value in step. Submitting or leaving the field parses
 * its text into the value, and a value change writes the formatted number back.
 */
#include "engine/ui/ui_number_field.hpp"

#include <SDL_keycode.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/ui/ui_text_field.hpp"

namespace velmora::engine {

UiNumberField::UiNumberField(std::string name) : UiValueRange(std::move(name)) {
    set_pointer_mode(PointerMode::Consume);
    auto edit = std::make_unique<UiTextField>("Text");
    edit->place_at(AnchorPreset::Whole);
    // _edit must be set before show_value runs, which uses it without a check.
    _edit = add_child(std::move(edit));
    _edit->submitted.connect([this](std::string) { apply_text(); });
    _edit->focus_lost.connect([this] { apply_text(); });
    value_changed.connect([this](double) { show_value(); });
    show_value();
}

void UiNumberField::set_prefix(std::string prefix) {
    _prefix = std::move(prefix);
    show_value();
}

void UiNumberField::set_suffix(std::string suffix) {
    _suffix = std::move(suffix);
    show_value();
}

void UiNumberField::show_value() {
    char buf[64];
    double v = value();
    // Whole numbers avoid %g, which would turn 1500000 into 1.5e+06.
    if (v == std::floor(v) && std::abs(v) < 1e15)
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%g", v);
    std::string text = _prefix.empty() ? std::string() : _prefix + " ";
    text += buf;
    if (!_suffix.empty()) text += " " + _suffix;
    _edit->set_text(text);
}

bool UiNumberField::apply_text() {
    std::string text = _edit->text();
    // Only the prefix itself is cut; the space show_value puts after it goes in the loop below.
    if (!_prefix.empty() && text.starts_with(_prefix)) text.erase(0, _prefix.size());
    if (!_suffix.empty() && text.ends_with(_suffix)) text.erase(text.size() - _suffix.size());
    // "1 500" and "12,5" are how French players write numbers.
    std::string cleaned;
    for (char c : text) {
        if (c == ' ') continue;
        cleaned += c == ',' ? '.' : c;
    }
    char* end = nullptr;
    // NAN makes an empty field fail the test below instead of reading as 0. The check on end
    // refuses trailing characters, as in "12x".
    double v = cleaned.empty() ? NAN : std::strtod(cleaned.c_str(), &end);
    bool ok = std::isfinite(v) && end && *end == '\0';
    if (ok) set_value(v);
    // Runs on failure too, putting the current value back in place of the typed text.
    show_value();
    return ok;
}

bool UiNumberField::handle_input(const PlayerInput& e) {
    if (e.kind == InputKind::Key && e.pressed && (e.key_code == SDLK_UP || e.key_code == SDLK_DOWN)) {
        // Takes the typed text first: typing 20 and pressing Up with a step of 5 aims for 25,
        // whatever the value was before.
        apply_text();
        set_value(value() + (e.key_code == SDLK_UP ? step_or_one() : -step_or_one()));
        return true;
    }
    if (e.kind == InputKind::MouseButton && e.pressed && _edit->has_focus() &&
        (e.button == MouseButton::WheelUp || e.button == MouseButton::WheelDown)) {
        set_value(value() + (e.button == MouseButton::WheelUp ? step_or_one() : -step_or_one()));
        return true;
    }
    return false;
}

Vec2 UiNumberField::content_minimum_size() const { return _edit->minimum_size(); }

}  // namespace velmora::engine
