#pragma once
// AccessoryAnchors: where a hat, a cape or a shield sits on every frame of one class and
// gender's body animations, which of the accessory's drawings to use there and whether it
// goes in front of or behind the body. Designer data, loaded once per packaged path through
// the resource cache and shared read-only by every avatar (and preview) of that class and
// gender; read by AvatarAnimator when it pins the accessory sprites on the body. Any
// thread may read it; loaded on the main thread or the cache's workers.
//
// File: {"tracks": {"walk_se": {"hat": [entry or null per frame], ...}, ...}}, an entry
// {"t": [xx, xy, yx, yy, ox, oy], "dir": "se", "front": true, "hidden": false,
//  "mul": [r, g, b, a], "add": [r, g, b, a]} ("hidden", "mul" and "add" optional).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/color.hpp"
#include "engine/math/transform.hpp"

namespace velmora::game {

class AccessoryAnchors : public engine::Resource {
public:
    struct Anchor {
        // Drawing space into the body frame's pixel space (origin at its top-left corner).
        engine::Transform t;
        std::string dir;
        bool front = false;
        bool hidden = false;
        engine::Color mul{1, 1, 1, 1};
        engine::Color add{0, 0, 0, 0};
    };
    // One entry per frame; none where the frame has no anchor.
    using Track = std::vector<std::optional<Anchor>>;

    static constexpr size_t MAX_TRACKS = 4096;
    static constexpr size_t MAX_FRAMES = 4096;

    // animation name -> slot id -> track
    std::map<std::string, std::map<std::string, Track, std::less<>>, std::less<>> tracks;

    // The anchor of `frame` (clamped to the track), nullptr when the animation or slot has
    // no track, the track is empty or its entry is none.
    const Anchor* get_anchor(std::string_view anim_name, std::string_view slot_id, int frame) const;
    // Whether any animation has a track (even an empty one) for the slot.
    bool has_slot(std::string_view slot_id) const;

    // The accessory drawing's transform in the space of the body sprite's parent: the body
    // is drawn centred, scaled and mirrored, and the accessory follows it exactly.
    static engine::Transform item_transform(const engine::Transform& anchor, engine::Vec2 body_size,
                                            engine::Vec2 body_position, engine::Vec2 body_scale, bool flip);

    // Nothing and a French reason when malformed.
    static std::shared_ptr<AccessoryAnchors> from_variant(const engine::Variant& data, std::string& error);
    static void register_loader(engine::ResourceCache& cache);
};

}  // namespace velmora::game
