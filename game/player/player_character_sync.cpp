// Transform sync and zone presence: the remote calls of the transform (the state is
// AvatarTransformSync's), the zone report and its broadcast.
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
using engine::Node;
using engine::Vec2;

// ---------------------------------------------------------------------------------------
// Transform (AvatarTransformSync)
// ---------------------------------------------------------------------------------------

void PlayerCharacter::_report_transform(Vec2 pos, int facing, bool walking) {
    auto* session = engine::MultiplayerSession::of(this);
    if (!session) return;
    const int sender = session->sender_id();
    // Only a peer reaches this remotely; the server's own reports come in as local calls.
    if (sender <= engine::Transport::SERVER_PEER) return;
    _transform_sync->server_report(pos, facing, walking, sender);
}

void PlayerCharacter::_network_sync(Vec2 pos, int facing, bool walking) {
    auto* session = engine::MultiplayerSession::of(this);
    if (!session || session->sender_id() > engine::Transport::SERVER_PEER) return;
    _transform_sync->receive_relay(pos, facing, walking);
}

void PlayerCharacter::install_batch_handlers(AvatarBatcher& batcher) {
    batcher.set_handlers(
        [](Node& avatar, Vec2 position, int facing, bool walking) {
            if (auto* a = dynamic_cast<PlayerCharacter*>(&avatar)) a->_network_sync(position, facing, walking);
        },
        [](Node& avatar, double vitality, double max_vitality, double mana, double max_mana, int64_t level) {
            if (auto* a = dynamic_cast<PlayerCharacter*>(&avatar))
                a->_server_vitals(vitality, max_vitality, mana, max_mana, level);
        });
}

void PlayerCharacter::update(double delta) {
    (void)delta;
    if (!_transform_sync->poll_relay() && !class_visuals_pending()) set_update_enabled(false);
}

void PlayerCharacter::fixed_update(double delta) {
    (void)delta;
    // The walk of this step (when there is one) runs before; the report closes the step.
    _transform_sync->send();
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
