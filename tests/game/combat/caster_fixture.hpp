/*
 * FixtureBody answers the caster's questions from plain public fields, which a test may set at
 * will, and turns the caster's requests into counters, list entries or changed fields. CasterTest
 * builds such bodies with steady statistics, hands them to the tree and moves time by hand. A test
 * places units, acts through the caster, calls `run` so that timed effects happen, then reads the
 * body's records or `lost`. The clock stands still between calls to `run` unless a test moves it
 * itself.
 */
#pragma once
// A small world for the casting tests: caster bodies that implement CasterBody (with their
// statistics and "SpellCaster" children), dummies of either side, spells made in code, and
// frames that run both the per-frame and the physics steps on the test clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/remote_callable.hpp"
#include "engine/scene/world_node.hpp"
#include "game/combat/cast_world.hpp"
#include "game/combat/caster_body.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/combat_body.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/data/spell_data.hpp"
#include "game/net/zone_entity.hpp"

namespace velmora::test {

// A unit that stands in a zone, fights and casts; it records what the caster asks of it.
class FixtureBody : public engine::WorldNode,
                    public game::CasterBody,
                    public game::CombatBody,
                    public game::ZoneEntity,
                    public engine::RemoteCallable {
public:
    // The two children belong to the node; `stats` and `caster` only point at them and die with
    // the body. The side is fixed here, once for the group and once for `_enemy`, so changing one
    // later would leave the other behind.
    FixtureBody(std::string name, bool enemy) : engine::WorldNode(std::move(name)), _enemy(enemy) {
        stats = add_child(std::make_unique<game::CharacterStats>());
        caster = add_child(std::make_unique<game::PlayerSpellCaster>());
        add_to_group(enemy ? "enemies" : "allies");
    }

    engine::Vec2 caster_position() const override { return global_position(); }
    void set_caster_position(engine::Vec2 p) override { set_global_position(p); }
    game::CharacterStats* caster_stats() const override { return stats; }
    std::string caster_zone() const override { return current_zone; }
    bool caster_is_dead() const override { return body_dead; }
    int last_direction_index() const override { return facing; }
    void set_last_direction_index(int index) override { facing = index; }
    double cast_lock_timer() const override { return lock; }
    void set_cast_lock_timer(double seconds) override { lock = seconds; }
    int get_direction_index(engine::Vec2 d) const override {
        // Written as a negated test so that a NaN length falls here along with a zero one; both
        // keep the current facing instead of asking for the angle of nothing.
        if (!(d.length_squared() > 0.0)) return facing;
        const double turns = d.angle() / (3.14159265358979 / 4.0);
        // Rounds to the nearest of eight 45-degree sectors. Adding 8 before the modulo keeps
        // negative angles in 0 to 7: -90 degrees gives -2 turns, then 6. A half turn gives 4 from
        // either sign.
        return static_cast<int>(std::lround(turns) + 8) % 8;
    }
    // Keeps the prefix alone; the direction is dropped, so a test of facing has to read `facing`.
    void set_animation(const std::string& prefix, int) override { animations.push_back(prefix); }
    double get_animation_length(const std::string&, int) const override { return animation_length; }
    void interrupt_movement() override { ++interrupts; }
    void broadcast_spell_cast(int slot, engine::Vec2 point) override { broadcasts.push_back({slot, point}); }
    bool caster_is_enemy() const override { return _enemy; }
    engine::Node* effect_parent() const override { return get_parent(); }

    bool has_ultimate() const override { return ultimate; }
    double ultimate_charge() const override { return charge; }
    // Goes to its own total and leaves `charge` alone: a test that needs a charged ultimate sets
    // `charge` itself, and `consume_ultimate_charge` brings it back to zero.
    void add_ultimate_mana(double mana) override { charged_mana += mana; }
    void consume_ultimate_charge() override { charge = 0.0; }
    void server_allow_jump(engine::Vec2 center, double radius, double seconds, bool) override {
        jump_spots.push_back({center, radius, seconds});
    }
    void server_allow_charge_line(engine::Vec2, engine::Vec2 to, double tolerance, double seconds) override {
        // Shares the list of `server_allow_jump`: the line's end stands as the centre and the
        // tolerance as the radius, while its start is not kept.
        jump_spots.push_back({to, tolerance, seconds});
    }
    std::vector<std::string> caster_passives() const override { return {}; }

    // The avatar's cast report, handed over as a body does.
    const engine::RemoteMethodTable& remote_methods() const override {
        // Static, so the table is built on the first call and then shared by all the bodies.
        static const engine::RemoteMethodTable table =
            engine::RemoteMethodTable::build<FixtureBody>().add("_report_cast", &FixtureBody::_report_cast);
        return table;
    }
    void _report_cast(int64_t slot, engine::Vec2 point) {
        // Keeps the caster's verdict on each report, in order of arrival, so a test can tell an
        // accepted cast from a refused one.
        report_results.push_back(caster->receive_cast_report(slot, point));
    }

    struct Broadcast {
        int slot;
        engine::Vec2 point;
    };
    struct JumpSpot {
        engine::Vec2 center;
        double radius;
        double seconds;
    };
    game::CharacterStats* stats = nullptr;
    game::PlayerSpellCaster* caster = nullptr;
    bool body_dead = false;
    int facing = 0;
    double lock = 0.0;
    double animation_length = 0.0;
    int interrupts = 0;
    bool ultimate = false;
    double charge = 0.0;
    double charged_mana = 0.0;
    std::vector<std::string> animations;
    std::vector<Broadcast> broadcasts;
    std::vector<JumpSpot> jump_spots;
    std::vector<bool> report_results;

private:
    bool _enemy;
};

class CasterTest : public ::testing::Test {
protected:
    // The generator is shared between tests; seeding it again for each one keeps the rolls
    // independent of which tests ran before.
    CasterTest() : tree(clock) { game::SpellData::random().set_seed(7); }

