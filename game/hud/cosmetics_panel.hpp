#pragma once
// CosmeticsPanel: the inventory window's side panel: the choice of the displayed title and
// the four cosmetic slots. The title list is rebuilt from the avatar's titles each time
// they change (the window forwards `titles_changed`, also while it is hidden); choosing an
// entry only asks the avatar (`request_set_title`), and the list shows the new choice
// once the avatar's titles come back. The avatar is held by reference, checked at each use.
// Client main thread.
#include <array>
#include <string_view>

#include "engine/core/node_ref.hpp"
#include "engine/ui/ui_box.hpp"

namespace velmora::engine {
class UiLabel;
class UiOptionButton;
}  // namespace velmora::engine

namespace velmora::game {

class EquipSlotUI;
class PlayerCharacter;
class PlayerInventory;

class CosmeticsPanel : public engine::UiBox {
public:
    struct CosmeticSlot {
        std::string_view id;
        std::string_view caption;
    };
    static constexpr std::array<CosmeticSlot, 4> COSMETIC_SLOT_ORDER = {{
        {"cosm_hat", "Coiffe"},
        {"cosm_cape", "Cape"},
        {"cosm_shield", "Bouclier"},
        {"cosm_pet", "Familier"},
    }};
    static constexpr std::string_view NO_TITLE_LABEL = "Aucun titre affiché";
    static constexpr engine::Color HEADER_COLOR{0.4, 0.16, 0.06};
    static constexpr engine::Color STAT_TEXT_COLOR{0.3, 0.2, 0.1};

    CosmeticsPanel();

    void refresh_titles(PlayerCharacter* player);
    engine::UiOptionButton* title_list() const { return _titles; }
    engine::UiLabel* title_hint() const { return _hint; }
    const std::array<EquipSlotUI*, 4>& cosmetic_slots() const { return _slots; }
    void setup_slots(PlayerInventory* inventory);

private:
    void choose_title(int index);

    engine::NodeRef<PlayerCharacter> _player;
    engine::UiOptionButton* _titles = nullptr;
    engine::UiLabel* _hint = nullptr;
    std::array<EquipSlotUI*, 4> _slots{};
};

}  // namespace velmora::game
