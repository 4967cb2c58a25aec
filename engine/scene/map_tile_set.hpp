#pragma once
// One tile set of the map editor, as its JSON (.tsj, or embedded in a map) gives it: an
// atlas image cut into tiles, or a collection of single images, with per tile the
// designer's custom properties and collision shapes (kept as polygons in the tile
// picture's own pixels, since where the picture sits on a cell depends on the map). An
// external tile set loads once per packaged path through the resource cache; ZoneMap
// turns the tile sets a layer uses into that layer's TileCatalog. Read only once built,
// any thread.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/rect.hpp"
#include "engine/scene/tile_catalog.hpp"

namespace velmora::engine {

class MapTileSet : public Resource {
public:
    // A set may not hold more tiles than this, nor shapes or points per tile beyond these.
    static constexpr long long MAX_TILES = 65536;
    static constexpr size_t MAX_SHAPES_PER_TILE = 64;
    static constexpr size_t MAX_POINTS_PER_SHAPE = 1024;

    struct Tile {
        int id = 0;                      // local id within the set
        std::string texture;             // packaged path of its image (with extension)
        Rect region;                     // its rectangle in that image
        std::vector<Polygon> collision;  // in picture pixels, top-left origin
        Variant properties = Variant::object();
        std::string class_name;
    };

    std::string name;
    Vec2 tile_size;  // size of one picture
    bool is_atlas = true;
    std::string image;  // atlas image (empty for a collection)
    Vec2 image_size;
    int columns = 0;
    long long tile_count = 0;
    Vec2 tile_offset;  // shift of every picture when drawn
    Variant properties = Variant::object();

    const std::vector<Tile>& tiles() const { return _tiles; }
    // nullptr for an id the set does not have.
    const Tile* tile(long long local_id) const;

    // `folder` is the packaged folder the set's image paths are relative to.
    static std::shared_ptr<MapTileSet> from_variant(const Variant& data, std::string_view folder, std::string& error);
    // Registers the ".tsj" loader with the cache.
    static void register_loader(ResourceCache& cache);

private:
    std::vector<Tile> _tiles;  // sorted by id
};

}  // namespace velmora::engine
