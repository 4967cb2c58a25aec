// CharacterStats: buffs, timed effects, slows, knockback, the stat block and buff mirrors.
#include "game/combat/character_stats.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/node_tree.hpp"
#include "engine/scene/world_node.hpp"
#include "game/combat/combat_body.hpp"
#include "game/data/item_data.hpp"
#include "game/net/network_manager.hpp"

namespace velmora::game {

namespace {

// Keyed by stat name, so a name listed twice keeps just its later amount.
engine::Variant amounts_to_variant(const StatAmounts& amounts) {
    engine::Variant out = engine::Variant::object();
    for (const auto& [name, value] : amounts) out[name] = value;
    return out;
}

// Tolerant inverse of amounts_to_variant: anything but an object gives an empty list, and entries
// that are not finite numbers are dropped one by one while the rest survive.
StatAmounts amounts_from_variant(const engine::Variant& v) {
    StatAmounts out;
    if (!v.is_object()) return out;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it.value().is_number() && std::isfinite(it.value().get<double>()))
            out.emplace_back(it.key(), it.value().get<double>());
    return out;
}

}  // namespace

// Matches by the identity of the spell object, not by its name. The result points into _buffs, so
// adding or removing a buff can leave it dangling: use it at once.
const ActiveBuff* CharacterStats::find_buff(const SpellData* spell) const {
    for (const ActiveBuff& b : _buffs)
        if (b.spell.get() == spell) return &b;
    return nullptr;
}

void CharacterStats::apply_buff(const SpellRef& spell, int64_t caster_level, double duration_bonus_percent,
                                double power_bonus_percent, bool replace) {
    // A dead unit takes no buff: its table stands still until it lives again.
    if (!spell || is_dead || dying_now() || !is_authority()) return;
    // A NaN or infinite bonus counts as 0 and the buff still lands with its base values.
    const double duration_bonus = std::isfinite(duration_bonus_percent) ? duration_bonus_percent : 0.0;
    const double power_bonus = std::isfinite(power_bonus_percent) ? power_bonus_percent : 0.0;
    // A 10 s buff with a bonus of 50 lasts 15 s; a bonus below -100 stops at 0 s, and the next
    // ageing step then ends it.
    const double duration = std::max(0.0, spell->buff_duration * (1.0 + duration_bonus / 100.0));

    // Without this removal the loop below would find the old entry and merely restart its clock;
    // taking it out lets the amounts be worked out anew from this caster's level and power.
    if (replace && find_buff(spell.get())) _remove_buff(spell);

    for (ActiveBuff& active : _buffs) {
        if (active.spell != spell) continue;
        // A refresh only restarts the clock; the first caster's amounts stay.
        active.remaining = duration;
        const int64_t now = now_msec();
        // Refreshes signal at most once per MIRROR_REFRESH_SECONDS for a buff: applied at 0 ms and
        // refreshed at 400 and 1000 ms, it signals on the second refresh only. The remaining time
        // is restarted every time regardless.
        if (now - active.synced_msec >= static_cast<int64_t>(MIRROR_REFRESH_SECONDS * 1000.0)) {
            active.synced_msec = now;
            stats_changed.emit();
        }
        return;
    }

    if (!spell->buff_group.empty()) {
        // Rivals are gathered first because _remove_buff erases from _buffs, which would
        // invalidate a loop running over it.
        std::vector<SpellRef> rivals;
        for (const ActiveBuff& active : _buffs)
            if (active.spell->buff_group == spell->buff_group) rivals.push_back(active.spell);
        for (const SpellRef& rival : rivals) _remove_buff(rival);
    }

    // Levels 0 and 1 both give no steps. With 10 % scaling per level, caster level 6 and a power
    // bonus of 20, the scale is (1 + 0.1 * 5) * 1.2 = 1.8.
    const double level_steps = static_cast<double>(std::max<int64_t>(0, caster_level - 1));
    const double scale = (1.0 + spell->scaling_percent_per_level / 100.0 * level_steps) * (1.0 + power_bonus / 100.0);
    const bool debuff = spell->spell_type == SpellType::DEBUFF;

    ActiveBuff entry;
    entry.spell = spell;
    entry.remaining = duration;
    // Records exactly what it applies, so _remove_buff can subtract the same figure later even if
    // the unit's resistance has changed meanwhile.
    auto add_amount = [&](std::string_view name, double value) {
        if (value == 0.0) return;
        double amount = value * scale;
        if (!std::isfinite(amount)) return;
        // A debuff lowers its stat whichever sign the spell data uses. A movement amount of 30 at
        // scale 1.5 becomes -45, and a resistance factor of 0.6 leaves -27.
        if (debuff) {
            amount = -std::abs(amount);
            if (name == "movement_speed_percent") amount *= resistance_factor("slow_resistance_percent");
        }
        entry.amounts.emplace_back(std::string(name), amount);
        apply_stat_delta(name, amount);
    };
    for (size_t i = 0; i < BONUS_STATS.size(); ++i) add_amount(BONUS_STATS[i], spell->stat_amounts[i]);
    for (std::string_view extra : SpellData::EXTRA_STAT_FIELDS) add_amount(extra, spell->stat_amount(extra));
    entry.synced_msec = now_msec();
    _buffs.push_back(std::move(entry));
    stats_changed.emit();
}

