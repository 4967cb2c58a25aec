/*
 * Turns a map document into nodes in two stages. from_variant runs a reader that checks the data
 * and fills a ZoneMap, giving up at the first error; build_tree then makes a new node tree from
 * that data at each call. Orientation, sizes and tile sets are read before the layers, because
 * cells and tile objects are checked against the sorted sets and catalogs take the map's cell
 * geometry. Global tile ids link the stages: stored cells keep their flip bits, and catalog tiles
 * carry the same ids. Build errors travel up as text and are logged in build_tree.
 */
#include "engine/scene/zone_map.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <set>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/map_shape_receiver.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/scene/sprite_node.hpp"
#include "engine/scene/tile_layer.hpp"
#include "engine/scene/tiled_reader.hpp"
#include "engine/scene/y_ordered_group.hpp"

namespace velmora::engine {

// Reads one map file into a ZoneMap, keeping the running totals that bound its size.
class ZoneMapReader {
public:
    // The map, registry and loader are held by reference and must outlive the reader. from_variant
    // meets this by using the reader as a local and dropping it once read returns.
    ZoneMapReader(ZoneMap& map, std::string folder, const ClassRegistry& registry, const ZoneMap::TileSetLoader& loader)
        : _map(map), _folder(std::move(folder)), _registry(registry), _loader(loader) {}

    // Fills the map in place, so a false return leaves it half filled; from_variant then discards
    // it.
    bool read(const Variant& data, std::string& error) {
        if (!data.is_object()) {
            error = "la carte doit être un objet";
            return false;
        }
        std::string orientation;
        if (!TiledReader::read_text(data, "orientation", "", orientation, error)) return false;
        if (orientation == "orthogonal")
            _map._orientation = ZoneMap::Orientation::Orthogonal;
        else if (orientation == "isometric")
            _map._orientation = ZoneMap::Orientation::Isometric;
        else {
            error = orientation.empty() ? "champ « orientation » manquant"
                                        : format_text("orientation non prise en charge « %s »", orientation.c_str());
            return false;
        }
        long long w = 0, h = 0, tw = 0, th = 0;
        if (!TiledReader::read_int(data, "width", 0, ZoneMap::MAX_SIDE, std::nullopt, w, error) ||
            !TiledReader::read_int(data, "height", 0, ZoneMap::MAX_SIDE, std::nullopt, h, error) ||
            !TiledReader::read_int(data, "tilewidth", 1, ZoneMap::MAX_TILE_PIXELS, std::nullopt, tw, error) ||
            !TiledReader::read_int(data, "tileheight", 1, ZoneMap::MAX_TILE_PIXELS, std::nullopt, th, error))
            return false;
        _map._width = static_cast<int>(w);
        _map._height = static_cast<int>(h);
        _map._tile_size = {static_cast<double>(tw), static_cast<double>(th)};
        if (data.contains("infinite")) {
            if (!data["infinite"].is_boolean()) {
                error = "champ « infinite » : booléen attendu";
                return false;
            }
            _map._infinite = data["infinite"].get<bool>();
        }
        // An infinite map skips this test because its cells come in chunks, which read_chunk
        // bounds one by one.
        if (!_map._infinite && static_cast<size_t>(w) * static_cast<size_t>(h) > TileLayer::MAX_CELLS) {
            error = format_text("carte trop grande (%lld x %lld cellules)", w, h);
            return false;
        }
        // On the map itself "type" is the document kind ("map"); its class is "class".
        if (!TiledReader::read_text(data, "class", "", _map._class_name, error)) return false;
        if (!TiledReader::read_properties(data, _folder, _map._properties, error)) return false;
        // The base is null here: the root may be of any class that can be created, while layers
        // and objects must derive from a given one.
        if (!_map._class_name.empty() && !check_class(_map._class_name, nullptr, _map._properties, error)) return false;
        if (!data.contains("tilesets") || !data["tilesets"].is_array()) {
            error = "champ « tilesets » manquant";
            return false;
        }
        // Must come before the layers: read_chunk and read_object look up each tile id in the
        // finished, sorted list of sets.
        if (!read_tile_sets(data["tilesets"], error)) return false;
        if (!data.contains("layers") || !data["layers"].is_array()) {
            error = "champ « layers » manquant";
            return false;
        }
        return read_layers(data["layers"], _map._layers, 0, error);
    }

private:
    // An object's class: the editor has written it under "type", then "class", then "type"
    // again.
    static bool read_class(const Variant& element, std::string& out, std::string& error) {
        if (!TiledReader::read_text(element, "type", "", out, error)) return false;
        // "class" is consulted when "type" is absent or empty, so "type" wins if both are filled
        // in.
        if (out.empty() && !TiledReader::read_text(element, "class", "", out, error)) return false;
        return true;
    }

