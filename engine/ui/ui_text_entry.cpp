/*
 * Carries the steps the text controls share: the buffer does the editing, and when it reports a
 * change, changed() scrolls, redraws and then tells listeners.
 */
#include "engine/ui/ui_text_entry.hpp"

namespace velmora::engine {

UiTextEntry::UiTextEntry(std::string name, bool multiline) : UiControl(std::move(name)), _buffer(multiline) {
    set_focus_mode(FocusMode::Any);
    set_cursor_shape(PointerCursor::Shape::TextBeam);
}

void UiTextEntry::set_placeholder(std::string text) {
    _placeholder = std::move(text);
    queue_redraw();
}

void UiTextEntry::set_editable(bool on) {
    _editable = on;
    queue_redraw();
}

// The caret is brought into sight before the signal goes out, so a listener finds the scroll
// already settled.
void UiTextEntry::changed() {
    keep_caret_visible();
    queue_redraw();
    text_edited.emit(_buffer.text());
}

void UiTextEntry::insert_text(const std::string& typed) {
    if (_buffer.insert(typed)) changed();
}

// A focused field that is not editable still returns true: the typed text is consumed without
// being inserted.
bool UiTextEntry::handle_typed_text(const PlayerInput& e) {
    if (!has_focus()) return false;
    if (_editable) insert_text(e.text);
    return true;
}

std::optional<std::string> UiTextEntry::control_text(TextRole role) const {
    // What the player typed is theirs: no translation walk ever reads it.
    if (role == TextRole::Placeholder && !_placeholder.empty()) return _placeholder;
    if (role == TextRole::Text) return std::nullopt;
    return UiControl::control_text(role);
}

// The Text role is dropped silently, so a caller walking the roles cannot overwrite what the
// player typed.
void UiTextEntry::set_control_text(TextRole role, std::string text) {
    if (role == TextRole::Placeholder)
        set_placeholder(std::move(text));
    else if (role == TextRole::Tooltip)
        UiControl::set_control_text(role, std::move(text));
}

}  // namespace velmora::engine
