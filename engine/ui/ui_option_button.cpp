/*
 * Holds text and id pairs and shows the chosen text on the button. Each opening builds a new
 * overlay with one button per item. An entry's press goes through choose, while select changes the
 * state silently.
 */
#include "engine/ui/ui_option_button.hpp"

#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_overlay_panel.hpp"

namespace velmora::engine {

UiOptionButton::UiOptionButton(std::string name) : UiButton({}, std::move(name)) {
    pressed.connect(this, [this] {
        if (list())
            close_list();
        else
            open_list();
    });
}

void UiOptionButton::add_item(std::string text, int id) {
    _items.push_back({std::move(text), id});
    // With nothing chosen, adding an item falls back to the first one, even after select(-1).
    if (_selected < 0) select(0);
}

void UiOptionButton::clear_items() {
    close_list();
    _items.clear();
    _selected = -1;
    set_text({});
}

const std::string& UiOptionButton::item_text(int index) const {
    // Static, so the returned reference stays valid for an index outside the list.
    static const std::string none;
    return index >= 0 && index < item_count() ? _items[static_cast<size_t>(index)].text : none;
}

int UiOptionButton::item_id(int index) const {
    return index >= 0 && index < item_count() ? _items[static_cast<size_t>(index)].id : -1;
}

int UiOptionButton::index_of_id(int id) const {
    for (int i = 0; i < item_count(); ++i)
        if (_items[static_cast<size_t>(i)].id == id) return i;
    return -1;
}

void UiOptionButton::select(int index) {
    _selected = index >= 0 && index < item_count() ? index : -1;
    set_text(item_text(_selected));
}

// A closed panel stays as a hidden child until the next opening, so visibility tells open from
// closed.
UiOverlayPanel* UiOptionButton::list() const { return _list && _list->is_visible() ? _list : nullptr; }

void UiOptionButton::open_list() {
    if (_items.empty()) return;
    if (_list) {
        remove_child(_list);  // the items may have changed since it was built
        _list = nullptr;
    }
    _list = add_child(std::make_unique<UiOverlayPanel>("List"));
    auto* column = _list->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Items"));
    for (int i = 0; i < item_count(); ++i) {
        auto* entry = column->add_child(std::make_unique<UiButton>(item_text(i), "Item" + std::to_string(i)));
        entry->pressed.connect(this, [this, i] { choose(i); });
    }
    // A button at (10, 20) of 100x30 opens its list at (10, 50), at least 100 wide; height 0
    // leaves the height to the minimum size.
    Rect r = global_rect();
    _list->open_at(Vec2(r.position.x, r.position.y + r.size.y), Vec2(r.size.x, 0));
}

void UiOptionButton::close_list() {
    if (list()) _list->close();
}

void UiOptionButton::choose(int index) {
    select(index);
    close_list();
    // Emitted last, so handlers find the new selection and a closed list.
    item_selected.emit(index);
}

}  // namespace velmora::engine
