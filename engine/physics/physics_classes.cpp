/*
 * Describes the physics node types to the class registry, so that their fields and signals can be
 * reached by name. CollisionObject is added before the classes that name it as their base, and its
 * layer and mask fields are declared there once. Fields are bound to the ordinary getters and
 * setters, so writes by name obey the same limits as calls from code.
 */
#include "engine/physics/physics_classes.hpp"

#include <string>

#include "engine/physics/character_body.hpp"
#include "engine/physics/sensor_area.hpp"
#include "engine/physics/shape_node.hpp"
#include "engine/physics/static_body.hpp"
#include "engine/scene/class_registry.hpp"

namespace velmora::engine {

void PhysicsClasses::register_into(ClassRegistry& registry) {
    registry.add_class<CollisionObject>("CollisionObject", "WorldNode")
        .field("collision_layer", &CollisionObject::collision_layer, &CollisionObject::set_collision_layer)
        .field("collision_mask", &CollisionObject::collision_mask, &CollisionObject::set_collision_mask);

    registry.add_class<StaticBody>("StaticBody", "CollisionObject");

    // These setters may adjust or ignore a value: a max_slides of 0 becomes 1, and a velocity that
    // is not finite leaves the old one in place.
    registry.add_class<CharacterBody>("CharacterBody", "CollisionObject")
        .field("velocity", &CharacterBody::velocity, &CharacterBody::set_velocity)
        .field("safe_margin", &CharacterBody::safe_margin, &CharacterBody::set_safe_margin)
        .field("max_slides", &CharacterBody::max_slides, &CharacterBody::set_max_slides);

    registry.add_class<SensorArea>("SensorArea", "CollisionObject")
        .field("monitoring", &SensorArea::is_monitoring, &SensorArea::set_monitoring)
        .field("monitorable", &SensorArea::is_monitorable, &SensorArea::set_monitorable)
        .signal("body_entered", &SensorArea::body_entered)
        .signal("body_exited", &SensorArea::body_exited)
        .signal("area_entered", &SensorArea::area_entered)
        .signal("area_exited", &SensorArea::area_exited);

    registry.add_class<ShapeNode>("ShapeNode", "WorldNode")
        .field(
            "shape", [](const ShapeNode& node) { return node.shape().to_record(); },
            [](ShapeNode& node, Variant record, std::string& error) {
                auto shape = PhysicsShape::from_record(record, error);
                // A record that cannot be turned into a shape returns false before the node is
                // touched, so it keeps its current shape.
                if (!shape) return false;
                node.set_shape(std::move(*shape));
                return true;
            })
        .field("disabled", &ShapeNode::is_disabled, &ShapeNode::set_disabled);
}

}  // namespace velmora::engine
