/*
 * Holds a unit's vitality, mana, level and bonuses and applies each change to them. The state
 * authority computes hits, heals and experience, emits the local signals and hands results to
 * _services; on clients the _broadcast_ receivers write the finished numbers instead. Death runs
 * in two stages: _dying is set when vitality reaches 0, is_dead once the hit is worked through,
 * and the guards between them stop nested calls. Maxima are written before current values, because
 * the clamps measure against the maximum.
 */
#include "game/combat/character_stats.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/node_tree.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/world_node.hpp"
#include "game/combat/combat_body.hpp"
#include "game/combat/party_scaling.hpp"
#include "game/data/item_data.hpp"
#include "game/net/network_manager.hpp"

namespace velmora::game {

namespace {

// Adding to an experience total saturates instead of wrapping.
int64_t saturating_add(int64_t a, int64_t b) {
    // The test subtracts from the limit instead of adding first, since signed overflow is
    // undefined. A total 10 below the limit plus 50 gives the limit.
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
    return a + b;
}

int64_t clamp_level(int64_t l) { return ExperienceCurve::clamp_level(l); }

}  // namespace

CharacterStats::CharacterStats() : engine::Node(std::string(NODE_NAME)) { set_update_enabled(true); }

CharacterStats::~CharacterStats() = default;

bool CharacterStats::is_authority() const {
    engine::NodeTree* t = tree();
    // Statistics outside a tree have no manager to ask and count as authoritative, so they can be
    // changed before the unit is placed.
    if (!t) return true;
    auto* manager = NetworkManager::of(this);
    return !manager || manager->is_state_authority();
}

void CharacterStats::register_class(engine::ClassRegistry& registry) {
    auto fields = registry.add_class<CharacterStats>("CharacterStats");
    for (const StatRow& row : STAT_ROWS) {
        if (!row.scene) continue;
        // The lambdas keep this pointer beyond the loop, so the rows of STAT_ROWS must live as
        // long as the registry uses them.
        const StatRow* r = &row;
        if (r->whole) {
            // Whole-number statistics are clamped to the row's range on writing, so a scene value
            // outside it is pulled to the nearer end.
            fields.field(
                std::string(r->name), [r](const CharacterStats& s) { return static_cast<long long>(s.*(r->whole)); },
                [r](CharacterStats& s, long long v) { s.*(r->whole) = std::clamp<int64_t>(v, r->low, r->high); });
        } else {
            fields.field(
                std::string(r->name), [r](const CharacterStats& s) { return s.*(r->real); },
                [r](CharacterStats& s, double v) {
                    s.*(r->real) = v;
                    // Writing a maximum also fills its pool: setting max vitality to 300 leaves
                    // vitality at 300, not at the earlier value.
                    if (r->pool) s.*(r->pool) = v;
                });
        }
    }
}

// Accepts either the unit or its statistics node itself, and returns null for a null unit or one
// without such a child.
CharacterStats* CharacterStats::of(engine::Node* unit) {
    if (!unit) return nullptr;
    if (auto* self = dynamic_cast<CharacterStats*>(unit)) return self;
    return dynamic_cast<CharacterStats*>(unit->find_child(NODE_NAME));
}

// True between the moment vitality reaches 0 and the moment is_dead is set. Damage, healing and
// mana gains return early during that time, so listeners cannot hit or heal a unit whose death is
// being worked out.
bool CharacterStats::dying_now() {
    // Revival clears `is_dead` and gives vitality back: the unit may die again.
    if (_dying && !is_dead && vitality > 0.0) _dying = false;
    return _dying && !is_dead;
}

int64_t CharacterStats::now_msec() const { return tree() ? tree()->clock().ticks_msec() : 0; }

void CharacterStats::on_enter_tree() {
    // Full vitals once, when the unit first appears; a unit moved to another branch later
    // (zone changes) keeps its wounds.
    if (_started) return;
    _started = true;
    vitality = effective_max_vitality();
    mana = effective_max_mana();
}

// --- UnitStatsView ---------------------------------------------------------------------

double CharacterStats::stat(std::string_view field) const { return StatTable::read(*this, field).value_or(0.0); }

void CharacterStats::set_stat(std::string_view field, double value) { StatTable::write(*this, field, value); }

// Percent bonuses inside one term add up, the terms multiply. With damage_dealt_percent 50,
// final_damage_percent 20 and the other factors at 1 the result is 1.5 * 1.2 = 1.8. The first term
// has its own floor; a final bonus of -100 or less gives 0.
double CharacterStats::damage_dealt_multiplier() const {
    return std::max(DAMAGE_DEALT_MIN_MULTIPLIER, 1.0 + damage_dealt_percent / 100.0) * party_damage_multiplier *
           difficulty_damage_multiplier * hero_efficiency * std::max(0.0, 1.0 + final_damage_percent / 100.0);
}

double CharacterStats::heal_dealt_multiplier() const {
    return std::max(0.0, 1.0 + final_heal_percent / 100.0) * hero_efficiency;
}

double CharacterStats::movement_speed_factor() const {
    return std::max(0.0, 1.0 + ItemData::capped_stat("movement_speed_percent", movement_speed_percent) / 100.0);
}

// Never below 1, so a living unit always has room for the 1 vitality that clamp_vitality() grants.
double CharacterStats::effective_max_vitality() const { return std::max(1.0, max_vitality); }

double CharacterStats::effective_max_mana() const { return std::max(0.0, max_mana); }

// Lifts a living unit to at least 1, so lowering a maximum cannot kill; 0 stays possible for a
// dead or dying one. A non-finite vitality becomes the maximum.
void CharacterStats::clamp_vitality() {
    const double top = effective_max_vitality();
    const double floor = is_dead || dying_now() ? 0.0 : std::min(1.0, top);
    vitality = std::clamp(std::isfinite(vitality) ? vitality : top, floor, top);
}

void CharacterStats::clamp_mana() { mana = std::clamp(std::isfinite(mana) ? mana : 0.0, 0.0, effective_max_mana()); }

// --- experience ----------------------------------------------------------------------

void CharacterStats::apply_level_up_bonus() {
    // The level_ fields record the share that came from levels, while the totals beside them are
    // what the rest of the code reads. Both must move by the same amount.
    level_vitality_bonus += 5.0;
    max_vitality += 5.0;
    // Current vitality rises along with the maximum: 40 of 100 becomes 45 of 105.
    vitality = std::min(vitality + 5.0, effective_max_vitality());
    emit_vitality();
    level_damage_bonus_percent += 5.0;
    damage_bonus_percent += 5.0;
    level_heal_bonus_percent += 5.0;
    heal_bonus_percent += 5.0;
    stats_changed.emit();
}

void CharacterStats::add_xp(int64_t amount) {
    if (amount <= 0 || !is_authority()) return;
    xp_gained.emit(amount);
    level = clamp_level(level);
    // Read before the loop, because the level may reach the maximum in it and the report below
    // treats the two cases differently.
    const bool was_max = level >= MAX_LEVEL;
    xp = saturating_add(std::max<int64_t>(0, xp), amount);
    // One gain can cross several levels. With 90 stored, 130 gained and 100 required, 120 is left
    // for the next level; if that asks for 150, the loop stops there.
    while (level < MAX_LEVEL && xp >= xp_required_for_next_level()) {
        xp -= xp_required_for_next_level();
        ++level;
        apply_level_up_bonus();
        leveled_up.emit(level);
    }
    // A unit already at the maximum reports the whole gain. One that has just arrived reports what
    // was left over after the last level, and never more than the gain itself.
    if (level >= MAX_LEVEL) max_level_xp.emit(was_max ? amount : std::min(amount, xp));
    xp_changed.emit(xp, level >= MAX_LEVEL ? 0 : xp_required_for_next_level());
}

void CharacterStats::sync_level(int64_t saved_level) {
    // A record may carry any number: a level outside 1..100 would stack hundreds of bonuses.
    const int64_t target = clamp_level(saved_level);
    level = 1;
    level_vitality_bonus = 0.0;
    level_damage_bonus_percent = 0.0;
    level_heal_bonus_percent = 0.0;
    while (level < target) {
        ++level;
        apply_level_up_bonus();
    }
}

// --- statistics ----------------------------------------------------------------------

void CharacterStats::apply_stat_delta(std::string_view stat_name, double amount) {
    if (!std::isfinite(amount)) {
        stats_changed.emit();
        return;
    }
    // Bonuses reach their statistic by key; a maximum carries its current value along.
    if (const StatRow* row = StatTable::find_bonus(stat_name); row && row->real) {
        // The maximum moves first, so that the clamp after the pool change measures against the
        // new one.
        this->*(row->real) += amount;
        if (row->pool == &UnitStatFields::vitality) {
            // The floor is 1 for a living unit, matching clamp_vitality(); with a different floor
            // the debt would not equal what the clamp gives back.
            vitality = carry_into_pool(vitality, amount, _vitality_debt, is_dead || _dying ? 0.0 : 1.0);
            clamp_vitality();
            // A maximum pulled down onto the pool is no gain: what is owed stays owed.
            vitality_changed.emit(vitality, effective_max_vitality());
        } else if (row->pool == &UnitStatFields::mana) {
            mana = carry_into_pool(mana, amount, _mana_debt, 0.0);
            clamp_mana();
            mana_changed.emit(mana, effective_max_mana());
        }
    }
    stats_changed.emit();
}

// Returns the pool before clamping and books the shortfall in `debt`. At 30 vitality a loss of 50
// with floor 1 wants -20, so 21 is owed and the caller's clamp leaves 1. Putting the 50 back pays
// the 21 first: 1 + 50 - 21 = 30, the value before the removal.
double CharacterStats::carry_into_pool(double current, double amount, double& debt, double floor) {
    // A bonus taken off and put back must not heal: what a removal could not take (the pool
    // stops at its floor) is owed, and the next gain of that pool pays it first.
    if (amount >= 0.0) {
        const double paid = std::min(debt, amount);
        debt -= paid;
        return current + amount - paid;
    }
    const double wanted = current + amount;
    if (wanted < floor) debt += floor - wanted;
    return wanted;
}

// Debts belong to one life: death and revival both drop them, or a later bonus would pay for a
// loss from before.
void CharacterStats::clear_pool_debts() {
    _vitality_debt = 0.0;
    _mana_debt = 0.0;
}

void CharacterStats::revive(double vitality_share, double mana_share) {
    if (!is_authority()) return;
    // Both flags are cleared before the clamps, which then apply the living floor: a vitality
    // share of 0 still revives with 1. A non-finite share counts as full.
    is_dead = false;
    _dying = false;
    clear_pool_debts();
    auto share = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1.0; };
    vitality = effective_max_vitality() * share(vitality_share);
    mana = effective_max_mana() * share(mana_share);
    clamp_vitality();
    clamp_mana();
    emit_vitality();
    emit_mana();
    stats_changed.emit();
}