    // A named class must exist, be creatable, derive from `base` (when given) and declare
    // every property as a field of a fitting type.
    bool check_class(const std::string& name, const char* base, const Variant& properties, std::string& error) {
        // Checking here, while the document is read, makes a wrong class or field refuse the whole
        // map at load instead of failing later in build_tree, where set_field applies the same
        // properties. Elements without a class never come here; their properties become metadata.
        const NodeClass* info = _registry.find(name);
        if (!info) {
            error = format_text("classe inconnue « %s »", name.c_str());
            return false;
        }
        if (!info->can_create()) {
            error = format_text("la classe %s ne peut pas être créée seule", name.c_str());
            return false;
        }
        if (base && !info->is_a(std::string_view(base))) {
            error = format_text("la classe %s n'est pas un %s", name.c_str(), base);
            return false;
        }
        for (const auto& [key, value] : properties.items()) {
            const NodeClass::Field* f = info->find_field(key);
            if (!f) {
                error = format_text("champ inconnu « %s » pour la classe %s", key.c_str(), name.c_str());
                return false;
            }
            std::string why;
            // The codec judges the value against the field's type and whether it may be null; its
            // reason is wrapped with the field and class names.
            if (!FieldCodec::accepts(f->type, f->nullable, value, why)) {
                error = format_text("champ « %s » de %s : %s", key.c_str(), name.c_str(), why.c_str());
                return false;
            }
        }
        return true;
    }

    // Reads the sets in file order, either from a separate file through the loader or embedded in
    // the map, then sorts them by first id. The layers refer to a set by its index in that sorted
    // list, so the list must not be reordered afterwards.
    bool read_tile_sets(const Variant& list, std::string& error) {
        for (size_t i = 0; i < list.size(); ++i) {
            const Variant& ts = list[i];
            ZoneMap::TileSetUse use;
            long long first = 0;
            if (!ts.is_object() ||
                !TiledReader::read_int(ts, "firstgid", 1, TiledReader::GID_MASK, std::nullopt, first, error)) {
                error = format_text("jeu de tuiles %zu : %s", i, error.empty() ? "objet attendu" : error.c_str());
                return false;
            }
            use.first_gid = static_cast<uint32_t>(first);
            if (ts.contains("source")) {
                std::string source;
                if (!TiledReader::read_text(ts, "source", "", source, error)) return false;
                auto path = TiledReader::resolve(_folder, source);
                // The ending is compared exactly, in lower case, and needs at least one character
                // before it. A resolved path with another ending gets the extra hint about the
                // format; a path that does not resolve does not.
                const bool json = source.size() > 4 && source.compare(source.size() - 4, 4, ".tsj") == 0;
                if (!path || !json) {
                    error = format_text("jeu de tuiles %zu : source refusée « %s »%s", i, source.c_str(),
                                        path && !json ? " (seul le format .tsj est lu)" : "");
                    return false;
                }
                use.source = *normalize_packaged_path(*path);
                std::string why;
                // With no loader supplied the set stays null and the map is refused with the
                // general message, so a map with external sets needs a loader.
                use.set = _loader ? _loader(use.source, why) : nullptr;
                if (!use.set) {
                    error = format_text("jeu de tuiles %s : %s", use.source.c_str(),
                                        why.empty() ? "introuvable ou invalide" : why.c_str());
                    return false;
                }
            } else {
                auto set = MapTileSet::from_variant(ts, _folder, error);
                if (!set) {
                    error = format_text("jeu de tuiles %zu : %s", i, error.c_str());
                    return false;
                }
                use.set = std::move(set);
            }
            // The span is the number of global ids the set occupies, which can exceed its tile
            // count when ids have holes: 4 tiles whose last id is 9 give a span of 10. This takes
            // the last listed tile as the one with the highest id.
            long long span = use.set->tile_count;
            if (!use.set->tiles().empty()) span = std::max<long long>(span, use.set->tiles().back().id + 1);
            // The last id used must still fit under the mask, or it would run into the bits that
            // carry the flips.
            if (first + span - 1 > TiledReader::GID_MASK) {
                error = format_text("jeu de tuiles %zu : identifiants hors limites", i);
                return false;
            }
            use.span = static_cast<uint32_t>(span);
            _map._tile_sets.push_back(std::move(use));
        }
        auto& sets = _map._tile_sets;
        // The order serves two users: the overlap check below compares neighbours alone, and
        // set_of does a binary search.
        std::sort(sets.begin(), sets.end(), [](const auto& a, const auto& b) { return a.first_gid < b.first_gid; });
        // A set starting at 5 with span 10 owns ids 5 to 14. A next set starting at 14 is refused,
        // since 15 > 14; one starting at 15 is accepted.
        for (size_t i = 1; i < sets.size(); ++i)
            if (sets[i - 1].first_gid + sets[i - 1].span > sets[i].first_gid) {
                error = "jeux de tuiles aux identifiants qui se chevauchent";
                return false;
            }
        return true;
    }

    // Index of the tile set owning a global id, or -1.
    int set_of(uint32_t gid) const {
        const auto& sets = _map._tile_sets;
        // Finds the first set that starts after the id; the one before it is the sole candidate.
        // With sets starting at 1 and 101, id 100 stops at the second set and steps back to the
        // first. Id 0 lies before every set and gives -1.
        auto it = std::upper_bound(sets.begin(), sets.end(), gid,
                                   [](uint32_t g, const ZoneMap::TileSetUse& s) { return g < s.first_gid; });
        if (it == sets.begin()) return -1;
        --it;
        // Being past the start is not enough: the id may fall in the gap between two sets, or on a
        // hole inside the set where no tile exists.
        if (gid - it->first_gid >= it->span || !it->set->tile(gid - it->first_gid)) return -1;
        return static_cast<int>(it - sets.begin());
    }

