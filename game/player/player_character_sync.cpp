// Transform sync and zone presence: the controlling process reports, the server judges,
// applies and relays, the replicas take what they are told; the zone report and its
// broadcast.
#include "game/player/player_character.hpp"

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/math/direction.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/avatar_walker.hpp"

namespace velmora::game {

using engine::format_text;
using engine::Vec2;

namespace {
bool moved_from(const std::optional<Vec2>& last, Vec2 p) {
    return !last || last->distance_squared_to(p) >= PlayerCharacter::MOVED_THRESHOLD_SQUARED;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Transform
// ---------------------------------------------------------------------------------------

void PlayerCharacter::send_transform() {
    NetworkManager* network = NetworkManager::of(this);
    if (!network || !network->is_active() || !is_controlled_here()) return;
    const Vec2 p = position();
    const int facing = _animator.last_direction_index;
    // The walk child walks clicks and joysticks; the avatar's own flags are the server's.
    const bool walking = moving || joystick_walking || _walker->moving || _walker->joystick_walking;
    const int64_t now = now_msec();
    const bool changed = facing != _last_sent.facing || walking != _last_sent.walking;
    const int64_t interval = moved_from(_last_sent.position, p) ? NET_SEND_INTERVAL_MSEC : NET_SEND_IDLE_MSEC;
    if (!changed && _last_sent.position && now - _last_sent.msec < interval) return;
    _last_sent = {p, facing, walking, now};
    if (network->is_host()) {
        server_report_transform(p, facing, walking, 0);
        return;
    }
    network->session()->call_remote_to(engine::Transport::SERVER_PEER, this, "_report_transform",
                                       engine::compact_position(p), facing, walking);
}

void PlayerCharacter::_report_transform(Vec2 pos, int facing, bool walking) {
    auto* session = engine::MultiplayerSession::of(this);
    if (!session) return;
    const int sender = session->sender_id();
    // Only a peer reaches this remotely; the server's own reports come in as local calls.
    if (sender <= engine::Transport::SERVER_PEER) return;
    server_report_transform(pos, facing, walking, sender);
}

void PlayerCharacter::server_report_transform(Vec2 pos, int facing, bool walking, int sender) {
    NetworkManager* network = NetworkManager::of(this);
    if (!network || !network->is_host() || is_queued_for_deletion()) return;
    // A remote report counts only from the avatar's owner: never for a hero, whose
    // transform the server itself produces.
    if (sender != 0 && (sender != authority_peer() || hero_owner_of(this))) return;
    if (!pos.is_finite() || facing < 0 || facing >= engine::DIRECTION_COUNT) return;
    // Until the private state is set up the reference is the spawn point and the avatar
    // is not yet the server's to move.
    if (sender != 0 && !server_state_ready) return;
    // A modified client must not revive where it died: the server places the dead.
    if (sender != 0 && !accepts_transform_reports()) return;
    const int64_t now = now_msec();
    const bool changed = facing != _last_relayed.facing || walking != _last_relayed.walking;
    if (!changed && !moved_from(_last_relayed.position, pos) && now - _last_relayed.msec < NET_RELAY_IDLE_MSEC) return;
    if (sender != 0 && !_server_accept_position(pos)) return;
    if (!_last_activity_position || _last_activity_position->distance_to(pos) > ACTIVITY_THRESHOLD) {
        _last_activity_position = pos;
        if (sender != 0) network->mark_active(sender);
    }
    apply_transform(pos, facing, walking);
    if (now - _last_relayed.msec >= NET_RELAY_INTERVAL_MSEC || !_last_relayed.position) {
        relay_transform();
    } else if (changed) {
        // A change inside the window goes when the window ends, with the transform then.
        _relay_pending = true;
        set_update_enabled(true);
    }
}

void PlayerCharacter::relay_transform() {
    _relay_pending = false;
    _last_relayed = {position(), _animator.last_direction_index, _walking, now_msec()};
    auto* session = engine::MultiplayerSession::of(this);
    if (!session || !session->has_transport()) return;
    const std::vector<int> to = relay_receivers();
    if (!to.empty())
        session->call_remote_many(to, this, "_network_sync", engine::compact_position(position()),
                                  _animator.last_direction_index, _walking);
}

std::vector<int> PlayerCharacter::relay_receivers() const {
    NetworkManager* network = NetworkManager::of(this);
    if (!network) return {};
    const int authority = authority_peer();
    std::vector<int> out;
    for (int peer : network->visibility().peers_in_zone(current_zone))
        if (peer != engine::Transport::SERVER_PEER && peer != authority &&
            network->visibility().zone_visible_to(this, peer))
            out.push_back(peer);
    return out;
}

void PlayerCharacter::update(double delta) {
    (void)delta;
    if (_relay_pending && now_msec() - _last_relayed.msec >= NET_RELAY_INTERVAL_MSEC) relay_transform();
    if (!_relay_pending && !class_visuals_pending()) set_update_enabled(false);
}

void PlayerCharacter::fixed_update(double delta) {
    (void)delta;
    // The walk of this step (when there is one) runs before; the report closes the step.
    send_transform();
}

void PlayerCharacter::_network_sync(Vec2 pos, int facing, bool walking) {
    auto* session = engine::MultiplayerSession::of(this);
    if (!session || session->sender_id() > engine::Transport::SERVER_PEER) return;
    if (is_controlled_here() || !pos.is_finite() || facing < 0 || facing >= engine::DIRECTION_COUNT) return;
    apply_transform(pos, facing, walking);
}

void PlayerCharacter::apply_transform(Vec2 pos, int facing, bool walking) {
    const bool turned = facing != _animator.last_direction_index || walking != _walking;
    engine::WorldNode::set_position(pos);
    _animator.last_direction_index = facing;
    _walking = walking;
    NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_dedicated_server) return;
    // Someone else's avatar changing its gait or facing, for whoever reads the client's journal.
    if (turned && is_remote_avatar())
        engine::log_debug(format_text("[AVATAR] %s (%s) : %s, face %d, en (%.0f, %.0f)", name().c_str(),
                                      character_name.c_str(), walking ? "marche" : "immobile", facing, pos.x, pos.y));
    if (cast_lock_timer() <= 0) set_animation(walking ? "walk" : "idle", facing);
}

// ---------------------------------------------------------------------------------------
// Zone
// ---------------------------------------------------------------------------------------

void PlayerCharacter::set_current_zone(const std::string& zone_path) {
    NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_active() && network->is_host()) {
        // The server moves what it controls itself and tells the peers.
        server_zone_report(zone_path, 0);
        return;
    }
    current_zone = zone_path;
    refresh_visibility();
    if (!network || !network->is_active()) return;
    network->session()->call_remote_to(engine::Transport::SERVER_PEER, this, "_report_zone", zone_path);
}

void PlayerCharacter::_report_zone(const std::string& zone_path) {
    NetworkManager* network = NetworkManager::of(this);
    if (!network || !network->is_host()) return;
    const int sender = network->session()->sender_id();
    // A local call (0) would pass as the server's own; only a peer reaches this remotely.
    if (sender <= engine::Transport::SERVER_PEER) return;
    server_zone_report(zone_path, sender);
}

void PlayerCharacter::server_zone_report(const std::string& zone_path, int sender) {
    NetworkManager* network = NetworkManager::of(this);
    if (!network || !network->is_host() || is_queued_for_deletion()) return;
    // Only the owner moves its avatar; 0 is the server's own call.
    if (sender != 0 && (sender != authority_peer() || hero_owner_of(this))) return;
    if (zone_path.size() > ZONE_PATH_MAX) return;
    const int64_t now = now_msec();
    if (sender != 0) {
        // A change fans out reliably to the zone: a flood of them is not the owner's to
        // impose on the others.
        if (_last_zone_report_msec >= 0 && now - _last_zone_report_msec < ZONE_REPORT_MIN_INTERVAL_MSEC) return;
        _last_zone_report_msec = now;
    }
    const bool changed = zone_path != current_zone;
    // The same zone again tells nobody anything; it must not keep an idle peer in, nor wipe
    // the movement check's running violation (a report every half second would then keep a
    // client moving through walls from ever being put back).
    if (!changed && sender != 0) return;
    if (sender != 0) network->mark_active(sender);
    const std::string previous = current_zone;
    if (changed && sender != 0 && !_server_zone_change_allowed(zone_path)) {
        engine::log_info(format_text("Serveur dédié : %s, changement de zone refusé (%s -> %s)", character_name.c_str(),
                                     current_zone.c_str(), zone_path.c_str()));
        server_send_to_zone(DungeonManager::strip_instance_key(current_zone));
        return;
    }
    if (auto* session = network->session(); session && session->has_transport())
        session->call_remote(this, "_network_zone", zone_path);
    server_apply_zone(zone_path);
    if (sender != 0) {
        _validation.clear_hold_and_violation();
        // Out of a dungeon the player comes out beside its gatekeeper, far from any spawn.
        std::optional<Vec2> spot = _admin_arrival_spot;
        if (!spot && tree())
            spot = DungeonManager::return_spot(
                *tree(), previous, zone_path,
                network->zones().hosted_zone_root(DungeonManager::strip_instance_key(zone_path)));
        _allow_zone_arrival(zone_path, spot);
        _admin_arrival_spot.reset();
        _validation.drop_tickets();
    }
    if (changed) network->spawning().leader_changed_zone(*this, zone_path);
}

void PlayerCharacter::_network_zone(const std::string& zone_path) {
    NetworkManager* network = NetworkManager::of(this);
    if (!network || network->is_host() || zone_path.size() > ZONE_PATH_MAX) return;
    auto* session = network->session();
    const int sender = session ? session->sender_id() : 0;
    if (sender > engine::Transport::SERVER_PEER) return;
    // The controlling client set its zone itself.
    if (is_controlled_here()) return;
    current_zone = zone_path;
    refresh_visibility();
}

void PlayerCharacter::server_apply_zone(const std::string& zone_path) {
    NetworkManager* network = NetworkManager::of(this);
    if (!network) return;
    const bool changed = zone_path != current_zone;
    current_zone = zone_path;
    network->zones().ensure_zone_loaded(zone_path);
    if (network->is_dedicated_server) network->zones().place_in_zone_space(this);
    if (changed) network->visibility().on_avatar_zone_changed(this);
}

void PlayerCharacter::refresh_visibility() {
    NetworkManager* network = NetworkManager::of(this);
    if (!network || is_controlled_here()) return;
    if (auto shown = network->visibility().drawn_here(current_zone)) set_visible(*shown);
}

}  // namespace velmora::game
