#pragma once
// InventoryMenu: the inventory window, the HUD's child "InventoryMenu" on clients and
// offline, opened and closed by the HUD's inventory button (`toggle` with the local
// avatar's inventory), the Android back action, its close button and its backdrop. It
// shows the bag one category at a time through the item filter bar with a bar telling how
// full it is, the sixteen equipment slots, the titles and cosmetics panel, the details of
// one item with its lock button and set panel, and the sivres carried.
//
// It owns no data and holds no reference into the inventory: the details keep a copy of the
// shown item and find it again by uid, the cells copy their entries. Every change is a
// request of the inventory or the avatar; online the window changes only when the server's
// answer is in the mirror (the inventory's signals). The bag grid is marked dirty by each
// change and rebuilt at most once per frame. While a drag is under way the root and the
// backdrop let the mouse through, so a potion reaches the action bar's slots beneath.
// Connections to the inventory and the avatar are bound to this window and made once per
// inventory. A leader with heroes also gets a tab per hero (InventoryHeroTabs): the slots
// then show that hero's equipment through its proxy, the cosmetics panel gives way to the
// hero's statistics, and items go from the bag onto the hero and back by drag and drop or
// double-click, every move a request of the hero manager. Client main thread.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "game/data/item_data.hpp"
#include "game/shell/npc_window.hpp"

namespace velmora::engine {
class UiBox;
class UiButton;
class UiGrid;
class UiImage;
class UiLabel;
class UiPanel;
class UiProgressBar;
}  // namespace velmora::engine

namespace velmora::game {

class CosmeticsPanel;
class EquipSlotUI;
class InventoryDropZone;
class InventoryHeroTabs;
class InventoryItemEntry;
class ItemFilterBar;
class PlayerCharacter;
class PlayerInventory;

class InventoryMenu : public NpcWindow {
public:
    using Category = ItemData::Category;
    using EquipSlot = ItemData::EquipSlot;

    static constexpr std::string_view NODE_NAME = "InventoryMenu";
    static constexpr std::string_view TITLE = "Inventaire";
    static constexpr engine::Vec2 MIN_SIZE{1180, 660};
    static constexpr int BAG_COLUMNS = 9;
    static constexpr double DETAIL_HEIGHT = 330;
    static constexpr double BAG_BAR_HEIGHT = 24;
    static constexpr double BAG_BAR_WARNING_RATIO = 0.9;
    static constexpr engine::Color COL_BAG_FILL{0.3, 0.6, 0.28};
    static constexpr engine::Color COL_BAG_WARNING{0.86, 0.52, 0.12};
    static constexpr engine::Color COL_BAG_FULL{0.74, 0.16, 0.12};
    static constexpr engine::Color STAT_TEXT_COLOR{0.3, 0.2, 0.1};
    static constexpr std::string_view EMPTY_DETAIL_NAME = "Aucun objet sélectionné";
    static constexpr std::string_view EMPTY_DETAIL_HINT =
        "Clique sur un objet équipé ou dans ton sac pour voir ses détails ici.";
    static constexpr std::string_view LOCKED_TIP =
        "Verrouillé : ni fonte chez le Forgeron, ni sacrifice chez la Bibliothécaire. Clique pour déverrouiller.";
    static constexpr std::string_view UNLOCKED_TIP =
        "Verrouiller cet objet : il ne pourra plus être fondu ni sacrifié par erreur.";
    static constexpr double UNLOCKED_ALPHA = 0.45;
    static constexpr std::string_view HERO_NO_COSMETIC = "Les objets cosmétiques ne s'équipent pas sur un héros.";
    static constexpr std::string_view HERO_TOO_LOW = "%s est trop bas niveau pour cet objet (niveau %d requis).";

    struct CategoryTab {
        Category category;
        std::string_view label;
    };
    static constexpr std::array<CategoryTab, 4> CATEGORY_LABELS = {{
        {Category::EQUIPMENT, "Équipements"},
        {Category::POTION, "Potions"},
        {Category::RESOURCE, "Ressources"},
        {Category::QUEST, "Objets de quête"},
    }};
    // The kind chip of an equipment item; "" for NONE (the auction house reads it too).
    static std::string_view equip_slot_label(EquipSlot kind);
    static std::string_view category_label(Category category);
    // The label (tooltip while empty) of a base slot: its kind, numbered when there are several.
    static std::string base_slot_label(std::string_view slot_id);
    // The bag bar's colour for this many entries.
    static engine::Color bag_bar_color(size_t entries);
    // Whether a bag item may be used by the inventory's owner (equipment at its level).
    static bool is_available(const ItemData& item, const PlayerInventory& inventory);

