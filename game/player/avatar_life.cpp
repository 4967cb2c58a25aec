/*
 * Carries the avatar through death and respawn, and keeps its owner's client in step with the
 * server on buffs and on the respawn point. Signals from the statistics start the work: a death
 * starts a countdown on the authority, respawn() picks zone and point, and the result is sent to
 * the other peers. Buff and respawn point messages are queued behind a flag and sent at the end of
 * the frame, so several changes in one frame cost one message. The receive methods apply what the
 * server sent. Sounds are chosen locally, with different rules for hurt and death.
 */
#include "game/player/avatar_life.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/random.hpp"
#include "engine/core/timer.hpp"
#include "engine/net/frame_codec.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/character_sound_profile.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/save/save_manager.hpp"
#include "game/zone/sound_fx.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::game {

// ---------------------------------------------------------------------------------------
// Death
// ---------------------------------------------------------------------------------------

void AvatarLife::watch_state() {
    CharacterStats* s = _avatar.stats();
    // May be called repeatedly: the signals are connected once. Without statistics the flag stays
    // down, so a later call can still connect them.
    if (_state_watched || !s) return;
    _state_watched = true;
    // The statistics are a child of the avatar: they go with it, and so do these links.
    s->died.connect([this] {
        on_death();
        play_death_sound();
    });
    s->took_damage.connect([this](double) {
        play_hurt_sound();
        _avatar.mark_in_combat();
    });
    // The owner's client shows its own buffs from the server's word.
    s->stats_changed.connect([this] {
        queue_buff_mirror();
        _avatar.refresh_invisibility();
    });
}

bool AvatarLife::accepts_transform_reports() const { return !_avatar.is_dead && !_avatar.avatar_is_dead(); }

void AvatarLife::on_death() {
    // Set before the early returns, so heroes and replicas are marked dead as well even though
    // they start no countdown.
    _avatar.is_dead = true;
    // Heroes come back by their manager's revive; a replica waits for the authority's word.
    if (PlayerCharacter::hero_owner_of(&_avatar)) return;
    const NetworkManager* network = NetworkManager::of(&_avatar);
    if (network && network->is_active() && !network->is_state_authority()) return;
    // The countdown belongs to the avatar: freed with it, started once per death.
    engine::Timer* timer = _avatar.own_timer(RESPAWN_TIMER, true, [this] { respawn(); });
    if (timer->is_stopped()) timer->start(RESPAWN_DELAY);
}

AvatarLife::RespawnTarget AvatarLife::respawn_target() const {
    // Zone names are compared without their instance key, here and in respawn(), so that a private
    // copy of a zone is recognised as that zone.
    const std::string here = DungeonManager::strip_instance_key(_avatar.current_zone);
    // Death in a dungeon or arena leads out of it, to its return scene or else the world scene,
    // even when a respawn point is saved. No position is given, so respawn() looks up the zone's
    // spawn point.
    if (DungeonManager::is_dungeon_zone(here) || DungeonManager::is_arena_zone(here)) {
        std::string back = DungeonManager::return_scene_of(here);
        return {back.empty() ? std::string(SaveManager::WORLD_SCENE) : back, std::nullopt};
    }
    if (!_avatar.respawn_zone.empty()) return {_avatar.respawn_zone, _avatar.respawn_position};
    return {std::string(SaveManager::WORLD_SCENE), std::nullopt};
}

