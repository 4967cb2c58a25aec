#pragma once
// What the one-line field and the several-line area have in common: the TextEditBuffer
// holding what the player types (never translated, never handed to a translation walk),
// the placeholder (a French source shown translated), the editable switch, the printable
// keys taken while focused, and `text_edited` after each change. Subclasses lay the text
// out, move the caret by their own keys and keep it in sight. Main thread, clients.
#include <string>

#include "engine/ui/text_edit_buffer.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::engine {

class UiTextEntry : public UiControl {
public:
    const std::string& text() const { return _buffer.text(); }
    void set_placeholder(std::string text);
    const std::string& placeholder() const { return _placeholder; }
    void set_editable(bool on);
    bool is_editable() const { return _editable; }

    // Caret and selection in characters from the start of the text.
    int caret() const { return _buffer.caret(); }
    bool has_selection() const { return _buffer.has_selection(); }
    std::string selected_text() const { return _buffer.selected_text(); }
    // Inserts at the caret (replacing the selection), as typing does.
    virtual void insert_text(const std::string& text);

    Signal<std::string> text_edited;

    bool is_text_entry() const override { return true; }
    std::optional<std::string> control_text(TextRole role) const override;
    void set_control_text(TextRole role, std::string text) override;

protected:
    UiTextEntry(std::string name, bool multiline);

    int length() const { return _buffer.length(); }
    // After any change of the text: caret in sight, redraw, `text_edited`.
    void changed();
    virtual void keep_caret_visible() = 0;
    // A text event: typed characters go in at the caret while focused.
    bool handle_typed_text(const PlayerInput& event);

    TextEditBuffer _buffer;
    std::string _placeholder;
    double _scroll = 0;
    bool _editable = true;
    bool _dragging = false;
};

}  // namespace velmora::engine
