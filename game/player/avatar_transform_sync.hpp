#pragma once
// AvatarTransformSync: where an avatar stands and faces, kept the same on every peer. The
// controlling process reports its transform after each movement step (when it changed, or
// once an interval for a moving or a still avatar passed); the server judges each report,
// applies it and relays it to the avatar's viewers at most once a window; the replicas take
// what they are told. Made and held by PlayerCharacter, whose remote calls hand over here.
// Main thread, every peer.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/math/vec2.hpp"

namespace velmora::game {

class PlayerCharacter;

class AvatarTransformSync {
public:
    static constexpr int64_t SEND_INTERVAL_MSEC = 50;
    static constexpr int64_t SEND_IDLE_MSEC = 1000;
    static constexpr int64_t RELAY_INTERVAL_MSEC = 50;
    static constexpr int64_t RELAY_IDLE_MSEC = 1000;
    // Squared distance under which a transform has not moved (0.5 px).
    static constexpr double MOVED_THRESHOLD_SQUARED = 0.25;
    // A report farther than this from the last one that counted marks its player active.
    static constexpr double ACTIVITY_THRESHOLD = 4.0;

    explicit AvatarTransformSync(PlayerCharacter& avatar) : _avatar(avatar) {}

    // End of each movement step on the controlling process, online: sends the transform
    // when it changed, or when the interval for a moving or a still avatar has passed.
    void send();
    // A report of the avatar's transform from `sender` (0: a local call, which is never
    // judged); the server's side of the report.
    void server_report(engine::Vec2 position, int facing, bool walking, int sender);
    // A replica hears the server's relay.
    void receive_relay(engine::Vec2 position, int facing, bool walking);
    // Puts the avatar where it was told, with that facing (no smoothing).
    void apply(engine::Vec2 position, int facing, bool walking);
    // A relay held back by the window goes once the window ended; true while one waits.
    bool poll_relay();
    bool walking() const { return _walking; }

private:
    struct SentTransform {
        std::optional<engine::Vec2> position;
        int facing = -1;
        bool walking = false;
        int64_t msec = 0;
    };
    // Sends the latest relayed-worthy transform to the viewers and remembers it.
    void relay();
    // The peers a relay goes to: the viewers in the avatar's zone but the server and the
    // avatar's authority.
    std::vector<int> relay_receivers() const;

    PlayerCharacter& _avatar;
    SentTransform _last_sent;
    SentTransform _last_relayed;
    std::optional<engine::Vec2> _last_activity_position;
    bool _relay_pending = false;
    bool _walking = false;
};

}  // namespace velmora::game