    // Used for the top level and, through read_layer, for the content of groups. Depth is 0 at the
    // top, so groups may nest MAX_GROUP_DEPTH levels deep.
    bool read_layers(const Variant& list, std::vector<ZoneMap::MapLayer>& out, int depth, std::string& error) {
        if (depth > ZoneMap::MAX_GROUP_DEPTH) {
            error = "groupes de calques trop imbriqués";
            return false;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            // The counter belongs to the reader and is never reset, so layers inside groups count
            // towards the same limit as the top ones.
            if (++_layer_count > ZoneMap::MAX_LAYERS) {
                error = format_text("plus de %zu calques", ZoneMap::MAX_LAYERS);
                return false;
            }
            ZoneMap::MapLayer layer;
            if (!read_layer(list[i], layer, depth, error)) {
                // Each level of groups adds its own prefix on the way out, so the final message
                // reads as a path from the outer layer to the fault. A layer that failed before
                // getting a name is shown by its index.
                error = format_text("calque « %s » : %s",
                                    layer.name.empty() ? format_text("#%zu", i).c_str() : layer.name.c_str(),
                                    error.c_str());
                return false;
            }
            out.push_back(std::move(layer));
        }
        return true;
    }

    bool read_layer(const Variant& v, ZoneMap::MapLayer& layer, int depth, std::string& error) {
        if (!v.is_object()) {
            error = "objet attendu";
            return false;
        }
        std::string type;
        long long id = 0;
        // The name is read first so that a failure in a later field can already be reported with
        // it.
        if (!TiledReader::read_text(v, "name", "", layer.name, error) ||
            !TiledReader::read_text(v, "type", "", type, error) ||
            !TiledReader::read_int(v, "id", 0, INT_MAX, 0, id, error) ||
            !TiledReader::read_number(v, "opacity", 1.0, layer.opacity, error) ||
            !TiledReader::read_number(v, "offsetx", 0, layer.offset.x, error) ||
            !TiledReader::read_number(v, "offsety", 0, layer.offset.y, error) ||
            !TiledReader::read_properties(v, _folder, layer.properties, error) ||
            !TiledReader::read_text(v, "class", "", layer.class_name, error))
            return false;
        layer.id = static_cast<int>(id);
        // The made-up name uses the id, so a nameless layer with id 3 becomes "Calque3";
        // build_layer takes it as the node's name.
        if (layer.name.empty()) layer.name = format_text("Calque%d", layer.id);
        layer.visible = variant_bool(v, "visible", true);
        layer.opacity = std::clamp(layer.opacity, 0.0, 1.0);
        if (v.contains("tintcolor")) {
            auto tint =
                v["tintcolor"].is_string() ? TiledReader::colour_text(v["tintcolor"].get<std::string>()) : std::nullopt;
            if (!tint) {
                error = "« tintcolor » invalide";
                return false;
            }
            layer.tint = *tint;
        }
        // The class a custom layer must derive from. Tile layers narrow it to TileLayer, because
        // build_layer has to set a catalog and cells on the node.
        const char* base = "WorldNode";
        if (type == "tilelayer") {
            layer.kind = ZoneMap::LayerKind::Tiles;
            base = "TileLayer";
            if (!read_tiles(v, layer, error)) return false;
        } else if (type == "objectgroup") {
            layer.kind = ZoneMap::LayerKind::Objects;
            // A missing draw order counts as "topdown". Such a layer is built as a YOrderedGroup
            // when it has no class of its own; with another value its objects stay in file order
            // under a WorldNode.
            layer.y_ordered = variant_string(v, "draworder", "topdown") == "topdown";
            if (!v.contains("objects") || !v["objects"].is_array()) {
                error = "champ « objects » manquant";
                return false;
            }
            for (const Variant& o : v["objects"]) {
                // Counted over the whole map, not per layer, and before the object is read.
                if (++_object_count > ZoneMap::MAX_OBJECTS) {
                    error = format_text("plus de %zu objets", ZoneMap::MAX_OBJECTS);
                    return false;
                }
                ZoneMap::MapObject object;
                if (!read_object(o, object, error)) {
                    error = format_text("objet %d%s%s : %s", object.id, object.name.empty() ? "" : " ",
                                        object.name.c_str(), error.c_str());
                    return false;
                }
                layer.objects.push_back(std::move(object));
            }
        } else if (type == "imagelayer") {
            layer.kind = ZoneMap::LayerKind::Image;
            std::string image;
            if (!TiledReader::read_text(v, "image", "", image, error)) return false;
            if (!image.empty()) {
                auto path = TiledReader::resolve(_folder, image);
                if (!path) {
                    error = format_text("image refusée « %s »", image.c_str());
                    return false;
                }
                layer.image = *path;
            }
        } else if (type == "group") {
            layer.kind = ZoneMap::LayerKind::Group;
            if (!v.contains("layers") || !v["layers"].is_array()) {
                error = "champ « layers » manquant";
                return false;
            }
            if (!read_layers(v["layers"], layer.layers, depth + 1, error)) return false;
        } else {
            error =
                type.empty() ? "champ « type » manquant" : format_text("type de calque inconnu « %s »", type.c_str());
            return false;
        }
        // Done last because it needs both the base chosen by the layer type and the properties.
        if (!layer.class_name.empty() && !check_class(layer.class_name, base, layer.properties, error)) return false;
        return true;
    }