    // The statistics are filled in before the body enters the tree, which then owns it; the
    // returned pointer is valid only as long as the tree keeps the node.
    FixtureBody* unit(const std::string& name, bool enemy, engine::Vec2 at, double vitality = 1000.0,
                      const std::string& zone = "Scenes/zone/a") {
        auto body = std::make_unique<FixtureBody>(name, enemy);
        body->stats->max_vitality = vitality;
        body->stats->vitality = vitality;
        body->stats->max_mana = 1000.0;
        body->stats->mana = 1000.0;
        // Still numbers: nothing regenerates behind the test's back.
        body->stats->vitality_regen = 0.0;
        body->stats->mana_regen = 0.0;
        body->current_zone = zone;
        body->set_position(at);
        return tree.root()->add_child(std::move(body));
    }
    FixtureBody* caster_at(engine::Vec2 at = {}, bool enemy = false) { return unit("Caster", enemy, at); }
    // An enemy by default, while `caster_at` gives an ally, and both stand in the same default
    // zone, so the plain pair makes opponents.
    FixtureBody* dummy(engine::Vec2 at, double vitality = 1000.0, bool enemy = true) {
        return unit("Dummy", enemy, at, vitality);
    }

    static std::shared_ptr<game::SpellData> spell(game::SpellType type = game::SpellType::DAMAGE, double damage = 100.0,
                                                  const std::string& path = "Spells/test/sort") {
        auto s = std::make_shared<game::SpellData>();
        s->resource_path = path;
        s->spell_name = "Sort";
        s->spell_type = type;
        // Equal bounds leave the damage roll no spread, so expected values can be written as exact
        // numbers.
        s->damage_min = damage;
        s->damage_max = damage;
        s->cooldown = 10.0;
        s->cast_range = 300.0;
        s->aoe_radius = 50.0;
        s->mana_cost = 10.0;
        return s;
    }
    // Frames of `step` seconds: the physics step, then the frame.
    void run(double seconds, double step = 0.05) {
        // The small margin absorbs rounding in the sum: ten steps of 0.1 add up to just under 1.0
        // and would otherwise run an eleventh frame. A span that is no multiple of the step is
        // rounded up, 0.12 at 0.05 giving three frames.
        for (double t = 0.0; t < seconds - 1e-9; t += step) {
            // The clock moves first, so both steps see the new time. It counts whole milliseconds,
            // rounded to the nearest: a step of 1/60 advances it by 17 while the tree receives
            // 0.01667.
            clock.advance_msec(static_cast<int64_t>(step * 1000.0 + 0.5));
            tree.process_fixed(step);
            tree.process_frame(step);
        }
    }
    // Measured against the effective maximum, so an effect that changes the maximum also changes
    // this figure, even without a hit.
    double lost(const FixtureBody* b) const { return b->stats->effective_max_vitality() - b->stats->vitality; }

    // Must stay declared before `tree`, which is constructed from it; members are built in order
    // of declaration.
    engine::ManualClock clock;
    engine::NodeTree tree;
};

}  // namespace velmora::test
