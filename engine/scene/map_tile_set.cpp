/*
 * Turns the JSON of a tile set into a MapTileSet, giving up on the whole set with a French reason
 * when a value does not fit. The set's own fields are read first, then one of two paths is taken:
 * an atlas gets its full grid of tiles computed up front, which the per-tile entries complete,
 * while a collection makes one tile from each entry. Properties, class and collision are then read
 * the same way for both. The tile list stays sorted by id at every step, because the lookup by id
 * is a binary search that the building itself also uses.
 */
#include "engine/scene/map_tile_set.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/tiled_reader.hpp"

namespace velmora::engine {

namespace {

constexpr double MAX_PIXELS = 1 << 16;
constexpr int ELLIPSE_POINTS = 16;

// The solid shapes of one tile's "objectgroup", in picture pixels.
bool read_collision(const Variant& tile, std::vector<Polygon>& out, std::string& error) {
    if (!tile.contains("objectgroup")) return true;
    const Variant& group = tile["objectgroup"];
    if (!group.is_object() || !group.contains("objects") || !group["objects"].is_array()) {
        error = "formes de collision invalides";
        return false;
    }
    const Variant& objects = group["objects"];
    // Counted before the loop, so points, polylines and empty shapes use up the limit even though
    // they add no polygon.
    if (objects.size() > MapTileSet::MAX_SHAPES_PER_TILE) {
        error = "trop de formes de collision";
        return false;
    }
    for (const Variant& o : objects) {
        if (!o.is_object()) {
            error = "forme de collision invalide";
            return false;
        }
        double x = 0, y = 0, w = 0, h = 0, rotation = 0;
        if (!TiledReader::read_number(o, "x", 0, x, error) || !TiledReader::read_number(o, "y", 0, y, error) ||
            !TiledReader::read_number(o, "width", 0, w, error) || !TiledReader::read_number(o, "height", 0, h, error) ||
            !TiledReader::read_number(o, "rotation", 0, rotation, error))
            return false;
        Polygon local;
        if (o.contains("polygon")) {
            const Variant& pts = o["polygon"];
            if (!pts.is_array() || pts.size() < 3 || pts.size() > MapTileSet::MAX_POINTS_PER_SHAPE) {
                error = "polygone de collision invalide";
                return false;
            }
            for (const Variant& p : pts) {
                double px = 0, py = 0;
                if (!p.is_object() || !p.contains("x") || !p.contains("y") ||
                    !TiledReader::read_number(p, "x", 0, px, error) ||
                    !TiledReader::read_number(p, "y", 0, py, error)) {
                    // Replaces whatever reason read_number gave, so a bad point gives the same
                    // message whether a coordinate is missing or unreadable.
                    error = "point de polygone invalide";
                    return false;
                }
                local.push_back({px, py});
            }
        } else if (variant_bool(o, "point") || o.contains("polyline")) {
            // Must come before the rectangle case, which takes whatever is left: a polyline
            // carrying a width and height would otherwise become a solid box.
            continue;  // neither encloses anything
        } else if (variant_bool(o, "ellipse")) {
            if (w <= 0 || h <= 0) continue;
            // The centre is half the size away from the object's corner, so the points stay within
            // 0..w and 0..h. For w = 32 and h = 16, i = 0 gives (32, 8) and i = 4, a quarter turn,
            // gives (16, 16). The last point is not a repeat of the first.
            for (int i = 0; i < ELLIPSE_POINTS; ++i) {
                const double a = 2.0 * std::numbers::pi * i / ELLIPSE_POINTS;
                local.push_back({w * 0.5 * (1 + std::cos(a)), h * 0.5 * (1 + std::sin(a))});
            }
        } else {
            if (w <= 0 || h <= 0) continue;
            local = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        }
        // The local points start from the object's own origin, so they turn around (x, y) and not
        // around the centre of the shape. Moving them by (x, y) before the rotation would swing
        // the shape around the picture's corner instead.
        const double radians = rotation * std::numbers::pi / 180.0;
        Polygon poly;
        poly.reserve(local.size());
        for (Vec2 p : local) poly.push_back(Vec2{x, y} + p.rotated(radians));
        out.push_back(std::move(poly));
    }
    return true;
}

bool read_size(const Variant& v, const char* w_key, const char* h_key, bool required, Vec2& out, std::string& error) {
    long long w = 0, h = 0;
    // A required size goes without a fallback and with a minimum of 1, so zero is refused along
    // with negative sizes.
    const std::optional<long long> fallback = required ? std::nullopt : std::optional<long long>(0);
    if (!TiledReader::read_int(v, w_key, required ? 1 : 0, static_cast<long long>(MAX_PIXELS), fallback, w, error) ||
        !TiledReader::read_int(v, h_key, required ? 1 : 0, static_cast<long long>(MAX_PIXELS), fallback, h, error))
        return false;
    out = {static_cast<double>(w), static_cast<double>(h)};
    return true;
}

}  // namespace

const MapTileSet::Tile* MapTileSet::tile(long long local_id) const {
    // lower_bound stops at the first id not below the one asked, which may be a later tile: with
    // ids 0, 3 and 7, asking for 5 lands on 7, hence the equality test. The pointer returned leads
    // into the vector and does not survive an insertion.
    auto it =
        std::lower_bound(_tiles.begin(), _tiles.end(), local_id, [](const Tile& t, long long id) { return t.id < id; });
    return (it != _tiles.end() && it->id == local_id) ? &*it : nullptr;
}

std::shared_ptr<MapTileSet> MapTileSet::from_variant(const Variant& data, std::string_view folder, std::string& error) {
    if (!data.is_object()) {
        error = "le jeu de tuiles doit être un objet";
        return nullptr;
    }
    auto set = std::make_shared<MapTileSet>();
    if (!TiledReader::read_text(data, "name", "", set->name, error)) return nullptr;
    if (!read_size(data, "tilewidth", "tileheight", true, set->tile_size, error)) return nullptr;
    long long margin = 0, spacing = 0, columns = 0;
    // The count is the one value here without a default; margin, spacing and columns fall back to
    // 0, which suits a collection.
    if (!TiledReader::read_int(data, "tilecount", 0, MAX_TILES, std::nullopt, set->tile_count, error) ||
        !TiledReader::read_int(data, "margin", 0, 4096, 0, margin, error) ||
        !TiledReader::read_int(data, "spacing", 0, 4096, 0, spacing, error) ||
        !TiledReader::read_int(data, "columns", 0, MAX_TILES, 0, columns, error))
        return nullptr;
    set->columns = static_cast<int>(columns);
    if (data.contains("tileoffset")) {
        double ox = 0, oy = 0;
        const Variant& off = data["tileoffset"];
        if (!off.is_object() || !TiledReader::read_number(off, "x", 0, ox, error) ||
            !TiledReader::read_number(off, "y", 0, oy, error)) {
            if (error.empty()) error = "« tileoffset » invalide";
            return nullptr;
        }
        set->tile_offset = {ox, oy};
    }
    if (!TiledReader::read_properties(data, folder, set->properties, error)) return nullptr;

    // Per-tile entries (properties, collision, and the pictures of a collection).
    std::vector<const Variant*> entries;
    // The entries are only pointed to, not copied; they belong to `data`, which outlives this
    // call. They are applied after the atlas grid exists, since they index into it.
    if (data.contains("tiles")) {
        if (!data["tiles"].is_array() || data["tiles"].size() > static_cast<size_t>(MAX_TILES)) {
            error = "« tiles » doit être une liste";
            return nullptr;
        }
        for (const Variant& t : data["tiles"]) entries.push_back(&t);
    }
    // The presence of an image on the set itself decides the path; a collection names its images
    // in the entries.
    set->is_atlas = data.contains("image");
    if (set->is_atlas) {
        std::string image;
        if (!TiledReader::read_text(data, "image", "", image, error)) return nullptr;
        auto path = TiledReader::resolve(folder, image);
        if (!path) {
            error = format_text("image refusée « %s »", image.c_str());
            return nullptr;
        }
        set->image = *path;
        if (!read_size(data, "imagewidth", "imageheight", true, set->image_size, error)) return nullptr;
        // Checked before the grid is cut, since the column count divides the tile index below.
        if (set->columns <= 0) {
            error = "« columns » manquant pour une image découpée";
            return nullptr;
        }
        set->_tiles.resize(static_cast<size_t>(set->tile_count));
        // Ids follow the picture row by row and equal the index in the vector, which makes the
        // list sorted from the start. With 8 columns, tiles of 16 x 16, a margin of 1 and a
        // spacing of 2, tile 10 is at column 2, row 1, so its region starts at x = 1 + 2 * 18 = 37
        // and y = 1 + 18 = 19.
        for (long long i = 0; i < set->tile_count; ++i) {
            Tile& t = set->_tiles[static_cast<size_t>(i)];
            t.id = static_cast<int>(i);
            t.texture = set->image;
            const long long col = i % set->columns, row = i / set->columns;
            t.region = Rect{static_cast<double>(margin + col * (set->tile_size.x + spacing)),
                            static_cast<double>(margin + row * (set->tile_size.y + spacing)), set->tile_size.x,
                            set->tile_size.y};
        }
    }
    for (const Variant* entry : entries) {
        const Variant& e = *entry;
        long long id = 0;
        if (!e.is_object() || !TiledReader::read_int(e, "id", 0, MAX_TILES - 1, std::nullopt, id, error)) {
            if (error.empty()) error = "tuile sans identifiant";
            return nullptr;
        }
        Tile* t = nullptr;
        if (set->is_atlas) {
            // An atlas entry can only complete a tile of the grid, so this bound also protects the
            // direct indexing that follows.
            if (id >= set->tile_count) {
                error = format_text("tuile %lld hors du jeu (%lld tuiles)", id, set->tile_count);
                return nullptr;
            }
            t = &set->_tiles[static_cast<size_t>(id)];
        } else {
            // Searches the tiles inserted so far, which works during the loop because each
            // insertion keeps the order.
            if (set->tile(id)) {
                error = format_text("tuile %lld en double", id);
                return nullptr;
            }
            Tile fresh;
            fresh.id = static_cast<int>(id);
            std::string image;
            if (!TiledReader::read_text(e, "image", "", image, error)) return nullptr;
            auto path = TiledReader::resolve(folder, image);
            if (!path) {
                error = format_text("tuile %lld : image refusée « %s »", id, image.c_str());
                return nullptr;
            }
            fresh.texture = *path;
            Vec2 size;
            if (!read_size(e, "imagewidth", "imageheight", true, size, error)) return nullptr;
            // Without a rectangle of its own the tile shows its whole picture; the entry may
            // narrow that to a part of it.
            double x = 0, y = 0, w = size.x, h = size.y;
            if (!TiledReader::read_number(e, "x", 0, x, error) || !TiledReader::read_number(e, "y", 0, y, error) ||
                !TiledReader::read_number(e, "width", size.x, w, error) ||
                !TiledReader::read_number(e, "height", size.y, h, error))
                return nullptr;
            fresh.region = Rect{x, y, w, h};
            // Entries may come in any order: with 0, 3 and 7 present, id 5 goes in before 7.
            // Inserting can move the other tiles, so `t` is taken from the result and used only
            // within this turn of the loop.
            auto at = std::lower_bound(set->_tiles.begin(), set->_tiles.end(), id,
                                       [](const Tile& a, long long b) { return a.id < b; });
            t = &*set->_tiles.insert(at, std::move(fresh));
        }
        std::string where;
        if (!TiledReader::read_properties(e, folder, t->properties, error) ||
            !TiledReader::read_text(e, "type", "", t->class_name, error) || !read_collision(e, t->collision, error)) {
            error = format_text("tuile %lld : %s", id, error.c_str());
            return nullptr;
        }
        // "type" wins when both keys are filled; "class" is read only when it left the name empty.
        if (t->class_name.empty() && !TiledReader::read_text(e, "class", "", t->class_name, error)) return nullptr;
    }
    // For a collection the declared count is only a lower bound, raised when more entries than
    // that were read.
    if (!set->is_atlas && static_cast<long long>(set->_tiles.size()) > set->tile_count)
        set->tile_count = static_cast<long long>(set->_tiles.size());
    return set;
}

void MapTileSet::register_loader(ResourceCache& cache) {
    cache.register_loader<MapTileSet>(".tsj",
                                      [](const std::filesystem::path& file, const std::string& path,
                                         std::string& error) -> std::shared_ptr<Resource> {
                                          // Image paths are resolved from the set's packaged path,
                                          // not from the file on disk that is read here.
                                          auto data = ResourceCache::read_json_data(file, error);
                                          if (!data) return nullptr;
                                          return from_variant(*data, TiledReader::folder_of(path), error);
                                      });
}

}  // namespace velmora::engine
