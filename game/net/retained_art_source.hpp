#pragma once
// RetainedArtSource: an entity that holds art of its own beyond its sprites (an avatar's
// body frames with and without hat, its accessory anchors, its class spell book). When such
// an entity leaves a client's view, the network manager keeps these resources alive for a
// while with the sprites' art, so the entity coming back soon finds them still loaded.
#include <memory>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/resource_cache.hpp"

namespace velmora::game {

class RetainedArtSource {
public:
    virtual ~RetainedArtSource() = default;

    // The resources the entity's own fields hold now, in a stable order; null entries are
    // allowed and skipped.
    virtual std::vector<std::shared_ptr<const engine::Resource>> retained_art() const = 0;

    static const RetainedArtSource* of(const engine::Node* node) {
        return dynamic_cast<const RetainedArtSource*>(node);
    }
};

}  // namespace velmora::game
