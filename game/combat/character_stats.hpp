#pragma once
// CharacterStats: the statistics node every fighting unit carries as its child named
// "CharacterStats" (avatars, heroes, monsters, summons, the world boss and its adds). It
// owns the level and experience, vitality and mana with their regeneration, the combat
// statistics of the stat table (stored as totals of every source, capped only where used), the multipliers
// of party, difficulty and hero status, the active buffs, slows and a boss's timed effects.
// It resolves damage, heals and mana gains against those statistics, applies buffs, slows
// and knockback, and builds and applies the stat block and buff mirrors clients get.
//
// The server (or the offline game) decides: the state-changing operations act only where
// `is_state_authority` of the NetworkManager holds (a tree without one is offline, hence
// the authority) and clients keep copies corrected by broadcasts. What belongs to other
// subsystems (party scaling, rewards, broadcasts, navigation, traps) goes through the
// installed CombatServices. It draws nothing: a client dresses units with their floating
// numbers and bars from outside, on its signals. Main thread, every peer.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/color.hpp"
#include "engine/math/vec2.hpp"
#include "engine/net/remote_callable.hpp"
#include "game/combat/active_buff.hpp"
#include "game/combat/combat_services.hpp"
#include "game/combat/party_engagement.hpp"
#include "game/data/experience_curve.hpp"
#include "game/data/loot_entry.hpp"
#include "game/data/spell_data.hpp"
#include "game/data/stat_table.hpp"
#include "game/data/unit_stat_fields.hpp"
#include "game/data/unit_stats_view.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class CharacterStats : public engine::Node, public engine::RemoteCallable, public UnitStatsView, public UnitStatFields {
public:
    static constexpr int64_t XP_BASE = ExperienceCurve::BASE;
    static constexpr double XP_EARLY_FACTOR = ExperienceCurve::EARLY_FACTOR;
    static constexpr int64_t XP_EARLY_UNTIL = ExperienceCurve::EARLY_UNTIL;
    static constexpr int64_t XP_FULL_FROM = ExperienceCurve::FULL_FROM;
    static constexpr double ARMOR_FOR_IMMUNITY = 20000.0;
    static constexpr double ARMOR_PER_PERCENT = 100.0;
    static constexpr double DAMAGE_DEALT_MIN_MULTIPLIER = 0.25;
    static constexpr double MIRROR_REFRESH_SECONDS = 1.0;
    static constexpr double NEVER_HIT_SECONDS = 999999.0;
    static constexpr engine::Color DAMAGE_COLOR{1.0, 0.2, 0.2};
    static constexpr engine::Color HEAL_COLOR{0.2, 1.0, 0.2};
    static constexpr engine::Color MANA_COLOR{0.35, 0.55, 1.0};
    static constexpr std::string_view NODE_NAME = "CharacterStats";
    static constexpr std::string_view REFLECT_SPELL_NAME = "Renvoi de dégâts";
    // The stat block's names, in their order (the stat table holds them).
    static constexpr std::array<std::string_view, STAT_BLOCK_NAMES.size()> MIRRORED_STATS = STAT_BLOCK_NAMES;

    CharacterStats();
    ~CharacterStats() override;

    // --- designer fields (the statistics themselves are the UnitStatFields members) -----
    // Item drops of this unit, read by the kill rewards.
    std::vector<std::shared_ptr<const LootEntry>> loot_table;
    engine::Vec2 floating_text_offset{0.0, -50.0};
    engine::Vec2 bars_offset{0.0, -55.0};

    // --- run-time fields ---------------------------------------------------------------
    bool is_dead = false;
    int64_t party_scale_players = 0;
    double party_damage_multiplier = 1.0;
    // Hit-point factor of party scaling, applied to heals received while scaled.
    double party_hp_multiplier = 1.0;
    double hero_efficiency = 1.0;
    // Party scaling on the server: on a monster, the characters engaged with it; on a
    // character, the monsters it fights (PartyScaling keeps both).
    std::vector<PartyEngagement> party_engaged;
    std::vector<PartyEngagement> party_fights;
    double difficulty_hp_multiplier = 1.0;
    double difficulty_damage_multiplier = 1.0;
    double difficulty_reward_multiplier = 1.0;

    // --- signals -----------------------------------------------------------------------
    engine::Signal<double, double> vitality_changed;
    engine::Signal<double, double> mana_changed;
    engine::Signal<double> took_damage;
    engine::Signal<> died;
    engine::Signal<int64_t, int64_t> xp_changed;
    engine::Signal<int64_t> xp_gained;
    engine::Signal<int64_t> leveled_up;
    engine::Signal<int64_t> max_level_xp;
    engine::Signal<> stats_changed;
    // A number to float above the unit (amount, colour); a client's unit overlays listen
    // to it, nothing else draws.
    engine::Signal<double, engine::Color> floating_number;

    // --- services and role -------------------------------------------------------------
    void set_services(std::shared_ptr<CombatServices> services) { _services = std::move(services); }
    const std::shared_ptr<CombatServices>& services() const { return _services; }
    // `is_state_authority` of the tree's NetworkManager; true without one (offline).
    bool is_authority() const;
    // The statistics of a unit body (its child "CharacterStats"), or of the node itself.
    static CharacterStats* of(engine::Node* unit);
    // Declares "CharacterStats" with the fields unit scenes set (the stat table's scene
    // rows). A scene's level is only the level: level-up bonuses come with character records.
    static void register_class(engine::ClassRegistry& registry);

    // --- UnitStatsView -------------------------------------------------------------------
    double stat(std::string_view field) const override;
    void set_stat(std::string_view field, double value) override;
    double damage_dealt_multiplier() const override;

    // --- vitals, experience, statistics ------------------------------------------------
    // The maximum used in clamps, ratios and broadcasts: never below 1, whatever maluses
    // the stored total carries.
    double effective_max_vitality() const;
    double effective_max_mana() const;
    static int64_t xp_for_level(int64_t from_level) { return ExperienceCurve::xp_for_level(from_level); }
    // Total experience of a (level, xp) pair, summed from level 1.
    static int64_t cumulative_xp(int64_t at_level, int64_t at_xp) {
        return ExperienceCurve::cumulative_xp(at_level, at_xp);
    }
    int64_t xp_required_for_next_level() const { return xp_for_level(level); }
    void add_xp(int64_t amount);
    void sync_level(int64_t saved_level);
    // A bonus stat moves by `amount`; a maximum carries its pool along, but what a removal
    // could not take from the pool (it stops at its floor) is owed to the next gain of that
    // pool, so no sequence of removals and additions heals. Death, revival and a full pool
    // clear what is owed.
    void apply_stat_delta(std::string_view stat, double amount);
    // What the pools still owe to earlier removals (see apply_stat_delta).
    double vitality_debt() const { return _vitality_debt; }
    double mana_debt() const { return _mana_debt; }
    // Authority: back from death with these shares of both maxima, nothing owed.
    void revive(double vitality_share = 1.0, double mana_share = 1.0);
    // Ends a buff early (a potion replacing a rival potion's buff).
    void remove_buff(const SpellRef& spell) { _remove_buff(spell); }
    double armor_damage_reduction_percent() const;
    double heal_dealt_multiplier() const;
    // Factor of the body's base speed: never below 0, whatever slows and maluses stack.
    double movement_speed_factor() const;
    bool is_invisible() const { return invisibility > 0.001; }
    // Dungeon difficulty factors (the dungeon rules pick them); before entering the tree.
    void apply_difficulty_factors(double hp_multiplier, double damage_multiplier, double reward_multiplier);
    // Scales the unit for a number of characters fighting it (party scaling, on the host);
    // the fraction of life stays the same.
    void apply_party_scale(int64_t players);
    // The scaled vitals a client receives; ignored on the authority.
    void apply_scaled_vitals(double new_max_vitality, double new_vitality, double new_regen);
    void apply_remote_vitals(double new_vitality, double new_max_vitality, double new_mana, double new_max_mana,
                             int64_t new_level);
    bool has_mana(double amount) const { return mana >= amount; }
    bool spend_mana(double amount);
    // Seconds since the unit last took a hit.
    double time_since_hit() const { return _since_hit; }
    void set_time_since_hit(double seconds) { _since_hit = seconds; }

    // --- damage, heal, mana --------------------------------------------------------------
    void take_damage(double amount, engine::Node* source = nullptr, bool dot = false, double armor_penetration = 0.0,
                     bool reflected = false, const std::string& spell_name = {}, bool critical = false,
                     int hit_kind = SpellData::HIT_NONE);
    void heal(double amount, engine::Node* source = nullptr, const std::string& spell_name = {}, bool critical = false);
    void restore_mana(double amount);
    void kill_self();
    double resist_crit_roll(double roll, double crit_multiplier) const;
    // 1 − clamp(capped value, 0, 100)/100: what a resistance statistic leaves through.
    double resistance_factor(std::string_view stat_name) const;

    const engine::RemoteMethodTable& remote_methods() const override;

    // --- buffs, slows, knockback, mirrors ------------------------------------------------
    void apply_buff(const SpellRef& spell, int64_t caster_level, double duration_bonus_percent = 0.0,
                    double power_bonus_percent = 0.0, bool replace = false);
    std::vector<ActiveBuff>& get_active_buffs() { return _buffs; }
    const ActiveBuff* find_buff(const SpellData* spell) const;
    void note_timed_effect(const SpellRef& spell, double duration, const StatAmounts& amounts = {});
    engine::Variant build_effect_entries();
    void apply_slow(double percent, double duration, const SpellRef& spell = nullptr);
    double applied_slow() const { return _applied_slow; }
    void apply_knockback(engine::Vec2 destination);
    engine::Variant get_stat_block() const;
    void apply_stat_block(const engine::Variant& block);
    void apply_mirror_buffs(const engine::Variant& entries,
                            engine::ResourceCache& cache = engine::ResourceCache::shared());

    // One frame of regeneration and buff ageing (also the node's own per-frame update).
    void step(double delta);