void AvatarLife::respawn() {
    CharacterStats* s = _avatar.stats();
    // Checked again because time has passed since the death: the avatar may have been revived in
    // the meantime, and a second revive must not move it.
    if (!s || !s->is_dead || PlayerCharacter::hero_owner_of(&_avatar)) return;
    NetworkManager* network = NetworkManager::of(&_avatar);
    if (network && network->is_active() && !network->is_state_authority()) return;
    RespawnTarget target = respawn_target();
    const bool leaves = target.zone != DungeonManager::strip_instance_key(_avatar.current_zone);
    // The place of death is the last resort. A saved position comes first, then the target zone's
    // spawn point; without a network manager and a saved position the avatar gets up where it
    // fell.
    engine::Vec2 point = _avatar.position();
    if (target.position)
        point = *target.position;
    else if (network)
        point = network->spawning().zone_spawn_point(target.zone).value_or(point);
    s->revive();
    // Cleared along with the statistics' own flag, since accepts_transform_reports() refuses moves
    // while the avatar is marked dead.
    _avatar.is_dead = false;
    _avatar.set_position(point);
    if (network && network->is_host()) {
        // The owner's next reports are judged from the point the server chose.
        _avatar.server_reset_move_ref(point);
        // The server moves the avatar itself; its owner and viewers are told where.
        if (leaves) _avatar.server_apply_zone(target.zone);
        if (auto* session = network->session(); session && session->has_transport())
            session->call_remote(&_avatar, "_network_respawn", target.zone, point.x, point.y);
        // The host stops here: the scene change below would load a zone for this process, while on
        // a host only the avatar changes zone.
        return;
    }
    if (leaves && _avatar.tree()) {
        // Noted before the scene change, so that the chosen point is already there when the new
        // zone is loaded.
        if (network) network->spawning().respawn_override = point;
        ZoneLoader::change_scene(_avatar.tree(), target.zone);
    }
}

// Runs on the peers told by the server. The statistics are set directly to alive with full
// vitality and mana, without going through revive().
void AvatarLife::receive_respawn(const std::string& zone, engine::Vec2 point) {
    _avatar.is_dead = false;
    if (CharacterStats* s = _avatar.stats()) {
        s->is_dead = false;
        s->vitality = s->effective_max_vitality();
        s->mana = s->effective_max_mana();
    }
    _avatar.set_position(point);
    // Viewers are done once the avatar is alive and in place; only the controlling process has a
    // scene to change.
    if (!_avatar.controlled_here()) return;
    engine::log_info(engine::format_text("[AVATAR] %s réapparaît : %s (%.0f, %.0f)", _avatar.character_name.c_str(),
                                         zone.c_str(), point.x, point.y));
    // The own avatar follows the server into the zone it chose.
    if (zone != DungeonManager::strip_instance_key(_avatar.current_zone) && _avatar.tree()) {
        if (NetworkManager* network = NetworkManager::of(&_avatar)) network->spawning().respawn_override = point;
        ZoneLoader::change_scene(_avatar.tree(), zone);
    }
}

// ---------------------------------------------------------------------------------------
// Buff mirror
// ---------------------------------------------------------------------------------------

void AvatarLife::queue_buff_mirror() {
    NetworkManager* network = NetworkManager::of(&_avatar);
    engine::MultiplayerSession* session = network ? network->session() : nullptr;
    // Only a host with a transport mirrors, and only for an avatar owned by a remote peer: one
    // owned by the server needs no message to itself.
    if (_buff_mirror_queued || !network || !network->is_host() || !session || !session->has_transport() ||
        !_avatar.tree() || _avatar.authority_peer() <= engine::Transport::SERVER_PEER)
        return;
    _buff_mirror_queued = true;
    // The callback receives the avatar instead of capturing this object, and reaches it again
    // through life().
    _avatar.at_frame_end([](PlayerCharacter& avatar) { avatar.life().send_buff_mirror(); });
}

