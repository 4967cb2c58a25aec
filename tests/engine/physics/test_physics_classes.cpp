/*
 * Creates and edits physics nodes purely through a ClassRegistry: class names, field names and
 * Variant values go in, and casts to the concrete types show what arrived. Both register_into
 * calls fill the same registry before the first create. One error string is shared by the calls,
 * so a check on its text has to start from an empty one.
 */
#include <gtest/gtest.h>

#include "engine/physics/character_body.hpp"
#include "engine/physics/physics_classes.hpp"
#include "engine/physics/sensor_area.hpp"
#include "engine/physics/shape_node.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/scene_classes.hpp"

using namespace velmora::engine;

TEST(PhysicsClasses, BodiesAndShapesAreBuiltAndSetByName) {
    ClassRegistry registry;
    SceneClasses::register_into(registry);
    PhysicsClasses::register_into(registry);
    std::string error;

    auto body = registry.create("CharacterBody", error);
    ASSERT_TRUE(body) << error;
    auto* character = dynamic_cast<CharacterBody*>(body.get());
    ASSERT_NE(character, nullptr);
    EXPECT_TRUE(registry.set_field(*character, "collision_mask", 6, error)) << error;
    EXPECT_TRUE(registry.set_field(*character, "velocity", Variant::array({3, 4}), error)) << error;
    EXPECT_TRUE(registry.set_field(*character, "position", Variant::array({10, 20}), error)) << error;
    EXPECT_EQ(character->collision_mask(), 6u);
    EXPECT_EQ(character->velocity(), (Vec2{3, 4}));
    // A negative layer is refused instead of wrapping round to a huge unsigned mask, while the 6
    // given above reads back as 6u.
    EXPECT_FALSE(registry.set_field(*character, "collision_layer", -1, error));

    auto shape_node = registry.create("ShapeNode", error);
    ASSERT_TRUE(shape_node) << error;
    const Variant circle = Variant::parse(R"({"kind": "circle", "radius": 8})");
    EXPECT_TRUE(registry.set_field(*shape_node, "shape", circle, error)) << error;
    EXPECT_EQ(static_cast<ShapeNode*>(shape_node.get())->shape().kind(), PhysicsShape::Kind::Circle);
    EXPECT_EQ(registry.get_field(*shape_node, "shape"), circle);
    // Emptied so that the text searched below can only come from the refused star.
    error.clear();
    EXPECT_FALSE(registry.set_field(*shape_node, "shape", Variant::parse(R"({"kind": "star"})"), error));
    EXPECT_NE(error.find("forme inconnue"), std::string::npos) << error;
    // A refused record changes nothing: the node still holds the circle set earlier.
    EXPECT_EQ(static_cast<ShapeNode*>(shape_node.get())->shape().kind(), PhysicsShape::Kind::Circle);

    auto area = registry.create("SensorArea", error);
    ASSERT_TRUE(area) << error;
    EXPECT_TRUE(registry.set_field(*area, "monitoring", false, error)) << error;
    EXPECT_FALSE(static_cast<SensorArea*>(area.get())->is_monitoring());
    EXPECT_TRUE(registry.create("StaticBody", error));
    EXPECT_FALSE(registry.create("CollisionObject", error));  // a base, not a node to place
}
