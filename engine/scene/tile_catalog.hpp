#pragma once
// The tiles a tile layer can paint: the cell shape and size, then one or more sources,
// each an image cut into a grid of tiles (an atlas) or a collection of single images, with
// for each tile its picture, its collision polygons per physics layer (relative to the
// cell's centre, in pixels) and the designer's custom data. Tile ids are unique across the
// catalog (a source owns the ids from its first_id on). Loaded from map files and shared
// tile set files by the zone map loader, cached by packaged path, shared read-only by
// every layer that paints with it. Any thread once built (never changed after loading).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/rect.hpp"
#include "engine/scene/cell_geometry.hpp"

namespace velmora::engine {

using Polygon = std::vector<Vec2>;

class TileCatalog : public Resource {
public:
    // A physics layer of the catalog: what the painted walls are (layer bits) and what they
    // look for (mask bits).
    struct PhysicsLayer {
        uint32_t layer_bits = 1;
        uint32_t mask_bits = 1;
    };
    struct Tile {
        int id = -1;                                  // catalog-wide id
        std::string texture;                          // packaged path of the image holding it
        Rect region;                                  // its rectangle in that image
        Vec2 draw_offset;                             // shift of the picture from its default place
        std::vector<std::vector<Polygon>> collision;  // [physics layer] -> polygons
        Variant custom = Variant::object();           // designer data by key
    };
    enum class SourceKind { Atlas, Images };
    struct Source {
        SourceKind kind = SourceKind::Atlas;
        std::string name;
        int first_id = 0;
        std::string texture;  // atlas image (empty for an image collection)
        Vec2 texture_size;
        Vec2 tile_size;           // size of one picture in the image
        std::vector<Tile> tiles;  // sorted by id
        Variant properties = Variant::object();
    };

    TileCatalog() = default;
    TileCatalog(CellGeometry geometry) : _geometry(geometry) {}

    const CellGeometry& geometry() const { return _geometry; }
    void set_geometry(const CellGeometry& g) { _geometry = g; }
    CellGeometry::Shape shape() const { return _geometry.shape(); }
    Vec2 tile_size() const { return _geometry.cell_size(); }

    const std::vector<PhysicsLayer>& physics_layers() const { return _physics_layers; }
    void add_physics_layer(PhysicsLayer layer) { _physics_layers.push_back(layer); }

    const std::vector<Source>& sources() const { return _sources; }
    // Adds a source; its tiles' ids must not overlap those of the sources already there
    // (false, nothing added, otherwise).
    bool add_source(Source source);

    const Tile* tile(int id) const;
    const Source* source_of(int id) const;
    bool has_tile(int id) const { return tile(id) != nullptr; }
    // One custom value of a tile; null when absent.
    Variant custom_data(int id, std::string_view key) const;

    // The packaged path it was loaded from is `resource_path` (empty when built in code).

private:
    CellGeometry _geometry;
    std::vector<PhysicsLayer> _physics_layers;
    std::vector<Source> _sources;
    std::map<int, std::pair<size_t, size_t>> _index;  // id -> (source, tile)
};

}  // namespace velmora::engine
