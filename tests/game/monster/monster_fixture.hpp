#pragma once
// An offline world for the monster tests: a tree on the test clock, monsters built the way
// their scenes build them (body, statistics, AI, and a spell caster that records what it
// is asked), and plain foes of the player side.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/scene/world_node.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/slot_caster.hpp"
#include "game/combat/unit_grid.hpp"
#include "game/data/spell_data.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/monster/monster_builder.hpp"
#include "game/net/zone_entity.hpp"

namespace velmora::test {

// The caster child: cooldowns the test sets, casts it records.
class RecordingCaster : public engine::Node, public game::SlotCaster {
public:
    RecordingCaster() : engine::Node(game::SlotCaster::NODE_NAME) {}
    double slot_cooldown_left(int slot) const override {
        auto it = cooldowns.find(slot);
        return it == cooldowns.end() ? 0.0 : it->second;
    }
    bool try_cast(int slot, engine::Vec2 point) override {
        casts.push_back({slot, point});
        return true;
    }
    struct Cast {
        int slot;
        engine::Vec2 point;
    };
    std::map<int, double> cooldowns;
    std::vector<Cast> casts;
};

// A unit of the player side: a body with statistics in `allies`.
class Foe : public engine::WorldNode, public game::ZoneEntity {
public:
    explicit Foe(std::string name) : engine::WorldNode(std::move(name)) {
        stats = add_child(std::make_unique<game::CharacterStats>());
        add_to_group("allies");
    }
    game::CharacterStats* stats = nullptr;
};

class MonsterTest : public ::testing::Test {
protected:
    MonsterTest() : tree(clock) { game::UnitGrid::install_pack_of(&game::MonsterAI::pack_of); }

    game::Monster* monster(int id, engine::Vec2 at, const std::vector<game::SpellRef>& spells = {},
                           const std::string& group = "enemies") {
        auto made = std::make_unique<game::Monster>("Monster_" + std::to_string(id));
        made->set_position(at);
        made->add_to_group(group);
        auto* s = made->add_child(std::make_unique<game::CharacterStats>());
        s->max_vitality = 100.0;
        s->vitality = 100.0;
        s->max_mana = 100.0;
        s->mana = 100.0;
        auto* ai = made->add_child(std::make_unique<game::MonsterAI>());
        ai->spells = spells;
        // Patrols stay out of the way unless a test asks for them.
        ai->patrol_interval_min = ai->patrol_interval_max = 1000.0;
        made->add_child(std::make_unique<RecordingCaster>());
        game::Monster* m = tree.root()->add_child(std::move(made));
        return m;
    }
    Foe* foe(const std::string& name, engine::Vec2 at) {
        auto made = std::make_unique<Foe>(name);
        made->set_position(at);
        made->stats->max_vitality = 100.0;
        made->stats->vitality = 100.0;
        return tree.root()->add_child(std::move(made));
    }
    static RecordingCaster* caster(game::Monster* m) {
        return dynamic_cast<RecordingCaster*>(m->find_child(game::SlotCaster::NODE_NAME));
    }
    static std::shared_ptr<game::SpellData> spell(game::SpellType type, double range = 100.0,
                                                  const std::string& path = "Spells/Monsters/test/coup") {
        auto s = std::make_shared<game::SpellData>();
        s->resource_path = path;
        s->spell_type = type;
        s->cast_range = range;
        return s;
    }
    // The monster classes and the scene loader, for tests that build monster scenes.
    static void register_scene_classes() {
        auto& registry = engine::ClassRegistry::shared();
        game::MonsterBuilder::register_classes(registry);
        auto& cache = engine::ResourceCache::shared();
        if (!cache.has_loader(typeid(engine::SceneFile))) engine::SceneFile::register_loader(cache, registry);
    }
    // Scenes read from the shipped data, with the art the build generates.
    static void use_shipped_data() {
        register_scene_classes();
        engine::set_data_root(VELMORA_DATA_DIR);
        engine::set_generated_data_root(VELMORA_GENERATED_DATA_DIR);
    }
    // Frames of `step` seconds: the physics step then the frame, as the main loop runs them.
    void run(double seconds, double step = 0.05) {
        for (double t = 0.0; t < seconds - 1e-9; t += step) {
            clock.advance_msec(static_cast<int64_t>(step * 1000.0 + 0.5));
            tree.process_fixed(step);
            tree.process_frame(step);
        }
    }

    engine::ManualClock clock;
    engine::NodeTree tree;
};

}  // namespace velmora::test