// Armor of 0 or less gives a linear, negative reduction, which raises damage. Above 0 the curve is
// steep at both ends and flat in the middle: a quarter of ARMOR_FOR_IMMUNITY gives 37.5 percent,
// half 50, three quarters 62.5, and the full value 100.
double CharacterStats::armor_damage_reduction_percent() const {
    if (armor <= 0.0) return armor / ARMOR_PER_PERCENT;
    const double d = 2.0 * std::min(armor / ARMOR_FOR_IMMUNITY, 1.0) - 1.0;
    return d > 0.0 ? 50.0 * (1.0 + d * d) : 50.0 * (1.0 - d * d);
}

double CharacterStats::resistance_factor(std::string_view stat_name) const {
    // The clamp keeps the factor within 0 and 1: a capped resistance of 40 gives 0.6, and a
    // negative one gives 1, so it never adds damage.
    return 1.0 - std::clamp(ItemData::capped_stat(stat_name, stat(stat_name)), 0.0, 100.0) / 100.0;
}

void CharacterStats::apply_difficulty_factors(double hp_multiplier, double damage_multiplier,
                                              double reward_multiplier) {
    // Zero, negative and non-finite multipliers become 1. The maximum and the regeneration are
    // multiplied in place, so a second call would stack on the first; current vitality is
    // refilled.
    auto sane = [](double v) { return std::isfinite(v) && v > 0.0 ? v : 1.0; };
    difficulty_hp_multiplier = sane(hp_multiplier);
    difficulty_damage_multiplier = sane(damage_multiplier);
    difficulty_reward_multiplier = sane(reward_multiplier);
    max_vitality *= difficulty_hp_multiplier;
    vitality_regen *= difficulty_hp_multiplier;
    vitality = effective_max_vitality();
}

