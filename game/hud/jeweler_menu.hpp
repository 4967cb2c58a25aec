#pragma once
// JewelerMenu: the jeweler's window, one tab per service. "Améliorer" lists the bag's gem
// stacks and fuses three gems of one rank into one of the next; "Enchâsser" lists the
// equipment without a gem (worn pieces first, marked "E") and the gems, and sets one into
// the other; "Retirer" lists the equipment carrying a gem and takes it out. Each tab shows
// its cost against the bag and asks the bag, naming the item by uid and the gem by its
// template path; it shows as done once the bag shows the new gem, or the item its new
// socket. The tab survives closing; selections do not. Client main thread, a child of the
// zone's HUD.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/data/item_data.hpp"
#include "game/hud/service_menu.hpp"

namespace velmora::engine {
class UiPanel;
}

namespace velmora::game {

struct GemCost;

class JewelerMenu : public ServiceMenu {
public:
    enum class Tab { UPGRADE, SOCKET, UNSOCKET };
    static constexpr std::array<const char*, 3> TAB_NAMES = {"Améliorer", "Enchâsser", "Retirer"};
    static constexpr int TILE_COLUMNS = 6;
    static constexpr const char* NODE_NAME = "JewelerMenu";
    static constexpr const char* UPGRADE_TEXT = "Améliorer";
    static constexpr const char* SOCKET_TEXT = "Enchâsser";
    static constexpr const char* UNSOCKET_TEXT = "Retirer la gemme";
    static constexpr const char* UPGRADED_TEXT = "%s obtenue !";
    static constexpr const char* SOCKETED_TEXT = "%s enchâssée sur %s.";
    static constexpr const char* UNSOCKETED_TEXT = "%s retirée de %s.";
    static constexpr const char* NO_FUNDS_TEXT = "Ressources insuffisantes.";
    static constexpr const char* CANNOT_SOCKET_TEXT = "Impossible d'enchâsser cette gemme ici.";

    JewelerMenu();
    void open(PlayerCharacter* avatar) { open_for(avatar); }
    Tab tab() const { return _tab; }
    void select_tab(Tab tab);
    void select_gem(const std::string& path);
    void select_item(int64_t uid);
    void upgrade();
    void socket();
    void unsocket();

    // The label of a socketable slot kind, empty for any other.
    static const char* slot_label(ItemData::EquipSlot kind);
    // The bag's gem stacks, by type order then rank.
    static std::vector<const ItemData*> gem_stacks(const PlayerInventory& bag);

protected:
    void reset() override;
    void resolve() override;
    void on_tab(size_t index) override;
    void build_list(engine::UiBox& list) override;
    void build_detail(engine::UiBox& detail) override;

private:
    void list_gems(engine::UiBox& list, bool dim_unfusable);
    void list_equipment(engine::UiBox& list, bool with_gem, const char* empty_hint);
    void detail_upgrade(engine::UiBox& detail);
    void detail_socket(engine::UiBox& detail);
    void detail_unsocket(engine::UiBox& detail);
    std::unique_ptr<engine::UiPanel> gem_card(const std::string& type, int64_t rank, const std::string& extra) const;
    std::unique_ptr<engine::UiPanel> equipment_card(const ItemData& item) const;
    // The powder row, then the sivres row when the cost asks for any; whether both are held.
    bool add_costs(engine::UiBox& costs, const GemCost& cost) const;
    bool affordable(const GemCost& cost) const;
    // The check before sending: says "Ressources insuffisantes." when the bag cannot pay.
    bool can_pay(const GemCost& cost);
    const ItemData* selected_item() const;

    Tab _tab = Tab::UPGRADE;
    std::string _gem;
    int64_t _item = 0;
};

}  // namespace velmora::game
