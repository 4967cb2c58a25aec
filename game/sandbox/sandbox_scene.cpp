/*
 * Gives scripted scenes their common tools: building monsters, turning one into a passive target,
 * printing, labelling and quitting. A unit is built detached, adjusted while the caller still owns
 * it, then handed to the scene by `add_unit`. Fixed steps are passed on as a signal that
 * coroutines wait for.
 */
#include "game/sandbox/sandbox_scene.hpp"

#include <cstdio>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/scene/scene_file.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/monster/monster.hpp"
#include "game/sandbox/sandbox_marks.hpp"

namespace velmora::game {

void SandboxScene::report(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void SandboxScene::quit(int code) {
    // Never from inside the set-up: the program ends after a frame has run, as it always does.
    if (engine::NodeTree* t = tree()) t->call_deferred([t, code] { t->request_quit(code); });
}

std::unique_ptr<Monster> SandboxScene::build_monster(const std::string& name) {
    // A name is a plain scene name: nothing that climbs out of the monster folder.
    const bool plain = !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos;
    std::unique_ptr<engine::Node> built = plain ? engine::SceneFile::build_path(MONSTER_FOLDER + name) : nullptr;
    // A scene that builds but whose root is not a Monster is treated like a missing one; `built`
    // then destroys it on return.
    if (!dynamic_cast<Monster*>(built.get())) {
        report("scène de monstre introuvable : " + name);
        return nullptr;
    }
    return std::unique_ptr<Monster>(static_cast<Monster*>(built.release()));
}

Monster* SandboxScene::add_unit(std::unique_ptr<Monster> unit, engine::Vec2 at) {
    if (!unit) return nullptr;
    // Placed before it is added, so the unit enters the tree already at its spot.
    unit->set_position(at);
    return static_cast<Monster*>(add_child(std::move(unit)));
}

Monster* SandboxScene::add_dummy(engine::Vec2 at, bool tinted) {
    std::unique_ptr<Monster> body = build_monster("clovvit");
    if (!body) return nullptr;
    // Groups and brain are changed before the body joins the scene, so it never enters as an enemy
    // or with its AI child.
    body->remove_from_group("enemies");
    body->add_to_group("allies");
    // The dummy never moves, targets or casts by itself.
    if (engine::Node* brain = body->find_child("AI")) std::unique_ptr<engine::Node> gone = body->remove_child(brain);
    if (tinted) body->set_modulate(DUMMY_TINT);
    return add_unit(std::move(body), at);
}

void SandboxScene::make_dummy_stats(CharacterStats& stats) {
    stats.armor = 0.0;
    stats.max_vitality = DUMMY_VITALITY;
    stats.vitality = DUMMY_VITALITY;
    stats.vitality_regen = 0.0;
}

PlayerSpellCaster* SandboxScene::caster_of(Monster* unit) {
    if (!unit) return nullptr;
    // Both name and type must match for an existing child to be reused.
    if (auto* c = dynamic_cast<PlayerSpellCaster*>(unit->find_child(PlayerSpellCaster::NODE_NAME))) return c;
    return unit->add_child(std::make_unique<PlayerSpellCaster>());
}

SandboxMarks& SandboxScene::marks() {
    // If the layer has been destroyed, the reference gives null and a new, empty one is made.
    if (SandboxMarks* m = _marks.get()) return *m;
    auto* made = add_child(std::make_unique<SandboxMarks>());
    _marks = engine::NodeRef<SandboxMarks>(made);
    return *made;
}

void SandboxScene::fixed_update(double) { stepped.emit(); }

}  // namespace velmora::game
