#pragma once
// The editable text behind a text entry: the text itself, a caret and a selection anchor
// counted in characters (code points), an optional length cap, and the edits both the
// one-line field and the several-line area share (typing over the selection, Backspace,
// Delete, Ctrl+A / C / X / V through the Clipboard). It draws nothing and emits nothing:
// the owning control turns a reported edit into a redraw and its own signal. Main thread,
// clients.
#include <algorithm>
#include <string>

#include "engine/input/player_input.hpp"

namespace velmora::engine {

class TextEditBuffer {
public:
    // Multi-line buffers keep newlines; one-line buffers drop them with the other control
    // characters.
    explicit TextEditBuffer(bool multiline) : _multiline(multiline) {}

    // What one shared editing key did.
    enum class KeyOutcome { Ignored, Handled, Edited };

    const std::string& text() const { return _text; }
    int length() const;
    int caret() const { return _caret; }
    int anchor() const { return _anchor; }
    int selection_from() const { return std::min(_anchor, _caret); }
    int selection_to() const { return std::max(_anchor, _caret); }
    bool has_selection() const { return _anchor != _caret; }
    std::string selected_text() const;

    // Cleaned and cut to the cap; false when the text stays the same. The caret is the
    // caller's to place afterwards.
    bool set_text(const std::string& text);
    // 0: no limit. True when the text had to be cut (caret and anchor follow).
    bool set_max_length(int characters);
    int max_length() const { return _max_length; }

    // Clamped to the text.
    void set_caret(int position);
    void move_caret(int position, bool extend_selection);
    void select(int from, int to);
    void select_all() { select(0, length()); }
    void clear_selection() { _anchor = _caret; }

    // Typing: replaces the selection, cut to what the cap leaves room for. False when
    // nothing could go in.
    bool insert(const std::string& typed);
    bool erase(int from, int to);
    bool erase_selection() { return erase(selection_from(), selection_to()); }
    // Backspace / Delete: the selection, else one character before / after the caret.
    bool erase_backward();
    bool erase_forward();
    bool clear();

    // Backspace, Delete and the Ctrl (or Cmd) shortcuts. `may_copy` is false for secrets,
    // which are never put on the clipboard.
    KeyOutcome handle_editing_key(const PlayerInput& key, bool editable, bool may_copy);
    // Printable keys also arrive as text events: a focused entry takes the key so typing a
    // letter never also fires the game action bound to it.
    static bool takes_printable_key(const PlayerInput& key);

private:
    std::string _text;
    int _caret = 0;
    int _anchor = 0;
    int _max_length = 0;
    bool _multiline = false;
};

}  // namespace velmora::engine
