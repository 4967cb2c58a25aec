#pragma once
// PotionMenu: the alchemist's window. The left column lists the alchemist's recipes that
// are set; a press selects one, whose detail shows the potion, a quantity from 1 to
// MAX_CRAFT_QUANTITY, the sivres and powder the quantity costs against what the bag holds,
// and "Fabriquer", which asks the bag to brew that many. The brew shows as made once the bag
// holds that many more potions. Client main thread, a child of the zone's HUD.
#include <memory>
#include <vector>

#include "engine/core/variant.hpp"
#include "game/hud/service_menu.hpp"

namespace velmora::engine {
class UiNumberField;
}

namespace velmora::game {

class PotionMenu : public ServiceMenu {
public:
    static constexpr const char* NODE_NAME = "PotionMenu";
    static constexpr const char* CRAFT_TEXT = "Fabriquer";
    static constexpr const char* CRAFTED_TEXT = "Fabriqué : %d x %s.";

    PotionMenu();
    // The recipes as template paths ("" for an empty row) and the alchemist.
    void open(PlayerCharacter* avatar, const engine::Variant& recipes, engine::Node* alchemist);
    const std::vector<std::shared_ptr<const ItemData>>& recipes() const { return _recipes; }
    void select(int index);
    void set_quantity(int64_t quantity);
    void craft();

protected:
    void reset() override;
    void build_list(engine::UiBox& list) override;
    void build_detail(engine::UiBox& detail) override;

private:
    std::vector<std::shared_ptr<const ItemData>> _recipes;
    int _selected = -1;
    int64_t _quantity = 1;
};

}  // namespace velmora::game
