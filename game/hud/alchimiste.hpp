#pragma once
// Alchimiste: the alchemist. Its exported `recipes` are the potion templates it brews (a
// map may leave a row empty; the potion window and the crafting request count only the
// rows that are set). Talking to it opens the potion window through the zone's HUD with
// those recipes and itself; the server finds it again by class and node name. Placed by
// the zone maps; main thread, every peer (see ServiceNpc).
#include <memory>
#include <vector>

#include "game/data/item_data.hpp"
#include "game/hud/service_npc.hpp"
#include "game/player/potion_recipes.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class Alchimiste : public ServiceNpc, public PotionRecipes {
public:
    static constexpr const char* CLASS_NAME = PotionRecipes::CLASS_NAME;
    static constexpr engine::Vec2 INTERACT_OFFSET{0, -22};
    static constexpr size_t MAX_RECIPES = 100;

    Alchimiste() : ServiceNpc(CLASS_NAME, INTERACT_OFFSET) {}

    // In map order; an empty row is null.
    std::vector<std::shared_ptr<const ItemData>> recipes;
    const std::vector<std::shared_ptr<const ItemData>>& potion_recipes() const override { return recipes; }
    // The recipes as template paths, "" for an empty row.
    engine::Variant recipe_paths() const;

    static void register_class(engine::ClassRegistry& registry);

protected:
    void open_window(HUD& hud, PlayerCharacter& avatar) override;
};

}  // namespace velmora::game