    // Reads one rectangle of cells, adding the index of each tile set it meets to `used` and the
    // number of non-empty cells to `painted`. The caller passes the same two for all chunks of a
    // layer, so they gather the layer's totals.
    bool read_chunk(const Variant& v, ZoneMap::Chunk& chunk, std::set<int>& used, size_t& painted, std::string& error) {
        long long x = 0, y = 0, w = 0, h = 0;
        // Cells extend right and down from the origin, so holding the origin to half the limit
        // leaves room for the offsets build_layer adds.
        const long long limit = CellGeometry::CELL_LIMIT / 2;
        if (!TiledReader::read_int(v, "x", -limit, limit, 0, x, error) ||
            !TiledReader::read_int(v, "y", -limit, limit, 0, y, error) ||
            !TiledReader::read_int(v, "width", 0, ZoneMap::MAX_SIDE, std::nullopt, w, error) ||
            !TiledReader::read_int(v, "height", 0, ZoneMap::MAX_SIDE, std::nullopt, h, error))
            return false;
        const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
        // Both bounds are tested before the cells are read, so an oversized declaration is refused
        // without reading its data. The total runs across chunks and layers: many small chunks are
        // stopped by it even though each one passes the first test.
        if (count > TileLayer::MAX_CELLS || (_total_cells += count) > ZoneMap::MAX_TOTAL_CELLS) {
            error = format_text("calque trop grand (%lld x %lld cellules)", w, h);
            return false;
        }
        chunk.origin = {static_cast<int>(x), static_cast<int>(y)};
        chunk.width = static_cast<int>(w);
        chunk.height = static_cast<int>(h);
        if (!TiledReader::read_cells(v, count, chunk.cells, error)) return false;
        // The stored cells keep their flip bits; the mask is applied here just to find the tile
        // id, and again in build_layer, which also reads the flips. Id 0 is an empty cell.
        for (uint32_t raw : chunk.cells) {
            const uint32_t gid = raw & TiledReader::GID_MASK;
            if (gid == 0) continue;
            const int set = set_of(gid);
            if (set < 0) {
                error = format_text("tuile %u inconnue", gid);
                return false;
            }
            used.insert(set);
            ++painted;
        }
        return true;
    }

    bool read_tiles(const Variant& v, ZoneMap::MapLayer& layer, std::string& error) {
        // An ordered set, so the list handed to catalog_for comes out sorted whatever order the
        // tiles were painted in: meeting set 2 before set 0 still gives {0, 2}.
        std::set<int> used;
        if (_map._infinite) {
            if (!v.contains("chunks") || !v["chunks"].is_array()) {
                error = "champ « chunks » manquant";
                return false;
            }
            for (const Variant& c : v["chunks"]) {
                ZoneMap::Chunk chunk;
                if (!c.is_object() || !read_chunk(c, chunk, used, layer.painted, error)) {
                    if (error.empty()) error = "morceau invalide";
                    return false;
                }
                layer.chunks.push_back(std::move(chunk));
            }
        } else {
            ZoneMap::Chunk chunk;
            // On a bounded map the layer object itself serves as the single chunk, with its own
            // position, size and cells.
            if (!read_chunk(v, chunk, used, layer.painted, error)) return false;
            layer.chunks.push_back(std::move(chunk));
        }
        // One chunk cannot exceed this number, but several together can, so the sum is tested
        // again. Empty cells do not count.
        if (layer.painted > TileLayer::MAX_CELLS) {
            error = "calque trop grand";
            return false;
        }
        // A layer with nothing painted asks for the empty combination and still gets a catalog,
        // one without sources.
        layer.catalog = catalog_for(std::vector<int>(used.begin(), used.end()));
        return true;
    }

    // One catalog per distinct combination of tile sets, shared by the layers using it.
    std::shared_ptr<const TileCatalog> catalog_for(const std::vector<int>& sets) {
        // The key is a sorted list of tile set indices, so two layers painted from the same sets
        // get the same pointer. The catalog is const once handed out, as changing it would affect
        // every layer that shares it.
        auto it = _catalogs.find(sets);
        if (it != _catalogs.end()) return it->second;
        auto catalog = std::make_shared<TileCatalog>(_map.geometry());
        catalog->add_physics_layer({});
        const bool iso = _map._orientation == ZoneMap::Orientation::Isometric;
        const Vec2 cell = _map._tile_size;
        for (int index : sets) {
            const ZoneMap::TileSetUse& use = _map._tile_sets[static_cast<size_t>(index)];
            const MapTileSet& set = *use.set;
            TileCatalog::Source source;
            source.kind = set.is_atlas ? TileCatalog::SourceKind::Atlas : TileCatalog::SourceKind::Images;
            source.name = set.name;
            source.first_id = static_cast<int>(use.first_gid);
            source.texture = set.image;
            source.texture_size = set.image_size;
            source.tile_size = set.tile_size;
            source.properties = set.properties;
            source.tiles.reserve(set.tiles().size());
            for (const MapTileSet::Tile& t : set.tiles()) {
                TileCatalog::Tile tile;
                // The set's local ids are moved into the map's global range: with a first id of
                // 101, local tile 4 becomes 105. build_layer can then pass the ids stored in the
                // cells straight to set_cell.
                tile.id = static_cast<int>(use.first_gid) + t.id;
                tile.texture = t.texture;
                tile.region = t.region;
                tile.draw_offset = set.tile_offset;
                tile.custom = t.properties;
                // The picture stands on the bottom of its cell (left-aligned on square
                // cells, centred on diamonds): where the cell's centre falls in it.
                const Vec2 size = t.region.size;
                const Vec2 anchor{iso ? size.x * 0.5 : cell.x * 0.5, size.y - cell.y * 0.5};
                // One entry, matching the single physics layer added to the catalog above.
                tile.collision.resize(1);
                for (const Polygon& p : t.collision) {
                    Polygon rel;
                    rel.reserve(p.size());
                    // Outlines go from picture coordinates to ones relative to the cell's centre.
                    // On square 32 x 32 cells a 32 x 64 picture has its anchor at (16, 48), so
                    // with no tile offset the point (16, 64) becomes (0, 16), the middle of the
                    // cell's bottom edge.
                    for (Vec2 q : p) rel.push_back(q + set.tile_offset - anchor);
                    tile.collision[0].push_back(std::move(rel));
                }
                source.tiles.push_back(std::move(tile));
            }
            catalog->add_source(std::move(source));
        }
        // With a single set the catalog can be traced to that set's file; a set embedded in the
        // map has no source, and a mix of sets has no single one.
        if (sets.size() == 1) catalog->resource_path = _map._tile_sets[static_cast<size_t>(sets[0])].source;
        _catalogs.emplace(sets, catalog);
        return catalog;
    }

