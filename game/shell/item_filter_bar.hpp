#pragma once
// ItemFilterBar: the row above every item list of the client (a search field, a sort menu
// and a direction button). A window hands it its entries and gets back those that match
// the search in the chosen order (`filtered`), rebuilding its list on `changed`. The last
// choice made on any bar is kept for the process, so windows built after a zone change
// start with it. The class also holds rules used beyond the bar: `fold` (the search form
// of a text, also used by the server's name searches), `roll_quality` (how good an
// equipment item's rolls are) and the stat weights. Built by the item windows; main thread,
// clients (the static rules on every peer).
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/ui/ui_box.hpp"
#include "game/data/item_data.hpp"

namespace velmora::engine {
class UiButton;
class UiOptionButton;
class UiTextField;
}  // namespace velmora::engine

namespace velmora::game {

class ItemFilterBar : public engine::UiBox {
public:
    enum class Sort : int { BAG = 0, NAME = 1, TYPE = 2, LEVEL = 3, ROLL = 4 };
    static constexpr std::array<std::string_view, 5> SORT_LABELS = {"Ordre du sac", "Nom", "Type", "Niveau", "Jet"};
    static constexpr std::array<ItemData::Category, 4> CATEGORY_ORDER = {
        ItemData::Category::EQUIPMENT, ItemData::Category::POTION, ItemData::Category::RESOURCE,
        ItemData::Category::QUEST};
    using Slot = ItemData::EquipSlot;
    static constexpr std::array<Slot, 11> SLOT_ORDER = {Slot::WEAPON,  Slot::SHIELD, Slot::HAT,  Slot::CAPE,
                                                        Slot::AMULET,  Slot::RING,   Slot::BELT, Slot::BOOTS,
                                                        Slot::OVALINE, Slot::PET,    Slot::NONE};
    static constexpr std::string_view SEARCH_PLACEHOLDER = "Rechercher...";
    static constexpr std::string_view SORT_TOOLTIP = "Trier les objets";

    // A sort key: a number or a folded name.
    using SortKey = std::variant<double, std::string>;
    using SortKeys = std::vector<SortKey>;

    ItemFilterBar();

    // --- state ---------------------------------------------------------------------
    Sort sort_mode() const { return _sort; }
    bool descending() const { return _descending; }
    std::string search_text() const;
    engine::UiTextField* search_field() const { return _search; }
    engine::UiOptionButton* sort_menu() const { return _menu; }
    engine::UiButton* direction_button() const { return _direction; }

    // What the controls do when the player uses them (each emits `changed`).
    void set_search_text(const std::string& text);
    void choose_sort(Sort mode);
    void toggle_direction();
    // Empties the search; mode and direction stay and nothing is emitted.
    void reset();

    static Sort last_sort() { return s_last_sort; }
    static bool last_descending() { return s_last_descending; }
    // Back to the start of the process (tests).
    static void forget_last_choice();

    // The entries whose item matches the search, in the bar's order; entries without an
    // item are left out. Sort keys are computed once per entry.
    template <class Entry>
    std::vector<Entry> filtered(const std::vector<Entry>& entries,
                                const std::function<const ItemData*(const Entry&)>& item_of) const {
        std::vector<const ItemData*> items;
        items.reserve(entries.size());
        for (const Entry& e : entries) items.push_back(item_of(e));
        std::vector<Entry> out;
        for (size_t i : order(items)) out.push_back(entries[i]);
        return out;
    }
    std::vector<const ItemData*> filtered(const std::vector<const ItemData*>& items) const;
    // Positions of the kept items, in the bar's order.
    std::vector<size_t> order(const std::vector<const ItemData*>& items) const;

    // --- rules ---------------------------------------------------------------------
    static int compare(const ItemData& a, const ItemData& b, Sort mode);
    static int compare_keys(const SortKeys& a, const SortKeys& b);
    static SortKeys sort_keys(const ItemData& item, Sort mode);
    // Lower case (accented capitals included) without accents; "œ" becomes "oe".
    static std::string fold(std::string_view text);
    // The folded translated name, and for equipment a space and its slot's search word.
    static std::string searchable_text(const ItemData& item);
    static std::string_view slot_name(Slot slot);
    // The worth of one unit of a bonus stat (1 for a stat outside the table).
    static double stat_weight(std::string_view stat);
    // Weighted share of the template's best rolls; -1 without one (not equipment,
    // cosmetic, pet, or no stat with a range).
    static double roll_quality(const ItemData* item, engine::ResourceCache& cache = engine::ResourceCache::shared());

    engine::Signal<> changed;

protected:
    // Escape while typing leaves the field and goes no further (a window would close on it).
    bool handle_input(const engine::PlayerInput& event) override;

private:
    void refresh_direction();

    engine::UiTextField* _search = nullptr;
    engine::UiOptionButton* _menu = nullptr;
    engine::UiButton* _direction = nullptr;
    Sort _sort;
    bool _descending;
    bool _resetting = false;

    static inline Sort s_last_sort = Sort::BAG;
    static inline bool s_last_descending = false;
};

}  // namespace velmora::game
