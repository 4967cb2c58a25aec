// HeroAI: the decision loop, the orders and how they end, the stances, the engaged enemies
// and the target choice.
#include "game/hero/hero_ai.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/node_tree.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/combat/unit_grid.hpp"
#include "game/hero/hero_manager.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_entity.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/player_character.hpp"
#include "game/zone/map_limit.hpp"

namespace velmora::game {

using engine::Node;
using engine::Variant;
using engine::Vec2;

namespace {
// Null, or a node that is not a WorldNode, gives the origin, so callers check the node first where
// that matters.
Vec2 pos_of(const Node* n) {
    if (const auto* w = dynamic_cast<const engine::WorldNode*>(n)) return w->position();
    return {};
}
std::string zone_of(const Node* n) {
    const ZoneEntity* e = ZoneEntity::of(n);
    return e ? e->current_zone : std::string();
}
MonsterAI* monster_ai_of(Node* unit) { return unit ? dynamic_cast<MonsterAI*>(unit->find_child("AI")) : nullptr; }
// Steps of 45 degrees counted from +x: index 2 gives an angle of pi/2 and so (0, 1), the value
// _facing starts with.
Vec2 facing_vector(int index) {
    const double a = index * M_PI / 4.0;
    return {std::cos(a), std::sin(a)};
}
}  // namespace

// A hero set beforehand is kept; otherwise the parent is taken if it is a PlayerCharacter. A
// direction index outside 0..7 leaves _facing at its default.
void HeroAI::on_enter_tree() {
    if (!hero.valid()) hero = engine::NodeRef<PlayerCharacter>(dynamic_cast<PlayerCharacter*>(get_parent()));
    if (PlayerCharacter* h = hero.get()) {
        const int index = static_cast<CasterBody&>(*h).last_direction_index();
        if (index >= 0 && index < 8) _facing = facing_vector(index);
    }
}

CharacterStats* HeroAI::stats() const { return hero.valid() ? CharacterStats::of(hero.get()) : nullptr; }

PlayerSpellCaster* HeroAI::caster() const { return hero.valid() ? PlayerSpellCaster::of(hero.get()) : nullptr; }

HeroManager* HeroAI::manager() const { return HeroManager::of(this); }

// Outside a tree time stands at 0.
int64_t HeroAI::now_msec() const { return tree() ? tree()->clock().ticks_msec() : 0; }

bool HeroAI::online() const {
    const NetworkManager* nm = NetworkManager::of(this);
    return nm && nm->is_active();
}

// --- orders --------------------------------------------------------------------------------

void HeroAI::set_order(const std::string& order, const Variant& args) {
    const Variant* arg = nullptr;
    // Returns null both for a missing key and for args that are not an object, so malformed
    // arguments end in the early returns below.
    auto key = [&](const char* k) -> const Variant* {
        if (!args.is_object()) return nullptr;
        auto it = args.find(k);
        return it == args.end() ? nullptr : &*it;
    };
    if (order == "follow") {
        _order = order;
        _order_target.reset();
        // Until this moment decide() heals and walks in formation but does not fight. An order
        // given at 10000 ms keeps the hero out of combat until 13000 ms, even with enemies on its
        // side.
        _disengage_until_msec = now_msec() + FOLLOW_DISENGAGE_MSEC;
        stop();
    } else if (order == "assist" || order == "ultimate") {
        // No target is taken here: for "assist", decide() copies the leader's target at each
        // decision.
        _order = order;
        _order_target.reset();
    } else if (order == "hold") {
        arg = key("pos");
        std::optional<Vec2> p = arg ? EntitySpawning::point_field(args, "pos") : std::nullopt;
        // Leaving before any field is written keeps the previous order whole when the position is
        // missing or unreadable.
        if (!p) return;
        _order = order;
        _order_target.reset();
        _hold_pos = MapLimit::clamp_position(tree(), *p, body() ? body()->current_zone : std::string());
        _hold_arrived = false;
        _hold_reach_tried = false;
        _returning = false;
    } else if (order == "focus") {
        arg = key("target");
        Node* target = nullptr;
        // The length is checked on the reference, before the name is copied and looked up.
        if (arg && arg->is_string() && arg->get_ref<const std::string&>().size() <= HeroManager::TEXT_ARG_MAX) {
            const std::string name = arg->get<std::string>();
            if (const NetworkManager* nm = NetworkManager::of(this); nm && nm->monsters_root)
                target = nm->monsters_root->find_child(name);
        }
        // Also covers a name that matched nothing, since is_valid_foe refuses null; the order in
        // force then stays.
        if (!is_valid_foe(target)) return;
        _order = order;
        _order_target = engine::NodeRef<Node>(target);
        _returning = false;
    } else {
        return;
    }
    // Fills the accumulator so that the next update() decides at once instead of up to 0.15 s
    // later. Refused orders return earlier and do not get this.
    _accum = DECISION_INTERVAL;
}

// Goes back to "follow" without the disengage delay that set_order("follow") starts, so a hero
// whose focus target has died can pick another enemy in the same decision.
void HeroAI::clear_order() {
    _order = "follow";
    _order_target.reset();
    _hold_arrived = false;
    _disengage_until_msec = 0;
}

// --- the loop ------------------------------------------------------------------------------

void HeroAI::update(double delta) {
    const NetworkManager* nm = NetworkManager::of(this);
    // In a network game the host alone decides; offline the local game does.
    if (nm && nm->is_active() && !nm->is_host()) return;
    _accum += delta;
    if (_accum < DECISION_INTERVAL) return;
    // Set to zero rather than reduced by the interval: a 0.5 s frame yields one decision, not
    // three in a row.
    _accum = 0.0;
    decide();
}

// The order of the checks is the priority: state of the hero, leash to the leader, upkeep of the
// order, return to formation, then combat by stance. Most branches return, so a decision normally
// ends in one walk or one cast.
void HeroAI::decide() {
    _last_action.clear();
    // The cached point holds for one decision; kept longer, it would lag behind the leader.
    _formation_cache.reset();
    PlayerCharacter* h = body();
    CharacterStats* s = stats();
    if (!h || !s) return;
    if (s->is_dead || h->is_dead || h->has_meta("hero_transit")) return;
    PlayerCharacter* l = leader.get();
    if (!l || !CharacterStats::of(l)) {
        stop();
        return;
    }
    // Placed before the cast lock check so that the facing is still updated while a cast holds the
    // hero.
    update_facing();
    if (static_cast<CasterBody&>(*h).cast_lock_timer() > 0.0) return;
    // Positions in two different zones cannot be compared, so the leash must not be measured until
    // both share one.
    if (online() && l->current_zone != h->current_zone) return;
    const double to_leader = h->position().distance_to(l->position());
    // Tested ahead of the orders, so it applies to a holding or focusing hero as well.
    if (to_leader > LEASH_TELEPORT) {
        leash_teleport();
        return;
    }
    if (_order == "focus") {
        if (!is_valid_foe(_order_target.get())) clear_order();
    } else if (_order == "assist") {
        Node* lt = current_leader_target();
        // The leader's current target wins; without a valid one the hero keeps its last target
        // until that becomes invalid. The life_token test is needed because an empty reference
        // also fails is_valid_foe and would by itself end the order.
        if (is_valid_foe(lt))
            _order_target = engine::NodeRef<Node>(lt);
        else if (_order_target.life_token() && !is_valid_foe(_order_target.get()))
            clear_order();
    } else if (_order == "ultimate") {
        // With no spell in the ultimate slot the order could not be carried out, so it falls back
        // to "follow".
        if (!spell_at(ULTIMATE_INDEX)) clear_order();
    }
    // Returns before the LEASH_RETURN logic, which would otherwise pull a holding hero off its
    // position.
    if (_order == "hold") return run_hold();
    if (_order != "assist" && _order != "focus") {
        // Two thresholds keep the hero from wavering at the edge: at 620 from the leader it starts
        // back, at 400 it is still returning, and at 250 or less it is free to fight again. Assist
        // and focus skip this and may go as far as LEASH_TELEPORT.
        if (!_returning && to_leader > LEASH_RETURN) _returning = true;
        if (_returning && to_leader <= LEASH_RETURN_DONE) _returning = false;
        if (_returning) {
            move_to(formation_point());
            return;
        }
    }
    const bool disengaging = _order == "follow" && now_msec() < _disengage_until_msec;
    if (disengaging || stance == "passive") {
        if (!try_heal_only(PASSIVE_HEAL_THRESHOLD)) follow_formation();
        return;
    }
    // Gathered once and passed on, so target choice, ultimate and stance judge the same enemies.
    const std::vector<Foe> engaged = engaged_enemies(false);
    Node* target = pick_target(engaged);
    // Comes before the null check, so try_ultimate must accept a null target.
    if (try_ultimate(target, engaged)) return;
    if (!target) {
        if (!try_heal_only(HEAL_THRESHOLD)) follow_formation();
        return;
    }
    if (stance == "healer") return run_healer(target, engaged);
    if (stance == "ranged") return run_ranged(target, engaged);
    if (stance == "tank") return run_tank(target, engaged);
    // Any stance other than the ones tested above fights as melee.
    run_melee(target, engaged);
}

// Two phases: walk to the point until _hold_arrived is set, then fight from there, walking only to
// make up for drift.
void HeroAI::run_hold() {
    PlayerCharacter* h = body();
    const double dist = h->position().distance_to(_hold_pos);
    AvatarWalker& walk = h->walker();
    if (!_hold_arrived) {
        // A walker that has stopped after at least one attempt counts as arrived, which covers a
        // point it cannot reach.
        if (dist <= 6.0 || (_hold_reach_tried && !walk.moving)) {
            _hold_arrived = true;
            // Adopts the place where the walk ended. A hero stopped 60 short would otherwise
            // exceed HOLD_DRIFT at later decisions and keep walking at an unreachable point.
            if (dist > HOLD_ARRIVE) _hold_pos = h->position();
            _hold_reach_tried = false;
            stop();
        } else {
            _hold_reach_tried = true;
            move_to(_hold_pos);
            return;
        }
    }
    // Drift and arrival use different limits: pushed 50 away the hero walks back, keeps walking at
    // 30, and stops once within HOLD_ARRIVE (20).
    if (dist > HOLD_DRIFT) {
        move_to(_hold_pos);
        return;
    }
    if (walk.moving && dist <= HOLD_ARRIVE) stop();
    if (stance == "passive") {
        try_heal_only(PASSIVE_HEAL_THRESHOLD);
        return;
    }
    const std::vector<Foe> engaged = engaged_enemies(true);
    Node* target = pick_target(engaged);
    if (try_ultimate(target, engaged, true)) return;
    if (!target) {
        try_heal_only(HEAL_THRESHOLD);
        return;
    }
    // Both lists leave out "gap", and the last argument asks for casts without walking, so that
    // the hero keeps its place.
    if (stance == "healer")
        try_cast_categories({"heal", "buff", "debuff", "damage", "summon"}, target, engaged, true);
    else
        try_cast_categories({"buff", "damage", "debuff", "summon", "heal"}, target, engaged, true);
}

// --- stances -------------------------------------------------------------------------------

void HeroAI::run_melee(Node* target, const std::vector<Foe>& engaged) {
    if (try_cast_categories({"buff", "damage", "debuff", "summon", "gap", "heal"}, target, engaged)) return;
    approach(target, engage_range(target));
}

// Tries to stand between the target and the ally it attacks, and fights at contact distance when
// there is nobody to cover, when in place, or after too many failed tries.
void HeroAI::run_tank(Node* target, const std::vector<Foe>& engaged) {
    PlayerCharacter* h = body();
    Node* victim = victim_of(target);
    // With no known victim on the team, the leader is the one to shield.
    if (!victim) victim = leader.get();
    const Vec2 tp = pos_of(target);
    const double gap = tp.distance_to(pos_of(victim));
    // Cover needs room: 0.6 * gap must reach 22, so a gap under about 37 is too tight. This also
    // rules out a zero gap before the direction below is normalized.
    const bool can_cover = victim != h && 0.6 * gap >= TANK_MIN_COVER;
    if (can_cover) {
        // The point lies on the line from the enemy to its victim, at most 45 from the enemy: a
        // gap of 200 gives 45, a gap of 50 gives 30.
        const Vec2 guard = tp + (pos_of(victim) - tp).normalized() * std::min(CONTACT_DISTANCE, 0.6 * gap);
        if (h->position().distance_to(guard) > TANK_GUARD_TOLERANCE) {
            if (_tank_tries < TANK_MAX_TRIES) {
                // Counts only decisions that find the hero standing still, so a long walk does not
                // use up the tries. At TANK_MAX_TRIES the hero attacks instead, until it gets
                // within tolerance or cover is no longer wanted.
                if (!h->walker().moving) ++_tank_tries;
                if (try_cast_categories({"defense", "gap"}, target, engaged)) return;
                move_to(safe_point(guard));
                return;
            }
        } else {
            _tank_tries = 0;
        }
    } else {
        _tank_tries = 0;
    }
    if (try_cast_categories({"defense", "buff", "damage", "debuff", "summon", "gap", "heal"}, target, engaged)) return;
    approach(target, CONTACT_DISTANCE);
}

void HeroAI::run_ranged(Node* target, const std::vector<Foe>& engaged) {
    if (try_retreat(engaged)) return;
    if (try_cast_categories({"buff", "debuff", "damage", "summon", "heal"}, target, engaged)) return;
    const double best = best_damage_range();
    // No damage spell with a range means nothing to keep a distance for.
    if (best <= 0.0) return follow_formation();
    const double ready_reach = ready_enemy_spell_range();
    const Vec2 tp = pos_of(target);
    const Vec2 here = body()->position();
    const double dist = here.distance_to(tp);
    const Vec2 back = (here - tp).normalized();
    // Ready spells set the distance first. With a reach of 300 a hero at 280 (over 270) walks to
    // 240 from the target; the margin between 0.9 and 0.8 avoids a new step at every small move.
    // With nothing ready, the best damage range decides.
    if (ready_reach > 0.0 && dist > RANGED_KEEP_MAX * ready_reach)
        move_to(safe_point(tp + back * (0.8 * ready_reach)));
    else if (dist > RANGED_KEEP_MAX * best)
        move_to(safe_point(tp + back * (0.8 * best)));
    else
        stop();
}

void HeroAI::run_healer(Node* target, const std::vector<Foe>& engaged) {
    if (try_cast_categories({"heal"}, target, engaged)) return;
    // Reached when no heal was cast: looks for a hurt ally at any distance, to walk to if a heal
    // is ready. With a range of 200, an ally at 190 (over 180) is approached to 120.
    Node* hurt = most_hurt_ally(HEAL_THRESHOLD, std::numeric_limits<double>::infinity());
    const double heal_range = best_range_of_type(SpellType::HEAL);
    if (hurt && heal_range > 0.0 && has_ready_type(SpellType::HEAL)) {
        const Vec2 ap = pos_of(hurt);
        const Vec2 here = body()->position();
        if (here.distance_to(ap) > 0.9 * heal_range) {
            move_to(safe_point(ap + (here - ap).normalized() * (0.6 * heal_range)));
            return;
        }
    }
    // Retreat comes after healing here, whereas run_ranged retreats first.
    if (try_retreat(engaged)) return;
    if (try_cast_categories({"buff", "debuff", "damage", "summon"}, target, engaged)) return;
    const Vec2 spot = healer_spot(engaged, heal_range);
    if (body()->position().distance_to(spot) > FORMATION_TOLERANCE)
        move_to(spot);
    else
        stop();
}

// --- foes, team and targets ----------------------------------------------------------------

bool HeroAI::is_valid_foe(Node* node) const {
    if (!node || node->is_queued_for_deletion() || !dynamic_cast<engine::WorldNode*>(node)) return false;
    CharacterStats* s = CharacterStats::of(node);
    if (!s || s->is_dead || s->is_invisible()) return false;
    if (!node->is_in_group(UnitGrid::ENEMIES)) return false;
    // Zones are compared only online; offline a foe in any zone passes.
    if (online() && body() && zone_of(node) != body()->current_zone) return false;
    return true;
}

bool HeroAI::is_team(Node* node) const {
    if (!node) return false;
    if (node == leader.get() || node == body()) return true;
    if (HeroManager::is_hero(node)) {
        auto* ai = dynamic_cast<HeroAI*>(node->find_child("HeroAI"));
        // Heroes are on the same team when they share a leader.
        return ai && ai->leader.get() == leader.get();
    }
    if (auto* ai = monster_ai_of(node)) {
        Node* master = ai->summoner.get();
        // A monster without a summoner, or listed as its own, belongs to no team.
        if (!master || master == node) return false;
        if (master == leader.get() || master == body()) return true;
        return HeroManager::is_hero(master) && HeroManager::owner_peer_of(master) == HeroManager::owner_peer_of(body());
    }
    return false;
}

bool HeroAI::is_boss(Node* node) { return node && node->is_in_group("bosses"); }

Node* HeroAI::current_leader_target() const {
    PlayerCharacter* l = leader.get();
    if (!l) return nullptr;
    // The manager's record of the leader's target goes first; the attack the leader is still
    // walking towards is the fallback.
    if (HeroManager* m = manager())
        if (Node* t = m->leader_target(l)) return t;
    Node* pending = l->walker().pending_attack_target.get();
    return dynamic_cast<engine::WorldNode*>(pending) ? pending : nullptr;
}

// Null unless the enemy's last foe is a living member of the hero's team.
Node* HeroAI::victim_of(Node* enemy) const {
    if (!enemy) return nullptr;
    if (auto* ai = monster_ai_of(enemy)) {
        Node* foe = ai->last_foe();
        CharacterStats* s = foe ? CharacterStats::of(foe) : nullptr;
        if (foe && s && !s->is_dead && is_team(foe)) return foe;
    }
    return nullptr;
}

std::vector<HeroAI::Foe> HeroAI::engaged_enemies(bool hold_mode) const {
    std::vector<Foe> out;
    PlayerCharacter* h = body();
    PlayerCharacter* l = leader.get();
    if (!h || !l) return out;
    Node* lt = current_leader_target();
    Node* ot = _order_target.get();
    // Outside hold mode only what stands near the leader counts (the order target aside):
    // the radius query keeps the decision to the leader's surroundings.
    const Vec2 centre = hold_mode ? h->position() : l->position();
    const double radius = hold_mode ? std::numeric_limits<double>::infinity() : ENGAGE_LEADER_RADIUS;
    std::vector<Foe> near = zone_units(UnitGrid::ENEMIES, centre, radius);
    // A focus target 700 from the leader lies outside the query and is added by hand. The distance
    // test keeps one inside the radius from being listed twice.
    if (ot && !hold_mode && pos_of(ot).distance_to(l->position()) > ENGAGE_LEADER_RADIUS && is_valid_foe(ot))
        near.push_back({ot, pos_of(ot), CharacterStats::of(ot)});
    for (const Foe& f : near) {
        if (!is_valid_foe(f.node)) continue;
        // The leader's target and the order target count even before they fight back; other
        // monsters must have a team member as last foe and be fighting or under forced aggro.
        bool engaged = f.node == lt || f.node == ot;
        if (!engaged)
            if (auto* ai = monster_ai_of(f.node)) {
                Node* foe = ai->last_foe();
                engaged = foe && is_team(foe) && (ai->is_fighting() || ai->forced_aggro);
            }
        if (engaged) out.push_back(f);
    }
    return out;
}

// The lowest score wins. Enemies already on the tank are skipped, so null means none needs to be
// drawn away and pick_target goes on with its usual choice.
Node* HeroAI::tank_priority(const std::vector<Foe>& engaged) const {
    Node* best = nullptr;
    double best_score = std::numeric_limits<double>::infinity();
    for (const Foe& f : engaged) {
        Node* victim = victim_of(f.node);
        if (!victim || victim == body()) continue;
        CharacterStats* vs = CharacterStats::of(victim);
        double fragility = vs ? vs->vitality : 0.0;
        // Halving puts fragile heroes first: a healer with 400 vitality and its attacker 100 away
        // scores 200 + 50 = 250, ahead of a melee hero with 300 vitality and an attacker 20 away,
        // at 310.
        if (auto* ai = dynamic_cast<HeroAI*>(victim->find_child("HeroAI"));
            ai && ai->leader.get() == leader.get() &&
            (ai->stance == "healer" || ai->stance == "ranged" || ai->stance == "passive"))
            fragility *= 0.5;
        const double score = fragility + 0.5 * f.position.distance_to(pos_of(victim));
        if (score < best_score) {
            best_score = score;
            best = f.node;
        }
    }
    return best;
}

Node* HeroAI::pick_target(const std::vector<Foe>& engaged) const {
    // An ordered target is taken even if it is absent from the engaged list.
    if ((_order == "assist" || _order == "focus") && is_valid_foe(_order_target.get())) return _order_target.get();
    if (stance == "tank")
        if (Node* t = tank_priority(engaged)) return t;
    const bool far_side = stance == "ranged" || stance == "healer";
    const Vec2 here = body()->position();
    // Returns a pointer into `engaged`, null when the list is empty; on equal distances the
    // earlier entry stays.
    auto closest_to = [&](Vec2 p) -> const Foe* {
        const Foe* best = nullptr;
        for (const Foe& f : engaged)
            if (!best || f.position.distance_squared_to(p) < best->position.distance_squared_to(p)) best = &f;
        return best;
    };
    Node* lt = current_leader_target();
    const bool lt_engaged =
        lt && std::any_of(engaged.begin(), engaged.end(), [&](const Foe& f) { return f.node == lt; });
    if (lt_engaged && is_valid_foe(lt)) {
        if (far_side) return lt;
        const Foe* near = closest_to(here);
        // Melee and tank heroes deal with an enemy closer than 67.5 before crossing to the
        // leader's target.
        if (near && near->position.distance_to(here) < 1.5 * CONTACT_DISTANCE) return near->node;
        return lt;
    }
    // Ranged and healer heroes measure from the leader, so they help against what threatens it
    // rather than what is nearest to themselves.
    const Foe* f = closest_to(far_side ? leader->position() : here);
    return f ? f->node : nullptr;
}

}  // namespace velmora::game
