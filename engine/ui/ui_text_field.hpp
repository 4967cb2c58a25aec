#pragma once
// A one-line text field: what the player types (never translated), a caret and a
// selection moved with the arrows, Home and End (Shift extends), Backspace and Delete,
// Ctrl+A / C / X / V through the Clipboard, a mouse press placing the caret and a drag
// selecting, Enter emitting `submitted`. A maximum length in characters cuts what
// would not fit, control characters never get in. In secret mode (passwords) it draws one
// mask character per character, copies and cuts nothing, and hands its text to no
// translation walk, log or draw call. While it has the focus it takes the printable keys,
// so typing a letter never also fires the game action bound to it. The placeholder is a
// French source shown translated. Main thread, clients.
#include <string>

#include "engine/ui/ui_text_entry.hpp"

namespace velmora::engine {

class UiTextField : public UiTextEntry {
public:
    explicit UiTextField(std::string name = "UiTextField");
    std::string_view theme_type() const override { return "UiTextField"; }

    // Cut to the maximum length and cleaned like typed text; the caret goes to the end.
    void set_text(const std::string& text);
    // 0: no limit. Counted in characters (code points), not bytes.
    void set_max_length(int characters);
    int max_length() const { return _buffer.max_length(); }
    void set_secret(bool on);
    bool is_secret() const { return _secret; }
    void set_mask_character(std::string ch);
    void set_font_size(int size) { override_text_size("text_size", size); }

    // Caret and selection in characters.
    void set_caret(int position);
    void select(int from, int to);
    void select_all();
    void clear_selection();
    void clear();

    // The text as drawn: the mask in secret mode.
    std::string shown_text() const;

    Signal<std::string> submitted;

    void draw_control(Canvas& canvas) override;

protected:
    Vec2 content_minimum_size() const override;
    bool handle_input(const PlayerInput& event) override;
    void on_focus_changed(bool focused) override;

private:
    int caret_from_x(double x) const;
    double x_of(int position) const;
    void keep_caret_visible() override;
    bool handle_key(const PlayerInput& e);

    std::string _mask_char = "\xE2\x80\xA2";  // a bullet
    bool _secret = false;
};

}  // namespace velmora::engine