    InventoryMenu();

    void open(PlayerInventory* inventory);
    void toggle(PlayerInventory* inventory);
    // An item dropped on the bag area: the slot wearing that very item (by uid) is emptied.
    void handle_drop_to_inventory(int64_t uid);

    PlayerInventory* inventory() const;
    Category current_category() const { return _category; }
    void select_category(Category category);
    // The base slots, then the four cosmetic slots.
    std::vector<EquipSlotUI*> _equip_slots() const;
    std::vector<InventoryItemEntry*> cells() const;
    const std::optional<ItemData>& detail_item() const { return _detail_item; }
    // A copy is shown; null clears the details.
    void _show_item_details(const ItemData* item);

    ItemFilterBar* filter_bar() const { return _filter; }
    CosmeticsPanel* cosmetics_panel() const { return _cosmetics; }
    InventoryHeroTabs* hero_tabs() const { return _hero_tabs; }
    // A bag cell's double-click on a hero tab: the hero is asked to wear it, the server
    // choosing the slot.
    void equip_on_hero(const ItemData& item);
    engine::UiButton* lock_button() const { return _lock_button; }
    engine::UiButton* tab(Category category) const;
    engine::UiLabel* sivres_value() const { return _sivres; }
    engine::UiLabel* bag_label() const { return _bag_label; }
    engine::UiProgressBar* bag_bar() const { return _bag_bar; }
    engine::UiLabel* detail_name() const { return _detail_name; }
    engine::UiBox* detail_stats() const { return _detail_stats; }
    engine::UiBox* set_panel() const { return _set_panel; }
    engine::UiGrid* item_grid() const { return _item_grid; }
    bool grid_dirty() const { return _grid_dirty; }
    int grid_builds() const { return _grid_builds; }

protected:
    void build_frame() override;
    void update(double delta) override;

private:
    void build_equipment(engine::UiBox& column);
    void build_details(engine::UiBox& column);
    void build_bag(engine::UiBox& column);
    void listen_to(PlayerInventory* inventory);
    // The equipment slots and side panels follow the selected tab.
    void apply_equip_source();
    void on_hero_roster();
    void on_hero_mirror(int slot);
    void on_inventory_changed();
    void on_titles_changed();
    void rebuild_grid();
    void refresh_currency();
    void refresh_bag_bar();
    void refresh_lock_button();
    void refresh_set_panel();
    void fill_detail_lines(const ItemData& item);
    void press_lock();
    void show_slot_item(const EquipSlotUI& slot);
    void set_mouse_passes(bool passes);
    PlayerCharacter* owner() const;

    engine::NodeRef<PlayerInventory> _inventory;
    Category _category = Category::EQUIPMENT;
    std::optional<ItemData> _detail_item;
    bool _grid_dirty = false;
    int _grid_builds = 0;
    bool _mouse_passes = false;
    std::optional<PointerMode> _root_mode;
    engine::UiControl* _backdrop = nullptr;
    engine::UiGrid* _equip_grid = nullptr;
    engine::UiGrid* _item_grid = nullptr;
    InventoryDropZone* _item_scroll = nullptr;
    ItemFilterBar* _filter = nullptr;
    CosmeticsPanel* _cosmetics = nullptr;
    InventoryHeroTabs* _hero_tabs = nullptr;
    engine::UiButton* _lock_button = nullptr;
    std::array<engine::UiButton*, 4> _tabs{};
    engine::UiLabel* _sivres = nullptr;
    engine::UiProgressBar* _bag_bar = nullptr;
    engine::UiLabel* _bag_label = nullptr;
    engine::UiImage* _detail_icon = nullptr;
    engine::UiLabel* _detail_name = nullptr;
    engine::UiPanel* _detail_slot_chip = nullptr;
    engine::UiLabel* _detail_slot = nullptr;
    engine::UiLabel* _detail_description = nullptr;
    engine::UiBox* _detail_stats = nullptr;
    engine::UiBox* _set_panel = nullptr;
    engine::UiLabel* _set_name = nullptr;
    engine::UiLabel* _set_count = nullptr;
    engine::UiGrid* _set_effects = nullptr;
    engine::UiBox* _set_items = nullptr;
};

}  // namespace velmora::game
