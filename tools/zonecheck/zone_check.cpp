/*
 * Checks one zone map at a time and collects every fault as a French line of text in a Report,
 * which counts as data for the caller to print. The check entry point loads the map and builds its
 * tree, then hands it to the layer, outline and reach tests, and last to the monster pool test.
 * Reach is a flood fill from the spawn over a navigation grid rebuilt from the painted cells,
 * repeated on a finer grid for square maps. Each report keeps its exits and a reachability
 * function, so the exit check can compare zones with one another, but only once all of them have
 * been checked.
 */
#include "tools/zonecheck/zone_check.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_set>

#include "engine/core/log.hpp"
#include "engine/nav/nav_grid.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/field_codec.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/scene/zone_map.hpp"
#include "game/hud/npc_classes.hpp"
#include "game/world/world_map_classes.hpp"

namespace velmora::tools {

using engine::Cell;
using engine::CellHash;
using engine::Variant;
using engine::Vec2;
using engine::ZoneMap;

namespace {

using CellSet = std::unordered_set<Cell, CellHash>;

// Painted cells of a tile layer (every chunk).
CellSet painted(const ZoneMap::MapLayer& layer) {
    // Cells are stored row by row and 0 means nothing is painted: in a chunk 16 wide, x = 3 and y
    // = 2 is entry 35. Adding the chunk's origin turns the local position into a map cell, so
    // chunks can be merged into one set.
    CellSet out;
    for (const ZoneMap::Chunk& chunk : layer.chunks)
        for (int y = 0; y < chunk.height; ++y)
            for (int x = 0; x < chunk.width; ++x)
                if (chunk.cells[static_cast<size_t>(y) * chunk.width + x] != 0) out.insert(chunk.origin + Cell{x, y});
    return out;
}

// Looks a layer up by name and also insists on its kind. A failure is recorded and gives null, so
// the caller can ask for several layers in a row and report all the missing ones together. The
// pointer refers into the map.
const ZoneMap::MapLayer* layer_of(const ZoneMap& map, std::string_view name, ZoneMap::LayerKind kind,
                                  std::vector<std::string>& problems) {
    const ZoneMap::MapLayer* layer = map.find_layer(name);
    if (!layer || layer->kind != kind) {
        problems.push_back(std::string("calque « ") + std::string(name) + " » manquant ou du mauvais type");
        return nullptr;
    }
    return layer;
}

std::string cell_text(Cell c) { return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")"; }

// Cells of the grid reachable from `start` (eight ways, no corner cutting), one byte each.
std::vector<uint8_t> flood(const engine::NavGrid& grid, Cell start) {
    // A cell is marked when it is pushed, not when it is popped, so it enters the stack at most
    // once and the loop ends. A closed start gives an all-zero result. The step test comes before
    // the index lookup, so no index is computed for a neighbour that can_step refuses.
    std::vector<uint8_t> reached(grid.cell_count(), 0);
    if (!grid.is_walkable(start)) return reached;
    std::vector<Cell> todo{start};
    reached[grid.index(start)] = 1;
    while (!todo.empty()) {
        const Cell c = todo.back();
        todo.pop_back();
        for (int n = 0; n < static_cast<int>(engine::CellGeometry::NEIGHBOURS.size()); ++n) {
            const Cell next = c + engine::CellGeometry::NEIGHBOURS[static_cast<size_t>(n)];
            if (!grid.can_step(c, n) || reached[grid.index(next)]) continue;
            reached[grid.index(next)] = 1;
            todo.push_back(next);
        }
    }
    return reached;
}

// Projects p on the line through a and b, then clamps t so that the nearest point stays on the
// segment. For a = (0, 0) and b = (10, 0), p = (3, 4) gives t = 0.3 and distance 4, while p = (13,
// 4) is clamped to t = 1 and gives 5. A segment of zero length keeps t = 0 and measures to a,
// which avoids dividing by zero.
double segment_distance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const double len2 = ab.x * ab.x + ab.y * ab.y;
    double t = len2 > 0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const Vec2 q{a.x + ab.x * t - p.x, a.y + ab.y * t - p.y};
    return std::sqrt(q.x * q.x + q.y * q.y);
}

// A point object's position; a drawn area's middle (a rectangle's corner may stand on a wall
// while the area it outlines is open ground).
Vec2 object_centre(const ZoneMap::MapObject& o) {
    // Rectangles and ellipses with at least three points use the mean of those points, and
    // otherwise half their size from the position. Other shapes, polygons included, keep the plain
    // position.
    if (o.shape.kind == engine::MapShape::Kind::Rectangle || o.shape.kind == engine::MapShape::Kind::Ellipse) {
        if (o.shape.points.size() >= 3) {
            Vec2 sum;
            for (Vec2 p : o.shape.points) sum = sum + p;
            return o.position + sum / static_cast<double>(o.shape.points.size());
        }
        return o.position + o.shape.size / 2.0;
    }
    return o.position;
}

}  // namespace

