/*
 * Gives physics tests a node tree whose PhysicsWorld is added in the constructor, so bodies placed
 * by the helpers find a world at once. The helpers hand each node to the tree and return a plain
 * pointer, good only until the node is deleted. step() runs fixed steps of STEP seconds without
 * touching the clock; tests may instead move a body directly with the same STEP.
 */
#pragma once
// A tree with a physics world and helpers to put walls and bodies in it.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/physics/character_body.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/sensor_area.hpp"
#include "engine/physics/shape_node.hpp"
#include "engine/physics/static_body.hpp"

namespace velmora::engine::testing {

struct PhysicsFixture : ::testing::Test {
    ManualClock clock;
    NodeTree tree{clock};
    PhysicsWorld* world = nullptr;
    static constexpr double STEP = 1.0 / 60.0;

    PhysicsFixture() { world = tree.root()->add_child(std::make_unique<PhysicsWorld>()); }

    template <class T>
    T* place(Node* parent, std::unique_ptr<T> node, Vec2 at) {
        // Positioned before it joins the parent, so the body enters the tree in its place and not
        // at the origin.
        node->set_position(at);
        return parent->add_child(std::move(node));
    }
    StaticBody* wall(Vec2 centre, Vec2 size, Node* parent = nullptr, uint32_t layer = 1) {
        auto body = std::make_unique<StaticBody>("Wall");
        body->add_shape(PhysicsShape::rectangle(size));
        body->set_collision_layer(layer);
        return place(parent ? parent : tree.root(), std::move(body), centre);
    }
    StaticBody* segment_wall(Vec2 a, Vec2 b) {
        auto body = std::make_unique<StaticBody>("Segment");
        // The body stays at the origin, so a and b are world coordinates.
        body->add_shape(PhysicsShape::segments({a, b}));
        return tree.root()->add_child(std::move(body));
    }
    CharacterBody* mover(Vec2 at, double radius = 8.0, Node* parent = nullptr) {
        auto body = std::make_unique<CharacterBody>("Mover");
        body->add_child(std::make_unique<ShapeNode>("Shape", PhysicsShape::circle(radius)));
        return place(parent ? parent : tree.root(), std::move(body), at);
    }
    SensorArea* area(Vec2 centre, Vec2 size, Node* parent = nullptr) {
        auto a = std::make_unique<SensorArea>("Area");
        a->add_shape(PhysicsShape::rectangle(size));
        return place(parent ? parent : tree.root(), std::move(a), centre);
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) tree.process_fixed(STEP);
    }
};

}  // namespace velmora::engine::testing
