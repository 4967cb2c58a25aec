#pragma once
// PotionRecipes: what the inventory's potion crafting asks of the alchemist who brews: its
// recipes, potion templates in list order with empty rows null (the craft counts only the
// rows that are set). The alchemist implements it beside its node class (the hud folder
// stands above this one); the server finds the alchemist by class and node name and reads it
// through dynamic_cast. Main thread, the authority.
#include <memory>
#include <vector>

namespace velmora::game {

class ItemData;

class PotionRecipes {
public:
    static constexpr const char* CLASS_NAME = "Alchimiste";

    virtual ~PotionRecipes() = default;
    virtual const std::vector<std::shared_ptr<const ItemData>>& potion_recipes() const = 0;
};

}  // namespace velmora::game
