#pragma once
// A* over a NavGrid: eight moves, each costing the world distance between cell centres,
// diagonal moves only past two open side cells, and as the estimate the exact cost across
// open ground (for any cell shape and transform, since every move costs the same
// everywhere). With the estimate's weight at 1 the route found is a shortest one; above 1
// the search goes straighter for the goal and expands far fewer cells on cluttered
// ground, for routes at most that factor longer (a few % in practice). It keeps its
// search buffers between searches, so one finder per thread: the navigation worker owns
// one, a client's main thread another.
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
    // Estimate weights that keep a search across a 512 x 512 grid with a fifth of its cells
    // blocked to a millisecond or two, for routes 2-4 % longer than the shortest. Isometric
    // grids need more: their cheapest move (straight down, across two diamond corners) is
    // the one blocking spoils most often.
    static constexpr double FAST_WEIGHT_SQUARE = 1.2;
    static constexpr double FAST_WEIGHT_ISOMETRIC = 1.4;
    static double fast_estimate_weight(const NavGrid& grid) {
        return grid.geometry().is_isometric() ? FAST_WEIGHT_ISOMETRIC : FAST_WEIGHT_SQUARE;
    }

    struct Options {
        double estimate_weight = 0.0;  // 0: fast_estimate_weight of the grid; 1: shortest routes
        NavGrid::Snap snap = NavGrid::Snap::None;
        int snap_radius = 3;
        int smooth_lookahead = 8;       // 0 or less: no smoothing
        double line_clearance = 0.0;    // corridor half-width of the line tests
        double line_sample_step = 0.0;  // 0: lines follow the grid ray; else sampled this often
    };
    struct PointPath {
        Status status = Status::Refused;
        // Waypoints after the start point: the route's cell centres, then the goal point
        // itself when its cell is walkable, smoothed. Never the start point.
        std::vector<Vec2> points;
    };

    // A weight below 1 (or not finite) counts as 1.
    CellRoute find_cells(const NavGrid& grid, Cell start, Cell goal, const std::atomic<bool>* cancel = nullptr,
                         double estimate_weight = 1.0);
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
    // The open-ground estimate of `grid` as the largest of a few linear forms of the cell
    // offset to the goal; kept while searches stay on grids with the same move costs.
    void prepare_estimate(const NavGrid& grid);

    struct Linear {
        double x, y;
    };
    std::vector<Linear> _estimate;
    double _estimate_costs[8] = {};

    std::vector<double> _g;
    std::vector<uint32_t> _parent;
    std::vector<uint32_t> _seen;    // == _generation: _g and _parent hold this search's values
    std::vector<uint32_t> _closed;  // == _generation: settled
    std::vector<OpenEntry> _open;
    uint32_t _generation = 0;
};

}  // namespace velmora::engine
