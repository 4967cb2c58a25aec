/*
 * Opens the potion window with the recipe paths and the node itself, and offers the recipes to the
 * class registry as a field of template paths. Reading the field turns each template into its
 * path; writing it checks and loads the whole list before replacing anything.
 */
#include "game/hud/alchimiste.hpp"

#include "engine/scene/class_registry.hpp"
#include "game/hud/hud.hpp"

namespace velmora::game {

using engine::Variant;

void Alchimiste::open_window(HUD& hud, PlayerCharacter& avatar) { hud.open_potion_menu(&avatar, recipe_paths(), this); }

Variant Alchimiste::recipe_paths() const {
    Variant out = Variant::array();
    // An empty row gives an empty string instead of being skipped, so each path keeps the index of
    // its row.
    for (const auto& recipe : recipes) out.push_back(recipe ? recipe->record_path() : std::string());
    return out;
}

void Alchimiste::register_class(engine::ClassRegistry& registry) {
    registry.add_class<Alchimiste>(CLASS_NAME, "WorldNode")
        .field(
            "recipes", [](const Alchimiste& a) { return a.recipe_paths(); },
            [](Alchimiste& a, Variant value, std::string& error) {
                auto list = list_field(value, error);
                if (!list) return false;
                // Tested before any template is loaded; a list of exactly 100 still passes.
                if (list->size() > MAX_RECIPES) {
                    error = "trop de recettes";
                    return false;
                }
                // Filled aside and moved in at the end, so a bad entry halfway through leaves the
                // previous recipes untouched.
                std::vector<std::shared_ptr<const ItemData>> read;
                for (const Variant& path : *list) {
                    if (!path.is_string() && !path.is_null()) {
                        error = "une recette est un chemin de modèle d'objet";
                        return false;
                    }
                    // A path that names no template leaves its row empty, as the map left it.
                    read.push_back(path.is_string() ? ItemData::load_template(path.get_ref<const std::string&>())
                                                    : nullptr);
                }
                a.recipes = std::move(read);
                return true;
            });
}

}  // namespace velmora::game
