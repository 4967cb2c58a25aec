#pragma once
// ZoneNav: the walkability graph of one base zone and the questions moving units ask of it
// (a path, a free straight walk, how far a forced move may go, where a jump lands, whether
// a point suits a spawn). One per base zone path and tree, a child of the tree root, found
// with `for_zone` / `for_monster`; dungeon instances share their base zone's navigation.
//
// Two kinds: zones whose walls are painted on an isometric tile layer "Collision" get a
// graph of that layer's cells (a cell counts when its centre is inside the zone outline,
// not painted, and clear of wall bodies within 6 px); every other zone gets a square grid
// of 24 px cells probed against the zone's physics space (12 px circles). The graph is
// built on the main thread, CELLS_PER_FRAME cells per physics frame (or all at once with
// `build_now`), and never changes once ready; until then every query answers
// permissively, except that on the dedicated server forced moves and landings stay where
// they start, so no knockback crosses a wall the graph does not know yet.
//
// On the dedicated server the path followers' path and line requests are answered by one
// worker thread per navigation (engine NavWorker: one mutex over the queue and the
// answers); clients search on the main thread. All other queries are main-thread reads of
// the finished graph, which the worker reads too.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/math/transform.hpp"
#include "engine/nav/grid_path_finder.hpp"
#include "engine/nav/nav_grid.hpp"
#include "engine/nav/nav_request.hpp"
#include "engine/nav/nav_worker.hpp"

namespace velmora::engine {
class NodeTree;
class PhysicsShape;
class PhysicsSpace;
class TileLayer;
}  // namespace velmora::engine

namespace velmora::game {

class ZoneNav : public engine::Node {
public:
    // Time each physics frame gives the searches on builds without threads.
    static constexpr double SEARCH_BUDGET_SECONDS = 0.004;
    static constexpr double CELL = 24.0;
    static constexpr double PROBE_RADIUS = 12.0;
    static constexpr int CELLS_PER_FRAME = 1500;
    static constexpr uint32_t WORLD_LAYER_MASK = 1;
    static constexpr double ISO_PROBE_RADIUS = 6.0;
    static constexpr double ISO_LINE_CLEARANCE = 9.0;
    static constexpr double ISO_LINE_STEP = 4.0;
    static constexpr int SMOOTH_LOOKAHEAD = 8;
    static constexpr int ISLAND_MIN_CELLS = 60;
    // Square lines of walk and forced moves sample every half cell.
    static constexpr double SQUARE_LINE_STEP = CELL / 2.0;
    // How far (in cells) a point off the graph looks for a free cell.
    static constexpr int SNAP_RADIUS = 3;

    enum class Kind { Square, Isometric };

    // A queued question for the worker; its answer is read through `request_result`.
    using PathRequest = engine::NavRequest;
    using RequestResult = engine::NavWorker::Result;

    // The navigation of a zone path's base zone, created (and added under the root) on first
    // lookup. An empty path means the current scene on a client and nothing on the
    // dedicated server. A client creates one only for the zone it has loaded.
    static ZoneNav* for_zone(engine::NodeTree* tree, const std::string& zone_path);
    // `for_zone` with the node's tree and `current_zone`.
    static ZoneNav* for_monster(engine::Node* node);
    // The zone's navigation, built completely now (the zone may sleep). The server calls it
    // for each hosted zone before it listens, once the zone root is in the tree, so no
    // player ever meets a navigation still being built. Null where `for_zone` gives none.
    static ZoneNav* build_zone_now(engine::NodeTree* tree, const std::string& zone_path);

    ZoneNav(std::string zone_path, std::string key);
    ~ZoneNav() override;

    Kind kind() const { return _kind; }
    bool is_ready() const { return _ready; }
    // Whether it can still become ready (an outline of three points or more was found).
    bool is_building() const { return !_ready && _buildable; }
    // Runs the remaining build steps now, whether the zone sleeps or not.
    void build_now();

    // --- queries (main thread) ---------------------------------------------------------
    // Smoothed waypoints from a to b, without a; empty when not ready or unreachable.
    std::vector<engine::Vec2> find_path(engine::Vec2 a, engine::Vec2 b);
    // The walk's test: a straight line with room on both sides (smoothing keeps walkers off
    // the corners).
    bool line_clear(engine::Vec2 a, engine::Vec2 b) const;
    // Only whether the line crosses a blocked cell: what a body brushing along a wall can do,
    // and what no honest report can avoid.
    bool line_walkable(engine::Vec2 a, engine::Vec2 b) const;
    bool is_spawn_point(engine::Vec2 p) const;
    engine::Vec2 forced_move_target(engine::Vec2 from, engine::Vec2 to) const;
    engine::Vec2 landing_point(engine::Vec2 from, engine::Vec2 to) const;

    // --- the worker (only on a ready navigation; null otherwise) ------------------------
    std::shared_ptr<PathRequest> request_path(engine::Vec2 a, engine::Vec2 b);
    std::shared_ptr<PathRequest> request_line(engine::Vec2 a, engine::Vec2 b);
    bool is_request_done(const std::shared_ptr<PathRequest>& request) const;
    RequestResult request_result(const std::shared_ptr<PathRequest>& request) const;

    // --- the graph, for checks ----------------------------------------------------------
    const engine::NavGrid* grid() const { return _grid.get(); }
    // The island of the cell holding p; -1 off the graph (isometric kind only).
    int island_at(engine::Vec2 p) const;
    int island_size(int island) const;
    bool is_walkable(engine::Vec2 p) const;

protected:
    void on_enter_tree() override;
    void on_exit_tree() override;
    void fixed_update(double delta) override;

private:
    void set_up();
    // One build step of CELLS_PER_FRAME cells; gives the navigation up when its zone went away.
    void build_step();
    // Marks the cell walkable when its centre is inside the outline, not painted on
    // `source` (isometric kind) and clear of wall bodies in `space`.
    void examine(engine::Cell cell, const engine::TileLayer* source, engine::PhysicsSpace* space,
                 const engine::PhysicsShape& probe);
    void finish_build();
    void label_islands();
    engine::PhysicsSpace* probe_space() const;
    bool zone_asleep() const;
    engine::GridPathFinder::Options search_options() const;
    std::optional<engine::Cell> nearest_free_cell(engine::Vec2 p) const;
    bool on_same_island(engine::Vec2 from, engine::Cell candidate) const;
    engine::Vec2 unready_move(engine::Vec2 from, engine::Vec2 to) const;
    void forget();
    engine::NavWorker& worker();

    std::string _zone_path;
    // The base zone path the navigation serves.
    std::string _key;
    Kind _kind = Kind::Square;
    bool _ready = false;
    bool _buildable = false;
    bool _set_up = false;
    bool _on_server = false;
    std::vector<engine::Vec2> _outline;
    engine::NodeRef<engine::Node> _zone_root;

    std::shared_ptr<engine::NavGrid> _grid;
    // Square build: the next cell index to examine.
    size_t _next_index = 0;
    // Isometric build: the source layer.
    engine::NodeRef<engine::TileLayer> _source;
    // Isometric islands, by grid index (-1 off the graph), and their sizes.
    std::vector<int> _island_of;
    std::vector<int> _island_sizes;

    engine::GridPathFinder _finder;
    std::unique_ptr<engine::NavWorker> _worker;
};

}  // namespace velmora::game