protected:
    void on_enter_tree() override;
    void update(double delta) override { step(delta); }

private:
    // Receivers of the result broadcasts, reached only through the remote table: they act
    // only on a client and only for calls that the multiplayer layer says came from the server.
    void _broadcast_damage_result(double amount, double new_vitality, bool dead, double new_max);
    void _broadcast_heal_result(double amount, double new_vitality, double new_max);
    void _broadcast_restore_mana_result(double amount, double new_mana);
    void _broadcast_party_scale(double new_max_vitality, double new_vitality, double new_regen);
    void _remove_buff(const SpellRef& spell);

    struct Slow {
        int64_t id = 0;
        double percent = 0.0;
    };
    struct TimedEffect {
        SpellRef spell;
        int64_t end_msec = 0;
        StatAmounts amounts;
    };

    int64_t now_msec() const;
    bool is_remote_player_copy() const;
    // Only a client takes results, and only as a call the session delivered (the remote
    // table lets none in but the server's).
    bool accepts_result_broadcast() const;
    // Between vitality reaching 0 and `died`: nothing may hit, heal or buff the unit.
    bool dying_now();
    // A pool that regeneration or a heal fills owes nothing any more.
    void emit_vitality() {
        if (vitality >= effective_max_vitality()) _vitality_debt = 0.0;
        vitality_changed.emit(vitality, effective_max_vitality());
    }
    void emit_mana() {
        if (mana >= effective_max_mana()) _mana_debt = 0.0;
        mana_changed.emit(mana, effective_max_mana());
    }
    // The pool after a bonus change of `amount`, owed or paying `debt` (see apply_stat_delta).
    static double carry_into_pool(double current, double amount, double& debt, double floor);
    void clear_pool_debts();
    // Keeps a living unit at 1 or more and a dead one at 0 or more, below the maximum.
    void clamp_vitality();
    void clamp_mana();
    void apply_level_up_bonus();
    void age_buffs(double delta);
    void refresh_slow();
    void remove_slow(int64_t id);
    engine::Node* body() const { return get_parent(); }

    std::shared_ptr<CombatServices> _services;
    double _since_hit = NEVER_HIT_SECONDS;
    // Set the moment vitality reaches 0, before any listener runs, so that a hit arriving
    // re-entrantly (a reflection killing the attacker, whose listeners strike back) cannot
    // kill the unit a second time.
    bool _dying = false;
    bool _started = false;
    std::vector<ActiveBuff> _buffs;
    std::vector<TimedEffect> _timed_effects;
    std::vector<Slow> _slows;
    int64_t _next_slow_id = 1;
    double _applied_slow = 0.0;
    double _vitality_debt = 0.0;
    double _mana_debt = 0.0;
};

}  // namespace velmora::game
