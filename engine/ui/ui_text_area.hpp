#pragma once
// A text field of several lines: what the player types (never translated), Enter starting
// a new line, the caret moved with the arrows (up and down keep the column), Home and End
// within the line, a selection (Shift, or a mouse drag), Backspace and Delete, Ctrl+A / C /
// X / V through the Clipboard. Lines do not wrap; the view scrolls to keep the caret in
// sight and the wheel scrolls it. Takes the printable keys while focused, as the one-line
// field does. Bug reports, letters, notes. Main thread, clients.
#include <string>
#include <vector>

#include "engine/ui/text_edit_buffer.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::engine {

class UiTextArea : public UiControl {
public:
    explicit UiTextArea(std::string name = "UiTextArea");
    std::string_view theme_type() const override { return "UiTextArea"; }

    void set_text(const std::string& text);
    const std::string& text() const { return _buffer.text(); }
    void set_placeholder(std::string text);
    void set_editable(bool on);
    bool is_editable() const { return _editable; }
    // 0: no limit; in characters.
    void set_max_length(int characters);

    // Caret and selection in characters from the start of the text.
    void set_caret(int position);
    int caret() const { return _buffer.caret(); }
    int caret_line() const;
    int caret_column() const;
    void select(int from, int to);
    void select_all() { select(0, length()); }
    bool has_selection() const { return _buffer.has_selection(); }
    std::string selected_text() const;
    void insert_text(const std::string& text);
    int line_count() const;
    std::vector<std::string> lines() const;
    double scroll() const { return _scroll; }

    Signal<std::string> text_edited;

    void draw_control(Canvas& canvas) override;
    bool is_text_entry() const override { return true; }
    std::optional<std::string> control_text(TextRole role) const override;
    void set_control_text(TextRole role, std::string text) override;

protected:
    Vec2 content_minimum_size() const override;
    bool handle_input(const PlayerInput& event) override;

private:
    int length() const { return _buffer.length(); }
    // Start character of each line.
    std::vector<int> line_starts() const;
    int position_at(Vec2 local) const;
    int position_of(int line, int column) const;
    double line_height() const;
    void changed();
    void keep_caret_visible();
    bool handle_key(const PlayerInput& e);

    TextEditBuffer _buffer{true};
    std::string _placeholder;
    int _wanted_column = -1;  // kept while moving up and down
    double _scroll = 0;
    bool _editable = true;
    bool _dragging = false;
};

}  // namespace velmora::engine