void CharacterStats::apply_party_scale(int64_t players) {
    players = std::max<int64_t>(0, players);
    if (players == party_scale_players || is_dead || dying_now()) return;
    // Scales from the present party size to the new one, so repeated changes do not pile up. If
    // the multiplier goes from 1.5 to 2, a maximum of 150 becomes 200 and 75 vitality becomes 100,
    // the same share as before.
    const double ratio = PartyScaling::hp_multiplier(players) / PartyScaling::hp_multiplier(party_scale_players);
    party_scale_players = players;
    party_damage_multiplier = PartyScaling::damage_multiplier(players);
    party_hp_multiplier = PartyScaling::hp_multiplier(players);
    max_vitality *= ratio;
    vitality = std::min(vitality * ratio, effective_max_vitality());
    clamp_vitality();
    vitality_regen *= ratio;
    emit_vitality();
    if (_services) _services->broadcast_party_scale(*this, max_vitality, vitality, vitality_regen);
}

void CharacterStats::apply_scaled_vitals(double new_max_vitality, double new_vitality, double new_regen) {
    // The authority ignores this call, since its own values are the source of these numbers.
    if (is_authority()) return;
    if (std::isfinite(new_max_vitality)) max_vitality = new_max_vitality;
    if (std::isfinite(new_vitality)) vitality = std::clamp(new_vitality, 0.0, effective_max_vitality());
    if (std::isfinite(new_regen)) vitality_regen = new_regen;
    emit_vitality();
}

