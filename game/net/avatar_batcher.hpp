#pragma once
// AvatarBatcher: the avatars' movement relays and vitals, gathered per viewer and sent once
// a frame. The server gives each avatar (player or hero) a small id in its spawn identity;
// the avatar's sync code hands every relay and vitals message that is due here, with the
// viewers it is due to (chosen as before: zone, gates, congestion, distance pacing); at the
// end of the frame's update pass each viewer still connected, for which the avatar's gates
// are still open, gets one unreliable-ordered call carrying all of it (AvatarBatch). The
// peers hand each entry to the avatar's own relay and vitals handlers (installed by the
// player folder), which keep their rules (from the server only, never on the controlling
// process, a facing in range, a finite position, the avatar in the tree).
//
// An id names one avatar at a time; a freed one waits out the next flush before another
// avatar gets it, so nothing queued for the old avatar is ever sent under the new one, and
// the old avatar's despawn reaches every peer that knew it before the new spawn does.
//
// A child of NetworkManager on every peer (same path everywhere); main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/vec2.hpp"
#include "engine/net/drop_log.hpp"
#include "engine/net/remote_callable.hpp"
#include "game/net/avatar_batch.hpp"

namespace velmora::engine {
class VisibilityGate;
}

namespace velmora::game {

class AvatarBatcher : public engine::Node, public engine::RemoteCallable {
public:
    static constexpr const char* NODE_NAME = "AvatarBatcher";
    // The key of the id in an avatar's spawn identity.
    static constexpr const char* IDENTITY_KEY = "relay_id";
    // After every other node's update: the frame's relays and vitals are all in by then.
    static constexpr int UPDATE_PRIORITY = 1 << 20;

    using RelayHandler = std::function<void(engine::Node& avatar, engine::Vec2 position, int facing, bool walking)>;
    using VitalsHandler = std::function<void(engine::Node& avatar, double vitality, double max_vitality, double mana,
                                             double max_mana, int64_t level)>;

    AvatarBatcher();

    // The batcher of the tree a node is in, or null.
    static AvatarBatcher* of(const engine::Node* node);

    // Server: a free id into a spawn identity (none when all are taken: that avatar's
    // updates then travel one call each).
    void tag_identity(engine::Variant& identity) const;
    // Every peer, as the avatar is built: its identity's id names it here from now on until
    // it leaves the tree. 0 when the identity carries none (or, on the server, a taken one).
    uint32_t bind(engine::Node& avatar, const engine::Variant& identity);
    // The avatar an id names now, or null.
    engine::Node* avatar_named(uint32_t id) const;

    // Server: an entry for each of `viewers`, sent at the end of the frame.
    void queue_relay(uint32_t id, const std::vector<int>& viewers, engine::Vec2 position, int facing, bool walking);
    void queue_vitals(uint32_t id, const std::vector<int>& viewers, double vitality, double max_vitality, double mana,
                      double max_mana, int64_t level);
    // Server: each viewer's batch, then the ids freed before it become free.
    void flush();
    // Viewers with entries waiting (tests).
    size_t viewers_pending() const;

    // Every peer: where the entries of a received batch go.
    void set_handlers(RelayHandler relay, VitalsHandler vitals);
    // A batch's bytes as the server sent them: each entry whose id names an avatar here
    // goes to its handler; false (nothing applied, a rate-limited warning) when malformed.
    bool receive(const uint8_t* bytes, size_t size);

    void update(double delta) override;
    const engine::RemoteMethodTable& remote_methods() const override;
    // Server to each viewer: its batch.
    void _avatar_batch(const engine::Variant& bytes);

private:
    void release(uint32_t id, const engine::Node* avatar);
    bool is_free(uint32_t id) const;
    // The gates on the avatar and its ancestors, collected once per flush.
    const std::vector<const engine::VisibilityGate*>& gates_of(uint32_t id, engine::Node& avatar);
    bool open_for(const std::vector<const engine::VisibilityGate*>& gates, int peer) const;
    void warn(const std::string& why);

    std::vector<engine::NodeRef<engine::Node>> _owners;  // by id; 0 unused
    std::vector<uint32_t> _cooling;
    std::unordered_map<int, AvatarBatch> _pending;
    std::vector<uint8_t> _bytes;
    AvatarBatch _received;
    AvatarBatch _sent;
    std::unordered_map<uint32_t, std::vector<const engine::VisibilityGate*>> _gates;
    RelayHandler _on_relay;
    VitalsHandler _on_vitals;
    std::unique_ptr<engine::DropLog> _drops;
};

}  // namespace velmora::game