void AvatarLife::send_buff_mirror() {
    // Lowered before any return: if a skipped send left it up, no later change could be queued.
    _buff_mirror_queued = false;
    CharacterStats* s = _avatar.stats();
    NetworkManager* network = NetworkManager::of(&_avatar);
    engine::MultiplayerSession* session = network ? network->session() : nullptr;
    // The owner may have disconnected between the queueing and the end of the frame.
    if (!s || !session || !session->is_peer_connected(_avatar.authority_peer())) return;
    engine::Variant entries = s->build_effect_entries();
    // The rows hold only name and seconds left and serve the comparison; the owner is sent the
    // full entries.
    std::vector<std::pair<std::string, double>> rows;
    for (const engine::Variant& e : entries)
        if (e.is_array() && e.size() >= 2 && e[0].is_string() && e[1].is_number())
            rows.emplace_back(e[0].get<std::string>(), e[1].get<double>());
    // The owner counts its copy down itself: only another spell or a moved end is news.
    const double elapsed = static_cast<double>(_avatar.now_msec() - _mirrored_buffs_msec) / 1000.0;
    // Compares with what the owner should be showing by now. A buff sent with 10 s left should
    // stand at 7 s after 3 s: if the server also has 7 s nothing is sent, but a recast that puts
    // it back to 10 s is 3 s off and is sent once that exceeds the slack. A buff added, removed or
    // moved in the order counts as a change too.
    bool same = rows.size() == _mirrored_buffs.size();
    for (size_t i = 0; same && i < rows.size(); ++i)
        same = rows[i].first == _mirrored_buffs[i].first &&
               std::abs(rows[i].second - (_mirrored_buffs[i].second - elapsed)) <= BUFF_MIRROR_SLACK_SECONDS;
    if (same) return;
    // Updated only together with a send. Small differences therefore stay measured against what
    // the owner last received and cannot add up unnoticed.
    _mirrored_buffs = std::move(rows);
    _mirrored_buffs_msec = _avatar.now_msec();
    session->call_remote_to(_avatar.authority_peer(), &_avatar, "_mirror_buffs", entries);
}

void AvatarLife::receive_buff_mirror(const engine::Variant& entries) {
    // Anything but an array, or one with too many entries, is dropped whole and the buffs shown
    // stay as they are.
    if (!entries.is_array() || entries.size() > MAX_MIRRORED_BUFFS) return;
    if (CharacterStats* s = _avatar.stats()) s->apply_mirror_buffs(entries);
}

// ---------------------------------------------------------------------------------------
// Respawn point
// ---------------------------------------------------------------------------------------

void AvatarLife::set_respawn_point(engine::Vec2 pos, engine::Node* savepoint) {
    // Applied locally at once, so the player sees the new point without waiting. On a client this
    // is provisional: the server's answer through receive_respawn_point() can overwrite it.
    _avatar.respawn_position = pos;
    if (!_avatar.current_zone.empty()) _avatar.respawn_zone = DungeonManager::strip_instance_key(_avatar.current_zone);
    respawn_point_changed.emit(pos);
    NetworkManager* network = NetworkManager::of(&_avatar);
    if (network && network->is_active() && !network->is_host()) {
        // Only the statue's name is sent, not the position; the server looks up the place itself.
        // Without a statue the name is empty.
        network->session()->call_remote_to(engine::Transport::SERVER_PEER, &_avatar, "_req_set_respawn",
                                           savepoint ? savepoint->name() : std::string());
        return;
    }
    if (network) network->save_manager().save_current_player();
}

void AvatarLife::owner_set_respawn(const std::string& savepoint_name) {
    NetworkManager* network = NetworkManager::of(&_avatar);
    // The saved respawn point arrives with the save: a request before it would be overwritten.
    if (!network || !_avatar.server_state_ready || savepoint_name.size() > engine::FrameCodec::MAX_PATH_LENGTH) return;
    const int64_t now = _avatar.now_msec();
    // A negative time means that no request was accepted yet, so the first one passes. Refused
    // requests do not move the time, so asking too often does not prolong the wait.
    if (_last_respawn_request_msec >= 0 && now - _last_respawn_request_msec < RESPAWN_REQUEST_MIN_INTERVAL_MSEC) return;
    _last_respawn_request_msec = now;
    // Null when the lookup finds nothing or a node without a world position. The stored point is
    // then kept and sent back, which corrects the one the owner already set for itself.
    const auto* point = dynamic_cast<const engine::WorldNode*>(
        network->server_find_npc(&_avatar, "SavePoint", savepoint_name, "save_points"));
    const std::string zone = DungeonManager::strip_instance_key(_avatar.current_zone);
    // A dungeon is left on death: a statue inside one would bring the player back into it.
    if (DungeonManager::is_dungeon_zone(zone)) point = nullptr;
    if (point) {
        const engine::Vec2 at = point->global_position();
        // The owner already shows this point: nothing to correct.
        if (at == _avatar.respawn_position && zone == _avatar.respawn_zone) return;
        _avatar.respawn_position = at;
        _avatar.respawn_zone = zone;
        respawn_point_changed.emit(at);
    }
    queue_respawn_sync();
}

