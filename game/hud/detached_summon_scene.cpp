/*
 * Builds a unit scene into a node tree owned by the object and reads its statistics and spells
 * once, in the constructor, so later queries only return what was stored.
 */
#include "game/hud/detached_summon_scene.hpp"

#include "engine/core/paths.hpp"
#include "engine/scene/scene_file.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"

namespace velmora::game {

// The root must be a Monster; a path that cannot be normalised, a scene that fails to build or
// another root gives null.
std::unique_ptr<DetachedSummon> DetachedSummonScene::build(const std::string& scene_path) {
    auto path = engine::normalize_packaged_path(scene_path);
    if (!path) return nullptr;
    std::unique_ptr<engine::Node> root = engine::SceneFile::build_path(*path);
    if (!root || !dynamic_cast<Monster*>(root.get())) return nullptr;
    return std::unique_ptr<DetachedSummon>(new DetachedSummonScene(std::move(root)));
}

// _stats points into the tree that _root owns and is null when the scene has no such child. A
// caster child counts even with an empty spell list.
DetachedSummonScene::DetachedSummonScene(std::unique_ptr<engine::Node> root) : _root(std::move(root)) {
    _stats = dynamic_cast<CharacterStats*>(_root->find_child(CharacterStats::NODE_NAME));
    if (auto* caster = dynamic_cast<PlayerSpellCaster*>(_root->find_child(PlayerSpellCaster::NODE_NAME))) {
        _has_caster = true;
        _spells = caster->spells;
    }
    // A monster's brain holds its spells; its body casts them.
    if (auto* brain = dynamic_cast<MonsterAI*>(_root->find_child("AI")); brain && !brain->spells.empty()) {
        _has_caster = true;
        // Spells found on the caster child win; the brain's fill only an empty list.
        if (_spells.empty()) _spells = brain->spells;
    }
}

UnitStatsView* DetachedSummonScene::stats() { return _stats; }

}  // namespace velmora::game
