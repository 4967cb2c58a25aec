#pragma once
// InventoryHeroTabs: the inventory window's side column for a leader with heroes: a column
// of tabs (the leader first, then one per own hero) and, on a hero tab, that hero's
// statistics panel in place of the cosmetics panel. It owns the window's HeroEquipProxy,
// loaded from the selected hero's mirror, through which the equipment slots show and change
// what the hero wears. The selection is the leader (-1) or a hero slot; it goes back to the
// leader when that hero is no longer listed. Without heroes nothing of it shows. Owned by
// InventoryMenu, which rebuilds it on opening and on the hero manager's roster and mirror
// changes. Client main thread.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/ui_box.hpp"

namespace velmora::engine {
class UiButton;
}

namespace velmora::game {

class HeroEquipProxy;
class PlayerInventory;

class InventoryHeroTabs : public engine::UiBox {
public:
    static constexpr double TAB_HEIGHT = 34;
    static constexpr double TAB_GAP = 4;
    static constexpr std::string_view WAITING = "Statistiques du héros en attente du serveur...";
    static constexpr std::string_view NOTE = "Le héros prend les objets dans ton sac. Niveau requis : celui du héros.";
    // Bonus stats the panel leaves out: it shows vitality, mana and armour as totals.
    static constexpr std::array<std::string_view, 5> HERO_STAT_SKIP = {"vitality_bonus", "mana_bonus", "armor_bonus",
                                                                       "vitality_regen_bonus", "mana_regen_bonus"};

    InventoryHeroTabs();

    int hero_slot() const { return _hero_slot; }
    HeroEquipProxy* proxy() const { return _proxy.get(); }
    // The own heroes present here, then those with a mirror, ascending.
    std::vector<int> hero_slots() const;
    std::vector<engine::UiButton*> tabs() const;
    engine::UiBox* stats_panel() const { return _stats.get(); }

    // Rebuilds the tabs; true when the selected hero was gone and the leader is selected again.
    bool refresh_tabs(const std::string& leader_name);
    // Fills the proxy from the selected hero's mirror (an empty one while none came) and,
    // on a hero tab, rebuilds the statistics panel; shows it only then.
    void load(PlayerInventory* leader);
    // A press on a tab: nothing for the tab already selected.
    void select(int slot);

    // The tab pressed changed the selection.
    engine::Signal<> selection_changed;

private:
    void rebuild_stats();

    int _hero_slot = -1;
    std::string _leader_name;
    engine::NodeRef<HeroEquipProxy> _proxy;
    engine::NodeRef<engine::UiBox> _column;
    engine::NodeRef<engine::UiBox> _stats;
};

}  // namespace velmora::game
