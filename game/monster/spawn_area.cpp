/*
 * Draws random points inside the shape that hangs under the area: a point is chosen in the shape's
 * own space, then carried to the world by the shape node's transform.
 */
#include "game/monster/spawn_area.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/shape_node.hpp"

namespace velmora::game {

using engine::PhysicsShape;
using engine::Vec2;

engine::ShapeNode* SpawnArea::shape_node() const {
    for (int i = 0; i < child_count(); ++i)
        if (auto* shape = dynamic_cast<engine::ShapeNode*>(child(i))) return shape;
    return nullptr;
}

std::optional<Vec2> SpawnArea::random_point(engine::Random& random) const {
    const engine::ShapeNode* node = shape_node();
    if (!node) return std::nullopt;
    const PhysicsShape& shape = node->shape();
    Vec2 local;
    switch (shape.kind()) {
        case PhysicsShape::Kind::Rectangle:
            local = {random.range_real(-shape.size().x / 2, shape.size().x / 2),
                     random.range_real(-shape.size().y / 2, shape.size().y / 2)};
            break;
        case PhysicsShape::Kind::Circle: {
            const double angle = random.range_real(0.0, 2.0 * M_PI);
            // The square root evens out the density: a quarter of the disk's area lies within half
            // its radius, and a draw of 0.25 gives exactly half the radius.
            const double r = shape.radius() * std::sqrt(random.unit());
            local = {std::cos(angle) * r, std::sin(angle) * r};
            break;
        }
        case PhysicsShape::Kind::Capsule: {
            const double r = shape.radius();
            // Half the straight part, as height includes both round caps: height 100 and radius 20
            // give 30. A try is kept when it lies within r of the nearest point on that segment.
            const double s = std::max(0.0, shape.height() / 2 - r);
            for (int i = 0; i < CAPSULE_ATTEMPTS; ++i) {
                const Vec2 p{random.range_real(-r, r), random.range_real(-shape.height() / 2, shape.height() / 2)};
                const Vec2 on_axis{0.0, std::clamp(p.y, -s, s)};
                if ((p - on_axis).length() <= r) {
                    local = p;
                    break;
                }
            }
            break;
        }
        default: break;
    }
    return node->global_transform().apply(local);
}

}  // namespace velmora::game