void CharacterStats::_remove_buff(const SpellRef& spell) {
    if (!spell) return;
    auto it = std::find_if(_buffs.begin(), _buffs.end(), [&](const ActiveBuff& b) { return b.spell == spell; });
    if (it == _buffs.end()) return;
    // Out of the table first: a listener of the stat deltas below sees it gone.
    ActiveBuff gone = std::move(*it);
    _buffs.erase(it);
    // Undoes the recorded amounts, not the spell's current data, so the totals return by what was
    // really added.
    for (const auto& [name, amount] : gone.amounts) apply_stat_delta(name, -amount);
    stats_changed.emit();
}

void CharacterStats::age_buffs(double delta) {
    if (_buffs.empty()) return;
    // Ended spells are collected while every buff ages and removed afterwards, since _remove_buff
    // erases from the vector being walked.
    std::vector<SpellRef> ended;
    for (ActiveBuff& b : _buffs) {
        b.remaining -= delta;
        if (b.remaining <= 0.0) ended.push_back(b.spell);
    }
    for (const SpellRef& spell : ended) _remove_buff(spell);
}

// Records an effect for build_effect_entries and changes no statistic here; units outside the
// "bosses" group are ignored.
void CharacterStats::note_timed_effect(const SpellRef& spell, double duration, const StatAmounts& amounts) {
    if (!spell || !std::isfinite(duration) || !is_authority()) return;
    engine::Node* unit = body();
    if (!unit || !unit->is_in_group("bosses")) return;
    // The clamp to 1e9 seconds keeps the rounded milliseconds well inside int64_t; a negative
    // duration ends at once.
    const int64_t end = now_msec() + static_cast<int64_t>(std::llround(std::clamp(duration, 0.0, 1.0e9) * 1000.0));
    for (TimedEffect& e : _timed_effects) {
        if (e.spell != spell) continue;
        // A repeat can extend the effect but not shorten it: an end at 8000 stays when the new one
        // would be 5000. Empty amounts leave the earlier ones in place.
        e.end_msec = std::max(e.end_msec, end);
        if (!amounts.empty()) e.amounts = amounts;
        return;
    }
    _timed_effects.push_back({spell, end, amounts});
}

