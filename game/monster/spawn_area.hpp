#pragma once
// SpawnArea: the child "SpawnArea" of a monster spawner, an area whose shape child (a
// rectangle, circle or capsule, placed and rotated freely) outlines where packs may
// appear. Built from the spawner's zone map object (its drawn rectangle or ellipse) or
// from a scene. Read by MonsterSpawner on the authority; main thread.
#include <optional>

#include "engine/core/random.hpp"
#include "engine/math/vec2.hpp"
#include "engine/physics/sensor_area.hpp"

namespace velmora::engine {
class ShapeNode;
}

namespace velmora::game {

class SpawnArea : public engine::SensorArea {
public:
    static constexpr const char* NODE_NAME = "SpawnArea";
    static constexpr int CAPSULE_ATTEMPTS = 20;

    explicit SpawnArea(std::string name = NODE_NAME) : engine::SensorArea(std::move(name)) {}

    // The first shape child, or null.
    engine::ShapeNode* shape_node() const;
    // A random world point of the shape (uniform over rectangles and disks; capsules by
    // rejection, their centre when every try fails; any other shape its centre). Nothing
    // without a shape.
    std::optional<engine::Vec2> random_point(engine::Random& random) const;
};

}  // namespace velmora::game
