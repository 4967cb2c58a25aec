#include "app/developer_scene.hpp"

#include <memory>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/scene/scene_file.hpp"
#include "game/monster/monster_spell_arena.hpp"

namespace velmora::app {

bool DeveloperScene::start(engine::NodeTree& tree, const std::string& path, const std::vector<std::string>& words) {
    // A packaged path only: nothing outside the data folder is read.
    const auto normal = engine::normalize_packaged_path(path);
    std::unique_ptr<engine::Node> scene = normal ? engine::SceneFile::build_path(*normal) : nullptr;
    if (!scene) {
        engine::log_error("Velmora : --scene=" + path + " ne désigne aucune scène des données.");
        return false;
    }
    if (auto* arena = dynamic_cast<game::MonsterSpellArena*>(scene.get())) arena->set_options(words);
    engine::log_info("Velmora : scène de développement " + *normal + ".");
    tree.root()->add_child(std::move(scene));
    return true;
}

}  // namespace velmora::app
