/*
 * Decides, one step at a time, what a monster body does next: cast, chase, follow a summoner, go
 * home, keep with its pack or wander. think() picks a foe and hands it to fight(), and falls
 * through to the peaceful choices when there is none. Apart from one teleport of strayed summons,
 * the code does not displace the body: it sets target_position and moving, and the body does the
 * walking. A hit raises forced_aggro and stamps its time, pack mates are roused the same way, and
 * drop_aggro() ends the chase. Foes, mates and units to heal come from the tree's UnitGrid, by
 * group and zone.
 */
#include "game/monster/monster_ai.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/scene/class_registry.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/party_scaling.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/combat/slot_caster.hpp"
#include "game/combat/unit_grid.hpp"
#include "game/data/character_record.hpp"
#include "game/monster/monster.hpp"
#include "game/net/network_manager.hpp"
#include "game/zone/map_limit.hpp"

namespace velmora::game {

using engine::Node;
using engine::Vec2;

namespace {

// A null unit, or one that is not a WorldNode, yields the origin instead of failing.
Vec2 position_of(const Node* unit) {
    const auto* body = dynamic_cast<const engine::WorldNode*>(unit);
    return body ? body->global_position() : Vec2{};
}

// A unit queued for deletion or lacking statistics counts as not alive, so a true result also
// promises that CharacterStats::of(unit) is not null.
bool alive_unit(Node* unit) {
    if (!unit || unit->is_queued_for_deletion()) return false;
    const CharacterStats* s = CharacterStats::of(unit);
    return s && !s->is_dead;
}

MonsterAI* ai_of(const Node* unit) { return unit ? dynamic_cast<MonsterAI*>(unit->find_child("AI")) : nullptr; }

}  // namespace

Monster* MonsterAI::monster() const { return dynamic_cast<Monster*>(get_parent()); }

CharacterStats* MonsterAI::own_stats() const { return get_parent() ? CharacterStats::of(get_parent()) : nullptr; }

int64_t MonsterAI::now_msec() const { return tree() ? tree()->clock().ticks_msec() : 0; }

// Keeps one entry per path, null for an empty or refused one, so that a slot number stays the
// position in the given list. Code that reads spells must expect null entries.
void MonsterAI::set_spell_paths(const std::vector<std::string>& paths) {
    spells.clear();
    for (const std::string& path : paths) {
        auto& cache = engine::ResourceCache::shared();
        spells.push_back(!path.empty() && CharacterRecord::is_spell_path(path, cache) ? SpellData::load(path, cache)
                                                                                      : nullptr);
    }
}

// Stays true for FIGHT_LINGER_MSEC after fight() last ran, even once the aggro is dropped. A
// summon reports no fight of its own.
bool MonsterAI::is_fighting() const {
    if (is_summon()) return false;
    return forced_aggro || now_msec() - _fight_msec < FIGHT_LINGER_MSEC;
}

// Restamping the hit time matters as much as the flag: think() gives up on a foe beyond
// aggro_range once AGGRO_TIMEOUT_MSEC have passed since this stamp, so each new hit prolongs the
// chase.
void MonsterAI::engage() {
    forced_aggro = true;
    _last_hit_msec = now_msec();
    returning_home = false;
}

// Gives units the order by which find_pack_leader() compares them; null sorts last.
int64_t MonsterAI::unit_id(const Node* unit) {
    if (!unit) return INT64_MAX;
    if (const auto* m = dynamic_cast<const Monster*>(unit); m && m->monster_id() >= 0) return m->monster_id();
    const std::string& n = unit->name();
    const size_t cut = n.rfind('_');
    // Takes the digits after the last underscore: a name ending in "_12" gives 12, while "_" or
    // "_a" at the end falls through. Eighteen digits at most keep stoll from overflowing, and such
    // a value stays below 2^62, where the fallback ids begin.
    if (cut != std::string::npos && cut + 1 < n.size() &&
        std::all_of(n.begin() + static_cast<long>(cut) + 1, n.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        n.size() - cut - 1 <= 18)
        return std::stoll(n.substr(cut + 1));
    // Unnamed units sort after every spawned id, apart from each other by address.
    return (int64_t{1} << 62) + static_cast<int64_t>(reinterpret_cast<uintptr_t>(unit) >> 4);
}

std::string MonsterAI::pack_of(Node* unit) {
    const MonsterAI* ai = ai_of(unit);
    return ai ? ai->pack_id : std::string();
}

// The spells must be set first: with no loaded spell the body gets no caster here, and cast() on a
// body without one only stops its movement.
void MonsterAI::equip_caster() {
    Node* body = get_parent();
    if (!body || SlotCaster::of(body)) return;
    if (std::none_of(spells.begin(), spells.end(), [](const SpellRef& s) { return s != nullptr; })) return;
    // Its slots are read from this brain's spells through the body.
    body->add_child(std::make_unique<PlayerSpellCaster>());
}

// The brain updates offline or on the state authority and is switched off on other peers. Entering
// the tree again redraws the patrol timer and repeats that choice, but a brain already hooked does
// not connect a second time.
void MonsterAI::on_enter_tree() {
    draw_patrol_timer();
    NetworkManager* nm = NetworkManager::of(this);
    set_update_enabled(!nm || nm->is_state_authority());
    if (_hooked || !tree()) return;
    // The brain may be gone when the deferred call runs, so the lambda carries a reference it can
    // test instead of a bare pointer.
    engine::NodeRef<MonsterAI> self(this);
    // At the end of the frame, once the body and its statistics are all in.
    tree()->call_deferred([self] {
        MonsterAI* ai = self.get();
        // Entering twice before the call runs queues it twice; without this second test one hit
        // would be handled twice. A brain that finds no statistics stays unhooked and tries again
        // on its next entry.
        if (!ai || ai->_hooked) return;
        if (CharacterStats* s = ai->own_stats()) {
            ai->_hooked = true;
            s->took_damage.connect(ai, [ai](double) { ai->on_took_damage(); });
        }
    });
}

// The inner max covers an upper bound set below the lower one: a minimum of 5 with a maximum of 3
// draws from 5 to 5.
void MonsterAI::draw_patrol_timer() {
    _patrol_timer = _random.range_real(patrol_interval_min, std::max(patrol_interval_min, patrol_interval_max));
}

void MonsterAI::on_took_damage() {
    engage();
    alert_pack();
}

// An empty pack_id means no pack, not a pack of all unnamed monsters. Units sharing the id but
// outside this body's own group are left out. Life is not checked here, so callers test each mate.
std::vector<Node*> MonsterAI::pack_mates() const {
    std::vector<Node*> out;
    Monster* body = monster();
    if (pack_id.empty() || !body || !tree()) return out;
    const char* own = UnitGrid::own_group_of(body);
    for (Node* other : UnitGrid::of(*tree()).pack_members(body->current_zone, pack_id))
        if (other != body && other->is_in_group(own)) out.push_back(other);
    return out;
}

// Calls engage() on the mates and not their on_took_damage(), so the alarm does not bounce back
// and forth between members.
void MonsterAI::alert_pack() {
    for (Node* mate : pack_mates())
        if (MonsterAI* other = ai_of(mate); other && alive_unit(mate)) other->engage();
}

// Pack followers and summons are not sent home, because following their leader or summoner already
// brings them back. The navigation is reset so that the way home does not start on the path toward
// the foe.
void MonsterAI::drop_aggro() {
    forced_aggro = false;
    _focus.reset();
    if (Monster* body = monster()) PartyScaling::reset(body);
    if (_home && !(pack_follow && !pack_id.empty()) && !is_summon()) {
        returning_home = true;
        _home_return_time = 0.0;
        _nav.reset();
    }
}

// One null slot or one spell of another type makes this false, as does an empty list. When true,
// think() skips the search for foes altogether.
bool MonsterAI::support_only() const {
    if (spells.empty()) return false;
    for (const SpellRef& s : spells)
        if (!s || (s->spell_type != SpellType::HEAL && s->spell_type != SpellType::BUFF)) return false;
    return true;
}

bool MonsterAI::valid_foe(Node* unit) const {
    if (!alive_unit(unit)) return false;
    // Relies on alive_unit() above having proved that the statistics exist.
    if (CharacterStats::of(unit)->is_invisible()) return false;
    const Monster* body = monster();
    if (!body || !unit->is_in_group(UnitGrid::foe_group_of(body))) return false;
    const NetworkManager* nm = NetworkManager::of(this);
    // Zones are compared only while the network is active; a unit that is no ZoneEntity is then
    // refused.
    if (nm && nm->is_active()) {
        const ZoneEntity* entity = ZoneEntity::of(unit);
        if (!entity || entity->current_zone != body->current_zone) return false;
    }
    return true;
}

Node* MonsterAI::nearest_foe(Vec2 from, double limit) const {
    const Monster* body = monster();
    if (!body || !tree()) return nullptr;
    return UnitGrid::of(*tree()).nearest(
        UnitGrid::foe_group_of(body), body->current_zone, from, limit,
        [](const UnitGrid::Unit& u) { return u.stats && !u.stats->is_dead && !u.stats->is_invisible(); });
}

// Lets a summon share its summoner's latest foe. A summoner without a MonsterAI child gives none,
// and the summon falls back on the nearest foe.
Node* MonsterAI::target_of_summoner() const {
    Node* master = summoner.get();
    if (!master) return nullptr;
    if (MonsterAI* other = ai_of(master); other && other != this) return other->_last_foe.get();
    return nullptr;
}

// Distances for a summon are measured from its summoner: a foe right beside the summon is ignored
// when it stands beyond leash_range of the summoner.
Node* MonsterAI::find_target() {
    Monster* body = monster();
    if (!body) return nullptr;
    if (is_summon()) {
        const Vec2 master = position_of(summoner.get());
        if (Node* wanted = target_of_summoner();
            wanted && valid_foe(wanted) && position_of(wanted).distance_to(master) <= leash_range)
            return wanted;
        return nearest_foe(master, leash_range);
    }
    // The focus is the summoner of a summon that was lost as a foe. Any foe within aggro_range
    // still comes first, but the focus is kept and returns once that foe is gone.
    if (_focus.valid()) {
        if (valid_foe(_focus.get())) {
            Node* near = nearest_foe(body->position(), aggro_range);
            return near ? near : _focus.get();
        }
        _focus.reset();
    }
    if (Node* near = nearest_foe(body->position(), aggro_range)) return near;
    // Forced: the attacker may stand farther than the aggro range; the last foe, or the
    // nearest within the wake radius, is chased.
    if (forced_aggro) {
        if (valid_foe(_last_foe.get())) return _last_foe.get();
        return nearest_foe(body->position(), FORCED_SEARCH_RADIUS);
    }
    return nullptr;
}

// Without a life token there was no foe to lose. Past that test, a null reference counts as a lost
// foe just as a dead unit does.
void MonsterAI::lost_foe_check() {
    if (!_last_foe.life_token()) return;
    if (Node* foe = _last_foe.get(); foe && alive_unit(foe)) return;
    // Must be read before the resets below, since the lost foe's summoner is the next one to hunt.
    Node* foe_summoner = _last_foe_summoner.get();
    _last_foe.reset();
    _last_foe_summoner.reset();
    if (foe_summoner && valid_foe(foe_summoner)) {
        _focus = engine::NodeRef<Node>(foe_summoner);
        engage();
        return;
    }
    // With no summoner to turn on, a forced chase ends here unless another foe stands within
    // aggro_range.
    if (forced_aggro && monster() && !nearest_foe(monster()->position(), aggro_range)) drop_aggro();
}

// A missing caster counts as no cooldown and missing statistics as enough mana, so true does not
// promise that try_cast() will succeed.
bool MonsterAI::spell_ready(size_t slot) const {
    if (slot >= spells.size() || !spells[slot]) return false;
    if (const SlotCaster* caster = SlotCaster::of(get_parent());
        caster && caster->slot_cooldown_left(static_cast<int>(slot)) > 0.0)
        return false;
    const CharacterStats* s = own_stats();
    return !s || s->has_mana(spells[slot]->mana_cost);
}

// Picks the living unit of its own group with the lowest share of vitality, not the lowest amount:
// 90 of 300 (0.3) goes before 40 of 100 (0.4). Equal shares go to the lower node pointer, which
// makes the choice independent of visiting order. Nobody under HEAL_NEED_THRESHOLD means no aim,
// and choose_spell() tries the next slot.
std::optional<Vec2> MonsterAI::heal_aim(const SpellData& spell) const {
    const Monster* body = monster();
    if (!body || !tree()) return std::nullopt;
    Node* best = nullptr;
    double best_share = HEAL_NEED_THRESHOLD;
    UnitGrid::of(*tree()).for_each_within(
        UnitGrid::own_group_of(body), body->current_zone, body->global_position(), spell.cast_range,
        [&](const UnitGrid::Unit& u) {
            if (!u.stats || u.stats->is_dead) return;
            // The floor of 1.0 prevents a division by zero.
            const double share = u.stats->vitality / std::max(u.stats->effective_max_vitality(), 1.0);
            // Ties: the first in group order (the grid hands cells out of order).
            if (share < best_share || (share == best_share && best && u.node < best)) {
                best_share = share;
                best = u.node;
            }
        });
    if (!best) return std::nullopt;
    return position_of(best);
}

// Tries its own position and that of each living member in range as the centre, and keeps the one
// reaching the most members: a centre on a mate that covers three beats its own that covers two.
// While its own copy of the buff has more than BUFF_REFRESH_SECONDS left there is no aim.
std::optional<Vec2> MonsterAI::buff_aim(const SpellData& spell) const {
    const Monster* body = monster();
    CharacterStats* s = own_stats();
    if (!body || !tree()) return std::nullopt;
    if (s)
        if (const ActiveBuff* own = s->find_buff(&spell); own && own->remaining > BUFF_REFRESH_SECONDS)
            return std::nullopt;
    const Vec2 self = body->global_position();
    std::vector<Vec2> members;
    const UnitGrid& grid = UnitGrid::of(*tree());
    const char* group = UnitGrid::own_group_of(body);
    grid.for_each_within(group, body->current_zone, self, spell.cast_range, [&](const UnitGrid::Unit& u) {
        if (u.stats && !u.stats->is_dead) members.push_back(u.position);
    });
    std::optional<Vec2> best;
    int best_count = 0;
    auto consider = [&](Vec2 centre) {
        // A centre that would miss the caster is refused, because the refresh test above looks at
        // the caster's own buff; without it the spell would seem due again at once.
        if (!spell.hits_point(self, self, centre, s)) return;
        int count = 0;
        for (Vec2 p : members)
            if (spell.hits_point(p, self, centre, s)) ++count;
        if (count > best_count) {
            best_count = count;
            best = centre;
        }
    };
    consider(self);  // the monster itself wins ties
    for (Vec2 p : members) consider(p);
    // When no centre was accepted the spell is still aimed at the monster itself.
    return best ? best : std::optional<Vec2>(self);
}

// Turns the direction to the foe by SUMMON_SPAWN_ANGLE_DEGREES, switching sides on each call so
// that successive summons appear left and right in turn. With the foe due east the direction (1,
// 0) becomes (cos a, sin a), and on the next call (cos a, -sin a).
Vec2 MonsterAI::summon_aim(Vec2 foe_pos) {
    const Vec2 self = monster() ? monster()->global_position() : Vec2{};
    Vec2 dir = foe_pos - self;
    // A foe on the same spot gives no direction to normalise, so east is used.
    dir = dir.length() > 1e-9 ? dir / dir.length() : Vec2{1.0, 0.0};
    _summon_side = -_summon_side;
    const double a = _summon_side * SUMMON_SPAWN_ANGLE_DEGREES * M_PI / 180.0;
    const Vec2 turned{dir.x * std::cos(a) - dir.y * std::sin(a), dir.x * std::sin(a) + dir.y * std::cos(a)};
    return self + turned * SUMMON_SPAWN_OFFSET;
}

// Slot order is priority: the first ready spell that finds an aim wins. The aim is left in
// _pending_cast_pos for cast(), so the two calls belong together. Only the default case tests the
// distance to the foe.
int MonsterAI::choose_spell(double distance, Vec2 foe_pos) {
    for (size_t slot = 0; slot < spells.size(); ++slot) {
        if (!spell_ready(slot)) continue;
        const SpellData& spell = *spells[slot];
        std::optional<Vec2> aim;
        switch (spell.spell_type) {
            case SpellType::HEAL: aim = heal_aim(spell); break;
            case SpellType::BUFF: aim = buff_aim(spell); break;
            case SpellType::SUMMON: aim = summon_aim(foe_pos); break;
            default:
                if (distance <= spell.cast_range) aim = foe_pos;
                break;
        }
        if (!aim) continue;
        _pending_cast_pos = *aim;
        return static_cast<int>(slot);
    }
    return -1;
}

void MonsterAI::cast(int slot) {
    if (Monster* body = monster()) body->interrupt_movement();
    // The caster decides whether the cast starts; a body without one casts nothing.
    if (SlotCaster* caster = SlotCaster::of(get_parent())) caster->try_cast(slot, _pending_cast_pos);
}

// A body already dead is left to its own death sequence, and one already queued is not queued
// again.
void MonsterAI::on_summoner_died() {
    if (Monster* body = monster(); body && !body->is_dead && !body->is_queued_for_deletion()) body->delete_later();
}

void MonsterAI::think(double delta) {
    Monster* body = monster();
    // A body without statistics can neither fight nor die: it has nothing to decide.
    if (!body || body->is_dead || body->is_queued_for_deletion() || !own_stats()) return;
    NetworkManager* nm = NetworkManager::of(this);
    // Online, only the authority thinks, and only while an avatar is in the zone to see the
    // monster.
    if (nm && nm->is_active() && (!nm->is_state_authority() || !body->has_viewer())) return;
    // An idle monster thinks once per IDLE_TICK and receives the whole elapsed time as delta, so
    // its timers lose nothing: with a tick of 0.2 s, four steps of 0.05 s become one of 0.2 s.
    // Forced aggro skips the wait, so a hit is answered at the next step.
    if (_idle && !forced_aggro) {
        _idle_accum += delta;
        if (_idle_accum < IDLE_TICK) return;
        delta = _idle_accum;
    }
    _idle_accum = 0.0;
    _idle = false;
    const bool summon = is_summon();
    // Home is where the monster stands the first time it gets this far, not a configured point.
    if (!_home) _home = body->position();

    if (support_only()) {
        if (body->cast_lock_timer() <= 0.0) {
            const int slot = choose_spell(std::numeric_limits<double>::infinity(), body->global_position());
            if (slot >= 0) {
                cast(slot);
                return;
            }
        }
        // A healer or buffer has no foe to chase, so being hit ends in a dropped aggro and, unless
        // it follows a pack or is a summon, a walk home.
        if (forced_aggro) drop_aggro();
    } else {
        if (!summon) lost_foe_check();
        if (Node* target = find_target(); target && alive_unit(target)) {
            const double d = position_of(target).distance_to(body->global_position());
            // After this drop both tests below fail, because the foe is beyond aggro_range, and
            // control reaches the way home in the same step.
            if (forced_aggro && !summon && d > aggro_range && now_msec() - _last_hit_msec >= AGGRO_TIMEOUT_MSEC)
                drop_aggro();
            if (forced_aggro || summon || d <= aggro_range) {
                fight(target, d, delta);
                return;
            }
        } else if (forced_aggro) {
            drop_aggro();
        }
    }

    // A summon stops here: it has no home, pack place or patrol, and it does not reach the idle
    // state below.
    if (summon) {
        follow_summoner(delta);
        return;
    }
    if (returning_home) {
        _home_return_time += delta;
        // The timeout ends the attempt for a monster that cannot reach its home; it then patrols
        // from where it stands.
        if (body->position().distance_to(*_home) <= HOME_REACHED || _home_return_time >= HOME_RETURN_TIMEOUT) {
            returning_home = false;
            body->interrupt_movement();
            draw_patrol_timer();
        } else {
            approach(*_home, delta);
            return;
        }
    }
    // Reached only without a fight, a summoner or a walk home, which is what allows the slower
    // ticks above.
    _idle = true;
    if (pack_follow && !pack_id.empty()) {
        _pack_check_timer -= delta;
        if (_pack_check_timer <= 0.0) {
            _pack_check_timer = PACK_CHECK_INTERVAL;
            _pack_leader = engine::NodeRef<Node>(find_pack_leader());
            if (_pack_leader.valid() && _pack_leader.get() != body) pack_follow_step();
        }
        // Followers end here between checks as well, so that they do not wander off. The leader,
        // or a monster alone in its pack, goes on to patrol.
        if (_pack_leader.valid() && _pack_leader.get() != body) return;
    }
    _patrol_timer -= delta;
    if (_patrol_timer <= 0.0) {
        patrol();
        draw_patrol_timer();
    }
}

void MonsterAI::fight(Node* target, double distance, double delta) {
    Monster* body = monster();
    returning_home = false;
    _fight_msec = now_msec();
    // The foe's summoner is noted while the foe still exists, since lost_foe_check() needs it
    // after the foe is gone.
    if (_last_foe.get() != target) {
        _last_foe = engine::NodeRef<Node>(target);
        MonsterAI* other = ai_of(target);
        _last_foe_summoner = other ? other->summoner : engine::NodeRef<Node>();
    }
    // A follower that starts a fight on sight rouses its pack once: engage() sets forced_aggro,
    // which closes this branch for the rest of the fight.
    if (pack_follow && !forced_aggro && !is_summon()) {
        engage();
        alert_pack();
    }
    const Vec2 foe_pos = position_of(target);
    if (body->cast_lock_timer() <= 0.0) {
        const int slot = choose_spell(distance, foe_pos);
        if (slot >= 0) {
            cast(slot);
            return;
        }
    }
    // Walks closer while any spell is ready, also during a cast lock. With all of them on cooldown
    // or short of mana it stands still.
    for (size_t slot = 0; slot < spells.size(); ++slot)
        if (spell_ready(slot)) {
            approach(foe_pos, delta);
            return;
        }
    body->interrupt_movement();
}

void MonsterAI::follow_summoner(double delta) {
    Monster* body = monster();
    Node* master = summoner.get();
    // Only a living unit leads its summons about.
    if (!body || !alive_unit(master)) return;
    const Vec2 at = position_of(master);
    const double d = body->position().distance_to(at);
    // With a leash_range of 400, a summon more than 800 away reappears 200 from its summoner at a
    // random angle, clamped to the zone. The navigation is reset because its path began at the old
    // spot.
    if (d > 2.0 * leash_range) {
        const double angle = _random.range_real(0.0, 2.0 * M_PI);
        Vec2 p = at + Vec2{std::cos(angle), std::sin(angle)} * (leash_range / 2.0);
        if (tree()) p = MapLimit::clamp_position(tree(), p, body->current_zone);
        body->set_position(p);
        body->interrupt_movement();
        _nav.reset();
    } else if (d > SUMMON_FOLLOW_BUFFER) {
        approach(at, delta);
    } else {
        body->interrupt_movement();
    }
}

// Members compare the same ids, so they agree on a leader without exchanging anything: of 12, 7
// and 9 the leader is 7, and once it dies the next check picks 9.
Node* MonsterAI::find_pack_leader() {
    Monster* body = monster();
    if (!body) return nullptr;
    Node* leader = body;
    int64_t best = unit_id(body);
    // The leader is the living member with the lowest id; this monster is one of them but
    // never among its own followers' mates.
    for (Node* mate : pack_mates()) {
        if (!alive_unit(mate)) continue;
        const MonsterAI* other = ai_of(mate);
        if (!other || other->pack_id != pack_id) continue;
        if (const int64_t id = unit_id(mate); id < best) {
            best = id;
            leader = mate;
        }
    }
    return leader;
}

// The infinite best distance makes the first measured one count as progress.
void MonsterAI::reset_follow() {
    _pack_settled = false;
    _pack_approach_leader = false;
    _pack_best_distance = std::numeric_limits<double>::infinity();
    _pack_failed_tries = 0;
    _pack_attempt_time = 0.0;
}

// reset_follow() clears _pack_settled, so the flag must be set after it. The leader's position is
// stored to tell later whether it has moved on.
void MonsterAI::settle(Node* leader) {
    reset_follow();
    _pack_settled = true;
    _pack_settled_leader_pos = position_of(leader);
    if (Monster* body = monster()) body->interrupt_movement();
}

// Walks to the leader's position plus pack_offset and, after PACK_MAX_FAILED_TRIES without
// progress, to the leader itself. think() calls it once per PACK_CHECK_INTERVAL, and it counts
// that interval as the time passed.
void MonsterAI::pack_follow_step() {
    Monster* body = monster();
    Node* leader = _pack_leader.get();
    if (!body || !leader || !tree()) return;
    const Vec2 leader_pos = position_of(leader);
    const Vec2 place = MapLimit::clamp_position(tree(), leader_pos + pack_offset, body->current_zone);
    const Vec2 self = body->position();
    if (self.distance_to(place) <= PACK_FOLLOW_TOLERANCE) return settle(leader);
    // A settled follower stays put until the leader has moved more than PACK_LEADER_MOVED or its
    // place is farther than PACK_REGROUP_DISTANCE, which avoids constant small corrections.
    if (_pack_settled) {
        if (leader_pos.distance_to(_pack_settled_leader_pos) <= PACK_LEADER_MOVED &&
            self.distance_to(place) <= PACK_REGROUP_DISTANCE)
            return;
        reset_follow();
    }
    if (_pack_approach_leader && self.distance_to(leader_pos) <= PACK_NEAR_LEADER) return settle(leader);
    // A walk under way gets PACK_ATTEMPT_TIMEOUT before it is judged; a body that has stopped by
    // itself is judged at once.
    if (body->moving) {
        _pack_attempt_time += PACK_CHECK_INTERVAL;
        if (_pack_attempt_time < PACK_ATTEMPT_TIMEOUT) return;
        body->moving = false;
    }
    _pack_attempt_time = 0.0;
    const double judged = _pack_approach_leader ? self.distance_to(leader_pos) : self.distance_to(place);
    if (judged < _pack_best_distance - PACK_MIN_PROGRESS) {
        _pack_best_distance = judged;
        _pack_failed_tries = 0;
    } else if (++_pack_failed_tries >= PACK_MAX_FAILED_TRIES) {
        // Failing to reach even the leader means settling on the spot, so a blocked follower does
        // not push on forever.
        if (_pack_approach_leader) return settle(leader);
        _pack_approach_leader = true;
        // From here progress is measured to the leader, so the best distance must be restated in
        // that measure.
        _pack_best_distance = self.distance_to(leader_pos);
        _pack_failed_tries = 0;
        if (_pack_best_distance <= PACK_NEAR_LEADER) return settle(leader);
    }
    const Vec2 goal = _pack_approach_leader ? leader_pos : place;
    if (path_clear(goal)) {
        body->target_position = goal;
        body->moving = true;
    } else {
        approach(goal, PACK_CHECK_INTERVAL);
    }
}

// Steps start from the current position, not from home. If every attempt is blocked, the monster
// waits for the next patrol timer.
void MonsterAI::patrol() {
    Monster* body = monster();
    if (!body) return;
    for (int i = 0; i < PATROL_ATTEMPTS; ++i) {
        const double length = _random.range_real(patrol_step_min, std::max(patrol_step_min, patrol_step_max));
        const double angle = _random.range_real(0.0, 2.0 * M_PI);
        const Vec2 goal = body->position() + Vec2{std::cos(angle), std::sin(angle)} * length;
        if (path_clear(goal)) {
            body->target_position = goal;
            body->moving = true;
            return;
        }
    }
}

// Sets only the next point of the way, so it must be called again for the body to go on to the
// destination.
void MonsterAI::approach(Vec2 destination, double delta) {
    Monster* body = monster();
    if (!body) return;
    body->target_position = _nav.next_point(body, destination, delta);
    body->moving = true;
}

// Checks the zone outline at four points, at 50, 100, 150 and 200 for a walk of 200, and then asks
// the body for a collision along the whole stretch.
bool MonsterAI::path_clear(Vec2 destination) const {
    Monster* body = monster();
    if (!body || !tree()) return false;
    const Vec2 from = body->position();
    for (double f : {0.25, 0.5, 0.75, 1.0})
        if (!MapLimit::is_within_bounds(tree(), from + (destination - from) * f, body->current_zone)) return false;
    return !body->move_and_collide(destination - from, true).has_value();
}

void MonsterAI::register_class(engine::ClassRegistry& registry) {
    auto number = [](double MonsterAI::*field) {
        return std::make_pair([field](const MonsterAI& a) { return a.*field; },
                              [field](MonsterAI& a, double v) {
                                  // A negative, infinite or NaN value is ignored and the field
                                  // keeps its former one.
                                  if (std::isfinite(v) && v >= 0.0) a.*field = v;
                              });
    };
    auto cls = registry.add_class<MonsterAI>("MonsterAI");
    for (auto [name, field] :
         {std::pair{"aggro_range", &MonsterAI::aggro_range}, std::pair{"patrol_step_min", &MonsterAI::patrol_step_min},
          std::pair{"patrol_step_max", &MonsterAI::patrol_step_max},
          std::pair{"patrol_interval_min", &MonsterAI::patrol_interval_min},
          std::pair{"patrol_interval_max", &MonsterAI::patrol_interval_max},
          std::pair{"leash_range", &MonsterAI::leash_range}}) {
        auto [get, set] = number(field);
        cls.field(name, get, set);
    }
    cls.field(
           "pack_id", [](const MonsterAI& a) { return a.pack_id; },
           [](MonsterAI& a, std::string v) { a.pack_id = std::move(v); })
        .field(
            "pack_follow", [](const MonsterAI& a) { return a.pack_follow; },
            [](MonsterAI& a, bool v) { a.pack_follow = v; })
        .field(
            "pack_offset", [](const MonsterAI& a) { return a.pack_offset; },
            [](MonsterAI& a, engine::Vec2 v) { a.pack_offset = v; })
        .field(
            "spells",
            [](const MonsterAI& a) {
                engine::Variant paths = engine::Variant::array();
                // A null slot is written as an empty path, which set_spell_paths() turns back into
                // null, so the other spells keep their slot numbers.
                for (const SpellRef& s : a.spells) paths.push_back(s ? s->resource_path : std::string());
                return paths;
            },
            [](MonsterAI& a, engine::Variant v, std::string& error) {
                // Anything but an array is refused before the current spells are touched.
                if (!v.is_array()) {
                    error = "liste de chemins de sorts attendue";
                    return false;
                }
                std::vector<std::string> paths;
                // An entry that is not a string becomes an empty path instead of being dropped,
                // again to hold its slot.
                for (const auto& p : v) paths.push_back(p.is_string() ? p.get<std::string>() : std::string());
                a.set_spell_paths(paths);
                return true;
            });
}

}  // namespace velmora::game
