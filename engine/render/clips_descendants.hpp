#pragma once
// The role of a visual node that cuts off what its descendants draw outside a rectangle
// (a scrolling list, a panel that hides what overflows it). The SceneDrawer asks every
// visual node it walks whether it plays this role (dynamic_cast) and, when the answer is a
// rectangle, clips the node's whole subtree to it, nested clips intersecting. The node's
// own drawing is not clipped. Main thread, clients.
#include <optional>

#include "engine/math/rect.hpp"

namespace velmora::engine {

class ClipsDescendants {
public:
    virtual ~ClipsDescendants() = default;
    // The rectangle in the node's own drawing space (its draw_transform), or nothing for
    // no clipping at the moment.
    virtual std::optional<Rect> descendant_clip_rect() const = 0;
};

}  // namespace velmora::engine