void CharacterStats::apply_remote_vitals(double new_vitality, double new_max_vitality, double new_mana,
                                         double new_max_mana, int64_t new_level) {
    // The new maximum is stored first: going from 100 to 150 with 140 vitality would otherwise be
    // cut to 100. Non-finite numbers leave the old value. A vitality of 0 is accepted without
    // touching the death flags.
    if (std::isfinite(new_max_vitality)) max_vitality = new_max_vitality;
    if (std::isfinite(new_vitality)) vitality = new_vitality;
    vitality = std::clamp(vitality, 0.0, effective_max_vitality());
    if (std::isfinite(new_max_mana)) max_mana = new_max_mana;
    if (std::isfinite(new_mana)) mana = new_mana;
    clamp_mana();
    level = clamp_level(new_level);
    emit_vitality();
    emit_mana();
}

bool CharacterStats::spend_mana(double amount) {
    // NaN and infinity are refused here; a negative amount passes, costs nothing and returns true.
    if (!std::isfinite(amount) || mana < amount) return false;
    mana -= std::max(0.0, amount);
    emit_mana();
    return true;
}

// --- per frame -------------------------------------------------------------------------

bool CharacterStats::is_remote_player_copy() const {
    engine::NodeTree* t = tree();
    engine::Node* unit = body();
    if (!t || !unit || !unit->is_in_group("player")) return false;
    auto* manager = NetworkManager::of(this);
    if (!manager || !manager->is_active() || manager->is_state_authority()) return false;
    const engine::MultiplayerSession* s = manager->session();
    // On a client, a player unit run by another peer is such a copy; step() does not regenerate
    // it.
    return s && unit->authority_peer() != s->own_peer_id();
}

