#include <gtest/gtest.h>

#include "engine/core/random.hpp"
#include "engine/scene/cell_geometry.hpp"
#include "engine/scene/tile_layer.hpp"

namespace velmora::engine {
namespace {

TEST(CellGeometryTest, CellsAndPointsConvertBothWaysOnBothShapes) {
    const CellGeometry square(CellGeometry::Shape::Square, {24, 24});
    const CellGeometry iso(CellGeometry::Shape::Isometric, {64, 32});
    EXPECT_EQ(square.cell_centre({0, 0}), (Vec2{12, 12}));
    EXPECT_EQ(square.cell_at({-0.5, 23.9}), (Cell{-1, 0}));
    // Diamonds: the top corner of (0, 0) at the origin, x down-right, y down-left.
    EXPECT_EQ(iso.cell_centre({0, 0}), (Vec2{0, 16}));
    EXPECT_EQ(iso.cell_centre({1, 0}), (Vec2{32, 32}));
    EXPECT_EQ(iso.cell_centre({0, 1}), (Vec2{-32, 32}));
    EXPECT_EQ(iso.cell_at({0, 1}), (Cell{0, 0}));
    EXPECT_EQ(iso.cell_at({31, 16}), (Cell{0, 0}));   // just inside the right corner
    EXPECT_EQ(iso.cell_at({33, 16}), (Cell{1, -1}));  // just past it
    for (const CellGeometry* g : {&square, &iso})
        for (int i = -5; i <= 5; ++i)
            for (int j = -5; j <= 5; ++j) {
                const Cell c{i * 7, j * 3};
                EXPECT_EQ(g->cell_at(g->cell_centre(c)), c);
                for (Vec2 corner : g->cell_corners(c)) EXPECT_TRUE(g->cell_rect(c).grown(1e-9).has_point(corner));
            }
    // Points far out of range or not numbers clamp instead of overflowing.
    EXPECT_EQ(square.cell_at({1e300, -1e300}), (Cell{CellGeometry::CELL_LIMIT, -CellGeometry::CELL_LIMIT}));
    EXPECT_EQ(iso.cell_at({std::nan(""), 0}), (Cell{CellGeometry::CELL_LIMIT, CellGeometry::CELL_LIMIT}));
}

std::shared_ptr<TileCatalog> catalog_with_wall(CellGeometry geometry) {
    auto catalog = std::make_shared<TileCatalog>(geometry);
    catalog->add_physics_layer({});
    TileCatalog::Source source;
    source.first_id = 1;
    TileCatalog::Tile wall;
    wall.id = 1;
    wall.texture = "Art/mur.png";
    wall.region = Rect{0, 0, 24, 48};  // a picture twice as tall as its cell
    wall.collision = {{{{-12, -12}, {12, -12}, {0, 12}}}};
    wall.custom = {{"bruit", "pierre"}};
    source.tiles.push_back(wall);
    EXPECT_TRUE(catalog->add_source(source));
    EXPECT_FALSE(catalog->add_source(source));  // ids already taken
    return catalog;
}

TEST(TileLayerTest, PaintsCellsAndAnswersCellQueries) {
    TileLayer layer;
    layer.set_catalog(catalog_with_wall(CellGeometry(CellGeometry::Shape::Square, {24, 24})));
    int changes = 0;
    layer.changed.connect([&] { ++changes; });
    EXPECT_FALSE(layer.set_cell({0, 0}, 7));  // not in the catalog
    EXPECT_TRUE(layer.set_cell({2, -1}, 1));
    EXPECT_TRUE(layer.set_cell({-3, 4}, 1, true));
    EXPECT_TRUE(layer.set_cell({2, -1}, 1));  // same value: no change
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(layer.used_cells(), (std::vector<Cell>{{2, -1}, {-3, 4}}));
    EXPECT_EQ(layer.used_rect(), (TileLayer::CellRect{{-3, -1}, {6, 6}}));
    const auto mask = layer.painted_mask({{-3, -1}, {6, 6}});
    ASSERT_EQ(mask.size(), 36u);
    EXPECT_EQ(mask[5], 1);      // (2, -1)
    EXPECT_EQ(mask[5 * 6], 1);  // (-3, 4)
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 1), 2);
    EXPECT_TRUE(layer.painted_mask({{0, 0}, {100000, 100000}}).empty());  // too large to copy
    EXPECT_EQ(layer.custom_data({2, -1}, "bruit"), Variant("pierre"));
    EXPECT_TRUE(layer.custom_data({0, 0}, "bruit").is_null());
    // The tall picture stands on the bottom of its cell.
    EXPECT_EQ(layer.tile_draw_rect({2, -1}), (Rect{48, -48, 24, 48}));
    // Collision polygons follow the cell and its mirror.
    auto plain = layer.collision_polygons({2, -1});
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0], (Polygon{{48, -24}, {72, -24}, {60, 0}}));
    auto mirrored = layer.collision_polygons({-3, 4});
    ASSERT_EQ(mirrored.size(), 1u);
    EXPECT_EQ(mirrored[0], (Polygon{{-60, 120}, {-72, 96}, {-48, 96}}));
    EXPECT_TRUE(layer.collision_polygons({2, -1}, 1).empty());

    layer.set_position({100, 0});
    EXPECT_EQ(layer.cell_at_global({150, -10}), (Cell{2, -1}));
    EXPECT_EQ(layer.cell_centre_global({2, -1}), (Vec2{160, -12}));

    EXPECT_TRUE(layer.collides());
    layer.set_enabled(false);
    EXPECT_FALSE(layer.collides());
    EXPECT_EQ(layer.cell_count(), 2u);  // switched off, cells kept
    layer.erase_cell({2, -1});
    layer.clear_cells();
    EXPECT_EQ(layer.cell_count(), 0u);
    EXPECT_EQ(layer.used_rect(), TileLayer::CellRect{});
}

}  // namespace
}  // namespace velmora::engine
