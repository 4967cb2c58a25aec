#include "game/player/avatar_transform_sync.hpp"

#include "engine/core/log.hpp"
#include "engine/math/direction.hpp"
#include "engine/net/frame_codec.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/net/avatar_batch.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/player_character.hpp"

namespace velmora::game {

using engine::Vec2;

namespace {
bool moved_from(const std::optional<Vec2>& last, Vec2 p) {
    return !last || last->distance_squared_to(p) >= AvatarTransformSync::MOVED_THRESHOLD_SQUARED;
}
}  // namespace

void AvatarTransformSync::send() {
    NetworkManager* network = NetworkManager::of(&_avatar);
    if (!network || !network->is_active() || !_avatar.controlled_here()) return;
    const Vec2 p = _avatar.position();
    const int facing = _avatar.animator().last_direction_index;
    // The walk child walks clicks and joysticks; the avatar's own flags are the server's.
    const AvatarWalker& walker = _avatar.walker();
    const bool walking = _avatar.moving || _avatar.joystick_walking || walker.moving || walker.joystick_walking;
    const int64_t now = _avatar.now_msec();
    const bool changed = facing != _last_sent.facing || walking != _last_sent.walking;
    const int64_t interval = moved_from(_last_sent.position, p) ? SEND_INTERVAL_MSEC : SEND_IDLE_MSEC;
    if (!changed && _last_sent.position && now - _last_sent.msec < interval) return;
    _last_sent = {p, facing, walking, now};
    if (network->is_host()) {
        server_report(p, facing, walking, 0);
        return;
    }
    network->session()->call_remote_to(engine::Transport::SERVER_PEER, &_avatar, "_report_transform",
                                       engine::compact_position(p), facing, walking);
}

void AvatarTransformSync::server_report(Vec2 pos, int facing, bool walking, int sender) {
    NetworkManager* network = NetworkManager::of(&_avatar);
    if (!network || !network->is_host() || _avatar.is_queued_for_deletion()) return;
    // A remote report counts only from the avatar's owner: never for a hero, whose
    // transform the server itself produces.
    if (sender != 0 && (sender != _avatar.authority_peer() || PlayerCharacter::hero_owner_of(&_avatar))) return;
    if (!pos.is_finite() || facing < 0 || facing >= engine::DIRECTION_COUNT) return;
    // Kept on the grid the relays carry, so every replica ends exactly where it stands here.
    pos = AvatarBatch::on_grid(pos);
    // Until the private state is set up the reference is the spawn point and the avatar
    // is not yet the server's to move.
    if (sender != 0 && !_avatar.server_state_ready) return;
    // A modified client must not revive where it died: the server places the dead.
    if (sender != 0 && !_avatar.life().accepts_transform_reports()) return;
    const int64_t now = _avatar.now_msec();
    const bool changed = facing != _last_relayed.facing || walking != _last_relayed.walking;
    if (!changed && !moved_from(_last_relayed.position, pos) && now - _last_relayed.msec < RELAY_IDLE_MSEC) return;
    if (sender != 0 && !_avatar._server_accept_position(pos)) return;
    if (!_last_activity_position || _last_activity_position->distance_to(pos) > ACTIVITY_THRESHOLD) {
        _last_activity_position = pos;
        if (sender != 0) network->mark_active(sender);
    }
    apply(pos, facing, walking);
    if (now - _last_relayed.msec >= RELAY_INTERVAL_MSEC || !_last_relayed.position) {
        relay();
    } else if (changed) {
        // A change inside the window goes when the window ends, with the transform then.
        _relay_pending = true;
        _avatar.set_update_enabled(true);
    }
}

bool AvatarTransformSync::poll_relay() {
    if (_relay_pending && _avatar.now_msec() - _last_relayed.msec >= RELAY_INTERVAL_MSEC) relay();
    return _relay_pending;
}

void AvatarTransformSync::relay() {
    _relay_pending = false;
    const int facing = _avatar.animator().last_direction_index;
    _last_relayed = {_avatar.position(), facing, _walking, _avatar.now_msec()};
    auto* session = engine::MultiplayerSession::of(&_avatar);
    if (!session || !session->has_transport()) return;
    std::vector<int> to = relay_receivers();
    NetworkManager* network = NetworkManager::of(&_avatar);
    if (network && !to.empty())
        network->visibility().relay_pace().keep_due(_avatar, _avatar.position(), facing, _walking, _avatar.now_msec(),
                                                    network->visibility(), to);
    if (to.empty()) return;
    if (network && _avatar.relay_id != 0)
        network->avatar_batcher().queue_relay(_avatar.relay_id, to, _avatar.position(), facing, _walking);
    else
        session->call_remote_many(to, &_avatar, "_network_sync", engine::compact_position(_avatar.position()), facing,
                                  _walking);
}

std::vector<int> AvatarTransformSync::relay_receivers() const {
    NetworkManager* network = NetworkManager::of(&_avatar);
    if (!network) return {};
    const int authority = _avatar.authority_peer();
    std::vector<int> out;
    for (int peer : network->visibility().peers_in_zone(_avatar.current_zone))
        if (peer != engine::Transport::SERVER_PEER && peer != authority &&
            network->visibility().zone_visible_to(&_avatar, peer))
            out.push_back(peer);
    return out;
}

void AvatarTransformSync::receive_relay(Vec2 pos, int facing, bool walking) {
    if (_avatar.controlled_here() || !pos.is_finite() || facing < 0 || facing >= engine::DIRECTION_COUNT) return;
    apply(pos, facing, walking);
}

void AvatarTransformSync::apply(Vec2 pos, int facing, bool walking) {
    AvatarAnimator& animator = _avatar.animator();
    const bool turned = facing != animator.last_direction_index || walking != _walking;
    _avatar.set_position(pos);
    animator.last_direction_index = facing;
    _walking = walking;
    NetworkManager* network = NetworkManager::of(&_avatar);
    if (network && network->is_dedicated_server) return;
    // Someone else's avatar changing its gait or facing, for whoever reads the client's journal.
    if (turned && _avatar.is_remote_avatar())
        engine::log_debug(engine::format_text("[AVATAR] %s (%s) : %s, face %d, en (%.0f, %.0f)", _avatar.name().c_str(),
                                              _avatar.character_name.c_str(), walking ? "marche" : "immobile", facing,
                                              pos.x, pos.y));
    if (_avatar.walker().cast_lock_timer <= 0) animator.set_animation(walking ? "walk" : "idle", facing);
}

}  // namespace velmora::game