    // The mapping is linear with no constant part, so an object's position and its points, which
    // are relative to that position, can be projected separately and added later.
    Vec2 project(Vec2 p) const {
        if (_map._orientation == ZoneMap::Orientation::Orthogonal) return p;
        // The editor measures isometric objects along the cell axes, in tile-height units.
        const double th = _map._tile_size.y, tw = _map._tile_size.x;
        // With 64 x 32 tiles, (32, 0) becomes (32, 16), half a tile right and half a tile down,
        // and (32, 32) becomes (0, 32), straight down by one tile height.
        return {(p.x - p.y) * tw / (2.0 * th), (p.x + p.y) * 0.5};
    }

    bool read_points(const Variant& list, std::vector<Vec2>& out, std::string& error) {
        if (!list.is_array() || list.size() > ZoneMap::MAX_POINTS) {
            error = "liste de points invalide";
            return false;
        }
        for (const Variant& p : list) {
            double x = 0, y = 0;
            if (!p.is_object() || !p.contains("x") || !p.contains("y") ||
                !TiledReader::read_number(p, "x", 0, x, error) || !TiledReader::read_number(p, "y", 0, y, error)) {
                if (error.empty()) error = "point invalide";
                return false;
            }
            // Points are appended, so `out` must come in empty for the result to match the list.
            out.push_back(project({x, y}));
        }
        return true;
    }

    bool read_object(const Variant& v, ZoneMap::MapObject& o, std::string& error) {
        if (!v.is_object()) {
            error = "objet attendu";
            return false;
        }
        long long id = 0, gid = 0;
        double x = 0, y = 0, w = 0, h = 0, rotation = 0;
        if (!TiledReader::read_int(v, "id", 0, INT_MAX, 0, id, error)) return false;
        // Stored before the other fields are read, so that read_layer can name the object in its
        // message if one of them fails.
        o.id = static_cast<int>(id);
        // Refused outright instead of building an object that lacks whatever its template would
        // supply.
        if (v.contains("template")) {
            error = "les modèles d'objets ne sont pas pris en charge";
            return false;
        }
        if (!TiledReader::read_text(v, "name", "", o.name, error) || !read_class(v, o.class_name, error) ||
            !TiledReader::read_number(v, "x", 0, x, error) || !TiledReader::read_number(v, "y", 0, y, error) ||
            !TiledReader::read_number(v, "width", 0, w, error) || !TiledReader::read_number(v, "height", 0, h, error) ||
            !TiledReader::read_number(v, "rotation", 0, rotation, error) ||
            !TiledReader::read_int(v, "gid", 0, 0xffffffffLL, 0, gid, error) ||
            !TiledReader::read_properties(v, _folder, o.properties, error))
            return false;
        // Visibility is read leniently through variant_bool, with true as the default, and does
        // not add an error of its own.
        o.visible = variant_bool(v, "visible", true);
        o.position = project({x, y});
        // The document gives degrees and WorldNode takes radians: 90 becomes about 1.571.
        o.rotation = rotation * std::numbers::pi / 180.0;
        o.gid = static_cast<uint32_t>(gid);
        // The size stays in the document's own units and is not projected. Anything that needs the
        // outline on an isometric map should use the points.
        o.shape.size = {w, h};
        // The order of these tests decides the kind when several keys are present: a tile id wins
        // over a polygon, a polygon over a polyline, and so on down to the rectangle, which is
        // what remains when no key matches.
        if (o.gid != 0) {
            o.shape.kind = MapShape::Kind::Tile;
            // The flip bits are masked off for the lookup but stay in o.gid, where build_object
            // reads them.
            if (set_of(o.gid & TiledReader::GID_MASK) < 0) {
                error = format_text("tuile %u inconnue", o.gid & TiledReader::GID_MASK);
                return false;
            }
        } else if (v.contains("polygon")) {
            o.shape.kind = MapShape::Kind::Polygon;
            if (!read_points(v["polygon"], o.shape.points, error)) return false;
        } else if (v.contains("polyline")) {
            o.shape.kind = MapShape::Kind::Polyline;
            if (!read_points(v["polyline"], o.shape.points, error)) return false;
        } else if (variant_bool(v, "point")) {
            o.shape.kind = MapShape::Kind::Point;
        } else if (variant_bool(v, "ellipse")) {
            o.shape.kind = MapShape::Kind::Ellipse;
        } else {
            o.shape.kind = MapShape::Kind::Rectangle;
            // The corners go round the outline from the object's position. On an isometric map
            // they form a slanted shape: a 32 x 32 rectangle with 64 x 32 tiles gives (0, 0), (32,
            // 16), (0, 32), (-32, 16).
            o.shape.points = {project({0, 0}), project({w, 0}), project({w, h}), project({0, h})};
        }
        // The object's properties have been read by now, so they can be checked as fields of its
        // class.
        if (!o.class_name.empty() && !check_class(o.class_name, "WorldNode", o.properties, error)) return false;
        return true;
    }

