#pragma once
// A text field of several lines: what the player types (never translated), Enter starting
// a new line, the caret moved with the arrows (up and down keep the column), Home and End
// within the line, a selection (Shift, or a mouse drag), Backspace and Delete, Ctrl+A / C /
// X / V through the Clipboard. Lines do not wrap; the view scrolls to keep the caret in
// sight and the wheel scrolls it. Takes the printable keys while focused, as the one-line
// field does. Bug reports, letters, notes. Main thread, clients.
#include <string>
#include <vector>

#include "engine/ui/ui_text_entry.hpp"

namespace velmora::engine {

class UiTextArea : public UiTextEntry {
public:
    explicit UiTextArea(std::string name = "UiTextArea");
    std::string_view theme_type() const override { return "UiTextArea"; }

    void set_text(const std::string& text);
    // 0: no limit; in characters.
    void set_max_length(int characters);

    void set_caret(int position);
    int caret_line() const;
    int caret_column() const;
    void select(int from, int to);
    void select_all() { select(0, length()); }
    // Typing moves the caret off its kept column.
    void insert_text(const std::string& text) override;
    int line_count() const;
    std::vector<std::string> lines() const;
    double scroll() const { return _scroll; }

    void draw_control(Canvas& canvas) override;

protected:
    Vec2 content_minimum_size() const override;
    bool handle_input(const PlayerInput& event) override;

private:
    // Start character of each line.
    std::vector<int> line_starts() const;
    int position_at(Vec2 local) const;
    int position_of(int line, int column) const;
    double line_height() const;
    void keep_caret_visible() override;
    bool handle_key(const PlayerInput& e);

    int _wanted_column = -1;  // kept while moving up and down
};

}  // namespace velmora::engine