engine::Variant CharacterStats::build_effect_entries() {
    const int64_t now = now_msec();
    std::erase_if(_timed_effects, [now](const TimedEffect& e) { return e.end_msec <= now; });
    struct Row {
        const SpellData* spell;
        double left;
        StatAmounts amounts;
        bool malus;
    };
    std::vector<Row> rows;
    for (const TimedEffect& e : _timed_effects)
        rows.push_back({e.spell.get(), double(e.end_msec - now) / 1000.0, e.amounts, true});
    for (const ActiveBuff& b : _buffs) {
        // A spell present both as timed effect and as buff yields one row, with the longer time
        // (4.0 s and 6.5 s give 6.5), the buff's amounts and the malus mark.
        auto timed = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.spell == b.spell.get(); });
        const bool debuff = b.spell->spell_type == SpellType::DEBUFF;
        if (timed != rows.end()) {
            *timed = {b.spell.get(), std::max(b.remaining, timed->left), b.amounts, true};
        } else {
            rows.push_back({b.spell.get(), b.remaining, b.amounts, debuff});
        }
    }
    engine::Variant out = engine::Variant::array();
    for (const Row& r : rows) {
        // The receiver loads the spell by its path, so a spell without one cannot be sent.
        if (r.spell->resource_path.empty()) continue;
        // apply_mirror_buffs reads these four by position: path, seconds left, amounts, malus.
        // Change both together.
        out.push_back(engine::Variant::array({r.spell->resource_path, r.left, amounts_to_variant(r.amounts), r.malus}));
    }
    return out;
}

// --- slows -------------------------------------------------------------------------------

void CharacterStats::apply_slow(double percent, double duration, const SpellRef& spell) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(percent > 0.0) || !std::isfinite(percent) || !std::isfinite(duration) || !is_authority()) return;
    // Without a tree no timer could ever end the slow.
    engine::NodeTree* t = tree();
    if (!t) return;
    // Past 100 % a slow would drive the speed below zero: 100 % already stops the unit.
    const double slowed = std::min(100.0, percent * resistance_factor("slow_resistance_percent"));
    if (spell) note_timed_effect(spell, duration, {{"movement_speed_percent", -slowed}});
    // Each slow gets its own id, so two from the same spell end separately, and its timer can find
    // it after others have left the vector.
    const int64_t id = _next_slow_id++;
    _slows.push_back({id, slowed});
    refresh_slow();
    auto timer = t->create_timer(std::max(0.0, duration));
    timer->timeout.connect(this, [this, id] { remove_slow(id); });
}

void CharacterStats::remove_slow(int64_t id) {
    std::erase_if(_slows, [id](const Slow& s) { return s.id == id; });
    refresh_slow();
}

// Slows do not add up: the strongest one counts. The stat moves by the difference alone, which
// preserves what buffs contributed to it. With slows of 30 and 50, 50 is applied; when that one
// ends, the stat rises by 20 and 30 remains.
void CharacterStats::refresh_slow() {
    double strongest = 0.0;
    for (const Slow& s : _slows) strongest = std::max(strongest, s.percent);
    if (std::abs(strongest - _applied_slow) <= 1e-9) return;
    movement_speed_percent -= strongest - _applied_slow;
    _applied_slow = strongest;
    stats_changed.emit();
}

// --- knockback ---------------------------------------------------------------------------

void CharacterStats::apply_knockback(engine::Vec2 destination) {
    if (!destination.is_finite() || !is_authority()) return;
    auto* unit = dynamic_cast<engine::WorldNode*>(body());
    if (!unit) return;
    const engine::Vec2 from = unit->global_position();
    // Resistance shortens the push itself: 200 units at a factor of 0.25 become 50. This comes
    // before the trap search, which must see the path really travelled.
    const engine::Vec2 wanted = from + (destination - from) * resistance_factor("knockback_resistance_percent");
    engine::Vec2 landing = _services ? _services->forced_move_target(*this, from, wanted) : wanted;
    if (!landing.is_finite()) landing = from;
    std::function<void()> spring;
    if (_services) {
        // A trap cuts the move short at its point; its trigger is kept until the unit has been
        // placed there.
        if (auto stop = _services->first_trap_on_path(*this, from, landing)) {
            if (stop->point.is_finite()) landing = stop->point;
            spring = std::move(stop->trigger);
        }
    }
    bool forced = false;
    if (tree()) {
        auto* manager = NetworkManager::of(this);
        auto* role = dynamic_cast<CombatBody*>(unit);
        if (manager && manager->is_active() && role) forced = role->server_force_position(landing);
    }
    // Direct placement covers offline play, an inactive manager, a body that is no CombatBody and
    // a refused forced move.
    if (!forced) unit->set_global_position(landing);
    if (spring) spring();
}