void CharacterStats::step(double delta) {
    // Written as a negated comparison so that a NaN delta is turned away too.
    if (is_dead || !(delta > 0.0)) return;
    _since_hit += delta;
    if (!is_remote_player_copy()) {
        const double top = effective_max_vitality();
        // Vitality waits until regen_delay seconds have passed since the last hit; mana below has
        // no such wait.
        if (vitality < top && vitality_regen > 0.0 && _since_hit >= regen_delay) {
            vitality = std::min(top, vitality + vitality_regen * delta);
            emit_vitality();
        }
        const double mana_top = effective_max_mana();
        if (mana < mana_top && mana_regen > 0.0) {
            mana = std::min(mana_top, mana + mana_regen * delta);
            emit_mana();
        }
    }
    // Buffs age on remote copies as well, outside the branch that skips their regeneration.
    age_buffs(delta);
}

// --- damage, heal, mana ------------------------------------------------------------------

namespace {
// A source the caller passed that is already on its way out counts as none.
engine::Node* live_source(engine::Node* source) {
    return source && !source->is_queued_for_deletion() ? source : nullptr;
}
}  // namespace

void CharacterStats::take_damage(double amount, engine::Node* source, bool dot, double armor_penetration,
                                 bool reflected, const std::string& spell_name, bool critical, int hit_kind) {
    if (is_dead || dying_now() || !is_authority()) return;
    source = live_source(source);
    // The signals, services and reflected hit below may free the source, so later steps ask this
    // reference instead of the raw pointer.
    engine::NodeRef<engine::Node> source_ref(source);
    if (_services) _services->note_interaction(source, *this);
    // The services ran in between and may have changed this unit, so the death guard is asked
    // again before any number is used.
    if (is_dead || dying_now()) return;
    if (!std::isfinite(amount) || amount < 0.0) amount = 0.0;

    double reduction = armor_damage_reduction_percent();
    // Penetration weakens only a positive reduction, and none at or above the immunity value. A
    // reduction of 50 with 20 penetration becomes 40, so a hit of 100 lands for 60.
    if (reduction > 0.0 && armor < ARMOR_FOR_IMMUNITY) {
        const double pen = std::isfinite(armor_penetration) ? armor_penetration : 0.0;
        reduction *= 1.0 - std::clamp(ItemData::capped_stat("armor_penetration_percent", pen), 0.0, 100.0) / 100.0;
    }
    double mitigated = amount * std::max(0.0, 1.0 - reduction / 100.0);
    // Poison damage over time meets poison resistance in place of this one, while a melee or
    // ranged effect over time meets both this and its own kind.
    if (dot && hit_kind != SpellData::HIT_POISON) mitigated *= resistance_factor("dot_resistance_percent");
    if (hit_kind == SpellData::HIT_MELEE)
        mitigated *= resistance_factor("melee_resistance_percent");
    else if (hit_kind == SpellData::HIT_RANGED)
        mitigated *= resistance_factor("ranged_resistance_percent");
    else if (hit_kind == SpellData::HIT_POISON)
        mitigated *= resistance_factor("poison_resistance_percent");
    // A product that overflowed becomes the largest finite number, so signals and broadcasts carry
    // no infinity.
    if (!std::isfinite(mitigated)) mitigated = std::numeric_limits<double>::max();

    _since_hit = 0.0;
    vitality = std::max(0.0, vitality - mitigated);
    // Set before the first signal, so a listener that strikes or heals this unit again is turned
    // away by the guards.
    if (vitality <= 0.0) _dying = true;
    if (auto* b = dynamic_cast<CombatBody*>(body())) b->mark_in_combat();

    emit_vitality();
    took_damage.emit(mitigated);
    floating_number.emit(mitigated, DAMAGE_COLOR);

    if (!spell_name.empty() && source_ref.valid() && _services)
        _services->report_combat_dealt(source_ref.get(), critical ? "damage_dealt_crit" : "damage_dealt", mitigated,
                                       spell_name);

    // Reflected hits and damage over time are not reflected, so two reflecting units cannot bounce
    // one hit back and forth.
    if (damage_reflect_percent > 0.0 && !reflected && !dot && source_ref.valid() && source_ref.get() != body()) {
        CharacterStats* attacker = of(source_ref.get());
        if (attacker && attacker != this && !attacker->is_dead) {
            const double share =
                std::clamp(ItemData::capped_stat("damage_reflect_percent", damage_reflect_percent), 0.0, 100.0);
            // The share is taken from the mitigated damage and then meets the attacker's own
            // armor: 80 taken at 25 percent sends back 20.
            attacker->take_damage(mitigated * share / 100.0, body(), false, 0.0, true, std::string(REFLECT_SPELL_NAME),
                                  false, SpellData::HIT_NONE);
        }
    }

    // Asked again because listeners ran since the hit: one that called revive() has cleared
    // _dying, and the death is called off.
    const bool dead_now = _dying && !is_dead;
    if (dead_now) {
        // The flag is set before `died`, so listeners already see a dead unit; rewards follow,
        // with a null source if it is gone by now.
        is_dead = true;
        clear_pool_debts();
        died.emit();
        if (_services) _services->grant_kill_rewards(*this, source_ref.get());
    }
    // Sent last, so the message carries the vitality and death flag as the signals left them.
    if (_services) _services->broadcast_damage_result(*this, mitigated, vitality, is_dead, effective_max_vitality());
}

