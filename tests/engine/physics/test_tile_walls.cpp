/*
 * Follows painted tiles as they become collision walls: a watched TileLayer gives the physics
 * world polygons, which it holds in walls objects outside the scene tree. Those walls keep up with
 * the layer's cells, position, collision switch and presence in the tree. Such changes are caught
 * up in step(), so each edit needs a step before the space is queried.
 */
#include <gtest/gtest.h>

#include "engine/physics/tile_layer_walls.hpp"
#include "engine/scene/tile_layer.hpp"
#include "physics_fixture.hpp"

using namespace velmora::engine;
using velmora::engine::testing::PhysicsFixture;

namespace {

// 32 px squares; tile 0 is solid all over on physics layer 0 (layer bits 4).
std::shared_ptr<const TileCatalog> solid_catalog() {
    auto catalog = std::make_shared<TileCatalog>(CellGeometry(CellGeometry::Shape::Square, {32, 32}));
    catalog->add_physics_layer({4, 1});
    TileCatalog::Source source;
    source.tile_size = {32, 32};
    TileCatalog::Tile tile;
    tile.id = 0;
    // Corners are relative to the tile's centre, so 16 on each side fills the 32 px square. Cell
    // (2, 0) is centred at (80, 16) and its wall runs from x 64 to 96.
    tile.collision = {{{{-16, -16}, {16, -16}, {16, 16}, {-16, 16}}}};
    source.tiles.push_back(tile);
    TileCatalog::Tile decor;  // no collision at all
    decor.id = 1;
    source.tiles.push_back(decor);
    catalog->add_source(source);
    return catalog;
}

}  // namespace

using TileLayerWallsTest = PhysicsFixture;

TEST_F(TileLayerWallsTest, PaintedTilesBecomeWallsThatFollowTheLayer) {
    WorldNode* zone = tree.root()->add_child(std::make_unique<WorldNode>("Zone"));
    // The zone gets its own space before the layer is watched, so the walls must land there and
    // leave the default space empty.
    PhysicsSpace& space = world->give_own_space(*zone);
    auto layer_node = std::make_unique<TileLayer>("Collision");
    layer_node->set_catalog(solid_catalog());
    for (int y = -3; y <= 3; ++y) layer_node->set_cell({2, y}, 0);  // x from 64 to 96
    layer_node->set_cell({5, 0}, 1);
    TileLayer* layer = zone->add_child(std::move(layer_node));
    world->watch_tile_layer(*layer);
    ASSERT_EQ(world->walls_of(*layer).size(), 1u);
    TileLayerWalls* walls = world->walls_of(*layer)[0];
    EXPECT_EQ(walls->space(), &space);
    EXPECT_EQ(walls->collision_layer(), 4u);
    EXPECT_EQ(walls->tile_layer(), layer);
    EXPECT_EQ(walls->get_parent(), nullptr);  // not a node of the scene
    EXPECT_EQ(zone->child_count(), 1);

    CharacterBody* body = mover({16, 16}, 8, zone);
    body->set_collision_mask(4);
    // The velocity is set again each round, so the body keeps pushing even if a hit has cut its
    // speed. It comes to rest with its edge at the wall: 64 minus its extent of 8.
    for (int i = 0; i < 30; ++i) {
        body->set_velocity({600, 0});
        body->move_and_slide(STEP);
    }
    EXPECT_NEAR(body->global_position().x, 64 - 8, 0.2);
    EXPECT_TRUE(world->default_space().intersect_point({80, 16}).empty());
    EXPECT_EQ(space.intersect_point({80, 16}).at(0).object, walls);
    EXPECT_TRUE(space.intersect_point({176, 16}).empty());  // the decor tile has no polygon

    // Edits and moves are caught up at the next step.
    layer->erase_cell({2, 0});
    zone->set_position({0, 1000});
    step();
    EXPECT_TRUE(space.intersect_point({80, 16}).empty());
    // Cells -3 to 3 covered y from -96 to 128, and the zone's move shifts that to 904 to 1128. The
    // erased cell leaves a hole from 1000 to 1032, so 1016 is free while 1048, in cell 1, is still
    // solid.
    EXPECT_TRUE(space.intersect_point({80, 1016}).empty());
    EXPECT_EQ(space.intersect_point({80, 1048}).size(), 1u);

    // Collision off: no walls; back on: walls again.
    layer->set_collision_enabled(false);
    step();
    EXPECT_TRUE(space.intersect_point({80, 1048}).empty());
    layer->set_collision_enabled(true);
    step();
    EXPECT_EQ(space.intersect_point({80, 1048}).size(), 1u);

    // The layer leaves: its walls go with it.
    auto removed = zone->remove_child(layer);
    step();
    // remove_child handed the layer over to "removed", which keeps it alive, so its address can
    // still be asked about.
    EXPECT_FALSE(world->is_watching(*static_cast<TileLayer*>(removed.get())));
    EXPECT_TRUE(space.intersect_point({80, 1048}).empty());
}

// A second tree lets the layer go in first and the world after it. Nothing calls watch_tile_layer
// here, so the world has to find the layer by itself.
TEST_F(TileLayerWallsTest, LayersInTheTreeBeforeTheWorldAreWatched) {
    ManualClock c2;
    NodeTree t2{c2};
    auto layer_node = std::make_unique<TileLayer>("Collision");
    layer_node->set_catalog(solid_catalog());
    layer_node->set_cell({0, 0}, 0);
    TileLayer* layer = t2.root()->add_child(std::move(layer_node));
    PhysicsWorld* w2 = t2.root()->add_child(std::make_unique<PhysicsWorld>());
    EXPECT_TRUE(w2->is_watching(*layer));
    EXPECT_EQ(w2->default_space().intersect_point({16, 16}, {.mask = 4}).size(), 1u);
}
