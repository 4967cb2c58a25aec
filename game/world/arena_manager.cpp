/*
 * Runs the arena's timed monster waves on the server and mirrors their state to the clients
 * inside. A run is kept per zone in _runs: the first member to enter creates it, a start request
 * takes it out of WAITING, and tick then swaps it between INTERMISSION and RUNNING until its
 * deadline, when finish pays the participants and sends the members out. Clients ask through
 * remote calls that the server checks again, and receive a state and the scenes of the coming
 * wave. The HUD methods read only that received state. Closing the instance erases the run.
 */
#include "game/world/arena_manager.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/data/gem_system.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/text/chat_text.hpp"
#include "game/text/loc.hpp"
#include "game/world/arena_npc.hpp"
#include "game/zone/map_limit.hpp"

namespace velmora::game {

using engine::format_text;
using engine::Transport;
using engine::Variant;
using engine::Vec2;

namespace {

// These reasons open the line that reward tells the player.
constexpr const char* LEAVE_REASON = "Tu quittes l'arène.";
constexpr const char* TIME_UP_REASON = "Temps écoulé !";

// Short name for the log: "a/b/wolf.scn" gives "wolf". Only the last extension goes, so
// "wolf.v2.scn" gives "wolf.v2".
std::string file_stem(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    return name;
}

}  // namespace

ArenaManager::ArenaManager() : Node(NODE_NAME) {}

// --- rules ---------------------------------------------------------------------------------

std::string ArenaManager::arena_zone() { return DungeonManager::zone_path(ARENA_SCENE); }

// Monsters for a wave: the base count grows with each wave after the first, then by a share for
// each character after the first. Waves below 1 count as 1, and zero characters count as one. The
// cap is applied before the rounding, so a very high wave still fits the int cast.
int ArenaManager::wave_size(int wave, int characters) {
    const double per_wave = BASE_COUNT + COUNT_PER_WAVE * (std::max(wave, 1) - 1);
    const double factor = 1.0 + COUNT_PER_EXTRA_PLAYER * std::max(characters - 1, 0);
    // std::round takes halves away from zero, as the table of sizes wants.
    const double count = std::round(std::min(per_wave * factor, static_cast<double>(MAX_COUNT)));
    return std::clamp(static_cast<int>(count), 1, MAX_COUNT);
}

// Lowest monster level of a wave. Wave 1 gives 1, wave 3 gives 1 + 2 * WAVE_LEVEL_STEP.
int ArenaManager::wave_min_level(int wave) { return 1 + WAVE_LEVEL_STEP * (std::max(wave, 1) - 1); }

// Entries a wave may draw from, empty only when the pool is. The pool must be sorted by rising
// level, as build_pool leaves it, because its last entry is taken as the highest. The pointers
// lead into the pool, which must outlive them unchanged.
std::vector<const ArenaManager::PoolEntry*> ArenaManager::candidates(const std::vector<PoolEntry>& pool, int wave) {
    std::vector<const PoolEntry*> out;
    if (pool.empty()) return out;
    const int low = wave_min_level(wave);
    const int high = low + WAVE_LEVEL_SPAN;
    for (const PoolEntry& e : pool)
        if (e.level >= low && e.level <= high) out.push_back(&e);
    if (!out.empty()) return out;
    // Waves that have outgrown the pool keep drawing from its highest level.
    const int top = pool.back().level;
    if (low > top) {
        for (const PoolEntry& e : pool)
            if (e.level == top) out.push_back(&e);
        return out;
    }
    // The window fell into a gap between levels, so the entries closest to its lower end serve.
    // With a window of 10 to 13 and levels 4, 16 and 30, the distances are 6, 6 and 20, and both 4
    // and 16 are taken.
    int nearest = std::numeric_limits<int>::max();
    for (const PoolEntry& e : pool) nearest = std::min(nearest, std::abs(e.level - low));
    for (const PoolEntry& e : pool)
        if (std::abs(e.level - low) == nearest) out.push_back(&e);
    return out;
}

// What a run of that many cleared waves pays: one gem, some dungeon keys and sivres. Each call
// draws anew, so the caller must keep a player from being paid twice.
ArenaManager::Rewards ArenaManager::rewards_for(int64_t cleared, engine::Random& random) {
    Rewards out;
    if (cleared <= 0) return out;
    const auto type = GemSystem::TYPE_ORDER[static_cast<size_t>(random.range_int(0, GemSystem::TYPE_ORDER.size() - 1))];
    // Rank is half the cleared waves, rounded down: 1 wave gives 0, lifted to 1, and 9 waves give
    // 4 unless MAX_RANK is lower.
    out.items.push_back(GemSystem::gem_path(type, std::clamp<int64_t>(cleared / 2, 1, GemSystem::MAX_RANK)));
    // One key per full KEY_EVERY_WAVES waves. Each is drawn on its own, so the same key can come
    // twice.
    for (int64_t i = 0; i < cleared / KEY_EVERY_WAVES; ++i)
        out.items.emplace_back(DUNGEON_KEYS[static_cast<size_t>(random.range_int(0, DUNGEON_KEYS.size() - 1))]);
    out.sivres = SIVRES_PER_WAVE * cleared;
    return out;
}

// Minutes and seconds, rounded up so that 0:00 shows only when no time is left: 1 ms gives 0:01,
// 59001 ms gives 1:00. Negative times read as zero.
std::string ArenaManager::clock_text(int64_t ms) {
    const int64_t seconds = (std::max<int64_t>(ms, 0) + 999) / 1000;
    char text[32];
    std::snprintf(text, sizeof(text), "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

// Gathers the monster scenes the world's zones use, with their levels. Zones are compared without
// their instance key, so an instance of an excluded zone is excluded too.
std::vector<ArenaManager::PoolEntry> ArenaManager::build_pool(const ArenaWorld& world) {
    std::vector<std::string> excluded;
    for (std::string_view zone : POOL_EXCLUDED_ZONES) excluded.push_back(DungeonManager::zone_path(zone));
    std::vector<PoolEntry> out;
    std::set<std::string> seen;
    for (const ArenaWorld::PoolSource& source : world.pool_sources()) {
        const std::string base = DungeonManager::strip_instance_key(source.zone);
        if (source.scene.empty() || std::find(excluded.begin(), excluded.end(), base) != excluded.end()) continue;
        // A scene used by several zones enters once, or it would be drawn more often than the
        // others.
        if (!seen.insert(source.scene).second) continue;
        out.push_back(PoolEntry{source.scene, std::max(world.scene_level(source.scene), 1)});
    }
    // candidates relies on this rising order.
    std::stable_sort(out.begin(), out.end(), [](const PoolEntry& a, const PoolEntry& b) { return a.level < b.level; });
    engine::log_info(format_text("[ARENE] %d monstres possibles dans les vagues (niveaux %d à %d)",
                                 static_cast<int>(out.size()), out.empty() ? 0 : out.front().level,
                                 out.empty() ? 0 : out.back().level));
    return out;
}

// Built at the first call that finds a world; until then it returns an empty list and tries again
// next time. The separate flag keeps an empty result from being rebuilt at every call.
const std::vector<ArenaManager::PoolEntry>& ArenaManager::pool() {
    if (!_pool_built && _world) {
        _pool = build_pool(*_world);
        _pool_built = true;
    }
    return _pool;
}

// --- server: members ------------------------------------------------------------------------

DungeonManager* ArenaManager::dungeons() const { return dynamic_cast<DungeonManager*>(get_parent()); }

int64_t ArenaManager::now_msec() const { return tree() ? tree()->clock().ticks_msec() : 0; }

// False without a transport, so offline no run ever ticks.
bool ArenaManager::is_server() const {
    const engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    return s && s->has_transport() && s->is_server();
}

// The client whose remote call is being handled, or 0 when there is none. The server's own id is
// refused as well, so callers need only test for 0.
int ArenaManager::client_sender() const {
    const engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    if (!s || !s->has_transport() || !s->is_server()) return 0;
    const int peer = s->sender_id();
    return peer > Transport::SERVER_PEER ? peer : 0;
}

// Returns a copy, so a loop over it is not disturbed when members leave on the way. An unknown
// zone gives an empty list.
std::vector<int> ArenaManager::members_of(const std::string& zone) const {
    const DungeonManager* d = dungeons();
    const DungeonInstances::Instance* record = d ? d->instances().instance(zone) : nullptr;
    return record ? record->members : std::vector<int>{};
}

// The pointer holds only until the instance closes, which erases the run.
const ArenaManager::Run* ArenaManager::run(const std::string& zone) const {
    auto it = _runs.find(zone);
    return it == _runs.end() ? nullptr : &it->second;
}

// Enters a peer in both lists of the run: participants are those still to be paid, and the roster
// is what gets recorded. Leaving removes a peer from the first only, so those who left early still
// appear in the record. One peer may bring several roster entries.
void ArenaManager::join(Run& r, int peer) {
    r.participants.insert(peer);
    DungeonManager* d = dungeons();
    if (d && d->server_hooks().participants_of)
        for (const auto& [key, entry] : d->server_hooks().participants_of(peer))
            DungeonInstances::add_participant(r.roster, key, entry);
    else
        DungeonInstances::add_participant(r.roster, std::to_string(peer),
                                          Variant{{"name", "?"}, {"class", ""}, {"level", 1}});
}

void ArenaManager::on_member_entered(const std::string& zone, int peer) {
    // Creates the run at the first entry. Someone who enters before the start is not joined here;
    // server_request_start joins all members present at that moment.
    Run& r = _runs[zone];
    if (active(r)) {
        join(r, peer);
        send_plan(peer, r);
    }
    send_state(peer, zone, r);
}

// Leaving an active run pays at once for the waves cleared so far. The erase doubles as the test:
// a peer already removed, by finish or by an earlier call, gets nothing more here.
void ArenaManager::on_member_left(const std::string& zone, int peer) {
    auto it = _runs.find(zone);
    if (it == _runs.end() || !it->second.participants.erase(peer)) return;
    if (active(it->second)) reward(it->second, peer, LEAVE_REASON);
}

// Last call for a zone's run. An active run is recorded here because tick will no longer reach
// finish for it; nobody is paid. The monsters must go before the erase, which drops the references
// to them.
void ArenaManager::on_instance_closed(const std::string& zone) {
    auto it = _runs.find(zone);
    if (it == _runs.end()) return;
    if (active(it->second)) {
        it->second.phase = Phase::FINISHED;
        record(it->second);
    }
    free_monsters(it->second);
    _runs.erase(it);
}

// Drops what is held for a peer in all runs. reward pays only a peer that still has an avatar, so
// the avatar must not be removed before this call.
void ArenaManager::release_peer(int peer) {
    _last_refusal_log.erase(peer);
    for (auto& [zone, r] : _runs)
        if (r.participants.erase(peer) && active(r)) reward(r, peer, LEAVE_REASON);
}

// --- server: requests -----------------------------------------------------------------------

void ArenaManager::log_refusal(int peer, const std::string& npc_name) {
    // At most one line per peer in each interval, so repeated requests cannot flood the log.
    const int64_t now = now_msec();
    auto last = _last_refusal_log.find(peer);
    if (last != _last_refusal_log.end() && now - last->second < REFUSAL_LOG_INTERVAL_MS) return;
    _last_refusal_log[peer] = now;
    // The name comes from the client, so control characters are removed and its length cut before
    // it is logged.
    const std::string shown = ChatText::cut(ChatText::without_controls(npc_name), 32);
    engine::log_info(
        format_text("[ARENE] entrée refusée au pair %d (PNJ %s introuvable ou trop loin)", peer, shown.c_str()));
}

// Exchanges a token for an entry pass and tells the client to enter. The avatar and its distance
// to the named NPC are checked before anything is taken.
void ArenaManager::server_request_pass(int peer, const std::string& npc_name) {
    DungeonManager* d = dungeons();
    if (!_world || !d) return;
    if (!_world->has_avatar(peer, true) || !_world->npc_near(peer, npc_name, true)) {
        log_refusal(peer, npc_name);
        return;
    }
    engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    // A pass already bought still waits: asking again costs nothing and only answers again.
    if (!d->instances().holds_pass_for(peer, arena_zone())) {
        // Without a token the request ends here, with no pass and no answer. The save follows the
        // payment at once, so the spent token is stored with the character.
        if (!_world->take_token(peer)) return;
        d->instances().grant_pass(peer, arena_zone());
        _world->save_character(peer);
    }
    if (s && s->has_transport()) s->call_remote_to(peer, this, "_pass_granted", npc_name);
}

// Takes a waiting run to its first intermission. Requests for an unknown zone, from a non-member
// or for a run already started are dropped, so when two members ask together only the first
// counts.
void ArenaManager::server_request_start(int peer, const std::string& zone) {
    DungeonManager* d = dungeons();
    auto it = _runs.find(zone);
    if (!_world || !d || it == _runs.end() || !d->instances().instance(zone)) return;
    if (!d->instances().is_member(zone, peer) || it->second.phase != Phase::WAITING) return;
    if (!_world->has_avatar(peer, true) || !_world->npc_near(peer, "", false)) return;
    // Waves with nothing to draw would run the clock for nothing.
    if (pool().empty()) return;
    Run& r = it->second;
    const int64_t now = now_msec();
    r.phase = Phase::INTERMISSION;
    // The first pause is added on top of the playing time, so START_TIME_MS is still left when
    // wave 1 appears.
    r.deadline = now + START_TIME_MS + INTERMISSION_MS;
    r.next_wave = now + INTERMISSION_MS;
    const std::vector<int> members = members_of(zone);
    for (int member : members) join(r, member);
    engine::log_info(format_text("[ARENE] %s lancée (%d joueurs)", zone.c_str(), static_cast<int>(members.size())));
    plan(zone, r);
    send_state_to_members(zone, r);
}

// The peer comes from the session and not from the arguments, so a client can ask only for itself.
// The name's length is bounded before it is used.
void ArenaManager::_request_pass(const std::string& npc_name) {
    const int peer = client_sender();
    if (!peer || npc_name.empty() || npc_name.size() > NPC_NAME_MAX) return;
    server_request_pass(peer, npc_name);
}

void ArenaManager::_request_start(const std::string& zone) {
    const int peer = client_sender();
    if (!peer || zone.empty() || zone.size() > ZONE_ARG_MAX) return;
    server_request_start(peer, zone);
}

// --- server: waves --------------------------------------------------------------------------

void ArenaManager::plan(const std::string& zone, Run& r) {
    // Draws the scenes of the wave after the current one and sends them to the members, so their
    // clients know them before the monsters appear. The size is an estimate from the characters
    // present now; spawn_wave counts again.
    r.planned.clear();
    const std::vector<const PoolEntry*> drawn = candidates(pool(), r.wave + 1);
    if (!drawn.empty()) {
        const DungeonManager* d = dungeons();
        const int size = wave_size(r.wave + 1, d ? d->characters_in_instance(zone) : 1);
        for (int i = 0; i < size; ++i)
            r.planned.push_back(drawn[static_cast<size_t>(_random.range_int(0, drawn.size() - 1))]->path);
    }
    for (int member : members_of(zone)) send_plan(member, r);
}

void ArenaManager::send_plan(int peer, const Run& r) {
    engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    if (r.planned.empty() || !s || !s->has_transport() || !s->is_peer_connected(peer)) return;
    // Each scene is sent once, in order of first appearance: a plan of A, B, A, A sends A and B.
    Variant once = Variant::array();
    for (const std::string& path : r.planned)
        if (std::find(once.begin(), once.end(), Variant(path)) == once.end()) once.push_back(path);
    s->call_remote_to(peer, this, "_prefetch_wave", once);
}

// Picks random points in the outline's bounding box until one lies inside, away from the edge, on
// open ground and far from the players. The draws are limited, so a crowded or narrow zone still
// gets an answer.
Vec2 ArenaManager::spawn_point(const std::string& zone) {
    const std::vector<Vec2> outline = _world ? _world->zone_outline(zone) : std::vector<Vec2>{};
    const Vec2 fallback = _world ? _world->zone_spawn(zone) : Vec2{};
    // Fewer than three points enclose no area.
    if (outline.size() < 3) return fallback;
    double min_x = outline[0].x, max_x = outline[0].x, min_y = outline[0].y, max_y = outline[0].y;
    for (const Vec2& p : outline) {
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }
    std::vector<Vec2> avatars;
    // _world is set here: without it the outline is empty and the method has already returned.
    for (int member : members_of(zone))
        if (auto at = _world->avatar_position(member)) avatars.push_back(*at);
    std::optional<Vec2> best;
    for (int i = 0; i < SPAWN_POINT_DRAWS; ++i) {
        const Vec2 p{_random.range_real(min_x, max_x), _random.range_real(min_y, max_y)};
        if (!MapLimit::is_inside(outline, p) || MapLimit::edge_distance(outline, p) < SPAWN_EDGE_MARGIN ||
            !_world->is_open_ground(zone, p, SPAWN_CLEARANCE))
            continue;
        // A valid point too close to a player is kept as second choice, ahead of the zone's spawn.
        // The last one found wins.
        best = p;
        const bool crowded = std::any_of(avatars.begin(), avatars.end(),
                                         [&p](const Vec2& a) { return a.distance_to(p) < SPAWN_MIN_PLAYER_DISTANCE; });
        if (!crowded) return p;
    }
    return best.value_or(fallback);
}

void ArenaManager::spawn_wave(const std::string& zone, Run& r) {
    // Raised first, so that r.wave is now the wave that plan prepared as r.wave + 1.
    ++r.wave;
    // Taken out of the run because plan refills that list at the end of this method.
    std::vector<std::string> planned = std::move(r.planned);
    r.planned.clear();
    const DungeonManager* d = dungeons();
    const int size = wave_size(r.wave, d ? d->characters_in_instance(zone) : 1);
    std::optional<std::vector<const PoolEntry*>> drawn;
    std::vector<std::string> names;
    r.monsters.clear();
    for (int slot = 0; slot < size; ++slot) {
        std::string scene;
        if (static_cast<size_t>(slot) < planned.size()) {
            scene = planned[static_cast<size_t>(slot)];
        } else {
            // Slots beyond the plan are drawn now. If 5 were planned and a new arrival raises the
            // size to 7, slots 5 and 6 come from here; if the size fell to 4, the fifth planned
            // scene is dropped.
            if (!drawn) drawn = candidates(pool(), r.wave);
            if (drawn->empty()) break;
            scene = (*drawn)[static_cast<size_t>(_random.range_int(0, drawn->size() - 1))]->path;
        }
        Variant payload = {{"scene_path", scene},
                           {"position", engine::vec2_to_variant(spawn_point(zone))},
                           {"zone", zone},
                           {"child_overrides", {{"AI", {{"aggro_range", ARENA_AGGRO_RANGE}}}}},
                           {"meta", {{"no_loot", true}}}};
        engine::Node* monster = _world ? _world->spawn_monster(std::move(payload)) : nullptr;
        // A monster that cannot be spawned leaves its slot empty, so the wave may be smaller than
        // its size.
        if (!monster) continue;
        r.monsters.emplace_back(monster);
        _world->engage(*monster);
        names.push_back(file_stem(scene));
    }
    // tick needs this count to tell a beaten wave from one that never appeared.
    r.spawned = static_cast<int>(r.monsters.size());
    r.phase = Phase::RUNNING;
    std::string joined;
    for (const std::string& n : names) joined += (joined.empty() ? "" : ", ") + n;
    engine::log_info(
        format_text("[ARENE] %s vague %d : %d monstres (%s)", zone.c_str(), r.wave, r.spawned, joined.c_str()));
    // Planned while this wave is being fought, which gives the clients the whole fight to prepare
    // the next.
    plan(zone, r);
    send_state_to_members(zone, r);
}

void ArenaManager::free_monsters(Run& r) {
    // A reference whose monster is already gone yields null and is skipped.
    for (const engine::NodeRef<engine::Node>& ref : r.monsters)
        if (engine::Node* m = ref.get()) m->delete_later();
    r.monsters.clear();
}

// Ends a run whose time is up, in a fixed order: members see the final state, participants are
// paid, the run is recorded, and only then are the members moved out. The entry stays in _runs
// until the instance closes.
void ArenaManager::finish(const std::string& zone, Run& r) {
    r.phase = Phase::FINISHED;
    free_monsters(r);
    engine::log_info(format_text("[ARENE] %s terminée : %d vagues", zone.c_str(), r.cleared));
    send_state_to_members(zone, r);
    // Emptied before anyone is moved, so that on_member_left finds no participant and pays nobody
    // again.
    const std::set<int> paid = std::move(r.participants);
    r.participants.clear();
    for (int peer : paid) reward(r, peer, TIME_UP_REASON);
    record(r);
    // The run is not touched from here on: moving the last member out may close the instance and
    // erase it.
    const std::string exit = DungeonManager::zone_path(EXIT_SCENE);
    for (int member : members_of(zone))
        if (_world && _world->has_avatar(member, true)) _world->send_to_zone(member, exit);
}

// The flag lets a run be recorded once only, whichever of finish and on_instance_closed comes
// first.
void ArenaManager::record(Run& r) {
    if (r.recorded) return;
    r.recorded = true;
    DungeonManager* d = dungeons();
    if (!d) return;
    Variant players = Variant::array();
    for (const auto& [key, entry] : r.roster) players.push_back(entry);
    d->record_arena(arena_zone(), r.cleared, players);
}

// Pays one peer for the waves cleared up to now and tells it so. Without an avatar there is nobody
// to pay, and nothing is marked.
void ArenaManager::reward(Run& r, int peer, const std::string& reason) {
    if (!_world || !_world->has_avatar(peer, false)) return;
    std::string line = Loc::fill(r.cleared > 1 ? "%s Arène : %d vagues vaincues." : "%s Arène : %d vague vaincue.",
                                 {reason, std::to_string(r.cleared)});
    // Returning before the peer is marked as rewarded keeps its claim open: someone who leaves at
    // 0 waves and comes back can still be paid for 3 later.
    if (r.cleared <= 0) {
        _world->tell(peer, line + " Aucune récompense : il faut vaincre au moins une vague.");
        return;
    }
    // Paid once per run, however often the peer came and went.
    if (!r.rewarded.insert(peer).second) return;
    const Rewards due = rewards_for(r.cleared, _random);
    std::vector<std::string> given = _world->give(peer, due.sivres, due.items);
    _world->save_character(peer);
    std::string list = std::to_string(due.sivres) + " sivres";
    for (const std::string& name : given) list += ", " + name;
    _world->tell(peer, line + Loc::fill(" Récompenses : %s.", {list}));
}

void ArenaManager::tick() {
    const int64_t now = now_msec();
    // The names are copied because finish can lead to runs being erased during the loop; each run
    // is looked up again for the same reason.
    std::vector<std::string> zones;
    for (const auto& [zone, r] : _runs) zones.push_back(zone);
    for (const std::string& zone : zones) {
        auto it = _runs.find(zone);
        if (it == _runs.end()) continue;
        Run& r = it->second;
        if (r.phase == Phase::INTERMISSION) {
            // The clock is tested before the next wave, so no wave starts once time is up.
            if (now >= r.deadline)
                finish(zone, r);
            else if (now >= r.next_wave)
                spawn_wave(zone, r);
        } else if (r.phase == Phase::RUNNING) {
            // A monster counts as beaten when it is dead or its node is gone.
            const bool alive = std::any_of(r.monsters.begin(), r.monsters.end(), [this](const auto& ref) {
                engine::Node* m = ref.get();
                return m && !(_world && _world->is_dead(*m));
            });
            // A wave that spawned nothing was never fought: it waits for the clock.
            if (!alive && r.spawned > 0) {
                ++r.cleared;
                // Victory is tested before the deadline, so a wave beaten on the very tick when
                // time runs out still counts, and its bonus moves the deadline forward.
                r.deadline += WAVE_BONUS_MS;
                r.phase = Phase::INTERMISSION;
                r.next_wave = now + INTERMISSION_MS;
                r.monsters.clear();
                send_state_to_members(zone, r);
            } else if (now >= r.deadline) {
                finish(zone, r);
            }
        }
    }
}

void ArenaManager::fixed_update(double) {
    if (!_runs.empty() && is_server()) tick();
}

// --- states ---------------------------------------------------------------------------------

void ArenaManager::send_state(int peer, const std::string& zone, const Run& r) {
    engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    if (!s || !s->has_transport() || !s->is_peer_connected(peer)) return;
    const int64_t now = now_msec();
    const bool pause = r.phase == Phase::INTERMISSION;
    // During a pause the coming wave is shown: after wave 2 is cleared, the client reads 3.
    const int64_t shown = pause ? r.wave + 1 : r.wave;
    const int64_t left = active(r) ? std::max<int64_t>(r.deadline - now, 0) : 0;
    const int64_t next = pause ? std::max<int64_t>(r.next_wave - now, 0) : 0;
    s->call_remote_to(peer, this, "_receive_state", zone, static_cast<int64_t>(r.phase), shown,
                      static_cast<int64_t>(r.cleared), left, next);
}

void ArenaManager::send_state_to_members(const std::string& zone, const Run& r) {
    for (int member : members_of(zone)) send_state(member, zone, r);
}

// --- client ---------------------------------------------------------------------------------

void ArenaManager::request_pass(engine::Node& npc) {
    engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    if (s && s->has_transport()) {
        if (!s->is_server() && npc.name().size() <= NPC_NAME_MAX)
            s->call_remote_to(Transport::SERVER_PEER, this, "_request_pass", npc.name());
        return;
    }
    // Offline no run exists: the entrance lets the player in and takes no token for it.
    if (auto* entrance = dynamic_cast<ArenaNpc*>(&npc)) entrance->enter_arena();
}

// Needs own_zone to be set, as it names the arena to start; the server checks membership again.
void ArenaManager::request_start() {
    engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    const std::string zone = own_zone ? own_zone() : std::string();
    if (!s || !s->has_transport() || s->is_server() || zone.empty() || zone.size() > ZONE_ARG_MAX) return;
    s->call_remote_to(Transport::SERVER_PEER, this, "_request_start", zone);
}

// The server returns the NPC's name, which finds the entrance to go through. Only the first match
// is used, and nothing happens if that entrance is no longer in the tree.
void ArenaManager::_pass_granted(const std::string& npc_name) {
    const engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    if (!s || s->sender_id() != Transport::SERVER_PEER || !tree() || npc_name.size() > NPC_NAME_MAX) return;
    for (engine::Node* npc : tree()->nodes_in_group(ArenaNpc::GROUP))
        if (npc->name() == npc_name)
            if (auto* entrance = dynamic_cast<ArenaNpc*>(npc)) {
                entrance->enter_arena();
                return;
            }
}

void ArenaManager::_receive_state(const std::string& zone, int64_t phase, int64_t wave, int64_t cleared,
                                  int64_t time_left, int64_t next_wave) {
    const engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    // The phase must be 0 to 3 before it is cast to the enum.
    if (!s || s->sender_id() != Transport::SERVER_PEER || zone.size() > ZONE_ARG_MAX || phase < 0 || phase > 3) return;
    const int64_t now = now_msec();
    // Bounding the numbers to 32 bits lets them fit an int and keeps the sums with the local clock
    // from overflowing.
    constexpr int64_t LIMIT = std::numeric_limits<int32_t>::max();
    _state.zone = zone;
    _state.phase = static_cast<Phase>(phase);
    _state.wave = static_cast<int>(std::clamp<int64_t>(wave, 0, LIMIT));
    _state.cleared = static_cast<int>(std::clamp<int64_t>(cleared, 0, LIMIT));
    _state.deadline = now + std::clamp<int64_t>(time_left, 0, LIMIT);
    _state.next_wave = now + std::clamp<int64_t>(next_wave, 0, LIMIT);
    _has_state = true;
}

void ArenaManager::_prefetch_wave(const Variant& scenes) {
    const engine::MultiplayerSession* s = engine::MultiplayerSession::of(this);
    if (!s || s->sender_id() != Transport::SERVER_PEER || !scenes.is_array() || scenes.size() > PREFETCH_MAX) return;
    std::vector<std::string> paths;
    for (const Variant& v : scenes) {
        // One bad entry rejects the whole list, and the previous plan stays in place.
        if (!v.is_string() || v.get_ref<const std::string&>().size() > ZONE_ARG_MAX) return;
        paths.push_back(v.get<std::string>());
    }
    // Stored before the signal, so that listeners reading _planned_wave see the new plan; the
    // local list is then moved out.
    _planned_wave = paths;
    wave_planned.emit(std::move(paths));
}

// The last received state, with its times counted down to now at each call. Empty until a state
// has arrived, and also when the player is in another zone, so an arena left behind no longer
// shows.
std::optional<ArenaManager::LocalInfo> ArenaManager::local_info() const {
    if (!_has_state) return std::nullopt;
    const std::string zone = own_zone ? own_zone() : std::string();
    if (zone.empty() || zone != _state.zone) return std::nullopt;
    const int64_t now = now_msec();
    LocalInfo info;
    info.phase = _state.phase;
    info.wave = _state.wave;
    info.cleared = _state.cleared;
    const bool live = _state.phase == Phase::INTERMISSION || _state.phase == Phase::RUNNING;
    info.time_left_ms = live ? std::max<int64_t>(_state.deadline - now, 0) : 0;
    info.next_wave_ms = _state.phase == Phase::INTERMISSION ? std::max<int64_t>(_state.next_wave - now, 0) : 0;
    return info;
}

// The phase as 0 to 3, or -1 when local_info has nothing to show.
int ArenaManager::local_phase() const {
    const auto info = local_info();
    return info ? static_cast<int>(info->phase) : -1;
}

// One line of HUD text, or an empty string outside an arena. Seconds to the next wave are rounded
// up like the clock, so 3200 ms shows as 4.
std::string ArenaManager::hud_text() const {
    const auto info = local_info();
    if (!info) return {};
    const std::string wave = std::to_string(info->wave);
    const std::string cleared = std::to_string(info->cleared);
    switch (info->phase) {
        case Phase::WAITING: return Loc::t("Arène : parle au Maître de l'arène pour lancer les vagues");
        case Phase::INTERMISSION:
            return Loc::fill(
                Loc::t("Arène · Vague %d dans %d s · Temps %s · Vaincues : %d"),
                {wave, std::to_string((info->next_wave_ms + 999) / 1000), clock_text(info->time_left_ms), cleared});
        case Phase::RUNNING:
            return Loc::fill(Loc::t("Arène · Vague %d · Temps %s · Vaincues : %d"),
                             {wave, clock_text(info->time_left_ms), cleared});
        case Phase::FINISHED:
            return Loc::fill(info->cleared > 1 ? Loc::t("Arène terminée : %d vagues vaincues")
                                               : Loc::t("Arène terminée : %d vague vaincue"),
                             {cleared});
    }
    return {};
}

const engine::RemoteMethodTable& ArenaManager::remote_methods() const {
    using engine::RemoteAccess;
    // Built once and shared by all instances. The names must match those given to call_remote_to.
    // The two requests stay open to clients and therefore check their sender through
    // client_sender; the other three are the server's answers.
    static const engine::RemoteMethodTable table =
        engine::RemoteMethodTable::build<ArenaManager>()
            .add("_request_pass", &ArenaManager::_request_pass)
            .add("_pass_granted", &ArenaManager::_pass_granted, RemoteAccess::server_only)
            .add("_request_start", &ArenaManager::_request_start)
            .add("_receive_state", &ArenaManager::_receive_state, RemoteAccess::server_only)
            .add("_prefetch_wave", &ArenaManager::_prefetch_wave, RemoteAccess::server_only);
    return table;
}

}  // namespace velmora::game
