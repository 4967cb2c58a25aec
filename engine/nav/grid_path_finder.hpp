#pragma once
// A* over a NavGrid: eight moves, each costing the world distance between cell centres,
// diagonal moves only past two open side cells, the straight-line distance (or, on
// right-angled square grids, the exact open-ground distance) as the estimate, so the
// route found is a shortest one. It keeps its search buffers between searches, so one
// finder per thread: the navigation worker owns one, a client's main thread another.
// `find_points` turns a route into waypoints between two world points and smooths them
// with lines of walk. A cancellation flag is read while searching, so a long search on a
// worker stops promptly at shutdown.
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/nav/nav_grid.hpp"

namespace velmora::engine {

class GridPathFinder {
public:
    enum class Status { Found, StartBlocked, GoalBlocked, Unreachable, Cancelled, Refused };

    struct CellRoute {
        Status status = Status::Refused;
        std::vector<Cell> cells;  // start to goal, both included
        double cost = 0.0;        // world length of the route
        int64_t expanded = 0;     // cells taken off the open list
    };
    struct Options {
        NavGrid::Snap snap = NavGrid::Snap::None;
        int snap_radius = 3;
        int smooth_lookahead = 8;     // 0 or less: no smoothing
        double line_clearance = 0.0;  // corridor half-width of the line tests
        double line_sample_step = 0.0;  // 0: lines follow the grid ray; else sampled this often
    };
    struct PointPath {
        Status status = Status::Refused;
        // Waypoints after the start point: the route's cell centres, then the goal point
        // itself when its cell is walkable, smoothed. Never the start point.
        std::vector<Vec2> points;
    };

    CellRoute find_cells(const NavGrid& grid, Cell start, Cell goal, const std::atomic<bool>* cancel = nullptr);
    PointPath find_points(const NavGrid& grid, Vec2 from, Vec2 to, const Options& options,
                          const std::atomic<bool>* cancel = nullptr);

    // Keeps from each point the farthest of the next `lookahead` points it can walk to in a
    // straight line. The first point is the start and is not kept.
    static std::vector<Vec2> smooth(const NavGrid& grid, const std::vector<Vec2>& points, int lookahead,
                                    double clearance, double sample_step = 0.0);

private:
    struct OpenEntry {
        double f;
        double g;
        uint32_t index;
    };

    void prepare(size_t cells);

    std::vector<double> _g;
    std::vector<uint32_t> _parent;
    std::vector<uint32_t> _seen;    // == _generation: _g and _parent hold this search's values
    std::vector<uint32_t> _closed;  // == _generation: settled
    std::vector<OpenEntry> _open;
    uint32_t _generation = 0;
};

}  // namespace velmora::engine
