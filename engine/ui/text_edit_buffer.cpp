/*
 * Edits a UTF-8 string through positions counted in characters, which become byte offsets only
 * when the string itself is changed. Typing, Backspace, Delete and cutting all remove text through
 * erase, which leaves caret and anchor together at the start of the gap. Whatever shortens the
 * text also brings both back within 0 to length(), and handle_editing_key turns the edits' true or
 * false into a KeyOutcome.
 */
#include "engine/ui/text_edit_buffer.hpp"

#include <SDL_keycode.h>

#include "engine/ui/clipboard.hpp"
#include "engine/ui/utf8_text.hpp"

namespace velmora::engine {

int TextEditBuffer::length() const { return Utf8Text::length(_text); }

std::string TextEditBuffer::selected_text() const { return Utf8Text::slice(_text, selection_from(), selection_to()); }

bool TextEditBuffer::set_text(const std::string& text) {
    std::string clean = Utf8Text::clean(text, _multiline);
    // Cutting after cleaning means dropped characters do not use up the cap, and cutting before
    // the comparison means setting the same overlong text again reports no change.
    if (_max_length > 0 && Utf8Text::length(clean) > _max_length) clean = Utf8Text::slice(clean, 0, _max_length);
    if (clean == _text) return false;
    _text = std::move(clean);
    _caret = std::min(_caret, length());
    _anchor = std::min(_anchor, length());
    return true;
}

bool TextEditBuffer::set_max_length(int characters) {
    _max_length = std::max(0, characters);
    if (_max_length == 0 || length() <= _max_length) return false;
    _text = Utf8Text::slice(_text, 0, _max_length);
    _caret = std::min(_caret, _max_length);
    _anchor = std::min(_anchor, _max_length);
    return true;
}

void TextEditBuffer::set_caret(int position) { _caret = _anchor = std::clamp(position, 0, length()); }

void TextEditBuffer::move_caret(int position, bool extend_selection) {
    _caret = std::clamp(position, 0, length());
    if (!extend_selection) _anchor = _caret;
}

void TextEditBuffer::select(int from, int to) {
    // The order of the arguments is kept: select(5, 2) puts the caret at 2 and the anchor at 5,
    // and selection_from and selection_to sort them.
    _anchor = std::clamp(from, 0, length());
    _caret = std::clamp(to, 0, length());
}

bool TextEditBuffer::erase(int from, int to) {
    from = std::clamp(from, 0, length());
    to = std::clamp(to, 0, length());
    if (to <= from) return false;
    // Characters may take several bytes: in "héllo", erasing 1 to 2 removes bytes 1 and 2, both
    // belonging to "é".
    size_t a = Utf8Text::offset(_text, from), b = Utf8Text::offset(_text, to);
    _text.erase(a, b - a);
    _caret = _anchor = from;
    return true;
}

bool TextEditBuffer::insert(const std::string& typed) {
    std::string clean = Utf8Text::clean(typed, _multiline);
    const int from = selection_from(), to = selection_to();
    // The selection is about to go, so its characters count as room: with a cap of 10, a length of
    // 8 and 3 selected, 5 characters fit.
    int room = _max_length > 0 ? _max_length - (length() - (to - from)) : Utf8Text::length(clean);
    if (room <= 0 && from == to) return false;
    if (Utf8Text::length(clean) > room) clean = Utf8Text::slice(clean, 0, std::max(0, room));
    // With a selection this leaves the caret at its start; without one it changes nothing. Either
    // way the caret marks where the new text goes.
    erase(from, to);
    _text.insert(Utf8Text::offset(_text, _caret), clean);
    _caret = _anchor = _caret + Utf8Text::length(clean);
    return true;
}

bool TextEditBuffer::erase_backward() {
    if (has_selection()) return erase_selection();
    return _caret > 0 && erase(_caret - 1, _caret);
}

bool TextEditBuffer::erase_forward() {
    if (has_selection()) return erase_selection();
    return _caret < length() && erase(_caret, _caret + 1);
}

bool TextEditBuffer::clear() {
    if (_text.empty()) return false;
    _text.clear();
    _caret = _anchor = 0;
    return true;
}

TextEditBuffer::KeyOutcome TextEditBuffer::handle_editing_key(const PlayerInput& e, bool editable, bool may_copy) {
    auto edited = [](bool did) { return did ? KeyOutcome::Edited : KeyOutcome::Handled; };
    // These two keys are tested before the modifiers, so they also work with Ctrl held. In a
    // read-only entry they count as Handled, not Ignored.
    switch (e.key_code) {
        case SDLK_BACKSPACE: return edited(editable && erase_backward());
        case SDLK_DELETE: return edited(editable && erase_forward());
        default: break;
    }
    if (!e.modifiers.ctrl && !e.modifiers.meta) return KeyOutcome::Ignored;
    switch (e.key_code) {
        case SDLK_a: select_all(); return KeyOutcome::Handled;
        case SDLK_c:
            if (may_copy && has_selection()) Clipboard::shared().set_text(selected_text());
            return KeyOutcome::Handled;
        case SDLK_x:
            if (!may_copy || !editable || !has_selection()) return KeyOutcome::Handled;
            // The copy must come first, because erasing collapses the selection that selected_text
            // reads.
            Clipboard::shared().set_text(selected_text());
            return edited(erase_selection());
        case SDLK_v: return edited(editable && insert(Clipboard::shared().text()));
        default: return KeyOutcome::Ignored;
    }
}

bool TextEditBuffer::takes_printable_key(const PlayerInput& e) {
    // Accepts the ASCII codes from space to tilde; SDL's Delete is 0x7F and stays out, as do
    // Backspace and Return below 0x20.
    return !e.modifiers.alt && e.key_code >= 0x20 && e.key_code < 0x7F;
}

}  // namespace velmora::engine