// Even-odd test: a ray towards +x flips the answer at each edge it crosses. In the square from (0,
// 0) to (10, 10), the point (5, 5) crosses only the edge at x = 10, so it is inside. Points within
// 1e-6 of an edge count as inside, whatever the parity.
bool ZoneCheck::inside(const std::vector<Vec2>& outline, Vec2 p) {
    const size_t n = outline.size();
    if (n < 3) return false;
    bool in = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 a = outline[i], b = outline[j];
        if (segment_distance(p, a, b) < 1e-6) return true;
        // Comparing both ends with the same strict test skips horizontal edges, so the division
        // never sees equal y values, and a corner shared by two edges is not counted twice.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

ZoneCheck::Report ZoneCheck::check(std::string_view packaged_path, engine::ResourceCache& cache) {
    Report report;
    report.zone = std::string(packaged_path);
    // Loaders are registered once per cache, since the same cache serves many zones. The class
    // registrations below run for every zone on the shared registry, so they must stay harmless
    // when repeated.
    if (!cache.has_loader(typeid(ZoneMap))) ZoneMap::register_loader(cache, engine::ClassRegistry::shared());
    // The maps name the game's classes: the limit and its outline, the avatar and its
    // spawner, the save points, the monster spawners, and the talking characters.
    game::WorldMapClasses::register_into(engine::ClassRegistry::shared());
    game::NpcClasses::register_into(engine::ClassRegistry::shared());
    // Capture starts before the load, so the messages logged by a failed load or tree build can be
    // quoted in the problem.
    engine::LogCapture log;
    auto map = cache.load<ZoneMap>(packaged_path);
    if (!map) {
        report.problems.push_back("carte illisible : " + log.text());
        return report;
    }
    if (!map->build_tree()) {
        report.problems.push_back("la carte ne se construit pas en nœuds : " + log.text());
        return report;
    }
    check_map(*map, report);
    // The pool check asks the cache whether SceneFile resources exist, so their loader has to be
    // in place first. It runs even when check_map gave up early.
    if (!cache.has_loader(typeid(engine::SceneFile)))
        engine::SceneFile::register_loader(cache, engine::ClassRegistry::shared());
    check_monster_pools(*map, cache, report);
    return report;
}

void ZoneCheck::check_monster_pools(const ZoneMap& map, engine::ResourceCache& cache, Report& report) {
    for (const ZoneMap::MapLayer* layer : map.all_layers())
        for (const ZoneMap::MapObject& o : layer->objects) {
            if (o.class_name != "MonsterSpawner") continue;
            const auto pool = o.properties.find("monster_pool");
            // A missing property becomes a null Variant, which is neither text nor an array and
            // ends as a spawner without monsters. Parsing is told not to throw, so malformed text
            // ends the same way.
            Variant entries = pool != o.properties.end() ? *pool : Variant();
            // The editor keeps the list as text; the spawner's reader takes either form.
            if (entries.is_string()) entries = Variant::parse(entries.get<std::string>(), nullptr, false);
            int kinds = 0;
            if (entries.is_array())
                for (const Variant& entry : entries) {
                    const std::string scene = engine::variant_string(entry, "monster_scene");
                    if (scene.empty()) continue;
                    // Counted before the existence test, so a pool whose only scene is missing
                    // gets one problem, not a second one for being empty.
                    ++kinds;
                    if (!cache.exists<engine::SceneFile>(scene))
                        report.problems.push_back("le générateur « " + o.name +
                                                  " » nomme une scène absente : " + scene);
                }
            if (kinds == 0) report.problems.push_back("le générateur « " + o.name + " » n'a aucun monstre");
        }
}

// Works from the coarse facts to the fine ones and returns as soon as a later step would lack its
// input. Problems found before that stay in the report.
void ZoneCheck::check_map(const ZoneMap& map, Report& report) {
    auto& problems = report.problems;
    const auto* ground = layer_of(map, "Ground", ZoneMap::LayerKind::Tiles, problems);
    const auto* walls = layer_of(map, "Collision", ZoneMap::LayerKind::Tiles, problems);
    const auto* limit = layer_of(map, "Map_Limit", ZoneMap::LayerKind::Objects, problems);
    const auto* spots = layer_of(map, "Reperes", ZoneMap::LayerKind::Objects, problems);
    if (!ground || !walls || !limit || !spots) return;
    // Cells and object positions are compared below without adding any layer offset, so a shifted
    // layer would make those comparisons meaningless.
    if (ground->offset != Vec2{} || walls->offset != Vec2{} || limit->offset != Vec2{} || spots->offset != Vec2{}) {
        problems.push_back("un calque est décalé : les cases et les objets ne concordent plus");
        return;
    }

    // The outline: the one polygon of the limit layer, in world pixels.
    std::vector<Vec2> outline;
    for (const ZoneMap::MapObject& o : limit->objects)
        if (o.shape.kind == engine::MapShape::Kind::Polygon) {
            if (!outline.empty()) {
                problems.push_back("plusieurs contours dans « Map_Limit »");
                return;
            }
            // Polygon points are relative to their object, so its position is added to get world
            // pixels.
            for (Vec2 p : o.shape.points) outline.push_back(o.position + p);
        }
    if (outline.size() < 3) {
        problems.push_back("« Map_Limit » sans contour d'au moins trois points");
        return;
    }

    const engine::CellGeometry geometry = map.geometry();
    const CellSet floor = painted(*ground);
    const CellSet wall = painted(*walls);

    // Cells whose centre may lie inside the outline, with a margin of two.
    Cell lo{INT32_MAX, INT32_MAX}, hi{INT32_MIN, INT32_MIN};
    for (Vec2 p : outline) {
        const Cell c = geometry.cell_at(p);
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    // On diamonds the outline's corners do not bound the cells between them: widen by the
    // bounding box's own corners too.
    double min_x = outline[0].x, max_x = min_x, min_y = outline[0].y, max_y = min_y;
    for (Vec2 p : outline) {
        min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
    }
    for (Vec2 p : {Vec2{min_x, min_y}, Vec2{max_x, min_y}, Vec2{min_x, max_y}, Vec2{max_x, max_y}}) {
        const Cell c = geometry.cell_at(p);
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    lo = lo - Cell{2, 2};
    hi = hi + Cell{2, 2};
    // Both bounds are inclusive, hence the + 1: columns 3 to 7 make 5. The size is worked out in
    // 64 bits and tested against the limit before it is narrowed to int for the grid.
    const long long w = static_cast<long long>(hi.x) - lo.x + 1, h = static_cast<long long>(hi.y) - lo.y + 1;
    if (w * h > engine::NavGrid::MAX_CELLS) {
        problems.push_back("contour trop grand pour une grille de navigation");
        return;
    }

    engine::NavGrid grid(geometry, lo, static_cast<int>(w), static_cast<int>(h));
    int bare = 0;
    Cell first_bare;
    for (int y = lo.y; y <= hi.y; ++y)
        for (int x = lo.x; x <= hi.x; ++x) {
            const Cell c{x, y};
            // Open means no wall and a centre inside the outline; floor is not required. A cell
            // without floor is therefore still opened and walked by the flood, and is reported
            // separately. The loop only ever opens cells, so it relies on the grid starting
            // closed.
            if (wall.contains(c) || !inside(outline, geometry.cell_centre(c))) continue;
            grid.set_walkable(c, true);
            if (!floor.contains(c) && bare++ == 0) first_bare = c;
        }
    report.open_cells = grid.walkable_count();
    if (bare > 0)
        problems.push_back(std::to_string(bare) + " case(s) ouverte(s) sans sol, dont " + cell_text(first_bare));

    // Open ground outside the outline: the zone limits would keep units off it.
    int outside = 0;
    // The set has no order, so the cell quoted is just the first one met, unlike the bare cell
    // above, which is the first in row order. The counter stands last in the condition so that it
    // grows only for cells that pass the other two tests.
    Cell first_outside;
    for (Cell c : floor)
        if (!wall.contains(c) && !inside(outline, geometry.cell_centre(c)) && outside++ == 0) first_outside = c;
    if (outside > 0)
        problems.push_back(std::to_string(outside) + " case(s) de sol ouverte(s) hors du contour, dont " +
                           cell_text(first_outside));

    // The spawn and the named spots.
    const ZoneMap::MapObject* spawner = nullptr;
    // If several objects bear this name, the last one is kept and the others go through the spot
    // checks below.
    for (const ZoneMap::MapObject& o : spots->objects)
        if (o.name == "PlayerSpawner") spawner = &o;
    if (!spawner) {
        problems.push_back("pas de « PlayerSpawner » dans « Reperes »");
        return;
    }
    report.spawn = spawner->position;
    const Cell start = geometry.cell_at(spawner->position);
    if (!inside(outline, spawner->position)) problems.push_back("le point d'apparition est hors du contour");
    // Returning here leaves the exits ungathered and the reachable function unset. check_exits
    // then finds no way back from this zone and refuses any non-zero arrival in it.
    if (!grid.is_walkable(start)) {
        problems.push_back("le point d'apparition " + cell_text(start) + " n'est pas praticable");
        return;
    }

    const std::vector<uint8_t> reached = flood(grid, start);
    report.reached_cells = static_cast<int>(std::count(reached.begin(), reached.end(), uint8_t{1}));
    if (report.reached_cells != report.open_cells) {
        Cell lost;
        // The reached bytes and the walkable data share the grid's index, so the first open but
        // unreached entry gives an example cell for the message.
        for (size_t i = 0; i < grid.cell_count(); ++i)
            if (grid.walkable_data()[i] && !reached[i]) {
                lost = grid.cell_of_index(i);
                break;
            }
        problems.push_back(std::to_string(report.open_cells - report.reached_cells) +
                           " case(s) ouverte(s) hors d'atteinte du point d'apparition, dont " + cell_text(lost));
    }

    // Named spots: those of "Reperes" and of the object layers that group a place's parts.
    for (const ZoneMap::MapLayer* layer : map.all_layers()) {
        if (layer->kind != ZoneMap::LayerKind::Objects || layer == limit) continue;
        if (layer->offset != Vec2{}) {
            problems.push_back("le calque « " + layer->name + " » est décalé");
            continue;
        }
        for (const ZoneMap::MapObject& o : layer->objects) {
            // Compared by address, so another object at the same place or with the same name is
            // still checked.
            if (&o == spawner) continue;
            // Exits are collected before the picture filter below, so a gate drawn with a tile
            // image is still listed. An absent arrival position stays at zero, which check_exits
            // takes as nothing to verify.
            if (o.class_name == "GardePanda") {
                Report::Exit exit{o.name, engine::variant_string(o.properties, "destination_scene"), Vec2{}};
                std::string error;
                if (auto at = o.properties.find("arrival_position"); at != o.properties.end())
                    engine::FieldCodec::read(*at, exit.arrival, error);
                report.exits.push_back(std::move(exit));
            }
            // An absent effect_type reads as 0 and is reported like any value other than 2. The
            // zone is compared as the text given to check, so it must be spelled exactly like
            // TEST_ZONE.
            if (o.class_name == "Totem" && report.zone != TEST_ZONE &&
                engine::variant_int(o.properties, "effect_type", 0) != 2)
                problems.push_back("le totem de récompense « " + o.name + " » hors de la zone de test");
            // Pictures and decor batches stand on walls on purpose: they are no spots.
            if (o.gid != 0 || o.class_name == "DecorBatch") continue;
            ++report.spots;
            const Cell c = geometry.cell_at(object_centre(o));
            if (o.name.empty())
                problems.push_back("repère sans nom en " + cell_text(c));
            else if (!grid.is_walkable(c) || !reached[grid.index(c)])
                problems.push_back("le repère « " + o.name + " » n'est pas sur une case atteignable");
        }
    }

    // The function outlives this method and is copied along with its report, so the grid and reach
    // bytes live in shared storage while the outline and geometry are captured by value. The grid
    // has been moved away and must not be used after this line.
    auto kept = std::make_shared<std::pair<engine::NavGrid, std::vector<uint8_t>>>(std::move(grid), reached);
    report.reachable = [kept, outline, geometry](Vec2 p) {
        const Cell c = geometry.cell_at(p);
        // The outline is tested as well as the cell, because a cell whose centre is inside can
        // still stick out past the edge.
        return inside(outline, p) && kept->first.is_walkable(c) && kept->second[kept->first.index(c)] != 0;
    };

    if (geometry.shape() == engine::CellGeometry::Shape::Square)
        check_probe_grid(outline, wall, geometry, min_x, min_y, max_x, max_y, report);
}

// Square zones are walked on a finer grid than their tiles: cells of PROBE_CELL px over
// the outline's bounds, open when the centre is inside the outline and a circle of
// PROBE_RADIUS there touches no wall tile. A passage one tile wide is closed on it, so the
// spawn and the reach are checked again there.
void ZoneCheck::check_probe_grid(const std::vector<Vec2>& outline, const std::unordered_set<Cell, CellHash>& wall,
                                 const engine::CellGeometry& geometry, double min_x, double min_y, double max_x,
                                 double max_y, Report& report) {
    // Rounded up so that a partial last column or row is still covered. An empty or oversized grid
    // ends this check without adding a problem.
    const int cols = static_cast<int>(std::ceil((max_x - min_x) / PROBE_CELL));
    const int rows = static_cast<int>(std::ceil((max_y - min_y) / PROBE_CELL));
    if (static_cast<long long>(cols) * rows > engine::NavGrid::MAX_CELLS || cols <= 0 || rows <= 0) return;
    const engine::CellGeometry probe_geometry(engine::CellGeometry::Shape::Square, {PROBE_CELL, PROBE_CELL});
    // The transform puts cell (0, 0) at the outline's lowest corner, so world positions must be
    // converted through the grid and not through probe_geometry, which knows nothing of that
    // shift.
    engine::NavGrid grid(probe_geometry, {0, 0}, cols, rows, engine::Transform({1, 0}, {0, 1}, {min_x, min_y}));
    const Vec2 tile = geometry.cell_size();
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const Cell c{x, y};
            const Vec2 centre = grid.cell_centre(c);
            if (!inside(outline, centre)) continue;
            bool blocked = false;
            // Only the tiles under the square around the circle can touch it, so just those are
            // looked up.
            const Cell lo = geometry.cell_at(centre - Vec2{PROBE_RADIUS, PROBE_RADIUS});
            const Cell hi = geometry.cell_at(centre + Vec2{PROBE_RADIUS, PROBE_RADIUS});
            for (int ty = lo.y; ty <= hi.y && !blocked; ++ty)
                for (int tx = lo.x; tx <= hi.x && !blocked; ++tx) {
                    if (!wall.contains({tx, ty})) continue;
                    // Clamping the centre to the tile gives the tile's nearest point. With 32 px
                    // tiles, tile 1 spans 32 to 64, so a centre at x = 28 level with it is 4 px
                    // away. The test is strict: a wall at exactly PROBE_RADIUS leaves the cell
                    // open. The arithmetic assumes tiles laid out from the world origin.
                    const double nx = std::clamp(centre.x, tx * tile.x, (tx + 1) * tile.x);
                    const double ny = std::clamp(centre.y, ty * tile.y, (ty + 1) * tile.y);
                    blocked = std::hypot(centre.x - nx, centre.y - ny) < PROBE_RADIUS;
                }
            if (!blocked) grid.set_walkable(c, true);
        }
    // Needs report.spawn, which check_map sets before calling here.
    const Cell start = grid.cell_at(report.spawn);
    if (!grid.is_walkable(start)) {
        report.problems.push_back("le point d'apparition n'est pas praticable sur la grille de navigation fine");
        return;
    }
    const std::vector<uint8_t> reached = flood(grid, start);
    const int count = static_cast<int>(std::count(reached.begin(), reached.end(), uint8_t{1}));
    if (count != grid.walkable_count())
        report.problems.push_back(std::to_string(grid.walkable_count() - count) +
                                  " case(s) de la grille de navigation fine hors d'atteinte du point d'apparition");
}

// Needs the reports of all zones at once. The map holds pointers into the vector, so no report may
// be added or moved while it is in use; appending to a report's own problems is fine.
void ZoneCheck::check_exits(std::vector<Report>& reports) {
    std::map<std::string, const Report*> by_zone;
    for (const Report& r : reports) by_zone[r.zone] = &r;
    for (Report& r : reports)
        for (const Report::Exit& exit : r.exits) {
            // The destination must match the other report's zone text exactly, in the folder/name
            // form without extension that zone_paths builds.
            auto there = by_zone.find(exit.destination);
            if (exit.destination.empty() || there == by_zone.end()) {
                r.problems.push_back("la sortie « " + exit.name + " » ne mène nulle part : « " + exit.destination +
                                     " »");
                continue;
            }
            const Report& dest = *there->second;
            if (exit.arrival != Vec2{} && (!dest.reachable || !dest.reachable(exit.arrival)))
                r.problems.push_back("la sortie « " + exit.name + " » arrive hors de « " + dest.zone +
                                     " » ou sur un mur");
            // One exit leading back is enough for any number of exits going there: two gates from
            // A to B are both satisfied by a single gate from B to A.
            const bool back = std::any_of(dest.exits.begin(), dest.exits.end(),
                                          [&](const Report::Exit& e) { return e.destination == r.zone; });
            if (!back)
                r.problems.push_back("la sortie « " + exit.name + " » n'a pas de retour depuis « " + dest.zone + " »");
        }
}

std::vector<std::string> ZoneCheck::zone_paths(const std::filesystem::path& data_root, std::string_view folder) {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code, a missing folder yields an empty list instead of an exception.
    // Subfolders are not entered.
    for (const auto& entry : std::filesystem::directory_iterator(data_root / folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".tmj")
            out.push_back(std::string(folder) + "/" + entry.path().stem().string());
    // Directory order is unspecified, so sorting keeps the output the same from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace velmora::tools
