#pragma once
// A drop-down choice: a button that shows the chosen item's text (a French source, shown
// translated) and, when pressed, opens a list of every item just below itself; clicking one
// chooses it, closes the list and emits `item_selected`. A press outside the list, or
// Escape, closes it without a choice (the event router does that for every overlay). Each
// item carries an integer id chosen by its owner. Main thread, clients.
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/ui/ui_button.hpp"

namespace velmora::engine {

class UiBox;
class UiOverlayPanel;

class UiOptionButton : public UiButton {
public:
    explicit UiOptionButton(std::string name = "UiOptionButton");
    std::string_view theme_type() const override { return "UiButton"; }

    void add_item(std::string text, int id);
    void clear_items();
    int item_count() const { return static_cast<int>(_items.size()); }
    const std::string& item_text(int index) const;
    // -1 for an index outside the list.
    int item_id(int index) const;
    int index_of_id(int id) const;

    // -1 when nothing is chosen.
    int selected() const { return _selected; }
    int selected_id() const { return item_id(_selected); }
    // Chooses without emitting (the owner setting its state); -1 or an index outside the
    // list chooses nothing.
    void select(int index);

    // The open list, or nullptr while it is closed.
    UiOverlayPanel* list() const;
    void open_list();
    void close_list();

    // The index the player chose.
    Signal<int> item_selected;

private:
    struct Item {
        std::string text;
        int id;
    };
    void choose(int index);

    std::vector<Item> _items;
    int _selected = -1;
    UiOverlayPanel* _list = nullptr;  // a child: lives and goes with the button
};

}  // namespace velmora::engine
