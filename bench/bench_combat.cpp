// Damage resolutions per second on an offline tree: pairs of units, each carrying ten
// active buffs over different statistics (armour, resistances, reflection), strike each
// other with melee, ranged, over-time and poison hits; units that fall are revived at once
// so that every iteration resolves a full hit with its reflection. A second case adds the
// per-frame buff ageing of every unit, which is what a busy zone pays each frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/strict_reporter.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/scene/world_node.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/item_data.hpp"
#include "game/data/spell_data.hpp"

using namespace velmora;

namespace {

constexpr int UNITS = 200;
constexpr int BUFFS_PER_UNIT = 10;

// The clock is declared before the tree because the tree is built from it, and members are
// constructed in declaration order. The pointers in units don't own anything: the nodes belong to
// the tree.
struct Arena {
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    std::vector<game::CharacterStats*> units;
    std::vector<game::SpellRef> buffs;

    Arena() {
        const char* stats[BUFFS_PER_UNIT] = {"armor_bonus",
                                             "melee_resistance_percent",
                                             "ranged_resistance_percent",
                                             "dot_resistance_percent",
                                             "poison_resistance_percent",
                                             "damage_reflect_percent",
                                             "crit_resistance_percent",
                                             "vitality_bonus",
                                             "damage_bonus_percent",
                                             "movement_speed_percent"};
        for (int b = 0; b < BUFFS_PER_UNIT; ++b) {
            auto spell = std::make_shared<game::SpellData>();
            spell->resource_path = "Spells/Bench/buff_" + std::to_string(b);
            spell->spell_type = game::SpellType::BUFF;
            spell->buff_duration = 1.0e6;
            // The first entry, armor_bonus, gets 3000; the other nine get 10 each.
            spell->set_stat_amount(stats[b], b == 0 ? 3000.0 : 10.0);
            buffs.push_back(std::move(spell));
        }
        for (int i = 0; i < UNITS; ++i) {
            auto body = std::make_unique<engine::WorldNode>("Unit_" + std::to_string(i));
            auto* stats_node = body->add_child(std::make_unique<game::CharacterStats>());
            stats_node->max_vitality = 5000.0;
            // Moving the body hands its ownership to the tree without relocating the node, so
            // stats_node stays valid for the buffs applied next and for the units list.
            tree.root()->add_child(std::move(body));
            // All units share the same ten spell objects, so changing one after this point would
            // reach every unit that refers to it.
            for (const auto& spell : buffs) stats_node->apply_buff(spell, 20, 10.0, 10.0);
            units.push_back(stats_node);
        }
    }

    // Does nothing to a living unit, which keeps its wounds into later hits. A fallen one restarts
    // at its effective maximum, not at the plain 5000 set in the constructor.
    void revive(game::CharacterStats* s) {
        if (!s->is_dead) return;
        s->is_dead = false;
        s->vitality = s->effective_max_vitality();
    }
};

void BM_DamageResolution(benchmark::State& state) {
    Arena arena;
    static constexpr int KINDS[4] = {game::SpellData::HIT_MELEE, game::SpellData::HIT_RANGED, game::SpellData::HIT_NONE,
                                     game::SpellData::HIT_POISON};
    size_t i = 0;
    for (auto _ : state) {
        // The units form a ring: at i = 199 the target is unit 199 and the source is unit 0. As
        // 200 is a multiple of 4, a unit is struck by the same kind on each lap, unit 1 by
        // HIT_RANGED for instance.
        game::CharacterStats* target = arena.units[i % UNITS];
        game::CharacterStats* source = arena.units[(i + 1) % UNITS];
        const int kind = KINDS[i & 3];
        target->take_damage(120.0, source->get_parent(), kind == game::SpellData::HIT_POISON, 20.0, false, "Frappe",
                            false, kind);
        arena.revive(target);
        // This step's source is the next step's target, so it must be standing again before i
        // advances.
        arena.revive(source);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DamageResolution);

void BM_FrameWithBuffAgeing(benchmark::State& state) {
    Arena arena;
    for (auto _ : state) {
        // The clock and the frame step must advance by the same 25 ms.
        arena.clock.advance_msec(25);
        arena.tree.process_frame(0.025);
        for (int i = 0; i < UNITS; ++i) arena.units[i]->take_damage(50.0, arena.units[(i + 1) % UNITS]->get_parent());
        // Revival waits until the whole round of hits is over, so a unit that falls early in the
        // round may still be named as a later hit's source.
        for (auto* u : arena.units) arena.revive(u);
    }
    // One iteration resolves 200 hits, so the rate counts hits, with the frame's cost spread over
    // them.
    state.SetItemsProcessed(state.iterations() * UNITS);
}
BENCHMARK(BM_FrameWithBuffAgeing);

}  // namespace

VELMORA_BENCH_MAIN()
