// The server's side of an avatar's movement: judging reported positions, moving the avatar
// itself (forced positions and zones), travel tickets and the zone-change permission.
#include "game/player/player_character.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/combat/character_stats.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/zone/map_limit.hpp"
#include "game/zone/zone_loader.hpp"
#include "game/zone/zone_nav.hpp"

namespace velmora::game {

using engine::format_text;
using engine::Vec2;

namespace {
std::string point_text(Vec2 p) { return format_text("(%g, %g)", p.x, p.y); }

// The file name of a zone path, as the console lines show zones.
std::string zone_file_name(const std::string& zone_path) {
    const std::string base = DungeonManager::strip_instance_key(zone_path);
    const size_t slash = base.find_last_of('/');
    return slash == std::string::npos ? base : base.substr(slash + 1);
}
}  // namespace

// The factor defaults to 1 while there are no stats. A negative or non-finite speed counts as 0,
// since an infinite one would lift the limit altogether. A speed of 120 with a factor of 1.5 gives
// 180.
double PlayerCharacter::move_max_speed() const {
    const CharacterStats* s = stats();
    const double factor = s ? s->movement_speed_factor() : 1.0;
    const double base = std::isfinite(speed) ? std::max(0.0, speed) : 0.0;
    return base * factor;
}

// Measures how far the zone's limits would pull the point back. A point already inside is
// unchanged by the clamp, giving distance 0; one slightly outside still passes within the margin.
// Outside the tree there are no limits to ask, so the point passes.
bool PlayerCharacter::_in_zone_bounds(Vec2 position) const {
    if (!is_inside_tree()) return true;
    const Vec2 clamped = MapLimit::clamp_position(tree(), position, current_zone);
    return clamped.distance_to(position) <= MovementValidation::MOVE_BOUNDS_MARGIN;
}

// Bundles what the judge needs to know of the zone. The in_bounds callback keeps a pointer to this
// avatar and reads its current zone when called, so the facts must not outlive the avatar;
// line_clear holds its own copy of the zone path.
MovementValidation::ZoneFacts PlayerCharacter::zone_facts() const {
    MovementValidation::ZoneFacts facts;
    facts.in_bounds = [this](Vec2 p) { return _in_zone_bounds(p); };
    engine::NodeTree* t = tree();
    const std::string zone = current_zone;
    // Walls, not the walk's margin: an avatar pushed against a wall must still move along it.
    facts.line_clear = [t, zone](Vec2 a, Vec2 b) {
        // With no tree, zone or navigation data, the line counts as clear: movement is not refused
        // for want of a map.
        const ZoneNav* nav = t && !zone.empty() ? ZoneNav::for_zone(t, zone) : nullptr;
        return !nav || nav->line_walkable(a, b);
    };
    if (NetworkManager* network = NetworkManager::of(this))
        facts.spawn_point = network->spawning().zone_spawn_point(current_zone);
    return facts;
}

// Returns true only for an accepted report. Two of the refusals also put the avatar back through
// server_force_position; the plain one leaves it where it stands and sends nothing.
bool PlayerCharacter::_server_accept_position(Vec2 pos) {
    const MovementValidation::ZoneFacts facts = zone_facts();
    // Read before judge() runs, so the log and the correction name the point held before this
    // report, whatever judging does to the stored state.
    const Vec2 reference = _validation.reference();
    switch (_validation.judge(pos, now_msec(), move_max_speed(), facts)) {
        case MovementValidation::Verdict::accepted: return true;
        case MovementValidation::Verdict::refused: return false;
        case MovementValidation::Verdict::refused_correct_to_reference:
            engine::log_info(format_text("Serveur dédié : %s replacé (déplacement refusé vers %s depuis %s)",
                                         character_name.c_str(), point_text(pos).c_str(),
                                         point_text(reference).c_str()));
            server_force_position(reference);
            return false;
        case MovementValidation::Verdict::refused_correct_to_spawn:
            engine::log_info(format_text(
                "Serveur dédié : %s arrivé dans %s hors des points autorisés (%s, avant %s) : replacé au point "
                "d'apparition %s",
                character_name.c_str(), zone_file_name(current_zone).c_str(), point_text(pos).c_str(),
                point_text(reference).c_str(), point_text(*facts.spawn_point).c_str()));
            // This verdict must come only with a spawn point in the facts, because the optional is
            // dereferenced here and in the log line.
            server_force_position(*facts.spawn_point);
            return false;
    }
    return false;
}

// Gives the check a new starting point without moving the avatar or telling its owner.
void PlayerCharacter::server_reset_move_ref(Vec2 pos) { _validation.reset_reference(pos, now_msec()); }

void PlayerCharacter::server_allow_jump(Vec2 center, double radius, double seconds, bool from_spell) {
    _validation.allow_jump(center, radius, seconds, from_spell, now_msec());
}

// Moves the server's copy first, then tells a remote owner to follow with _forced_move. A
// non-finite position changes nothing.
bool PlayerCharacter::server_force_position(Vec2 pos) {
    if (!pos.is_finite()) return true;
    engine::WorldNode::set_position(pos);
    // The check learns of the move in the same call, so its record and the avatar's place change
    // together and later reports are not measured from the old spot.
    _validation.forced_position(pos, now_msec());
    // A hero is walked here and not by a remote owner, so its walk is stopped on the spot and no
    // message goes out.
    if (hero_owner_of(this)) {
        moving = false;
        interrupt_movement();
        return true;
    }
    auto* session = engine::MultiplayerSession::of(this);
    const int owner = authority_peer();
    if (session && session->has_transport() && session->is_server() && owner != engine::Transport::SERVER_PEER)
        session->call_remote_to(owner, this, "_forced_move", pos);
    else
        moving = false;
    return true;
}

// Tickets are kept under the zone path without its instance key, the same form
// _server_zone_change_allowed spends them in. The two must strip alike or no ticket would match.
void PlayerCharacter::grant_travel(const std::string& scene_path, double hold_seconds) {
    _validation.grant_travel(DungeonManager::strip_instance_key(scene_path), hold_seconds, now_msec());
}

// Collects up to three places where an arriving avatar may appear: the zone's spawn, the player's
// own respawn point and one extra spot from the caller.
void PlayerCharacter::_allow_zone_arrival(const std::string& zone_path, std::optional<Vec2> extra_spot, double grace,
                                          bool single_use) {
    NetworkManager* network = NetworkManager::of(this);
    const std::string base = DungeonManager::strip_instance_key(zone_path);
    std::optional<Vec2> spawn = network ? network->spawning().zone_spawn_point(base) : std::nullopt;
    std::optional<Vec2> respawn;
    // The respawn point counts only in its own zone; its coordinates mean nothing in another. The
    // comparison is with the stripped path, so respawn_zone has to be held in that form.
    if (!respawn_zone.empty() && respawn_zone == base) respawn = respawn_position;
    _validation.allow_zone_arrival(now_msec(), grace, spawn, respawn, extra_spot, single_use);
}

// The ticket and the arrival allowance are set before the message leaves, so they are waiting when
// the owner's zone report comes back. Heroes have no client of their own to send and are skipped.
void PlayerCharacter::server_send_to_zone(const std::string& scene_path) {
    NetworkManager* network = NetworkManager::of(this);
    if (!network || !network->is_host() || hero_owner_of(this)) return;
    grant_travel(scene_path);
    // The allowance is for this one arrival: its first accepted report closes it.
    _allow_zone_arrival(scene_path, std::nullopt, MovementValidation::TRAVEL_TICKET_SECONDS, true);
    auto* session = network->session();
    const int owner = authority_peer();
    if (session && session->has_transport() && owner != engine::Transport::SERVER_PEER)
        session->call_remote_to(owner, this, "_forced_zone", scene_path);
}

bool PlayerCharacter::_server_zone_change_allowed(const std::string& zone_path) {
    NetworkManager* network = NetworkManager::of(this);
    if (!network) return false;
    // The path must name a hosted zone as the listing writes it, and a dungeon instance
    // only one the dungeon rules admitted this peer to; the rules below come after.
    if (!network->spawning().zone_change_target_valid(zone_path, authority_peer())) return false;
    const std::string target = DungeonManager::strip_instance_key(zone_path);
    const std::string previous = DungeonManager::strip_instance_key(current_zone);
    if (target == previous) return true;
    // Entry to a dungeon needs no ticket, because the target check above has already asked the
    // dungeon rules.
    if (DungeonManager::is_dungeon_zone(target)) return true;
    // Leaving a dungeon is free only toward the scene it returns to; any other exit needs a
    // ticket.
    if (DungeonManager::is_dungeon_zone(previous) && target == DungeonManager::return_scene_of(previous)) return true;
    // Tickets come last because the moves above need none.
    return _validation.spend_ticket(target, now_msec());
}

void PlayerCharacter::_forced_move(Vec2 pos) {
    auto* session = engine::MultiplayerSession::of(this);
    // Only the machine that controls the avatar obeys; other copies follow the relayed transform.
    if (!session || !session->is_authority(this)) return;
    if (!pos.is_finite() || !is_inside_tree()) return;
    // A move for another zone than the one this client stands in is stale.
    if (MapLimit::clamp_position(tree(), pos).distance_to(pos) > MovementValidation::MOVE_BOUNDS_MARGIN) return;
    // The walk stops where the server put the avatar: a click still under way would walk it
    // on from there, back toward the point the server refused.
    moving = false;
    interrupt_movement();
    _walker->drop_pending_targets();
    engine::WorldNode::set_position(pos);
    // Both targets are set to the new place, the avatar's and the walker's, so neither still
    // points at the old destination.
    target_position = pos;
    _walker->target_position = pos;
}

void PlayerCharacter::_forced_zone(const std::string& scene_path) {
    auto* session = engine::MultiplayerSession::of(this);
    if (!session || !session->is_authority(this)) return;
    if (scene_path.empty() || scene_path.size() > ZONE_PATH_MAX) return;
    // The walk and its pending targets are points in the old scene, so they are dropped before the
    // change.
    moving = false;
    interrupt_movement();
    _walker->drop_pending_targets();
    ZoneLoader::change_scene(tree(), scene_path);
}

}  // namespace velmora::game
