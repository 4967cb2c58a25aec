#pragma once
// A small offline world for the combat tests: a tree on the test clock, unit bodies that
// stand in the world with their statistics child, and a CombatServices that records what
// the statistics hand to the neighbouring subsystems.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/remote_callable.hpp"
#include "engine/scene/world_node.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/combat_body.hpp"
#include "game/combat/combat_services.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::test {

// Runs one of `node`'s remote methods here, as a call that came from no peer (sender 0):
// the handlers are private, reached only through their table.
template <class T>
bool call_here(T& node, std::string_view method, const engine::Variant& args) {
    const engine::RemoteMethod* entry = node.remote_methods().find(method);
    return entry && entry->invoke(node, args);
}

class TestUnit : public engine::WorldNode, public game::CombatBody {
public:
    explicit TestUnit(std::string name) : engine::WorldNode(std::move(name)) {
        stats = add_child(std::make_unique<game::CharacterStats>());
    }
    void mark_in_combat() override { ++combat_marks; }
    game::CharacterStats* stats = nullptr;
    int combat_marks = 0;
};

struct Report {
    std::string kind;
    double amount;
    std::string spell;
};

class RecordingServices : public game::CombatServices {
public:
    void note_interaction(engine::Node*, game::CharacterStats&) override { ++interactions; }
    void report_combat_dealt(engine::Node*, const std::string& kind, double amount, const std::string& spell) override {
        reports.push_back({kind, amount, spell});
    }
    void grant_kill_rewards(game::CharacterStats& dead, engine::Node* killer) override {
        rewards.push_back(dead.get_parent()->name() + "<-" + (killer ? killer->name() : "none"));
    }
    void broadcast_damage_result(game::CharacterStats&, double amount, double vitality, bool dead,
                                 double max_vitality) override {
        damage_results.push_back({amount, vitality, dead ? 1.0 : 0.0, max_vitality});
    }
    void broadcast_heal_result(game::CharacterStats&, double amount, double vitality, double max) override {
        heal_results.push_back({amount, vitality, max});
    }
    engine::Vec2 forced_move_target(game::CharacterStats&, engine::Vec2 from, engine::Vec2 to) override {
        return wall ? from + (to - from) * 0.5 : to;
    }
    std::optional<TrapStop> first_trap_on_path(game::CharacterStats&, engine::Vec2, engine::Vec2) override {
        if (!trap) return std::nullopt;
        return TrapStop{*trap, [this] { ++traps_sprung; }};
    }

    int interactions = 0;
    std::vector<Report> reports;
    std::vector<std::string> rewards;
    std::vector<std::vector<double>> damage_results;
    std::vector<std::vector<double>> heal_results;
    bool wall = false;
    std::optional<engine::Vec2> trap;
    int traps_sprung = 0;
};

class CombatTest : public ::testing::Test {
protected:
    CombatTest() : tree(clock) {}

    // A unit in the tree with fresh statistics; `setup` runs before it enters (designer values).
    template <class Setup>
    TestUnit* spawn(const std::string& name, Setup setup) {
        auto unit = std::make_unique<TestUnit>(name);
        unit->stats->set_services(services);
        setup(*unit->stats);
        return tree.root()->add_child(std::move(unit));
    }
    TestUnit* spawn(const std::string& name) {
        return spawn(name, [](game::CharacterStats&) {});
    }
    // Frames of `step` seconds on the test clock.
    void run(double seconds, double step = 0.05) {
        for (double t = 0.0; t < seconds - 1e-9; t += step) {
            clock.advance_msec(static_cast<int64_t>(step * 1000.0 + 0.5));
            tree.process_frame(step);
        }
    }
    static std::shared_ptr<game::SpellData> buff_spell(const std::string& path, game::SpellType type, double duration) {
        auto spell = std::make_shared<game::SpellData>();
        spell->resource_path = path;
        spell->spell_type = type;
        spell->buff_duration = duration;
        return spell;
    }

    engine::ManualClock clock;
    engine::NodeTree tree;
    std::shared_ptr<RecordingServices> services = std::make_shared<RecordingServices>();
};

}  // namespace velmora::test