void CharacterStats::kill_self() {
    if (is_dead || dying_now() || !is_authority()) return;
    // The loss reported is the vitality that was left, with no mitigation applied. Unlike
    // take_damage(), this path grants no kill rewards.
    const double loss = vitality;
    vitality = 0.0;
    _dying = true;
    emit_vitality();
    is_dead = true;
    clear_pool_debts();
    died.emit();
    if (_services) _services->broadcast_damage_result(*this, loss, 0.0, true, effective_max_vitality());
}

void CharacterStats::heal(double amount, engine::Node* source, const std::string& spell_name, bool critical) {
    if (is_dead || dying_now() || !std::isfinite(amount) || amount <= 0.0 || !is_authority()) return;
    source = live_source(source);
    engine::NodeRef<engine::Node> source_ref(source);
    if (_services) _services->note_interaction(source, *this);
    if (is_dead || dying_now()) return;
    // Heals grow with the same factors as the maximum, so they restore the same share of it. With
    // party 1.5 and difficulty 2, a heal of 50 becomes 150.
    if (party_scale_players > 0) amount *= party_hp_multiplier;
    amount *= difficulty_hp_multiplier;
    if (!std::isfinite(amount) || amount < 0.0) return;
    const double before = vitality;
    vitality = std::min(effective_max_vitality(), vitality + amount);
    // The combat report gets what was really gained, while the floating number and the broadcast
    // carry the full amount: at 90 of 100, a heal of 30 reports 10 and shows 30.
    const double gained = std::max(0.0, vitality - before);
    if (!spell_name.empty() && source_ref.valid() && _services)
        _services->report_combat_dealt(source_ref.get(), critical ? "heal_dealt_crit" : "heal_dealt", gained,
                                       spell_name);
    emit_vitality();
    floating_number.emit(amount, HEAL_COLOR);
    if (_services) _services->broadcast_heal_result(*this, amount, vitality, effective_max_vitality());
}

void CharacterStats::restore_mana(double amount) {
    if (is_dead || dying_now() || !std::isfinite(amount) || !is_authority()) return;
    // A negative amount drains mana, and the clamp stops it at 0.
    mana = std::min(effective_max_mana(), mana + amount);
    clamp_mana();
    emit_mana();
    floating_number.emit(amount, MANA_COLOR);
    if (_services) _services->broadcast_restore_mana_result(*this, amount, mana);
}

