#pragma once
// What the zone-building tests share: tile catalogs made in code (the single full diamond
// of a collision tile set, and its faulty variants), the real zone maps, and pictures
// written to a private data folder so that sizes and pixels are known.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/math/color.hpp"
#include "engine/render/image.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/tile_catalog.hpp"
#include "engine/scene/zone_map.hpp"
#include "game/hud/npc_classes.hpp"
#include "game/world/world_map_classes.hpp"
#include "support/temp_dir.hpp"

namespace velmora::zone_build_test {

using engine::CellGeometry;
using engine::Polygon;
using engine::TileCatalog;
using engine::Vec2;

// One isometric tile of `size` whose polygon is the full diamond, its first corner moved
// by `corner_shift`; physics layer 0 has layer bits 2.
inline std::shared_ptr<TileCatalog> diamond_catalog(Vec2 size = {64, 32}, Vec2 corner_shift = {}) {
    auto catalog = std::make_shared<TileCatalog>(CellGeometry(CellGeometry::Shape::Isometric, size));
    catalog->add_physics_layer({2, 1});
    TileCatalog::Source source;
    source.name = "collision";
    source.first_id = 1;
    source.texture = "Art/Tiles/collision_iso.png";
    source.tile_size = size;
    TileCatalog::Tile tile;
    tile.id = 1;
    const Vec2 h = size * 0.5;
    tile.collision = {{Polygon{Vec2(0, -h.y) + corner_shift, {h.x, 0}, {0, h.y}, {-h.x, 0}}}};
    source.tiles.push_back(tile);
    catalog->add_source(source);
    return catalog;
}

// A catalog of one atlas source per texture path, one tile each (ids 1, 2, ...), square.
inline std::shared_ptr<TileCatalog> picture_catalog(const std::vector<std::string>& textures,
                                                    std::string resource_path = {}) {
    auto catalog = std::make_shared<TileCatalog>(CellGeometry(CellGeometry::Shape::Square, {32, 32}));
    catalog->add_physics_layer({});
    int id = 1;
    for (const std::string& texture : textures) {
        TileCatalog::Source source;
        source.first_id = id;
        source.texture = texture;
        source.tile_size = {32, 32};
        TileCatalog::Tile tile;
        tile.id = id++;
        tile.texture = texture;
        source.tiles.push_back(tile);
        catalog->add_source(source);
    }
    catalog->resource_path = std::move(resource_path);
    return catalog;
}

// A private generated-data folder for pictures the tests write; the real one comes back
// when the test ends.
class PictureFolder {
public:
    PictureFolder() { engine::set_generated_data_root(dir.path); }
    ~PictureFolder() { engine::set_generated_data_root(VELMORA_GENERATED_DATA_DIR); }
    // Writes a PNG of that size, transparent but for `opaque` pixels; returns its packaged path.
    std::string write(const std::string& packaged_path, int width, int height,
                      const std::vector<std::pair<int, int>>& opaque = {}, bool all_opaque = true) {
        engine::Image image(width, height, all_opaque ? engine::Color(0.3, 0.6, 0.2, 1) : engine::Color(0, 0, 0, 0));
        for (auto [x, y] : opaque) image.set_pixel(x, y, engine::Color(1, 1, 1, 1));
        const auto file = dir.path / packaged_path;
        std::filesystem::create_directories(file.parent_path());
        EXPECT_TRUE(image.save_png(file)) << packaged_path;
        return packaged_path;
    }
    // A one-tile set file "Scenes/TestTiles/<name>" beside its picture
    // "Art/TestTiles/<name>.png" (not written), as the map editor writes them; returns its
    // packaged path.
    std::string tile_set(const std::string& name) {
        const std::string path = "Scenes/TestTiles/" + name;
        test::write_raw(dir.path / (path + ".tsj"),
                        R"({"type": "tileset", "name": ")" + name +
                            R"(", "tilewidth": 32, "tileheight": 32, "tilecount": 1, "columns": 1,)"
                            R"( "image": "../../Art/TestTiles/)" +
                            name + R"(.png", "imagewidth": 32, "imageheight": 32})");
        return path;
    }
    test::TempDir dir;
};

// The real zone maps, through a cache of the test's own.
class ZoneMaps {
public:
    ZoneMaps() {
        engine::set_data_root(VELMORA_DATA_DIR);
        engine::set_generated_data_root(VELMORA_GENERATED_DATA_DIR);
        engine::ZoneMap::register_loader(cache, engine::ClassRegistry::shared());
        game::WorldMapClasses::register_into(engine::ClassRegistry::shared());
        // The town and the forest place talking characters.
        game::NpcClasses::register_into(engine::ClassRegistry::shared());
    }
    std::unique_ptr<engine::Node> build(const std::string& name) {
        auto map = cache.load<engine::ZoneMap>("Scenes/zone/" + name);
        EXPECT_TRUE(map) << name;
        return map ? map->build_tree() : nullptr;
    }
    engine::ResourceCache cache{0};
};

}  // namespace velmora::zone_build_test
