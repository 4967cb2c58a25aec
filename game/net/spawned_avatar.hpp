#pragma once
// SpawnedAvatar: what replicated spawning asks of an avatar (a player's or a hero's) that
// the player folder built for it: the name it shows in the server's log lines, the zone
// entry of the own avatar on a client, and the class art the server loaded ahead for it,
// which it keeps loaded while it lives. The player avatar is the one implementation; the
// spawning finds it with `of`, on every peer.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/resource_cache.hpp"

namespace velmora::game {

class SpawnedAvatar {
public:
    virtual ~SpawnedAvatar() = default;

    // The character's name as the log lines show it.
    virtual std::string shown_name() const = 0;
    // Client: the own avatar entered a zone (it redraws and tells the server).
    virtual void enter_zone(const std::string& zone_path) = 0;
    // Server: the class art loaded ahead for this avatar, held while it lives.
    virtual void hold_prewarmed_art(std::vector<std::shared_ptr<const engine::Resource>> art) = 0;

    static SpawnedAvatar* of(engine::Node* node) { return dynamic_cast<SpawnedAvatar*>(node); }
};

}  // namespace velmora::game