    ZoneMap& _map;
    std::string _folder;
    const ClassRegistry& _registry;
    const ZoneMap::TileSetLoader& _loader;
    // Catalogs already made for this map, keyed by the sorted indices of the tile sets they draw
    // from.
    std::map<std::vector<int>, std::shared_ptr<const TileCatalog>> _catalogs;
    // These three totals grow over the whole read, through nested groups too, so a reader must be
    // used for one map.
    size_t _layer_count = 0;
    size_t _object_count = 0;
    size_t _total_cells = 0;
};

// Depends on the orientation and tile size alone, which is why catalog_for can already call it
// while the layers are still being read.
CellGeometry ZoneMap::geometry() const {
    return CellGeometry(
        _orientation == Orientation::Isometric ? CellGeometry::Shape::Isometric : CellGeometry::Shape::Square,
        _tile_size);
}

// Walks depth first: a group comes before its sublayers, and these come before the group's next
// sibling. The pointers lead into this map's own layers and die with it.
std::vector<const ZoneMap::MapLayer*> ZoneMap::all_layers() const {
    std::vector<const MapLayer*> out;
    std::function<void(const std::vector<MapLayer>&)> walk = [&](const std::vector<MapLayer>& list) {
        for (const MapLayer& l : list) {
            out.push_back(&l);
            walk(l.layers);
        }
    };
    walk(_layers);
    return out;
}

// With duplicate names the first in all_layers order wins, so a group is found before a layer of
// the same name inside it. The list is rebuilt at every call; keep the result instead of searching
// in a loop.
const ZoneMap::MapLayer* ZoneMap::find_layer(std::string_view name) const {
    for (const MapLayer* l : all_layers())
        if (l->name == name) return l;
    return nullptr;
}

namespace {

// Fields for a node of a named class, metadata for a plain one.
bool apply_properties(const ClassRegistry& registry, Node& node, bool typed, const Variant& properties,
                      std::string& error) {
    // Stops at the first field that is refused, with the earlier ones already set. The callers
    // drop the node in that case, so a half-configured one never reaches the tree.
    for (const auto& [key, value] : properties.items()) {
        if (!typed) {
            node.set_meta(key, value);
            continue;
        }
        if (!registry.set_field(node, key, value, error)) return false;
    }
    return true;
}

std::unique_ptr<Node> make_node(const ClassRegistry& registry, const std::string& class_name,
                                const std::function<std::unique_ptr<Node>()>& plain, std::string& error) {
    // A plain node is made without touching the registry or `error`; a named class goes through
    // the registry, and a null result sends the caller back with the error text.
    if (class_name.empty()) return plain();
    return registry.create(class_name, error);
}

}  // namespace

// Makes the node of one object: create, name, place, give it its picture, then set properties and
// shape. On failure it returns null with `error` filled in by the registry call, and the node made
// so far is freed.
std::unique_ptr<Node> ZoneMap::build_object(const MapObject& o, std::string& error) const {
    const uint32_t gid = o.gid & TiledReader::GID_MASK;
    // The picture of a tile object, looked up in the set that owns its id.
    const MapTileSet::Tile* tile = nullptr;
    // Spans do not overlap, as read_tile_sets has checked, so at most one set matches and the loop
    // needs no early exit.
    if (gid != 0)
        for (const TileSetUse& use : _tile_sets)
            if (gid >= use.first_gid && gid - use.first_gid < use.span) tile = use.set->tile(gid - use.first_gid);
    auto node = make_node(
        *_registry, o.class_name,
        [&]() -> std::unique_ptr<Node> {
            if (tile) return std::make_unique<SpriteNode>();
            return std::make_unique<WorldNode>();
        },
        error);
    if (!node) return nullptr;
    // Falls back from the object's own name to its class and then to a fixed word, so the node
    // always has a name.
    node->set_name(!o.name.empty() ? o.name : (!o.class_name.empty() ? o.class_name : std::string("Objet")));
    // A class made by the registry is handled through this cast, so placement is set in one place
    // for plain and custom nodes alike.
    if (auto* world = dynamic_cast<WorldNode*>(node.get())) {
        world->set_position(o.position);
        world->set_rotation(o.rotation);
        world->set_visible(o.visible);
    }
    // Objects with a class do not get the tile's picture here, even when they are sprites; their
    // look comes from their own fields.
    if (auto* sprite = dynamic_cast<SpriteNode*>(node.get()); sprite && tile && o.class_name.empty()) {
        const Vec2 size = tile->region.size;
        sprite->set_texture(tile->texture);
        sprite->set_region(tile->region);
        sprite->set_centred(false);
        // A tile object stands on its position: bottom-left on square maps, bottom-centre
        // on isometric ones, stretched to the size it was drawn at.
        const bool iso = _orientation == Orientation::Isometric;
        // The offset is in picture pixels and lifts the picture above the position. For a 32 x 48
        // picture it is (0, -48) on a square map and (-16, -48) on an isometric one.
        sprite->set_offset({iso ? -size.x * 0.5 : 0.0, -size.y});
        // A 32 x 48 picture drawn at 64 x 96 gets the scale (2, 2). If either size has a zero side
        // the scale is left alone, which also avoids a division by zero.
        if (size.x > 0 && size.y > 0 && o.shape.size.x > 0 && o.shape.size.y > 0)
            sprite->set_scale({o.shape.size.x / size.x, o.shape.size.y / size.y});
        sprite->set_flip_h((o.gid & TiledReader::FLIP_H) != 0);
        sprite->set_flip_v((o.gid & TiledReader::FLIP_V) != 0);
    }
    // Comes after the placement, so a field that touches the same state has the last word over the
    // values set above.
    if (!apply_properties(*_registry, *node, !o.class_name.empty(), o.properties, error)) return nullptr;
    // The shape is handed over last, when name, placement and fields are already set and the
    // receiver can rely on them.
    if (auto* receiver = dynamic_cast<MapShapeReceiver*>(node.get())) receiver->receive_map_shape(o.shape);
    return node;
}

// Builds a layer with everything below it, calling itself for groups. A failure anywhere returns
// null, and the owning pointers free the part already built.
std::unique_ptr<Node> ZoneMap::build_layer(const MapLayer& layer, std::string& error) const {
    std::unique_ptr<Node> node;
    switch (layer.kind) {
        case LayerKind::Tiles:
            node = make_node(
                *_registry, layer.class_name, [] { return std::make_unique<TileLayer>(); }, error);
            break;
        case LayerKind::Objects:
            // clang-format off
            node = make_node(
                *_registry, layer.class_name,
                [&]() -> std::unique_ptr<Node> {
                    if (layer.y_ordered) return std::make_unique<YOrderedGroup>();
                    return std::make_unique<WorldNode>();
                },
                error);
            break;
        case LayerKind::Image: node = make_node(*_registry, layer.class_name, [] { return std::make_unique<SpriteNode>(); }, error); break;
        case LayerKind::Group: node = make_node(*_registry, layer.class_name, [] { return std::make_unique<WorldNode>(); }, error); break;
            // clang-format on
    }
    if (!node) return nullptr;
    node->set_name(layer.name);
    if (auto* world = dynamic_cast<WorldNode*>(node.get())) {
        world->set_position(layer.offset);
        world->set_visible(layer.visible);
        Color tint;
        if (layer.tint) tint = Color::from_html(*layer.tint).value_or(Color{});
        // Opacity multiplies the tint's own alpha: an alpha of 0.5 with an opacity of 0.5 gives
        // 0.25. A tint that cannot be converted falls back to the default colour, so the opacity
        // still applies.
        world->set_modulate(tint.with_alpha(tint.a * layer.opacity));
    }
    if (layer.kind == LayerKind::Tiles) {
        // Reading has already required a custom class to derive from TileLayer; the cast turns a
        // mismatch between registry and C++ type into an error instead of a null pointer.
        auto* tiles = dynamic_cast<TileLayer*>(node.get());
        if (!tiles) {
            error = format_text("la classe %s n'est pas un TileLayer", layer.class_name.c_str());
            return nullptr;
        }
        tiles->set_catalog(layer.catalog);
        for (const Chunk& chunk : layer.chunks)
            for (int y = 0; y < chunk.height; ++y)
                for (int x = 0; x < chunk.width; ++x) {
                    // Cells are stored row by row: in a chunk 16 wide, x 3 and y 2 is entry 2 * 16
                    // + 3 = 35. With a chunk origin of (-16, 0) that cell lands at (-13, 2).
                    const uint32_t raw = chunk.cells[static_cast<size_t>(y) * chunk.width + x];
                    const uint32_t gid = raw & TiledReader::GID_MASK;
                    if (gid == 0) continue;
                    tiles->set_cell(chunk.origin + Cell{x, y}, static_cast<int>(gid), (raw & TiledReader::FLIP_H) != 0,
                                    (raw & TiledReader::FLIP_V) != 0, (raw & TiledReader::FLIP_D) != 0);
                }
    } else if (layer.kind == LayerKind::Image) {
        // An image layer may have a class that is a WorldNode but not a sprite; it then keeps its
        // properties and gets no picture, without an error.
        if (auto* sprite = dynamic_cast<SpriteNode*>(node.get())) {
            sprite->set_texture(layer.image);
            sprite->set_centred(false);
        }
    }
    // Fields are set before any child is added, so a layer's setters run while it still has no
    // objects or sublayers below it.
    if (!apply_properties(*_registry, *node, !layer.class_name.empty(), layer.properties, error)) return nullptr;
    // Children are added in document order, which becomes the tree order that YOrderedGroup falls
    // back on for equal y. read_layer fills `objects` for object layers and `layers` for groups,
    // so one of these two loops has nothing to do.
    for (const MapObject& o : layer.objects) {
        auto child = build_object(o, error);
        if (!child) return nullptr;
        node->add_child(std::move(child));
    }
    for (const MapLayer& sub : layer.layers) {
        auto child = build_layer(sub, error);
        if (!child) return nullptr;
        node->add_child(std::move(child));
    }
    return node;
}

// All or nothing: one bad layer or object makes the whole result null. The map itself is not
// changed, so it can be built again; each tree has its own nodes, while tile layers share the
// map's catalogs.
std::unique_ptr<Node> ZoneMap::build_tree() const {
    std::string error;
    auto root = make_node(
        *_registry, _class_name, [] { return std::make_unique<WorldNode>(); }, error);
    if (root) {
        root->set_name(_name.empty() ? std::string("Zone") : _name);
        if (!apply_properties(*_registry, *root, !_class_name.empty(), _properties, error)) root.reset();
    }
    if (root)
        for (const MapLayer& layer : _layers) {
            auto child = build_layer(layer, error);
            if (!child) {
                root.reset();
                break;
            }
            root->add_child(std::move(child));
        }
    if (!root) {
        // The helpers pass their error up without logging it, so a failed build gives one line
        // here, with the map's path when it has one.
        log_error(format_text("Carte %s : %s", resource_path.empty() ? "(sans chemin)" : resource_path.c_str(),
                              error.c_str()));
        return nullptr;
    }
    // Records which file the tree came from. It is set after the map's own properties, which may
    // also have written metadata on the root.
    if (!resource_path.empty()) root->set_meta(SceneFile::SCENE_PATH_META, resource_path);
    return root;
}

std::unique_ptr<Node> ZoneMap::build_path(std::string_view packaged_path, ResourceCache& cache) {
    // Registers the loader on first use, with the shared registry. If one is already registered it
    // is kept, so a caller that wants another registry must register before the first call.
    if (!cache.has_loader(typeid(ZoneMap))) register_loader(cache, ClassRegistry::shared());
    auto map = cache.load<ZoneMap>(packaged_path);
    // Null covers both a map that did not load and one that loaded but could not be built.
    return map ? map->build_tree() : nullptr;
}

// Collects in tree order, each parent before its descendants. The root itself is not tested, so
// passing a TileLayer lists the ones below it and not that node. The pointers belong to the tree.
std::vector<TileLayer*> ZoneMap::tile_layers_in(Node& root) {
    std::vector<TileLayer*> out;
    std::function<void(Node&)> walk = [&](Node& n) {
        for (int i = 0; i < n.child_count(); ++i) {
            Node* c = n.child(i);
            if (auto* t = dynamic_cast<TileLayer*>(c)) out.push_back(t);
            walk(*c);
        }
    };
    walk(root);
    return out;
}

std::shared_ptr<ZoneMap> ZoneMap::from_variant(const Variant& data, std::string_view packaged_path,
                                               const ClassRegistry& registry, const TileSetLoader& tile_sets,
                                               std::string& error) {
    auto map = std::make_shared<ZoneMap>();
    // Kept as a plain pointer and used at every build, so the registry must outlive the map and
    // not just this call.
    map->_registry = &registry;
    const std::string path(packaged_path);
    const size_t slash = path.rfind('/');
    // The name is whatever follows the last slash, extension included: "zones/port.tmj" gives
    // "port.tmj". build_tree uses it for the root node.
    map->_name = slash == std::string::npos ? path : path.substr(slash + 1);
    ZoneMapReader reader(*map, TiledReader::folder_of(path), registry, tile_sets);
    // Returning null drops the partly filled map, so callers never receive one that failed its
    // checks.
    if (!reader.read(data, error)) return nullptr;
    return map;
}

void ZoneMap::register_loader(ResourceCache& cache, const ClassRegistry& registry) {
    // Maps load their external tile sets through this same cache, so it needs a loader for them
    // too.
    MapTileSet::register_loader(cache);
    // The callback keeps references to the cache and the registry and runs long after this
    // function returns, so the registry must live as long as the cache may load maps.
    cache.register_loader<ZoneMap>(
        ".tmj",
        [&cache, &registry](const std::filesystem::path& file, const std::string& path,
                            std::string& error) -> std::shared_ptr<Resource> {
            auto data = ResourceCache::read_json_data(file, error);
            if (!data) return nullptr;
            // Lives for the duration of from_variant, which is enough: the reader calls it while
            // reading the tile sets and the finished map holds the sets themselves, not the
            // loader.
            TileSetLoader loader = [&cache](const std::string& set_path,
                                            std::string& why) -> std::shared_ptr<const MapTileSet> {
                auto set = cache.load<MapTileSet>(set_path);
                // The cache hands back no reason with a null set, so a general one is given;
                // read_tile_sets puts the set's path in front of it.
                if (!set) why = "introuvable ou invalide";
                return set;
            };
            return from_variant(*data, path, registry, loader, error);
        });
}

}  // namespace velmora::engine