// Expects a roll already multiplied by the critical factor and shrinks only the extra part. A roll
// of 200 at multiplier 2 with 40 resistance gives 100 * (1 + 0.6) = 160; full resistance leaves
// the plain 100.
double CharacterStats::resist_crit_roll(double roll, double crit_multiplier) const {
    if (!(crit_multiplier > 1.0)) return roll;
    return roll / crit_multiplier * (1.0 + (crit_multiplier - 1.0) * resistance_factor("crit_resistance_percent"));
}

// --- result broadcasts on clients --------------------------------------------------------

const engine::RemoteMethodTable& CharacterStats::remote_methods() const {
    using engine::RemoteAccess;
    // Only the server's calls reach the receivers: the multiplayer layer drops any other peer's.
    static const engine::RemoteMethodTable table =
        engine::RemoteMethodTable::build<CharacterStats>()
            .add("_broadcast_damage_result", &CharacterStats::_broadcast_damage_result, RemoteAccess::server_only)
            .add("_broadcast_heal_result", &CharacterStats::_broadcast_heal_result, RemoteAccess::server_only)
            .add("_broadcast_restore_mana_result", &CharacterStats::_broadcast_restore_mana_result,
                 RemoteAccess::server_only)
            .add("_broadcast_party_scale", &CharacterStats::_broadcast_party_scale, RemoteAccess::server_only);
    return table;
}

// False on the authority and outside a tree, so the receivers below never overwrite values this
// process computed itself.
bool CharacterStats::accepts_result_broadcast() const {
    if (is_authority() || !tree()) return false;
    auto* manager = NetworkManager::of(this);
    const engine::MultiplayerSession* s = manager ? manager->session() : nullptr;
    // The table lets only the server's calls in; a run no peer delivered is none of its word.
    return s && s->sender_id() != 0;
}

void CharacterStats::_broadcast_damage_result(double amount, double new_vitality, bool dead, double new_max) {
    if (!accepts_result_broadcast()) return;
    // Restarts the regeneration delay here too, or this copy would begin to heal while the
    // authority still waits.
    _since_hit = 0.0;
    if (std::isfinite(new_max)) max_vitality = new_max;
    if (std::isfinite(new_vitality)) vitality = std::clamp(new_vitality, 0.0, effective_max_vitality());
    emit_vitality();
    const double shown = std::isfinite(amount) ? amount : 0.0;
    took_damage.emit(shown);
    floating_number.emit(shown, DAMAGE_COLOR);
    // Compared with the local flag so that a repeated message does not emit `died` twice.
    if (dead && !is_dead) {
        is_dead = true;
        died.emit();
    }
}

void CharacterStats::_broadcast_heal_result(double amount, double new_vitality, double new_max) {
    if (!accepts_result_broadcast()) return;
    // The maximum goes first again, because the next line clamps against it.
    if (std::isfinite(new_max)) max_vitality = new_max;
    if (std::isfinite(new_vitality)) vitality = std::clamp(new_vitality, 0.0, effective_max_vitality());
    emit_vitality();
    floating_number.emit(std::isfinite(amount) ? amount : 0.0, HEAL_COLOR);
}

void CharacterStats::_broadcast_restore_mana_result(double amount, double new_mana) {
    if (!accepts_result_broadcast()) return;
    if (std::isfinite(new_mana)) mana = new_mana;
    // Mana has no new maximum in this message, so the value is held to the one known here.
    clamp_mana();
    emit_mana();
    floating_number.emit(std::isfinite(amount) ? amount : 0.0, MANA_COLOR);
}

void CharacterStats::_broadcast_party_scale(double new_max_vitality, double new_vitality, double new_regen) {
    if (!accepts_result_broadcast()) return;
    // Takes the same path as a direct call, so the finite checks and the clamp stay in one place.
    apply_scaled_vitals(new_max_vitality, new_vitality, new_regen);
}

}  // namespace velmora::game
