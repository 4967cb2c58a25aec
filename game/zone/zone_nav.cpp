/*
 * Finds or creates one navigation node per tree and base zone, fills its walkability grid in
 * batches and answers movement questions from it. A lookup goes through a process-wide registry;
 * entering the tree sizes the grid from the zone outline, and physics frames then examine cells
 * until finish_build sets _ready. Direct queries read the finished grid, while request_path and
 * request_line pass work to a worker created on first use. The grid must stay unchanged once
 * _ready is set, because the worker shares it rather than copying it.
 */
#include "game/zone/zone_nav.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/math/rect.hpp"
#include "engine/physics/physics_shape.hpp"
#include "engine/physics/physics_space.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/scene/tile_layer.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_entity.hpp"
#include "game/zone/collision_merge.hpp"
#include "game/zone/map_limit.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::game {

using engine::Cell;
using engine::NavGrid;
using engine::Vec2;

namespace {

bool on_dedicated_server(const engine::NodeTree* tree) {
    const NetworkManager* manager = tree ? NetworkManager::of(tree->root()) : nullptr;
    return manager && manager->is_dedicated_server;
}

// One spelling per zone: "data://Scenes/zone/x.tmj" and "Scenes/zone/x" are the same zone.
std::string registry_key(const std::string& base_path) {
    // A path that cannot be normalized serves as its own key, so it still gets one stable slot.
    auto normal = engine::normalize_packaged_path(base_path);
    return normal ? *normal : base_path;
}

using Registry = std::map<std::pair<const engine::NodeTree*, std::string>, engine::NodeRef<ZoneNav>>;

// Process-wide, keyed by tree as well: tests and tools run a server and clients in one process.
Registry& registry() {
    static Registry navs;
    return navs;
}

// "Scenes/zone/x.tmj" gives "x": the cut is at the first dot after the last slash. A name that
// starts with a dot would come out empty and becomes "zone".
std::string file_stem(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    if (const size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
    return name.empty() ? std::string("zone") : name;
}

// The scene path of the client's current scene; empty when there is none.
std::string current_scene_path(const engine::NodeTree* tree) {
    const engine::Node* scene = ZoneLoader::current_scene(tree);
    if (!scene) return {};
    const engine::Variant path = scene->get_meta(engine::SceneFile::SCENE_PATH_META);
    return path.is_string() ? path.get<std::string>() : std::string();
}

}  // namespace

// The instance key is stripped before the lookup, so all instances of a dungeon reach the same
// entry. Callers must handle null: it comes back without a tree or root, for an empty path on the
// server or with no current scene, and on a client for a zone other than the loaded one.
ZoneNav* ZoneNav::for_zone(engine::NodeTree* tree, const std::string& zone_path) {
    if (!tree || !tree->root()) return nullptr;
    const bool server = on_dedicated_server(tree);
    std::string key = DungeonManager::strip_instance_key(zone_path);
    if (key.empty()) {
        if (server) return nullptr;
        key = current_scene_path(tree);
        if (key.empty()) return nullptr;
    }
    const std::string rkey = registry_key(key);
    Registry& navs = registry();
    const auto slot = std::make_pair(static_cast<const engine::NodeTree*>(tree), rkey);
    // The registry holds node references, not ownership. An entry whose node has died is dropped
    // here so that a fresh navigation can take the slot.
    if (auto it = navs.find(slot); it != navs.end()) {
        if (ZoneNav* nav = it->second.get()) return nav;
        navs.erase(it);
    }
    // A client only ever builds the zone it has loaded: a lookup for another zone (a unit
    // whose zone changed before the new scene arrived) would bake this scene's walls in.
    if (!server && registry_key(current_scene_path(tree)) != rkey) return nullptr;
    auto made = std::make_unique<ZoneNav>(zone_path, key);
    ZoneNav* nav = made.get();
    // Registered before add_child, so a lookup made while the node is entering the tree finds this
    // one instead of creating a second.
    navs[slot] = engine::NodeRef<ZoneNav>(nav);
    tree->root()->add_child(std::move(made));
    return nav;
}

ZoneNav* ZoneNav::for_monster(engine::Node* node) {
    if (!node || !node->tree()) return nullptr;
    // A node without a ZoneEntity passes an empty path, which for_zone reads as the current scene
    // on a client and as nothing on the server.
    const ZoneEntity* entity = ZoneEntity::of(node);
    return for_zone(node->tree(), entity ? entity->current_zone : std::string());
}

ZoneNav* ZoneNav::build_zone_now(engine::NodeTree* tree, const std::string& zone_path) {
    ZoneNav* nav = for_zone(tree, zone_path);
    if (nav) nav->build_now();
    return nav;
}

// _zone_path keeps the path as the first caller gave it and is used to find the limit; _key is the
// stripped path used for the sleep check. The base class is initialized first, so file_stem reads
// key before it is moved from.
ZoneNav::ZoneNav(std::string zone_path, std::string key)
    : engine::Node("ZoneNav_" + file_stem(key)), _zone_path(std::move(zone_path)), _key(std::move(key)) {}

ZoneNav::~ZoneNav() {
    // A node that has left the tree already shut its worker down in on_exit_tree, so shutdown has
    // to accept a second call.
    if (_worker) _worker->shutdown();
}

void ZoneNav::on_enter_tree() {
    if (!_set_up) set_up();
}

void ZoneNav::on_exit_tree() {
    forget();
    // Queued requests are cancelled and a search under way is waited for.
    if (_worker) _worker->shutdown();
}

// Matches by life token rather than by key. build_step calls this before the delayed deletion, and
// on_exit_tree calls it again later; by then a new navigation may hold the same slot, and its
// entry must survive.
void ZoneNav::forget() {
    Registry& navs = registry();
    for (auto it = navs.begin(); it != navs.end(); ++it)
        if (it->second.life_token() == life_token()) {
            navs.erase(it);
            break;
        }
}

// Chooses the kind and allocates the grid, but examines no cell. Each early return leaves
// _buildable false and _ready false, so the lines count as clear, forced moves reach their target
// and find_path returns nothing.
void ZoneNav::set_up() {
    _set_up = true;
    _on_server = on_dedicated_server(tree());
    MapLimit* limit = MapLimit::resolve_limit(tree(), _zone_path);
    if (limit) _outline = limit->get_world_polygon();
    if (_outline.size() < 3) {
        // Nothing to build on: the navigation stays permissive for good.
        set_fixed_update_enabled(false);
        return;
    }
    Vec2 lo = _outline.front(), hi = _outline.front();
    for (Vec2 p : _outline) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    const engine::Rect bounds(lo, hi - lo);
    engine::Node* root = limit->get_parent();
    _zone_root = engine::NodeRef<engine::Node>(root);
    auto* source = root ? dynamic_cast<engine::TileLayer*>(root->find_child(MapLimit::COLLISION_LAYER)) : nullptr;

    if (source && source->geometry().is_isometric()) {
        _kind = Kind::Isometric;
        const engine::CellGeometry geometry = source->geometry();
        const engine::Transform to_world = source->global_transform();
        Cell cmin{std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};
        Cell cmax{std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
        // All four corners are converted because an isometric layer turns the rectangle: the
        // smallest and largest cell coordinates can come from different corners.
        for (Vec2 corner : {lo, Vec2{hi.x, lo.y}, hi, Vec2{lo.x, hi.y}}) {
            const Cell c = source->cell_at_global(corner);
            cmin = {std::min(cmin.x, c.x), std::min(cmin.y, c.y)};
            cmax = {std::max(cmax.x, c.x), std::max(cmax.y, c.y)};
        }
        // Two spare cells surround the range on each side. With cells 3 to 10 the origin is 1 and
        // the width 10 - 3 + 5 = 12, which covers 1 to 12. The sizes are 64-bit so that the
        // difference cannot overflow int.
        const Cell origin{cmin.x - 2, cmin.y - 2};
        const int64_t width = static_cast<int64_t>(cmax.x) - cmin.x + 5;
        const int64_t height = static_cast<int64_t>(cmax.y) - cmin.y + 5;
        if (width * height <= NavGrid::MAX_CELLS)
            _grid = std::make_shared<NavGrid>(geometry, origin, static_cast<int>(width), static_cast<int>(height),
                                              to_world);
        _source = engine::NodeRef<engine::TileLayer>(source);
    } else {
        _kind = Kind::Square;
        // Rounded up so the last partial cell is covered: an outline 100 wide gives ceil(100 / 24)
        // = 5 columns. The limits are tested as doubles before the casts to int, and a NaN size
        // fails them, leaving no grid.
        const double columns = std::ceil(bounds.size.x / CELL);
        const double rows = std::ceil(bounds.size.y / CELL);
        if (columns >= 1 && rows >= 1 && columns * rows <= static_cast<double>(NavGrid::MAX_CELLS))
            _grid = std::make_shared<NavGrid>(engine::CellGeometry(engine::CellGeometry::Shape::Square, {CELL, CELL}),
                                              Cell{0, 0}, static_cast<int>(columns), static_cast<int>(rows),
                                              engine::Transform({1, 0}, {0, 1}, bounds.position));
    }
    if (!_grid || _grid->is_empty()) {
        // A grid too large (or of no area) to hold: stay permissive rather than wall everything.
        _grid.reset();
        set_fixed_update_enabled(false);
        return;
    }
    _buildable = true;
    // The square build counts up from the first cell, the isometric one down from the last.
    _next_index = _kind == Kind::Square ? 0 : _grid->cell_count();
    set_fixed_update_enabled(true);
}

// Only the server puts a build on hold; a client's zone never counts as asleep. build_now skips
// this test, so it can finish a sleeping zone.
bool ZoneNav::zone_asleep() const {
    if (!_on_server) return false;
    const NetworkManager* manager = NetworkManager::of(this);
    return manager && manager->zones().is_zone_root_asleep(_key);
}

// Updates run only while there is work. They turn themselves off once the build is over, and on
// builds without threads worker() turns them on again so that queued searches get pumped.
void ZoneNav::fixed_update(double delta) {
    (void)delta;
    if (_ready || !_buildable) {
        // Without threads the searches run here, within a slice of each physics frame.
        if (!engine::HAS_THREADS && _worker) {
            _worker->pump(SEARCH_BUDGET_SECONDS);
            return;
        }
        set_fixed_update_enabled(false);
        return;
    }
    if (zone_asleep()) return;
    build_step();
}

// The loop ends because each step either moves _next_index towards its end, finishes the build, or
// clears _buildable when the zone has gone.
void ZoneNav::build_now() {
    while (!_ready && _buildable && !is_queued_for_deletion()) build_step();
}

void ZoneNav::build_step() {
    // The zone went away mid-build (a client changed zone): probing the next zone's world
    // would mix two zones in one graph. A later lookup starts afresh.
    engine::TileLayer* source = _source.get();
    if (!_zone_root.valid() || (_kind == Kind::Isometric && !source)) {
        forget();
        _buildable = false;
        delete_later();
        return;
    }
    engine::PhysicsSpace* space = probe_space();
    const engine::PhysicsShape probe =
        engine::PhysicsShape::circle(_kind == Kind::Isometric ? ISO_PROBE_RADIUS : PROBE_RADIUS);
    if (_kind == Kind::Square) {
        // With 4000 cells the steps cover 1500, 1500 and 1000, and the third one also finishes the
        // build.
        const size_t end = std::min(_grid->cell_count(), _next_index + static_cast<size_t>(CELLS_PER_FRAME));
        for (; _next_index < end; ++_next_index) examine(_grid->cell_of_index(_next_index), source, space, probe);
        if (_next_index >= _grid->cell_count()) finish_build();
        return;
    }
    // Isometric cells are taken from the end of the row-by-row list.
    for (int taken = 0; taken < CELLS_PER_FRAME && _next_index > 0; ++taken)
        examine(_grid->cell_of_index(--_next_index), source, space, probe);
    if (_next_index == 0) finish_build();
}

engine::PhysicsSpace* ZoneNav::probe_space() const {
    engine::Node* root = _zone_root.get();
    engine::PhysicsWorld* world = engine::PhysicsWorld::of(*this);
    if (!root || !world) return nullptr;
    return &world->space_for(*root);
}

// Failing any test leaves the cell unmarked. For square zones source is null, so the paint test is
// skipped; without a physics space only the outline and paint decide.
void ZoneNav::examine(Cell cell, const engine::TileLayer* source, engine::PhysicsSpace* space,
                      const engine::PhysicsShape& probe) {
    const engine::QueryFilter walls{.mask = WORLD_LAYER_MASK, .bodies = true, .areas = false};
    const Vec2 centre = _grid->cell_centre(cell);
    if (!MapLimit::is_inside(_outline, centre)) return;
    if (source && CollisionMerge::is_blocked(source, cell)) return;
    if (space && space->overlaps_any(probe, engine::Transform({1, 0}, {0, 1}, centre), walls)) return;
    _grid->set_walkable(cell, true);
}

void ZoneNav::finish_build() {
    if (_kind == Kind::Isometric) {
        // Labels must be complete before _ready is set, because island_at and on_same_island index
        // _island_of as soon as it is. The source layer is needed only for examining cells and is
        // let go here.
        label_islands();
        _source.reset();
    }
    _ready = true;
    set_fixed_update_enabled(false);
}

// Flood fill with an explicit stack, so a large zone cannot exhaust the call stack. An island's
// number is its position in _island_sizes, which is why its size is pushed only after the fill
// ends.
void ZoneNav::label_islands() {
    const NavGrid& grid = *_grid;
    _island_of.assign(grid.cell_count(), -1);
    _island_sizes.clear();
    std::vector<size_t> stack;
    for (size_t start = 0; start < grid.cell_count(); ++start) {
        if (_island_of[start] >= 0 || !grid.is_walkable(grid.cell_of_index(start))) continue;
        const int island = static_cast<int>(_island_sizes.size());
        int size = 0;
        _island_of[start] = island;
        stack.assign(1, start);
        while (!stack.empty()) {
            const size_t i = stack.back();
            stack.pop_back();
            ++size;
            const Cell c = grid.cell_of_index(i);
            for (int k = 0; k < 8; ++k) {
                if (!grid.can_step(c, k)) continue;
                const size_t n = grid.index(c + engine::CellGeometry::NEIGHBOURS[static_cast<size_t>(k)]);
                if (_island_of[n] >= 0) continue;
                // Labelled when pushed, not when popped, so a cell reachable from several
                // neighbours enters the stack once and is counted once.
                _island_of[n] = island;
                stack.push_back(n);
            }
        }
        _island_sizes.push_back(size);
    }
}

// Direct searches and the worker both take their options from here, so a path found either way
// follows the same snapping and clearance.
engine::GridPathFinder::Options ZoneNav::search_options() const {
    engine::GridPathFinder::Options options;
    const bool iso = _kind == Kind::Isometric;
    options.snap = iso ? NavGrid::Snap::NearestCentre : NavGrid::Snap::FirstInRings;
    options.snap_radius = SNAP_RADIUS;
    options.smooth_lookahead = SMOOTH_LOOKAHEAD;
    options.line_clearance = iso ? ISO_LINE_CLEARANCE : 0.0;
    options.line_sample_step = iso ? ISO_LINE_STEP : SQUARE_LINE_STEP;
    return options;
}

bool ZoneNav::is_walkable(Vec2 p) const { return _grid && _grid->is_point_walkable(p); }

// Does not check _ready and would read a half-built grid; its callers check first.
std::optional<Cell> ZoneNav::nearest_free_cell(Vec2 p) const {
    if (!_grid) return std::nullopt;
    const auto options = search_options();
    return _grid->snap(p, options.snap, options.snap_radius);
}

int ZoneNav::island_at(Vec2 p) const {
    // The finite test comes before cell_at, which needs coordinates that can become a cell.
    if (!_ready || _kind != Kind::Isometric || !p.is_finite()) return -1;
    const Cell c = _grid->cell_at(p);
    if (!_grid->is_walkable(c)) return -1;
    return _island_of[_grid->index(c)];
}

int ZoneNav::island_size(int island) const {
    // Accepts the -1 from island_at and answers 0, so the two calls can be chained without a check
    // between them.
    if (island < 0 || island >= static_cast<int>(_island_sizes.size())) return 0;
    return _island_sizes[static_cast<size_t>(island)];
}

std::vector<Vec2> ZoneNav::find_path(Vec2 a, Vec2 b) {
    if (!_ready) return {};
    return _finder.find_points(*_grid, a, b, search_options()).points;
}

bool ZoneNav::line_clear(Vec2 a, Vec2 b) const {
    if (!_ready) return true;
    const auto options = search_options();
    // On square zones the clearance is 0, which makes this the same test as line_walkable; only
    // isometric zones ask for room at the sides.
    return _grid->sampled_line_of_walk(a, b, options.line_sample_step, options.line_clearance);
}

bool ZoneNav::line_walkable(Vec2 a, Vec2 b) const {
    if (!_ready) return true;
    return _grid->sampled_line_of_walk(a, b, search_options().line_sample_step, 0.0);
}

bool ZoneNav::is_spawn_point(Vec2 p) const {
    if (!_ready) return true;
    if (_kind == Kind::Square) return is_walkable(p);
    // Small pockets between walls are refused: an island of 59 cells fails and one of 60 passes. A
    // point off the graph has size 0 and fails too.
    return island_size(island_at(p)) >= ISLAND_MIN_CELLS;
}

Vec2 ZoneNav::unready_move(Vec2 from, Vec2 to) const {
    // The server builds before it listens; a zone hosted later stays put until its walls
    // are known, rather than letting a push carry a unit through them.
    return _on_server && _buildable && from.is_finite() ? from : to;
}

// Walks the straight line in samples and stops before the first blocked one. A start that is
// itself blocked is moved to the nearest free cell instead, and the push is not carried out unless
// no such cell is in range.
Vec2 ZoneNav::forced_move_target(Vec2 from, Vec2 to) const {
    if (!_ready) return unready_move(from, to);
    if (!to.is_finite()) return from;
    if (!from.is_finite()) return to;
    if (!is_walkable(from)) {
        const auto cell = nearest_free_cell(from);
        return cell ? _grid->cell_centre(*cell) : to;
    }
    const double step = search_options().line_sample_step;
    // A push of 100 on a square grid takes ceil(100 / 12) = 9 samples. The lower bound of 1 avoids
    // dividing by zero when both points coincide, and the upper bound limits the loop.
    const double wanted = std::ceil(from.distance_to(to) / step);
    const int64_t steps = std::clamp<double>(wanted, 1.0, static_cast<double>(NavGrid::MAX_CELLS));
    std::optional<Vec2> last_free;
    for (int64_t i = 1; i <= steps; ++i) {
        const Vec2 sample = from + (to - from) * (static_cast<double>(i) / static_cast<double>(steps));
        if (!is_walkable(sample)) {
            if (!last_free) return from;
            // Returns the centre of the last free cell rather than the sample, which may lie right
            // against the wall. From x = 0 at the grid's edge, with the fifth of 9 samples
            // blocked, the fourth lies at 44.4 in the cell from 24 to 48, so the unit stops at x =
            // 36.
            return _grid->cell_centre(_grid->cell_at(*last_free));
        }
        last_free = sample;
    }
    return to;
}

// Permissive where islands say little: square grids have none, and a start with no free cell
// nearby or on an island under ISLAND_MIN_CELLS may go anywhere, so a unit caught in a pocket can
// jump out.
bool ZoneNav::on_same_island(Vec2 from, Cell candidate) const {
    if (_kind == Kind::Square) return true;
    const auto start = nearest_free_cell(from);
    if (!start) return true;
    const int island = _island_of[_grid->index(*start)];
    if (island_size(island) < ISLAND_MIN_CELLS) return true;
    return _island_of[_grid->index(candidate)] == island;
}

// Only the end point matters, so a jump may cross a wall if both sides belong to one island. A
// walkable target is kept exactly, a blocked one moves to the nearest free cell's centre. With no
// such cell, or one on another island, the jump becomes a forced move and stops at the wall.
Vec2 ZoneNav::landing_point(Vec2 from, Vec2 to) const {
    if (!_ready) return unready_move(from, to);
    std::optional<Cell> cell;
    Vec2 candidate = to;
    if (is_walkable(to)) {
        cell = _grid->cell_at(to);
    } else {
        cell = nearest_free_cell(to);
        if (cell) candidate = _grid->cell_centre(*cell);
    }
    if (!cell || !on_same_island(from, *cell)) return forced_move_target(from, to);
    return candidate;
}

// Call only once _ready is set, since the worker reads the grid from then on. It holds shared
// ownership of the grid.
engine::NavWorker& ZoneNav::worker() {
    if (!_worker)
        _worker = std::make_unique<engine::NavWorker>(std::shared_ptr<const NavGrid>(_grid), search_options());
    if (!engine::HAS_THREADS) set_fixed_update_enabled(true);
    return *_worker;
}

std::shared_ptr<ZoneNav::PathRequest> ZoneNav::request_path(Vec2 a, Vec2 b) {
    // A null request never reports done, so a caller that polls must check for null first.
    if (!_ready) return nullptr;
    return worker().request_path(a, b);
}

std::shared_ptr<ZoneNav::PathRequest> ZoneNav::request_line(Vec2 a, Vec2 b) {
    if (!_ready) return nullptr;
    return worker().request_line(a, b);
}

bool ZoneNav::is_request_done(const std::shared_ptr<PathRequest>& request) const {
    return request && _worker && _worker->is_request_done(*request);
}

ZoneNav::RequestResult ZoneNav::request_result(const std::shared_ptr<PathRequest>& request) const {
    // An empty result also stands for a null request or a navigation without a worker.
    if (!request || !_worker) return {};
    return _worker->result(*request);
}

}  // namespace velmora::game
