#pragma once
// A set of named animations, each a list of frames (a texture by packaged path, optionally a
// region of it, and a relative duration) played at a rate in frames per second, looping or
// not. It is designer data: loaded once per packaged path through the resource cache and
// shared read-only by every animated sprite that shows it (every avatar of a class shares
// its class's set). File format (JSON):
//   {"animations": [{"name": "idle_se", "fps": 8, "loop": true,
//                    "frames": [{"texture": "Art/...", "region": [x, y, w, h], "duration": 1}]}]}
// "region" and "duration" (default 1) are optional; "fps" defaults to 5 and "loop" to true.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/rect.hpp"

namespace velmora::engine {

class SpriteFrameSet : public Resource {
public:
    struct Frame {
        std::string texture;         // packaged path
        std::optional<Rect> region;  // none = the whole image
        double duration = 1.0;       // relative to 1 / fps
    };
    struct Animation {
        std::string name;
        double fps = 5.0;
        bool loop = true;
        std::vector<Frame> frames;
    };

    // A file may not hold more than this many animations or frames per animation.
    static constexpr size_t MAX_ANIMATIONS = 4096;
    static constexpr size_t MAX_FRAMES = 4096;

    const Animation* find(std::string_view name) const;
    bool has_animation(std::string_view name) const { return find(name) != nullptr; }
    std::vector<std::string> animation_names() const;
    const std::vector<Animation>& animations() const { return _animations; }

    // Adds or replaces an animation by name (for sets built in code).
    void put(Animation animation);

    // Builds a set from its JSON; nothing and a French reason in `error` when malformed.
    static std::shared_ptr<SpriteFrameSet> from_variant(const Variant& data, std::string& error);
    Variant to_variant() const;

    // Registers the ".json" loader with the cache (done once at start by app and by tests).
    static void register_loader(ResourceCache& cache);

private:
    std::vector<Animation> _animations;
};

}  // namespace velmora::engine
