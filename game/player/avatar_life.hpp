#pragma once
// AvatarLife: an avatar's death and its way back. It links the statistics' death and hits
// to the avatar (the hurt and death sounds, the combat mark), runs the respawn countdown
// on the authority and brings the avatar back at its respawn target, keeps the owner's
// buff bar in step with the server's buff table (the buff mirror), and holds the respawn
// point a save point set. Made and held by PlayerCharacter, whose remote calls hand over
// here. Main thread, every peer.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::engine {
class Node;
}

namespace velmora::game {

class CharacterSoundProfile;
class PlayerCharacter;

class AvatarLife {
public:
    static constexpr double RESPAWN_DELAY = 10.0;
    static constexpr const char* RESPAWN_TIMER = "RespawnTimer";
    // The owner's buff copy counts down by itself; a server time further off than this is sent.
    static constexpr double BUFF_MIRROR_SLACK_SECONDS = 0.75;
    static constexpr size_t MAX_MIRRORED_BUFFS = 64;
    // Respawn requests closer together than this from one owner are ignored.
    static constexpr int64_t RESPAWN_REQUEST_MIN_INTERVAL_MSEC = 1000;

    explicit AvatarLife(PlayerCharacter& avatar) : _avatar(avatar) {}

    // Connects the death handling to the statistics (once; the builder calls it).
    void watch_state();
    // Server: a dead avatar's own position reports are not believed.
    bool accepts_transform_reports() const;
    // The zone and point a respawn leads to: the save point, the zone's spawn point, or the
    // return zone of the dungeon the avatar died in.
    struct RespawnTarget {
        std::string zone;
        std::optional<engine::Vec2> position;
    };
    RespawnTarget respawn_target() const;
    // Authority: back to life at the respawn target, told to every peer.
    void respawn();
    // A client hears where the server brought the avatar back.
    void receive_respawn(const std::string& zone, engine::Vec2 point);

    // Owner: the server's buff table for its own buff bar.
    void receive_buff_mirror(const engine::Variant& entries);

    // --- respawn point ---------------------------------------------------------------------
    // A save point was activated here (offline saves; a client asks the server).
    void set_respawn_point(engine::Vec2 position, engine::Node* savepoint);
    // Server: the owner's request for the save point of that name, its sender checked.
    void owner_set_respawn(const std::string& savepoint_name);
    // Owner: the respawn point the server holds.
    void receive_respawn_point(const std::string& zone, engine::Vec2 position);
    engine::Signal<engine::Vec2> respawn_point_changed;

private:
    void on_death();
    // Server: the owner hears its buff table at the end of the frame it changed in, when it
    // differs from what it last heard (another spell, or a time off by more than the slack).
    void queue_buff_mirror();
    void send_buff_mirror();
    // Server: the owner gets the respawn point at the end of the frame (once per frame).
    void queue_respawn_sync();
    void send_respawn_sync();
    const CharacterSoundProfile* sound_profile();
    void play_hurt_sound();
    void play_death_sound();

    PlayerCharacter& _avatar;
    bool _state_watched = false;
    bool _buff_mirror_queued = false;
    std::vector<std::pair<std::string, double>> _mirrored_buffs;
    int64_t _mirrored_buffs_msec = 0;
    bool _respawn_sync_queued = false;
    int64_t _last_respawn_request_msec = -1;
    std::string _sound_profile_key;
    std::shared_ptr<const CharacterSoundProfile> _sound_profile;
    int64_t _next_hurt_sound_msec = 0;
};

}  // namespace velmora::game
