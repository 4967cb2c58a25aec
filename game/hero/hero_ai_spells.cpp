// HeroAI: which spell slots it may use and when a spell is ready, the categories and the
// best spell of a category, where a spell is cast, whom it heals or buffs, the heal-only
// and ultimate tries and the spell ranges the movement rules read.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/node_tree.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/combat/unit_grid.hpp"
#include "game/hero/hero_ai.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/player/player_character.hpp"

namespace velmora::game {

using engine::Node;
using engine::Vec2;

namespace {
Vec2 pos_of(const Node* n) {
    if (const auto* w = dynamic_cast<const engine::WorldNode*>(n)) return w->position();
    return {};
}
bool is_category_spell(const SpellData& s, SpellType t) { return s.spell_type == t; }
}  // namespace

SpellRef HeroAI::spell_at(int index) const {
    const PlayerCharacter* h = body();
    if (!h) return nullptr;
    return h->spell_in_slot(index);
}

// A slot with no stored mode counts as "auto", and so does any text other than "never" and
// "order". An "order" slot opens only while the current order is assist, focus or ultimate.
bool HeroAI::slot_allowed(int index) const {
    const std::string mode = index >= 0 && index < static_cast<int>(spell_modes.size()) ? spell_modes[index] : "auto";
    if (mode == "never") return false;
    if (mode == "order") return _order == "assist" || _order == "focus" || _order == "ultimate";
    return true;
}

bool HeroAI::is_ready(int index) const {
    SpellRef spell = spell_at(index);
    PlayerSpellCaster* c = caster();
    CharacterStats* s = stats();
    if (!spell || !c || !s) return false;
    // The ultimate is gated by its charge and the other slots by their cooldown; the mana test
    // below applies to both.
    if (index == ULTIMATE_INDEX) {
        if (static_cast<const CasterBody&>(*body()).ultimate_charge() < ULTIMATE_READY) return false;
    } else if (c->cooldown_left(index) > 0.0) {
        return false;
    }
    // The price is that of the effective form of the spell, and the base spell's cost serves only
    // when the caster returns none.
    SpellRef eff = c->effective(spell);
    return s->mana >= (eff ? eff->mana_cost : spell->mana_cost);
}

// The names returned here are the ones pick_spell compares with the category it is asked for.
// "none" matches no branch there, which keeps a charge away from heroes whose stance is neither
// melee nor tank.
std::string HeroAI::category_of(const SpellData& spell) const {
    switch (spell.spell_type) {
        case SpellType::HEAL: return "heal";
        case SpellType::BUFF: return "buff";
        case SpellType::DEBUFF: return "debuff";
        case SpellType::SUMMON: return "summon";
        case SpellType::DISPLACEMENT: return "gap";
        case SpellType::CHARGE: return stance == "melee" || stance == "tank" ? "gap" : "none";
        case SpellType::DAMAGE: return "damage";
    }
    return "none";
}

// One listed stat with a positive amount is enough; a spell that lowers armor does not qualify.
// pick_spell uses this to narrow buffs down to the "defense" category.
bool HeroAI::is_defensive(const SpellData& spell) {
    for (const char* stat : {"armor_bonus", "armor", "melee_resistance_percent", "ranged_resistance_percent",
                             "damage_reflect_percent", "vitality_bonus", "max_vitality"})
        if (spell.stat_amount(stat) > 0.0) return true;
    return false;
}

double HeroAI::range_of(const SpellData& spell) const { return spell.range_for(stats()); }

// Estimates from how far away a spell can affect a foe, for the movement rules. An aura reaches as
// far as its radius, and a line or cone as far as the larger of range and radius.
double HeroAI::effective_reach(const SpellData& spell) const {
    const double radius = spell.aoe_radius_for(stats());
    if (spell.delivery_mode == DeliveryMode::AURA) return radius;
    const double range = range_of(spell);
    if (spell.aoe_shape == AoeShape::LINE || spell.aoe_shape == AoeShape::CONE) return std::max(range, radius);
    // A range of 1 or less means the area sits around the caster, and half the radius is added so
    // that the hero steps well inside it: range 0 with radius 100 gives 50.
    return range <= 1.0 ? range + radius / 2.0 : range;
}

// Allies are returned as Foe entries too; the group decides which side is meant. Dead units and
// units outside the hero's zone are left out, so callers need not test for either.
std::vector<HeroAI::Foe> HeroAI::zone_units(const char* group, Vec2 center, double radius) const {
    std::vector<Foe> out;
    if (!tree() || !body()) return out;
    UnitGrid::of(*tree()).for_each_within(group, body()->current_zone, center, radius, [&](const UnitGrid::Unit& u) {
        if (u.live() && u.stats && !u.stats->is_dead) out.push_back({u.node, u.position, u.stats});
    });
    return out;
}

// The buff is matched by the identity of the spell object. One with BUFF_REFRESH_SECONDS or less
// remaining counts as missing, which lets the hero renew it before it runs out.
bool HeroAI::carries(Node* unit, const SpellData& spell) const {
    CharacterStats* s = unit ? CharacterStats::of(unit) : nullptr;
    if (!s) return false;
    for (const ActiveBuff& b : s->get_active_buffs())
        if (b.spell.get() == &spell && b.remaining > BUFF_REFRESH_SECONDS) return true;
    return false;
}

// The ratio is for comparison and not a plain health share: the leader's is lowered by
// LEADER_HEAL_BIAS, so it wins over an ally who is equally hurt and may even fall below zero. A
// unit without stats reads as unhurt.
double HeroAI::ratio_of(Node* unit, CharacterStats* s) const {
    if (!s) return 1.0;
    double r = s->vitality / std::max(s->effective_max_vitality(), 1.0);
    if (unit == leader.get()) r -= LEADER_HEAL_BIAS;
    return r;
}

int HeroAI::enemies_hit(const SpellData& spell, Vec2 point) const {
    // Only what stands around the aim can be hit: a radius query, never the whole zone.
    const Vec2 origin = body()->position();
    // The query circle is centred on the aim but has to cover shapes that begin at the caster, so
    // the distance between the two is added: radius 50 with an aim 200 away searches 250.
    // hits_point then makes the exact test.
    const double reach =
        std::max({spell.aoe_radius_for(stats()), spell.aoe_width_for(stats()), 1.0}) + origin.distance_to(point);
    int n = 0;
    for (const Foe& f : zone_units(UnitGrid::ENEMIES, point, reach))
        if (spell.hits_point(f.position, origin, point, stats())) ++n;
    return n;
}

// Returns the point to cast at from where the hero stands now, or nothing when the target is out
// of reach. It does not move the hero; walking closer is left to the caller.
std::optional<Vec2> HeroAI::enemy_aim(const SpellData& spell, Node* target) const {
    if (!target) return std::nullopt;
    const Vec2 here = body()->position();
    const Vec2 tp = pos_of(target);
    const double reach = range_of(spell);
    const double dist = here.distance_to(tp);
    if (spell.spell_type == SpellType::CHARGE) return dist <= reach ? std::optional<Vec2>(tp) : std::nullopt;
    switch (spell.delivery_mode) {
        case DeliveryMode::PROJECTILE:
            return dist <= reach + spell.projectile_hit_radius ? std::optional<Vec2>(tp) : std::nullopt;
        case DeliveryMode::AURA: {
            PlayerSpellCaster* c = caster();
            // A damage aura that is already running must not be cast again, so it offers no point.
            // Other auras are aimed at the hero itself, because their area surrounds the caster.
            if (spell.spell_type == SpellType::DAMAGE && c && c->aura_for(spell.resource_path)) return std::nullopt;
            return dist <= spell.aoe_radius_for(stats()) ? std::optional<Vec2>(here) : std::nullopt;
        }
        case DeliveryMode::TRAP: return dist <= reach ? std::optional<Vec2>(tp) : std::nullopt;
        case DeliveryMode::INSTANT: break;
    }
    Vec2 aim = tp;
    // A target beyond the range may still be touched by the edge of the area. With range 100 and a
    // target at 130, the aim is tested at 100 and the spell counts only if its shape covers the
    // remaining 30.
    if (dist > reach) aim = here + (tp - here).normalized() * std::max(reach, 0.0);
    return spell.hits_point(tp, here, aim, stats()) ? std::optional<Vec2>(tp) : std::nullopt;
}

// Finds where to cast so that the most hurt ally in reach is healed. The threshold is exclusive:
// 1.0 accepts anyone with the least wound, but not a unit at full health.
std::optional<Vec2> HeroAI::heal_pos(const SpellData& spell, double threshold) const {
    PlayerCharacter* h = body();
    // A self-only heal reads the hero's own ratio directly, since neither the search nor the
    // leader's bias has a part in it.
    if (spell.self_only) {
        CharacterStats* s = stats();
        const double r = s->vitality / std::max(s->effective_max_vitality(), 1.0);
        return r < threshold ? std::optional<Vec2>(h->position()) : std::nullopt;
    }
    const Vec2 here = h->position();
    const double reach = range_of(spell);
    const double radius = spell.aoe_radius_for(stats());
    // This limit only bounds the grid query and is generous for area spells; the loop below
    // decides ally by ally whether the spell reaches.
    const double limit = spell.delivery_mode == DeliveryMode::AURA         ? radius
                         : spell.delivery_mode == DeliveryMode::PROJECTILE ? reach + spell.projectile_hit_radius
                                                                           : reach + 2.0 * radius;
    // Starting at the threshold lets one comparison both filter and rank. With a threshold of 0.7
    // and ratios 0.65, 0.5 and 0.6, the second ally replaces the first and the third is skipped.
    double best = threshold;
    Node* chosen = nullptr;
    Vec2 chosen_pos;
    for (const Foe& a : zone_units(UnitGrid::ALLIES, here, std::max(limit, 0.0))) {
        const double r = ratio_of(a.node, a.stats);
        if (r >= best) continue;
        const double d = here.distance_to(a.position);
        bool reached = false;
        if (spell.delivery_mode == DeliveryMode::AURA)
            reached = d <= radius;
        else if (spell.delivery_mode == DeliveryMode::PROJECTILE)
            reached = d <= reach + spell.projectile_hit_radius;
        else
            reached = d <= reach ||
                      spell.hits_point(a.position, here, here + (a.position - here).normalized() * reach, stats());
        if (!reached) continue;
        // The best ratio is lowered only after the reach test, so an ally too far away cannot hide
        // a less hurt one who can be healed.
        best = r;
        chosen = a.node;
        chosen_pos = a.position;
    }
    if (!chosen) return std::nullopt;
    // An aura heals around its caster, so the chosen ally only proves that someone needs it and
    // the cast point stays with the hero.
    return spell.delivery_mode == DeliveryMode::AURA ? here : chosen_pos;
}

std::optional<Vec2> HeroAI::buff_pos(const SpellData& spell) const {
    PlayerCharacter* h = body();
    // A buff without cast range is treated like a self-only one: the sole question is whether the
    // hero already carries it.
    if (spell.self_only || spell.cast_range <= 0.0)
        return carries(h, spell) ? std::nullopt : std::optional<Vec2>(h->position());
    if (spell.delivery_mode == DeliveryMode::AURA) {
        PlayerSpellCaster* c = caster();
        return c && c->aura_for(spell.resource_path) ? std::nullopt : std::optional<Vec2>(h->position());
    }
    const double reach = range_of(spell);
    std::vector<Foe> team;
    // Only team members count, so other allies nearby neither attract the buff nor raise the score
    // of a point.
    for (const Foe& a : zone_units(UnitGrid::ALLIES, h->position(), reach + spell.aoe_radius_for(stats())))
        if (is_team(a.node)) team.push_back(a);
    int best_count = 0;
    std::optional<Vec2> best;
    // Each member within range is tried as the centre, counting teammates who lack the buff and
    // would be hit. Members who already carry it can still serve as a centre.
    for (const Foe& centre : team) {
        if (centre.position.distance_to(h->position()) > reach) continue;
        int count = 0;
        for (const Foe& c : team)
            if (!carries(c.node, spell) && spell.hits_point(c.position, h->position(), centre.position, stats()))
                ++count;
        // On equal counts the leader's position takes over and other ties keep the earlier centre.
        // If two centres both cover three members and one is the leader, the leader's is used.
        if (count > best_count || (count == best_count && count > 0 && centre.node == leader.get())) {
            best_count = count;
            best = centre.position;
        }
    }
    return best_count > 0 ? best : std::nullopt;
}

// Uses the same biased ratio as heal_pos but no spell, so it can name an ally who is still too far
// away to heal.
Node* HeroAI::most_hurt_ally(double threshold, double max_distance) const {
    Node* best = nullptr;
    double best_ratio = threshold;
    for (const Foe& a : zone_units(UnitGrid::ALLIES, body()->position(), max_distance)) {
        const double r = ratio_of(a.node, a.stats);
        if (r < best_ratio) {
            best_ratio = r;
            best = a.node;
        }
    }
    return best;
}

std::optional<HeroAI::Pick> HeroAI::pick_spell(const std::string& category, Node* target,
                                               const std::vector<Foe>& engaged, bool no_walking) {
    std::optional<Pick> best;
    // The loop ends before ULTIMATE_INDEX because the ultimate has its own conditions in
    // try_ultimate.
    for (int i = 0; i < ULTIMATE_INDEX; ++i) {
        SpellRef spell = spell_at(i);
        if (!spell || !slot_allowed(i) || !is_ready(i)) continue;
        const std::string own = category_of(*spell);
        // "defense" accepts only defensive buffs, whereas "buff" accepts those as well, so a
        // caller that wants them first has to list "defense" before "buff".
        if (category == "defense" ? !(own == "buff" && is_defensive(*spell)) : own != category) continue;
        const std::string as = category == "defense" ? "buff" : category;
        std::optional<Vec2> point;
        double score = 1.0;
        if (as == "heal") {
            point = heal_pos(*spell, HEAL_THRESHOLD);
        } else if (as == "buff") {
            // Outside a fight no point is set, so the spell is passed over and its mana kept.
            if (!engaged.empty()) point = buff_pos(*spell);
        } else if (as == "debuff") {
            if (target && !carries(target, *spell)) point = enemy_aim(*spell, target);
        } else if (as == "damage") {
            if (target) point = enemy_aim(*spell, target);
            // An area spell earns extra only from two targets on. One hitting three foes from slot
            // 2 scores 1 + 3 - 0.02 = 3.98 against 1.0 for a single-target spell in slot 0; with
            // one foe hit, slot order decides.
            if (point && spell->aoe_radius > 0.0) {
                const int hit = enemies_hit(*spell, *point);
                if (hit >= 2) score += hit;
            }
            // A spell typed as damage that deals none falls half a point behind an otherwise equal
            // one that does.
            if (point && !spell->deals_damage()) score -= 0.5;
        } else if (as == "summon") {
            if (target && !engaged.empty()) {
                // Living summons are recognised by the summoner stored in their MonsterAI. The
                // spell is skipped once their number reaches the limit, and a limit below 1 is
                // read as 1.
                int live = 0;
                for (const Foe& a : zone_units(UnitGrid::ALLIES, body()->position(), LEASH_TELEPORT))
                    if (auto* ai = dynamic_cast<MonsterAI*>(a.node->find_child("AI"));
                        ai && ai->summoner.get() == body())
                        ++live;
                if (live < std::max(1, spell->max_active_summons)) {
                    Vec2 dir = pos_of(target) - body()->position();
                    dir = dir.length_squared() < 1e-9 ? Vec2{1.0, 0.0} : dir.normalized();
                    // The creature appears 70 degrees off the line to the target, and the side
                    // flips each time a point is worked out, so successive summons do not share
                    // one place.
                    const double angle = -_summon_side * 70.0 * M_PI / 180.0;
                    _summon_side = -_summon_side;
                    point = body()->position() + dir.rotated(angle) * SUMMON_OFFSET;
                }
            }
        } else if (as == "gap") {
            if (!no_walking && target) {
                const double d = body()->position().distance_to(pos_of(target));
                // A leap is not spent on a target nearer than GAP_CLOSER_MIN. A displacement then
                // ends CONTACT_DISTANCE short of the target on the hero's side, while a charge
                // aims at the target itself.
                if (d >= GAP_CLOSER_MIN && d <= range_of(*spell) + 20.0) {
                    point = pos_of(target);
                    if (spell->spell_type == SpellType::DISPLACEMENT)
                        point = pos_of(target) + (body()->position() - pos_of(target)).normalized() * CONTACT_DISTANCE;
                }
            }
        }
        if (!point) continue;
        // The slot penalty breaks ties in favour of lower slots: equal spells in slots 0 and 3
        // score 1.00 and 0.97.
        const double final_score = score - 0.01 * i;
        if (!best || final_score > best->score) best = Pick{i, *point, final_score};
    }
    return best;
}

bool HeroAI::try_cast_categories(const std::vector<const char*>& categories, Node* target,
                                 const std::vector<Foe>& engaged, bool no_walking) {
    // The list is an order of priority. The first category that yields a pick is cast, even if a
    // later one would have scored higher.
    for (const char* category : categories) {
        if (no_walking && std::string_view(category) == "gap") continue;
        if (auto pick = pick_spell(category, target, engaged, no_walking)) {
            cast(pick->index, pick->point);
            return true;
        }
    }
    return false;
}

// The first usable heal in slot order is taken, without the scoring of pick_spell, and the caller
// sets how hurt an ally must be.
bool HeroAI::try_heal_only(double threshold) {
    for (int i = 0; i < ULTIMATE_INDEX; ++i) {
        SpellRef spell = spell_at(i);
        if (!spell || spell->spell_type != SpellType::HEAL || !slot_allowed(i) || !is_ready(i)) continue;
        if (auto p = heal_pos(*spell, threshold)) {
            cast(i, *p);
            return true;
        }
    }
    return false;
}

bool HeroAI::try_ultimate(Node* target, const std::vector<Foe>& engaged, bool no_walking) {
    SpellRef spell = spell_at(ULTIMATE_INDEX);
    if (!spell || !slot_allowed(ULTIMATE_INDEX) || !is_ready(ULTIMATE_INDEX)) return false;
    const bool ordered = _order == "ultimate";
    // Unordered, the ultimate waits for a boss or for ULT_MIN_ENEMIES engaged foes. An explicit
    // order skips that test but not those for charge, mana and slot mode.
    if (!ordered) {
        bool boss = is_boss(target);
        for (const Foe& f : engaged) boss = boss || is_boss(f.node);
        if (!boss && static_cast<int>(engaged.size()) < ULT_MIN_ENEMIES) return false;
    }
    std::optional<Vec2> point;
    const Vec2 here = body()->position();
    if (spell->spell_type == SpellType::HEAL) {
        // An ordered heal uses 1.0 so that any wounded ally will do, where the hero's own choice
        // keeps to HEAL_THRESHOLD.
        point = heal_pos(*spell, ordered ? 1.0 : HEAL_THRESHOLD);
    } else if (spell->spell_type == SpellType::BUFF) {
        point = here;
    } else if (spell->spell_type == SpellType::SUMMON) {
        point = here + Vec2{SUMMON_OFFSET, 0.0};
    } else {
        Node* foe = target;
        // Only an ordered ultimate looks for a foe of its own: the search is centred on the
        // leader, but the one nearest to the hero is taken. Squared distances rank the same as
        // real ones.
        if (!foe && ordered) {
            double best = std::numeric_limits<double>::infinity();
            for (const Foe& f : zone_units(UnitGrid::ENEMIES, leader->position(), ENGAGE_LEADER_RADIUS)) {
                if (!is_valid_foe(f.node)) continue;
                const double d = f.position.distance_squared_to(here);
                if (d < best) {
                    best = d;
                    foe = f.node;
                }
            }
        }
        if (!foe) return false;
        point = enemy_aim(*spell, foe);
        if (!point) {
            // Out of reach, an ordered hero walks closer and reports true while the order stays
            // set, so a later call can try again from nearer. When walking is barred it returns
            // false instead.
            if (ordered && !no_walking) {
                move_to(pos_of(foe));
                return true;
            }
            return false;
        }
    }
    if (!point) return false;
    cast(ULTIMATE_INDEX, *point);
    // The order covers a single cast and must be cleared, or the hero would go on treating it as
    // pending.
    if (ordered) clear_order();
    return true;
}

void HeroAI::cast(int index, Vec2 point) {
    // Halting comes first: stop() may write its own label, and the cast label set afterwards
    // replaces it.
    stop();
    // A cast ends the current retreat, so the next one gets its full time.
    _retreat_since_msec = -1;
    if (PlayerSpellCaster* c = caster()) {
        c->try_cast(index, point);
        _last_action = "cast:" + std::to_string(index);
    }
}

// Gives 0 when no damage or debuff spell can be cast at this moment, so the value changes as
// cooldowns and mana do.
double HeroAI::ready_enemy_spell_range() const {
    double best = 0.0;
    for (int i = 0; i < ULTIMATE_INDEX; ++i) {
        SpellRef s = spell_at(i);
        if (s && slot_allowed(i) && is_ready(i) &&
            (is_category_spell(*s, SpellType::DAMAGE) || is_category_spell(*s, SpellType::DEBUFF)))
            best = std::max(best, effective_reach(*s));
    }
    return best;
}

// Readiness is ignored on purpose of the measure: the range stays the same while spells cool down,
// unlike that of ready_enemy_spell_range.
double HeroAI::best_damage_range() const {
    double best = 0.0;
    for (int i = 0; i < ULTIMATE_INDEX; ++i) {
        SpellRef s = spell_at(i);
        if (s && slot_allowed(i) && s->spell_type == SpellType::DAMAGE && s->deals_damage())
            best = std::max(best, effective_reach(*s));
    }
    return best;
}

// Compares plain cast ranges without the area allowance of effective_reach, and counts spells that
// are still cooling down.
double HeroAI::best_range_of_type(SpellType type) const {
    double best = 0.0;
    for (int i = 0; i < ULTIMATE_INDEX; ++i) {
        SpellRef s = spell_at(i);
        if (s && slot_allowed(i) && s->spell_type == type) best = std::max(best, range_of(*s));
    }
    return best;
}

bool HeroAI::has_ready_type(SpellType type) const {
    for (int i = 0; i < ULTIMATE_INDEX; ++i) {
        SpellRef s = spell_at(i);
        if (s && s->spell_type == type && slot_allowed(i) && is_ready(i)) return true;
    }
    return false;
}

double HeroAI::engage_range(Node* target) const {
    (void)target;
    double smallest = std::numeric_limits<double>::infinity();
    for (int i = 0; i < ULTIMATE_INDEX; ++i) {
        SpellRef s = spell_at(i);
        if (s && slot_allowed(i) && is_ready(i) && s->spell_type == SpellType::DAMAGE)
            smallest = std::min(smallest, effective_reach(*s));
    }
    if (!std::isfinite(smallest)) return CONTACT_DISTANCE;
    // The shortest reach is used so that every ready damage spell can be cast from there, less 15
    // percent as a margin against small moves. A reach of 200 gives 170, and one of 10 is raised
    // to 20.
    return std::max(0.85 * smallest, 20.0);
}

}  // namespace velmora::game