void AvatarLife::queue_respawn_sync() {
    // The flag merges several requests in one frame into one answer, which carries the values as
    // they are when it is sent.
    if (_respawn_sync_queued || !_avatar.tree()) return;
    _respawn_sync_queued = true;
    _avatar.at_frame_end([](PlayerCharacter& avatar) { avatar.life().send_respawn_sync(); });
}

void AvatarLife::send_respawn_sync() {
    _respawn_sync_queued = false;
    auto* session = engine::MultiplayerSession::of(&_avatar);
    const int owner = _avatar.authority_peer();
    if (session && session->has_transport() && session->is_peer_connected(owner))
        session->call_remote_to(owner, &_avatar, "_sync_respawn", _avatar.respawn_zone, _avatar.respawn_position);
}

void AvatarLife::receive_respawn_point(const std::string& zone, engine::Vec2 pos) {
    _avatar.respawn_zone = zone;
    _avatar.respawn_position = pos;
    // Emitted even when nothing changed, so listeners must cope with a repeated point.
    respawn_point_changed.emit(pos);
}

// ---------------------------------------------------------------------------------------
// Sounds
// ---------------------------------------------------------------------------------------

const CharacterSoundProfile* AvatarLife::sound_profile() {
    const std::string key = _avatar.class_id + "_" + _avatar.gender;
    // Reloaded only when class or gender changes. The key is stored before the lookup, so a
    // character without a profile is not looked up again at every hit. Do not keep the returned
    // pointer: the next change replaces the profile.
    if (key != _sound_profile_key) {
        _sound_profile_key = key;
        _sound_profile = CharacterSoundProfile::for_character(_avatar.class_id, _avatar.gender);
    }
    return _sound_profile.get();
}

void AvatarLife::play_hurt_sound() {
    const CharacterStats* s = _avatar.stats();
    // The blow that kills makes no hurt sound; the death sound answers it.
    if (!s || s->vitality <= 0.0) return;
    // Online only the player's own avatar cries out; offline every avatar does.
    NetworkManager* network = NetworkManager::of(&_avatar);
    if (network && network->is_active() && network->local_player.get() != &_avatar) return;
    const CharacterSoundProfile* profile = sound_profile();
    const int64_t now = _avatar.now_msec();
    // Hits that land before the minimum interval is over stay silent, so rapid damage does not
    // pile up cries.
    if (!profile || now < _next_hurt_sound_msec) return;
    static engine::Random rng;
    const auto sound = profile->pick_hurt_sound(rng);
    if (!sound) return;
    // The profile's interval is in seconds and the clock in milliseconds: 0.5 gives 500. It starts
    // only when a sound was really picked.
    _next_hurt_sound_msec = now + static_cast<int64_t>(profile->hurt_min_interval * 1000.0);
    SoundFX::play_at(_avatar.get_parent(), *sound, _avatar.global_position(), profile->volume_db,
                     profile->pitch_variation);
}

void AvatarLife::play_death_sound() {
    const CharacterSoundProfile* profile = sound_profile();
    if (!profile || profile->death_sound.empty()) return;
    NetworkManager* network = NetworkManager::of(&_avatar);
    // Online, a death is heard for any avatar in the local player's zone, unlike the hurt sound. A
    // process without a local player, such as a dedicated server, plays nothing.
    if (network && network->is_active()) {
        const auto* own = dynamic_cast<const PlayerCharacter*>(network->local_player.get());
        if (!own || DungeonManager::strip_instance_key(own->current_zone) !=
                        DungeonManager::strip_instance_key(_avatar.current_zone))
            return;
    }
    // The pitch variation is 0, so a death sounds the same each time, whatever the profile allows
    // for hurt sounds.
    SoundFX::play_at(_avatar.get_parent(), profile->death_sound, _avatar.global_position(), profile->volume_db, 0.0);
}

}  // namespace velmora::game
