#pragma once
// SwfAccessoryVisual: the drawings of one hat, cape or shield by facing, and the point of
// every drawing that lands on the body's anchor. Designer data named by an item's
// `swf_visual`, loaded once per packaged path through the resource cache and shared
// read-only; AvatarAnimator picks a drawing for each frame's anchor. Any thread may read it.
//
// File: {"textures": {"s": "Art/...png", "e": "Art/...png", ...}, "origin": [x, y]}; the
// order of "textures" is kept (the first drawing is the last resort).
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::game {

class SwfAccessoryVisual : public engine::Resource {
public:
    static constexpr size_t MAX_DRAWINGS = 64;

    // Drawing key -> packaged texture path, in stored order.
    std::vector<std::pair<std::string, std::string>> textures;
    // Shown with the drawing's top-left corner at minus `origin`.
    engine::Vec2 origin;

    // The drawing stored under `dir`, else under its first character ("se" -> "s"), else the
    // first stored; empty when there is none.
    std::string texture_for(std::string_view dir) const;

    static std::shared_ptr<SwfAccessoryVisual> from_variant(const engine::Variant& data, std::string& error);
    static void register_loader(engine::ResourceCache& cache);
};

}  // namespace velmora::game
