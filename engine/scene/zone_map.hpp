#pragma once
// A zone as the map editor saved it (.tmj, orthogonal or isometric): its tile sets
// (embedded or external .tsj), its layers in order, and what build_tree makes of
// them. Tile layers become TileLayer nodes named after the layer, painting with a
// TileCatalog made of the tile sets that layer uses (catalog tile id = the map's global
// tile id); object layers become nodes whose children are the objects, each of the
// registered class its "class" names, with its custom properties set as fields; image
// layers become sprites; group layers nest. An element without a class becomes a plain
// node of its kind and keeps its custom properties as node metadata. The layers stay
// readable for introspection (the collision merger and decor batcher walk them, checks
// list them). Loaded once per packaged path through the resource cache and checked whole
// there (sizes, tile ids, classes, fields, value types); read only afterwards.
// Built into nodes on the main thread, every peer (the server builds every zone).
//
// Positions: an orthogonal map keeps the editor's pixels; an isometric map puts the top
// corner of cell (0, 0) at the origin (CellGeometry's convention) and its objects, which
// the editor stores along the cell axes, are projected onto the screen the same way.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"
#include "engine/scene/cell_geometry.hpp"
#include "engine/scene/map_shape.hpp"
#include "engine/scene/map_tile_set.hpp"
#include "engine/scene/tile_catalog.hpp"

namespace velmora::engine {

class ClassRegistry;
class TileLayer;

class ZoneMap : public Resource {
public:
    static constexpr long long MAX_SIDE = 65536;           // cells per side of a layer
    static constexpr size_t MAX_TOTAL_CELLS = 16'000'000;  // cells of all tile layers together
    static constexpr size_t MAX_OBJECTS = 100'000;
    static constexpr size_t MAX_LAYERS = 4096;
    static constexpr int MAX_GROUP_DEPTH = 32;
    static constexpr size_t MAX_POINTS = 10'000;  // per polygon or polyline
    static constexpr long long MAX_TILE_PIXELS = 4096;

    enum class Orientation { Orthogonal, Isometric };
    enum class LayerKind { Tiles, Objects, Image, Group };

    struct TileSetUse {
        uint32_t first_gid = 1;
        std::shared_ptr<const MapTileSet> set;
        std::string source;  // packaged path of an external set; empty when embedded
        uint32_t span = 0;   // global ids it owns: first_gid .. first_gid + span - 1
    };
    struct MapObject {
        int id = 0;
        std::string name;
        std::string class_name;
        Vec2 position;        // world pixels (projected on isometric maps)
        double rotation = 0;  // radians, clockwise on screen
        bool visible = true;
        uint32_t gid = 0;  // tile objects: global id with its flip bits; 0 otherwise
        MapShape shape;
        Variant properties = Variant::object();
    };
    struct Chunk {
        Cell origin;
        int width = 0;
        int height = 0;
        std::vector<uint32_t> cells;  // row after row, global ids with flip bits, 0 = empty
    };
    struct MapLayer {
        LayerKind kind = LayerKind::Tiles;
        int id = 0;
        std::string name;
        std::string class_name;
        bool visible = true;
        double opacity = 1.0;
        Vec2 offset;
        std::optional<std::string> tint;  // "#rrggbbaa"
        Variant properties = Variant::object();
        // Tiles: the cells (one chunk for a finite map) and the catalog they paint with.
        std::vector<Chunk> chunks;
        std::shared_ptr<const TileCatalog> catalog;
        size_t painted = 0;
        // Objects.
        bool y_ordered = false;  // drawn by y ("topdown" order)
        std::vector<MapObject> objects;
        // Image.
        std::string image;
        // Group.
        std::vector<MapLayer> layers;
    };
    // Gives the external tile set at a packaged path, or nothing with a French reason.
    using TileSetLoader = std::function<std::shared_ptr<const MapTileSet>(const std::string& path, std::string& error)>;

    Orientation orientation() const { return _orientation; }
    int width() const { return _width; }
    int height() const { return _height; }
    Vec2 tile_size() const { return _tile_size; }
    bool is_infinite() const { return _infinite; }
    CellGeometry geometry() const;
    const std::string& class_name() const { return _class_name; }
    const Variant& properties() const { return _properties; }
    const std::vector<TileSetUse>& tile_sets() const { return _tile_sets; }
    const std::vector<MapLayer>& layers() const { return _layers; }
    // Every layer, depth first in map order (groups before their layers).
    std::vector<const MapLayer*> all_layers() const;
    // The first layer of that name, at any depth; nullptr when none.
    const MapLayer* find_layer(std::string_view name) const;

    // The zone's node tree: the root (the map's class, else a WorldNode) named after the
    // file, its layers as children in map order. nullptr, with a French error line, when a
    // node refuses a value. The root carries the scene path metadata of SceneFile.
    std::unique_ptr<Node> build_tree() const;
    static std::unique_ptr<Node> build_path(std::string_view packaged_path,
                                            ResourceCache& cache = ResourceCache::shared());

    // The tile layers below a node, at any depth, in tree order.
    static std::vector<TileLayer*> tile_layers_in(Node& root);

    // Checks and reads a map; `packaged_path` places its relative references.
    static std::shared_ptr<ZoneMap> from_variant(const Variant& data, std::string_view packaged_path,
                                                 const ClassRegistry& registry, const TileSetLoader& tile_sets,
                                                 std::string& error);
    // Registers the ".tmj" loader (and the ".tsj" one of MapTileSet) with the cache.
    static void register_loader(ResourceCache& cache, const ClassRegistry& registry);

private:
    friend class ZoneMapReader;

    std::unique_ptr<Node> build_layer(const MapLayer& layer, std::string& error) const;
    std::unique_ptr<Node> build_object(const MapObject& object, std::string& error) const;

    Orientation _orientation = Orientation::Orthogonal;
    int _width = 0;
    int _height = 0;
    Vec2 _tile_size{1, 1};
    bool _infinite = false;
    std::string _class_name;
    std::string _name;
    Variant _properties = Variant::object();
    std::vector<TileSetUse> _tile_sets;
    std::vector<MapLayer> _layers;
    const ClassRegistry* _registry = nullptr;
};

}  // namespace velmora::engine
