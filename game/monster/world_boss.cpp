/*
 * Runs a world boss encounter from its scheduled rise through the fight to its rewards and the
 * next rise. Only the host or an offline game gets past start; update then gathers frame time into
 * ticks and step drives presence, phases, timers and spells. Tentacles gate the boss: while one
 * lives the shield holds, when the last dies the boss is exposed for a while, and dive restores
 * both. Credits arriving by signal build up _contrib, which decides the winners when the boss
 * dies. A spawn token keeps older timers from raising the boss, and the last part binds the
 * designer fields with their checks.
 */
#include "game/monster/world_boss.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/replicated_spawner.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/scene_file.hpp"
#include "game/combat/caster_body.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/combat_rules_services.hpp"
#include "game/combat/kill_rewards.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/monster/world_boss_schedule.hpp"
#include "game/net/entity_spawning.hpp"
#include "game/net/entity_visibility.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_entity.hpp"
#include "game/net/zone_host.hpp"
#include "game/zone/map_limit.hpp"

namespace velmora::game {

using engine::Node;
using engine::Variant;
using engine::Vec2;

namespace {

// Takes the name after the last slash and cuts at its last dot: "spells/wave.v2.res" gives
// "wave.v2". A path without a slash or a dot passes through that step unchanged.
std::string file_stem(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The unit's own flag and its statistics must both say alive. A null unit, one being freed or one
// without statistics counts as dead, so callers can pass a reference's raw result directly.
bool unit_alive(const Monster* unit) {
    if (!unit || unit->is_dead || unit->is_queued_for_deletion()) return false;
    const CharacterStats* stats = unit->stats();
    return stats && !stats->is_dead;
}

// The combat world can be reached only through this kind of services. Null is a normal answer, and
// callers then skip rewards or look the peer up another way.
CombatWorld* combat_world_of(CharacterStats* stats) {
    auto* rules = stats ? dynamic_cast<CombatRulesServices*>(stats->services().get()) : nullptr;
    return rules ? &rules->world() : nullptr;
}

}  // namespace

WorldBoss::WorldBoss(std::string name) : engine::WorldNode(std::move(name)) {}

// --- small reads -----------------------------------------------------------------------------

NetworkManager* WorldBoss::network() const { return NetworkManager::of(this); }

// True on the host of a running session. An offline game is false, and so is a client, but clients
// leave in start and do not reach the fight.
bool WorldBoss::online() const {
    const NetworkManager* nm = network();
    return nm && nm->is_active() && nm->is_host();
}

int64_t WorldBoss::now_msec() const { return tree() ? tree()->clock().ticks_msec() : 0; }

// Online the units live under the monsters root in zone coordinates; offline they stand
// beside this node, in its parent's frame.
Vec2 WorldBoss::spot() const { return online() ? global_position() : position(); }

Vec2 WorldBoss::boss_position() const {
    const Monster* b = _boss.get();
    return b ? b->global_position() : global_position();
}

bool WorldBoss::boss_alive() const { return unit_alive(_boss.get()); }

bool WorldBoss::in_lair(const ZoneEntity* entity) const {
    // The lair itself, never a copy of it under an instance key.
    if (!entity || _zone.empty()) return false;
    const std::string& zone = entity->current_zone;
    // Stripping an instance key changes an instanced name, so the first test fails for copies. The
    // second compares hosted keys, the form in which start stores _zone when it can.
    return DungeonManager::strip_instance_key(zone) == zone && ZoneHost::hosted_zone_key(zone) == _zone;
}

void WorldBoss::forget_dead_units(std::vector<engine::NodeRef<Monster>>& units) const {
    // This changes the list, while living and tentacles only read it. After it, the references
    // left point at living units and can be used without a null check.
    std::erase_if(units, [](const engine::NodeRef<Monster>& ref) { return !unit_alive(ref.get()); });
}

int WorldBoss::living(const std::vector<engine::NodeRef<Monster>>& units) const {
    return static_cast<int>(
        std::count_if(units.begin(), units.end(), [](const auto& ref) { return unit_alive(ref.get()); }));
}

std::vector<Monster*> WorldBoss::tentacles() const {
    std::vector<Monster*> out;
    for (const auto& ref : _tentacles)
        if (Monster* t = ref.get(); unit_alive(t)) out.push_back(t);
    return out;
}

// Rounds half up and switches unit at one hour: 5400 s gives "2 h", 3599 s gives "60 min" and 90 s
// gives "2 min". Very short or non-finite delays show "1 min".
std::string WorldBoss::delay_text(double seconds) {
    if (!std::isfinite(seconds)) seconds = 0.0;
    if (seconds >= 3600.0) return engine::format_text("%d h", static_cast<int>(std::floor(seconds / 3600.0 + 0.5)));
    return engine::format_text("%d min", std::max(1, static_cast<int>(std::floor(seconds / 60.0 + 0.5))));
}

// The largest value wins, so the test count can raise the size of the fight but not lower it below
// the players present.
int WorldBoss::counted_players(int present, int test_floor) { return std::max({MIN_PLAYERS, test_floor, present}); }

// Moves on by at most one phase per call, so a blow that crosses both thresholds takes two steps
// to play out. Phase 2 is the last, and testing it first keeps the threshold index at 0 or 1.
int WorldBoss::next_phase(int phase, double share) {
    return phase < 2 && share <= PHASE_THRESHOLDS[phase] ? phase + 1 : phase;
}

Variant WorldBoss::debug_state() const {
    Variant casts = Variant::object();
    for (const auto& [spell, count] : _mech_count) casts[spell] = count;
    const Monster* b = _boss.get();
    const CharacterStats* stats = b ? b->stats() : nullptr;
    // The phase is stored from 0 and shown from 1. Unit counts are taken live, so dead tentacles
    // still in the list are left out.
    return Variant{{"alive", boss_alive()},
                   {"fighting", _fighting},
                   {"phase", _phase + 1},
                   {"shielded", _shielded},
                   {"expose_left", _expose_left},
                   {"enraged", _enraged},
                   {"players", _scaled_players},
                   {"fight_time", _fight_time},
                   {"hp", stats ? stats->vitality : 0.0},
                   {"max_hp", stats ? stats->effective_max_vitality() : 0.0},
                   {"armor", stats ? stats->armor : 0.0},
                   {"tentacles", living(_tentacles)},
                   {"inks", living(_inks)},
                   {"contributors", _contrib.count()},
                   {"casts", casts}};
}

// --- start and schedule ----------------------------------------------------------------------

void WorldBoss::on_ready() {
    // Updates stay off until start has chosen the zone and the role. The deferred call holds a
    // weak reference because the node may be freed before it runs.
    set_update_enabled(false);
    tree()->call_deferred([self = engine::NodeRef<WorldBoss>(this)] {
        if (WorldBoss* boss = self.get()) boss->start();
    });
}

void WorldBoss::start() {
    NetworkManager* nm = network();
    // A dedicated server may load the lair before its session is up. Trying again each second
    // keeps it from being taken for an offline game.
    if (nm && nm->is_dedicated_server && !nm->is_active()) {
        tree()->create_timer(1.0)->timeout.connect(this, [this] { start(); });
        return;
    }
    if (nm && nm->is_active() && !nm->is_host()) return;
    _active = true;
    const Node* outer = nullptr;
    // The walk goes on to the root and keeps the last scene found, so a lair nested in a zone's
    // scene takes the outermost scene as its zone. If that path is no hosted zone, the raw path is
    // used below.
    for (const Node* n = this; n; n = n->get_parent())
        if (engine::SceneFile::scene_path_of(*n)) outer = n;
    const auto path = outer ? engine::SceneFile::scene_path_of(*outer) : std::nullopt;
    _zone = path ? ZoneHost::hosted_zone_key(*path) : std::string();
    if (_zone.empty() && path) _zone = *path;
    if (nm)
        nm->combat_credited.connect(
            this, [this](Node* unit, std::string kind, int amount) { on_credited(unit, kind, amount); });
    // A disconnected peer's share goes with it; a character left in play goes at the next step.
    if (nm)
        nm->peer_forgotten.connect(this,
                                   [this](int peer) { _contrib.forget_if([peer](int64_t p) { return p == peer; }); });
    set_update_enabled(true);
    // Offline, the first delay is used as it stands. Online, the saved schedule is consulted so
    // that a server restart does not simply begin the wait again.
    double delay = first_spawn_delay;
    if (online()) {
        const double now = static_cast<double>(nm->unix_now());
        delay = WorldBossSchedule::delay_after_start(WorldBossSchedule(WorldBossSchedule::default_path()).read(boss_id),
                                                     now, respawn_delay, first_spawn_delay);
    }
    schedule_rise(delay);
}

void WorldBoss::schedule_rise(double delay) {
    if (!std::isfinite(delay)) delay = first_spawn_delay;
    // Each call outdates the timers of earlier ones. If token 3 is waiting and a new rise takes
    // token 4, the timers that carry 3 fire and do nothing.
    const int token = ++_spawn_token;
    // The moment is saved as absolute time, now plus delay, because a remaining delay would mean
    // nothing after a restart.
    if (online())
        WorldBossSchedule(WorldBossSchedule::default_path())
            .write(boss_id, static_cast<double>(network()->unix_now()) + delay);
    // Tree timers: a sleeping lair (its processing off) must not hold the schedule back.
    if (delay > WARN_BEFORE_SPAWN + 5.0)
        tree()->create_timer(delay - WARN_BEFORE_SPAWN)->timeout.connect(this, [this, token] {
            if (token != _spawn_token) return;
            // The ten minutes are fixed in the text, so a change to WARN_BEFORE_SPAWN needs a
            // change here as well. Short waits get no warning at all.
            announce_all(engine::format_text("%s refera surface dans 10 minutes dans %s.", boss_name.c_str(),
                                             place_name.c_str()));
        });
    // The delay is kept at 0.1 s or more, so even an overdue boss rises from a timer and not
    // inside this call.
    tree()->create_timer(std::max(delay, 0.1))->timeout.connect(this, [this, token] {
        if (token == _spawn_token) raise_boss();
    });
}

// Returns null for an empty scene, a failed spawn or a root that is no Monster. The position must
// be in the frame that spot uses, which differs between online and offline play.
Monster* WorldBoss::spawn_unit(const std::string& scene, Vec2 at) {
    if (scene.empty()) return nullptr;
    NetworkManager* nm = network();
    if (online()) {
        if (!nm->monster_spawner) return nullptr;
        Node* made = nm->monster_spawner->spawn(Variant{{"scene_path", scene},
                                                        {"position", Variant::array({at.x, at.y})},
                                                        {"monster_id", nm->next_monster_id()},
                                                        {"zone", _zone},
                                                        {"meta", {{BOSS_META, boss_id}}}});
        return dynamic_cast<Monster*>(made);
    }
    std::unique_ptr<Node> built = engine::SceneFile::build_path(scene);
    auto* body = dynamic_cast<Monster*>(built.get());
    if (!body || !get_parent()) return nullptr;
    body->set_meta(BOSS_META, boss_id);
    body->set_position(at);
    body->current_zone = _zone;
    // The combat rules take the unit in (credits, rewards, drops) as for any spawned unit.
    if (nm) nm->spawning().unit_spawned.emit(*body);
    // Ownership moves to the parent here, and the raw pointer stays good because the node itself
    // does not move. Position, zone and metadata are set by now, so the unit enters the tree
    // complete.
    get_parent()->add_child(std::move(built));
    return body;
}

void WorldBoss::raise_boss() {
    // A living boss is never doubled: a rise that comes due while one stands is ignored.
    if (boss_alive()) return;
    Monster* b = spawn_unit(boss_scene, spot());
    if (!b) return;
    _boss = engine::NodeRef<Monster>(b);
    _mech.clear();
    if (PlayerSpellCaster* caster = PlayerSpellCaster::of(b)) {
        const auto& slots = caster->slots();
        for (int i = 0; i < static_cast<int>(slots.size()); ++i) {
            if (!slots[i]) continue;
            const std::string stem = file_stem(slots[i]->resource_path);
            if (stem != raz_spell && stem != pluie_spell && stem != flaque_spell) continue;
            // Remembers the slot of each scripted spell by file name, then locks the slot with a
            // long cooldown. The fight's own timers decide when these spells go off, and
            // cast_mechanic lifts the lock for a moment.
            _mech[stem] = i;
            caster->set_cooldown(i, MECHANIC_LOCK);
        }
    }
    if (CharacterStats* stats = b->stats()) stats->died.connect(this, [this] { on_boss_died(); });
    reset_state(true);
    // Once the boss stands, 0 replaces the rise time that schedule_rise saved.
    if (online()) WorldBossSchedule(WorldBossSchedule::default_path()).write(boss_id, 0.0);
    announce_all(engine::format_text("%s a refait surface dans %s !", boss_name.c_str(), place_name.c_str()));
    engine::log_info(engine::format_text("[WORLD BOSS] %s apparu (%s)", boss_id.c_str(), _zone.c_str()));
}

// --- reset and sizing -----------------------------------------------------------------------

void WorldBoss::reset_state(bool fresh) {
    // Serves both a newly risen boss and an abandoned fight. The spell timers are not touched,
    // because start_fight sets them; contributions are dropped, so an abandoned attempt earns
    // nothing later.
    _fighting = false;
    _fight_time = 0.0;
    _phase = 0;
    _expose_left = 0.0;
    _empty_time = 0.0;
    _contrib.clear();
    _enraged = false;
    Monster* b = _boss.get();
    CharacterStats* stats = b ? b->stats() : nullptr;
    if (stats) {
        for (const SpellRef& buff : {enrage_buff, expose_debuff})
            if (buff && stats->find_buff(buff.get())) stats->remove_buff(buff);
    }
    for (const auto& ref : _inks)
        if (Monster* ink = ref.get()) ink->delete_later();
    _inks.clear();
    // Must come before regrow_tentacles, which sizes the tentacles from this count.
    _scaled_players = MIN_PLAYERS;
    set_hp(b, hp_per_player * MIN_PLAYERS, 1.0);
    set_shield(true);
    regrow_tentacles(true);
    if (!fresh)
        engine::log_info(engine::format_text("[WORLD BOSS] %s : combat abandonné, remise à neuf", boss_id.c_str()));
}

// A negative fraction means keep the present share: a unit at 300 of 400 resized to 800 ends at
// 600. A fraction of 1 fills it. Dead units and sizes that are non-finite or below 1 are left as
// they are.
void WorldBoss::set_hp(Monster* unit, double max_hp, double fraction) {
    if (!unit_alive(unit) || !std::isfinite(max_hp) || max_hp < 1.0) return;
    CharacterStats* stats = unit->stats();
    // The share has to be read before the maximum is overwritten on the next line. The floor of 1
    // keeps the division defined.
    if (fraction < 0.0) fraction = stats->vitality / std::max(stats->effective_max_vitality(), 1.0);
    stats->max_vitality = max_hp;
    // The lower bound of 1 means that resizing alone cannot kill a unit.
    stats->vitality = std::clamp(max_hp * fraction, 1.0, max_hp);
    stats->vitality_changed.emit(stats->vitality, stats->effective_max_vitality());
    if (online() && stats->services())
        stats->services()->broadcast_party_scale(*stats, stats->max_vitality, stats->vitality, stats->vitality_regen);
}

// The flag changes even when no living boss can carry the buff. Raising the shield also takes the
// exposure away, so the two states do not overlap; lowering it leaves the exposure to the caller.
void WorldBoss::set_shield(bool on) {
    _shielded = on;
    Monster* b = _boss.get();
    CharacterStats* stats = unit_alive(b) ? b->stats() : nullptr;
    if (!stats) return;
    if (on) {
        if (expose_debuff && stats->find_buff(expose_debuff.get())) stats->remove_buff(expose_debuff);
        if (shield_buff) stats->apply_buff(shield_buff, stats->level);
    } else if (shield_buff && stats->find_buff(shield_buff.get())) {
        stats->remove_buff(shield_buff);
    }
}

void WorldBoss::regrow_tentacles(bool full_heal) {
    forget_dead_units(_tentacles);
    const double hp = tentacle_hp_per_player * _scaled_players;
    // Marks the slots that still have a living tentacle, so only gaps are filled. With four
    // offsets and slots 0 and 2 alive, new ones grow at 1 and 3.
    std::vector<bool> held(tentacle_offsets.size(), false);
    for (const auto& ref : _tentacles) {
        Monster* t = ref.get();
        // A full reset heals the survivors, while a dive leaves them with their wounds. Tentacles
        // grown below start full either way.
        if (full_heal) set_hp(t, hp, 1.0);
        const Variant slot = t->get_meta(SLOT_META);
        if (slot.is_number_integer() && slot.get<int64_t>() >= 0 && slot.get<int64_t>() < std::ssize(held))
            held[static_cast<size_t>(slot.get<int64_t>())] = true;
    }
    for (size_t slot = 0; slot < tentacle_offsets.size(); ++slot) {
        if (held[slot]) continue;
        Monster* t = spawn_unit(tentacle_scene, spot() + tentacle_offsets[slot]);
        // A slot whose spawn failed stays empty and gets another try at the next regrowth.
        if (!t) continue;
        t->set_meta(SLOT_META, static_cast<int64_t>(slot));
        if (CharacterStats* stats = t->stats()) stats->died.connect(this, [this] { on_tentacle_died(); });
        set_hp(t, hp, 1.0);
        _tentacles.emplace_back(t);
    }
}

void WorldBoss::pin_units() {
    // Boss and tentacles are meant to stand still, so each step puts back what has been pushed or
    // has wandered off. Shifts within PIN_SLACK are left alone to avoid constant small
    // corrections.
    const Vec2 home = spot();
    auto pin = [](Monster* unit, Vec2 at) {
        if (!unit_alive(unit) || unit->position().distance_to(at) <= PIN_SLACK) return;
        unit->set_position(at);
        // The movement target is moved too; with the old one left in place, the unit could walk
        // off again.
        unit->target_position = at;
        unit->moving = false;
    };
    pin(_boss.get(), home);
    for (const auto& ref : _tentacles) {
        Monster* t = ref.get();
        if (!unit_alive(t)) continue;
        const Variant slot = t->get_meta(SLOT_META);
        if (!slot.is_number_integer()) continue;
        const int64_t i = slot.get<int64_t>();
        // The stored slot is checked against the present list because tentacle_offsets is a
        // designer field and can be replaced with a shorter one.
        if (i >= 0 && i < std::ssize(tentacle_offsets)) pin(t, home + tentacle_offsets[static_cast<size_t>(i)]);
    }
}

// --- announcements --------------------------------------------------------------------------

void WorldBoss::announce_all(const std::string& text) {
    NetworkManager* nm = network();
    if (!nm) return;
    if (!online()) return nm->show_system_message(text);
    if (!nm->players_root) return;
    for (int i = 0; i < nm->players_root->child_count(); ++i) {
        Node* avatar = nm->players_root->child(i);
        if (!avatar->is_in_group("player") || avatar->is_queued_for_deletion()) continue;
        const int peer = NetworkManager::peer_of(avatar);
        // Remote clients have peer ids above 1, so the host's own id gets no chat message from
        // here.
        if (peer > 1) nm->deliver_chat(peer, "system", "", text);
    }
}

void WorldBoss::announce_zone(const std::string& text) {
    NetworkManager* nm = network();
    if (!nm) return;
    if (!online()) return nm->show_system_message(text);
    const std::vector<int> peers = nm->visibility().peers_in_zone(_zone);
    // Fight messages skip congested peers. The rise and defeat messages of announce_all are rarer
    // and go out regardless.
    for (int peer : peers)
        if (peer > 1 && !nm->peer_congested(peer)) nm->deliver_chat(peer, "system", "", text);
}

// --- the fight --------------------------------------------------------------------------------

void WorldBoss::update(double delta) {
    if (!_active || !boss_alive() || !std::isfinite(delta)) return;
    _tick_accum += delta;
    if (_tick_accum < TICK) return;
    // The step gets all the time gathered, not the bare TICK, so fight timers do not fall behind
    // when frames are uneven.
    const double dt = _tick_accum;
    _tick_accum = 0.0;
    step(dt);
}

bool WorldBoss::counts_as_present(Node* unit, Vec2 boss_at) const {
    auto* body = dynamic_cast<engine::WorldNode*>(unit);
    CharacterStats* stats = body ? CharacterStats::of(unit) : nullptr;
    // A unit in transit is not counted, nor is one that either its statistics or its caster body
    // calls dead. This keeps corpses and travellers from holding the fight open or raising its
    // size.
    if (!stats || stats->is_dead || unit->is_queued_for_deletion() || unit->has_meta("hero_transit")) return false;
    if (const CasterBody* caster = CasterBody::of(unit); caster && caster->caster_is_dead()) return false;
    if (online()) {
        if (!in_lair(ZoneEntity::of(unit))) return false;
    }
    return body->global_position().distance_to(boss_at) <= arena_radius;
}

std::vector<Node*> WorldBoss::present_units() const {
    std::vector<Node*> out;
    const Vec2 at = boss_position();
    // Players are gathered before heroes, and the lookup keeps a unit in both groups from counting
    // twice. The order matters later, since the targeted spells take the front of this list.
    for (const char* group : {"player", "hero"})
        for (Node* unit : tree()->nodes_in_group(group))
            if (std::find(out.begin(), out.end(), unit) == out.end() && counts_as_present(unit, at))
                out.push_back(unit);
    return out;
}

bool WorldBoss::engaged() const {
    // A recent contribution is enough by itself, so ranged attackers can open the fight even if no
    // AI has picked a target yet.
    if (now_msec() - _last_contrib_msec < ENGAGE_MSEC) return true;
    const Monster* b = _boss.get();
    if (b && b->ai() && b->ai()->is_fighting()) return true;
    for (const auto& ref : _tentacles)
        if (const Monster* t = ref.get(); unit_alive(t) && t->ai() && t->ai()->is_fighting()) return true;
    return false;
}

// The caller has checked that the boss is alive, and this relies on it when it uses _boss without
// a test. Units are pinned and stale contributors dropped before presence is read.
void WorldBoss::step(double dt) {
    pin_units();
    drop_released_contributors();
    const std::vector<Node*> present = present_units();
    if (!_fighting) {
        // Standing in the arena does not start the fight, and neither does fighting from outside
        // it: both are needed. The tick that starts it does nothing more.
        if (!present.empty() && engaged()) start_fight(present);
        return;
    }
    // The fight clock runs on while the arena is empty, so leaving does not hold back the enrage.
    // Spell timers and the exposure do stand still, because the branch below returns early.
    _fight_time += dt;
    if (present.empty()) {
        _empty_time += dt;
        if (_empty_time >= reset_after) reset_state(false);
        return;
    }
    _empty_time = 0.0;
    const int counted = counted_players(static_cast<int>(present.size()), test_player_count);
    // The size only grows during a fight. If eight players came and three leave, the boss keeps
    // the health of eight until a reset.
    if (counted > _scaled_players) rescale(counted);
    const CharacterStats* stats = _boss->stats();
    const double share = stats->vitality / std::max(stats->effective_max_vitality(), 1.0);
    if (const int next = next_phase(_phase, share); next != _phase) {
        _phase = next;
        // Brings the next inks forward if they were further away than FIRST_INKS, and never pushes
        // them back.
        _ink_t = std::min(_ink_t, FIRST_INKS);
        announce_zone(engine::format_text("%s plonge dans l'encre, furieux : de nouvelles tentacules surgissent !",
                                          boss_name.c_str()));
        // This also sets the exposure time to 0, so the block below does not dive a second time in
        // the same step.
        dive();
    }
    if (_expose_left > 0.0) {
        _expose_left -= dt;
        if (_expose_left <= 0.0) {
            announce_zone(engine::format_text("%s replonge : ses tentacules repoussent !", boss_name.c_str()));
            dive();
        }
    }
    if (!_enraged && _fight_time >= enrage_time) {
        _enraged = true;
        if (CharacterStats* s = _boss->stats(); s && enrage_buff) s->apply_buff(enrage_buff, s->level);
        announce_zone(engine::format_text("%s entre dans une fureur abyssale !", boss_name.c_str()));
    }
    // The factor is applied when a timer is set again, so an interval already running when the
    // enrage begins keeps its length.
    const double factor = _enraged ? ENRAGE_INTERVAL_FACTOR : 1.0;
    _raz_t -= dt;
    if (_raz_t <= 0.0) {
        // Set to a fresh interval, not added to the overshoot, so one long step causes a single
        // cast and not a burst.
        _raz_t = RAZ_INTERVAL[_phase] * factor;
        cast_mechanic(raz_spell, boss_position());
    }
    _pluie_t -= dt;
    if (_pluie_t <= 0.0) {
        _pluie_t = PLUIE_INTERVAL[_phase] * factor;
        // Only the first PLUIE_MAX_TARGETS units are hit, and the list puts players first, so
        // heroes are chosen when places remain.
        const size_t n = std::min(present.size(), static_cast<size_t>(PLUIE_MAX_TARGETS));
        for (size_t i = 0; i < n; ++i) {
            const Vec2 at = static_cast<engine::WorldNode*>(present[i])->global_position();
            cast_mechanic(pluie_spell, at);
            cast_mechanic(flaque_spell, at);
        }
    }
    // An interval of 0 turns inks off for that phase and leaves their timer where it is.
    if (INK_INTERVAL[_phase] > 0.0) {
        _ink_t -= dt;
        if (_ink_t <= 0.0) {
            _ink_t = INK_INTERVAL[_phase] * factor;
            spawn_inks(INK_COUNT[_phase]);
        }
    }
}

void WorldBoss::start_fight(const std::vector<Node*>& present) {
    _fighting = true;
    _fight_time = 0.0;
    _empty_time = 0.0;
    _raz_t = FIRST_RAZ;
    _pluie_t = FIRST_PLUIE;
    _ink_t = INK_INTERVAL[1];
    // The count goes through rescale, which keeps health shares, so damage dealt before the start
    // is not healed away.
    rescale(counted_players(static_cast<int>(present.size()), test_player_count));
    announce_zone(
        engine::format_text("%s se dresse ! Tranchez ses tentacules pour briser sa carapace.", boss_name.c_str()));
    engine::log_info(
        engine::format_text("[WORLD BOSS] %s : combat engagé, %d joueur(s)", boss_id.c_str(), _scaled_players));
}

void WorldBoss::rescale(int players) {
    _scaled_players = players;
    set_hp(_boss.get(), hp_per_player * players, -1.0);
    for (Monster* t : tentacles()) set_hp(t, tentacle_hp_per_player * players, -1.0);
    const CharacterStats* stats = _boss.get() ? _boss->stats() : nullptr;
    engine::log_info(engine::format_text("[WORLD BOSS] %s : réglé pour %d joueurs (%.0f PV)", boss_id.c_str(), players,
                                         stats ? stats->effective_max_vitality() : 0.0));
}

// Shared by a phase change and the end of an exposure. The exposure time is cleared first, since a
// phase change can come while it is still running.
void WorldBoss::dive() {
    _expose_left = 0.0;
    set_shield(true);
    regrow_tentacles(false);
}

void WorldBoss::on_tentacle_died() {
    // A tentacle dying after the boss must not open an exposure on a dead unit.
    if (!boss_alive()) return;
    // The dying tentacle's statistics already say dead: only the others count.
    if (living(_tentacles) > 0) return;
    _tentacles.clear();
    // The shield comes off before the exposure is put on, and the time set here is what step
    // counts down until the next dive.
    set_shield(false);
    CharacterStats* stats = _boss->stats();
    if (expose_debuff) stats->apply_buff(expose_debuff, stats->level);
    _expose_left = expose_time;
    announce_zone(engine::format_text("Les tentacules sont tranchées : %s est vulnérable pendant %d secondes !",
                                      boss_name.c_str(), static_cast<int>(expose_time)));
}

void WorldBoss::cast_mechanic(const std::string& spell, Vec2 at) {
    const auto it = _mech.find(spell);
    Monster* b = _boss.get();
    if (it == _mech.end() || !unit_alive(b)) return;
    // Counts attempts for debug_state, including those that try_cast may refuse.
    ++_mech_count[spell];
    PlayerSpellCaster* caster = PlayerSpellCaster::of(b);
    if (!caster) return;
    // Unlock, cast, lock again, in this order: the slot is open only for this one call, and the
    // lock returns whether or not the cast went off.
    caster->set_cooldown(it->second, 0.0);
    caster->try_cast(it->second, at);
    caster->set_cooldown(it->second, MECHANIC_LOCK);
}

void WorldBoss::spawn_inks(int count) {
    forget_dead_units(_inks);
    // The cap covers living inks of earlier waves too. With a cap of 10, eight alive and three
    // asked for, two are spawned.
    const int room = std::max(0, INK_MAX_ALIVE - static_cast<int>(_inks.size()));
    CharacterStats* boss_stats = _boss.get() ? _boss->stats() : nullptr;
    for (int i = 0; i < std::min(count, room); ++i) {
        const double angle = _rng.range_real(0.0, 2.0 * std::numbers::pi);
        const double distance = _rng.range_real(INK_MIN_DISTANCE, INK_MAX_DISTANCE);
        // A random angle and distance place each ink in a ring around the lair, never closer than
        // INK_MIN_DISTANCE before the ground correction below.
        Vec2 at = spot() + Vec2{std::cos(angle), std::sin(angle)} * distance;
        // Land the ink on walkable ground of the lair: never in a wall, never out of its outline.
        if (boss_stats && boss_stats->services())
            at = boss_stats->services()->forced_move_target(*boss_stats, spot(), at);
        if (online()) at = MapLimit::clamp_position(tree(), at, _zone);
        Monster* ink = spawn_unit(ink_scene, at);
        // One failure ends the wave, since the remaining inks would use the same scene.
        if (!ink) return;
        set_hp(ink, INK_HP, 1.0);
        _inks.emplace_back(ink);
    }
}

// --- contribution and defeat ------------------------------------------------------------------

void WorldBoss::on_credited(Node* unit, const std::string& kind, int amount) {
    if (!boss_alive() || !unit || unit->is_queued_for_deletion()) return;
    auto* body = dynamic_cast<engine::WorldNode*>(unit);
    // The signal carries no target, so closeness to the boss stands in for it: damage and healing
    // done within the arena count, whatever they landed on.
    if (!body || body->global_position().distance_to(boss_position()) > arena_radius) return;
    // Offline, everything is credited to peer 1. Online, the combat world finds the owning peer,
    // so a hero's work goes to its player, and ids up to 1 are refused.
    int64_t peer = 1;
    if (online()) {
        if (!in_lair(ZoneEntity::of(unit))) return;
        CombatWorld* world = combat_world_of(_boss->stats());
        peer = world ? world->owner_peer_of(unit) : NetworkManager::peer_of(unit);
        if (peer <= 1) return;
    }
    // Only an accepted entry refreshes the time that engaged looks at.
    if (_contrib.add(peer, kind, amount)) _last_contrib_msec = now_msec();
}

void WorldBoss::drop_released_contributors() {
    NetworkManager* nm = network();
    if (!online() || !nm) return;
    // A released character takes its share with it; a new character on the peer starts at 0.
    _contrib.forget_if([nm](int64_t peer) { return nm->player_of(static_cast<int>(peer)) == nullptr; });
}

void WorldBoss::on_boss_died() {
    Monster* b = _boss.get();
    CharacterStats* stats = b ? b->stats() : nullptr;
    if (!stats) return;
    NetworkManager* nm = network();
    const bool is_online = online();
    const double max_hp = stats->effective_max_vitality();
    const int contributors = _contrib.count();
    // The share of the boss's health decides who qualifies, and online the player must also still
    // be in the lair. This has to run before the contributions are cleared at the end.
    const std::vector<int64_t> winners = _contrib.winners(max_hp, [&](int64_t peer) {
        if (!is_online) return true;
        return in_lair(ZoneEntity::of(nm->player_of(static_cast<int>(peer))));
    });
    if (CombatWorld* world = combat_world_of(stats)) {
        KillRewards rewards(*world, _rng);
        for (int64_t peer : winners) {
            // Online, each winner gets a separate round of drops that belongs to that peer alone.
            // Offline, the owner set is empty and the experience award below is skipped.
            const KillRewards::OwnerSet owners = is_online ? KillRewards::OwnerSet{peer} : KillRewards::OwnerSet{};
            rewards.drop_sivres(*stats, owners);
            rewards.drop_gem(*stats, owners);
            rewards.drop_arena_token(*stats, owners);
            rewards.drop_loot_table(*stats, owners);
            if (!is_online) continue;
            if (CharacterStats* receiver = CharacterStats::of(nm->player_of(static_cast<int>(peer))))
                KillRewards::award_kill_xp(*receiver, stats->xp_reward, stats->level);
        }
    }
    engine::log_info(engine::format_text(
        "[WORLD BOSS] %s vaincu en %.0f s : %d participant(s) récompensé(s) sur %d (seuil %.0f)", boss_id.c_str(),
        _fight_time, static_cast<int>(winners.size()), contributors, WorldBossContribution::threshold(max_hp)));
    // Cleared only after the loop has paid experience from it. With the mark on the next line, it
    // keeps the winners' rewards from being paid out again by the usual kill handling.
    stats->xp_reward = 0;
    b->set_meta("no_loot", true);
    for (auto* list : {&_tentacles, &_inks})
        for (const auto& ref : *list)
            if (Monster* unit = ref.get()) unit->delete_later();
    _tentacles.clear();
    _inks.clear();
    _fighting = false;
    // Whole seconds are cut, not rounded: 125.7 s reads as 2 min 05 s.
    const int minutes = static_cast<int>(_fight_time) / 60;
    const int seconds = static_cast<int>(_fight_time) % 60;
    announce_all(engine::format_text(
        "%s a été vaincu en %d min %02d s par %d aventurier(s) ! Il refera surface dans %s.", boss_name.c_str(),
        minutes, seconds, static_cast<int>(winners.size()), delay_text(respawn_delay).c_str()));
    _contrib.clear();
    // Comes last, after the contributions are cleared, and gives the next rise a new token.
    schedule_rise(respawn_delay);
}

}  // namespace velmora::game

// --- designer fields --------------------------------------------------------------------------

namespace velmora::game {

namespace {

using StringField = std::string WorldBoss::*;
using NumberField = double WorldBoss::*;
using BossSpellRef = SpellRef WorldBoss::*;

// Accepts whatever is written: empty text clears the buff, and a path that cannot be loaded leaves
// it null with a warning. Each use of these buffs in the fight tests for null.
bool read_spell(WorldBoss& boss, BossSpellRef field, const std::string& written) {
    if (written.empty()) {
        boss.*field = nullptr;
        return true;
    }
    std::vector<std::string> issues;
    SpellRef spell = SpellData::load_reference(written, engine::ResourceCache::shared(), &issues);
    // A missing buff leaves its step of the fight without effect; the lair still loads.
    if (!spell) engine::log_warn("WorldBoss : sort introuvable : " + written);
    boss.*field = std::move(spell);
    return true;
}

}  // namespace

void WorldBoss::register_class(engine::ClassRegistry& registry) {
    auto cls = registry.add_class<WorldBoss>("WorldBoss", "WorldNode");
    const std::pair<const char*, StringField> texts[] = {
        {"boss_scene", &WorldBoss::boss_scene},    {"tentacle_scene", &WorldBoss::tentacle_scene},
        {"ink_scene", &WorldBoss::ink_scene},      {"boss_id", &WorldBoss::boss_id},
        {"boss_name", &WorldBoss::boss_name},      {"place_name", &WorldBoss::place_name},
        {"raz_spell", &WorldBoss::raz_spell},      {"pluie_spell", &WorldBoss::pluie_spell},
        {"flaque_spell", &WorldBoss::flaque_spell}};
    // Structured bindings cannot be captured by the browser build's compiler: plain copies are.
    for (const auto& entry : texts) {
        // The pointer to member is copied into a local so that both lambdas can capture it by
        // value; the table itself is gone once this function returns.
        const auto field = entry.second;
        cls.field(
            entry.first, [field](const WorldBoss& b) { return b.*field; },
            [field](WorldBoss& b, std::string v) { b.*field = std::move(v); });
    }
    const std::pair<const char*, NumberField> numbers[] = {
        {"respawn_delay", &WorldBoss::respawn_delay},
        {"first_spawn_delay", &WorldBoss::first_spawn_delay},
        {"arena_radius", &WorldBoss::arena_radius},
        {"hp_per_player", &WorldBoss::hp_per_player},
        {"tentacle_hp_per_player", &WorldBoss::tentacle_hp_per_player},
        {"expose_time", &WorldBoss::expose_time},
        {"enrage_time", &WorldBoss::enrage_time},
        {"reset_after", &WorldBoss::reset_after}};
    for (const auto& entry : numbers) {
        const auto field = entry.second;
        cls.field(
            entry.first, [field](const WorldBoss& b) { return b.*field; },
            [field](WorldBoss& b, double v, std::string& error) {
                // Timers and sizes of the encounter: a negative or non-finite value would
                // stall the schedule or size the boss at nothing.
                if (!std::isfinite(v) || v < 0.0 || v > 1.0e9) {
                    error = "nombre positif fini attendu";
                    return false;
                }
                b.*field = v;
                return true;
            });
    }
    cls.field(
        "test_player_count", [](const WorldBoss& b) { return static_cast<int64_t>(b.test_player_count); },
        [](WorldBoss& b, int64_t v, std::string& error) {
            // A value of 0 leaves the size to the players really present, since counted_players
            // takes the largest.
            if (v < 0 || v > 1000) {
                error = "nombre de joueurs de 0 à 1000 attendu";
                return false;
            }
            b.test_player_count = static_cast<int>(v);
            return true;
        });
    const std::pair<const char*, BossSpellRef> spells[] = {{"shield_buff", &WorldBoss::shield_buff},
                                                           {"expose_debuff", &WorldBoss::expose_debuff},
                                                           {"enrage_buff", &WorldBoss::enrage_buff}};
    for (const auto& entry : spells) {
        const auto field = entry.second;
        cls.field(
            entry.first, [field](const WorldBoss& b) { return b.*field ? (b.*field)->resource_path : std::string(); },
            [field](WorldBoss& b, std::string v) { return read_spell(b, field, v); });
    }
    cls.field(
        "tentacle_offsets",
        [](const WorldBoss& b) {
            Variant out = Variant::array();
            for (const Vec2& o : b.tentacle_offsets) out.push_back(Variant::array({o.x, o.y}));
            return out;
        },
        [](WorldBoss& b, Variant v, std::string& error) {
            // The position in this list is the slot number stored on each tentacle, so reordering
            // the offsets moves the tentacles that pin_units holds in place.
            if (!v.is_array() || v.size() > 16) {
                error = "liste d'au plus 16 décalages attendue";
                return false;
            }
            std::vector<Vec2> offsets;
            for (const Variant& p : v) {
                // The NAN fallback makes an entry that cannot be read fail the finite check below,
                // instead of passing as a tentacle at the centre.
                const Vec2 o = engine::variant_to_vec2(p, {NAN, NAN});
                if (!std::isfinite(o.x) || !std::isfinite(o.y)) {
                    error = "décalage (x, y) fini attendu";
                    return false;
                }
                offsets.push_back(o);
            }
            // The list is built on the side and moved in only when all entries have passed, so a
            // bad one leaves the old offsets unchanged.
            b.tentacle_offsets = std::move(offsets);
            return true;
        });
}

}  // namespace velmora::game