// --- stat block and mirrors -----------------------------------------------------------

engine::Variant CharacterStats::get_stat_block() const {
    engine::Variant block = engine::Variant::object();
    for (int i : STAT_BLOCK_ROWS) {
        const StatRow& row = STAT_ROWS[static_cast<size_t>(i)];
        // A row with a whole-number member is sent from it; otherwise its real member is read.
        if (row.whole)
            block[std::string(row.name)] = this->*(row.whole);
        else
            block[std::string(row.name)] = this->*(row.real);
    }
    return block;
}

void CharacterStats::apply_stat_block(const engine::Variant& block) {
    if (!block.is_object() || block.empty()) return;
    // Taken before the loop overwrites them, to tell afterwards what was gained.
    const int64_t old_level = level;
    const int64_t old_xp = xp;
    // Walks the known names, not the block's keys: unknown keys are ignored and missing ones keep
    // their present value.
    for (std::string_view name : MIRRORED_STATS) {
        auto it = block.find(name);
        if (it == block.end() || !it->is_number()) continue;
        set_stat(name, it->get<double>());
    }
    // Clamped only once all values are in; doing it midway could cut a new pool against the old
    // maximum.
    clamp_vitality();
    clamp_mana();
    if (level != old_level || xp != old_xp) {
        // Compares totals since level 1, because xp alone can fall on a level-up: level 3 with 90
        // to level 4 with 10 may still be a gain.
        const int64_t gained = cumulative_xp(level, xp) - cumulative_xp(old_level, old_xp);
        if (gained > 0) xp_gained.emit(gained);
        xp_changed.emit(xp, level >= MAX_LEVEL ? 0 : xp_required_for_next_level());
    }
    // Several levels gained in one block give a single signal carrying the final level.
    if (level > old_level) leveled_up.emit(level);
    emit_vitality();
    emit_mana();
    stats_changed.emit();
}

// Rebuilds the table from scratch and applies no stat deltas, since apply_stat_block sets the
// totals. The amounts go to display_amounts, leaving `amounts` empty. Input that is not an array
// leaves no buffs.
void CharacterStats::apply_mirror_buffs(const engine::Variant& entries, engine::ResourceCache& cache) {
    _buffs.clear();
    if (!entries.is_array()) return;
    for (const engine::Variant& e : entries) {
        // Path and time are required; amounts and malus may be absent, and a bad entry is skipped
        // without losing the others.
        if (!e.is_array() || e.size() < 2 || !e[0].is_string() || !e[1].is_number()) continue;
        const std::string path = e[0].get<std::string>();
        if (path.empty()) continue;
        SpellRef spell = SpellData::load(path, cache);
        if (!spell) continue;
        ActiveBuff entry;
        entry.spell = std::move(spell);
        const double left = e[1].get<double>();
        entry.remaining = std::isfinite(left) ? left : 0.0;
        if (e.size() >= 3) entry.display_amounts = amounts_from_variant(e[2]);
        entry.malus = e.size() >= 4 && e[3].is_boolean() && e[3].get<bool>();
        // The same spell twice in one list is one entry, as on the authority.
        auto same =
            std::find_if(_buffs.begin(), _buffs.end(), [&](const ActiveBuff& b) { return b.spell == entry.spell; });
        // The later duplicate wins but takes the earlier one's place in the order.
        if (same != _buffs.end())
            *same = std::move(entry);
        else
            _buffs.push_back(std::move(entry));
    }
}

}  // namespace velmora::game
