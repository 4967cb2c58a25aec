/*
 * Searches a NavGrid with A* and turns the cell route into points to walk. find_points snaps both
 * ends to cells, has find_cells search between them, and may pass the resulting points through
 * smooth to drop needless turns. The per-cell arrays, the open heap and the estimate are members
 * reused from one search to the next, so one finder must not run two searches at the same time.
 * Each search calls prepare and prepare_estimate before its first push.
 */
#include "engine/nav/grid_path_finder.hpp"

#include <algorithm>
#include <cmath>

namespace velmora::engine {

namespace {

// Heap order: smallest f first, and among equals the deepest (largest g), which goes
// straight for the goal on open ground instead of widening the front.
bool worse(double fa, double ga, double fb, double gb) {
    // The standard heap functions keep the greatest entry in front, so treating the worse entry as
    // the lesser brings the best one there.
    if (fa != fb) return fa > fb;
    return ga < gb;
}

}  // namespace

// A cell is seen or closed only if its mark equals _generation, so raising that number forgets the
// last search without clearing the arrays. Old values stay in _g and _parent, which are read only
// for cells marked in the current search.
void GridPathFinder::prepare(size_t cells) {
    if (_g.size() != cells) {
        _g.assign(cells, 0.0);
        _parent.assign(cells, 0);
        _seen.assign(cells, 0);
        _closed.assign(cells, 0);
        _generation = 0;
    }
    // When the counter wraps to 0, marks from long ago could match again, so they are wiped.
    // Counting restarts at 1 because 0 means never marked.
    if (++_generation == 0) {
        std::fill(_seen.begin(), _seen.end(), 0);
        std::fill(_closed.begin(), _closed.end(), 0);
        _generation = 1;
    }
    _open.clear();
}

void GridPathFinder::prepare_estimate(const NavGrid& grid) {
    double costs[8];
    for (int k = 0; k < 8; ++k) costs[k] = grid.step_cost(k);
    // The corners depend on the eight step costs alone, so they are kept until one of those
    // changes.
    if (!_estimate.empty() && std::equal(costs, costs + 8, _estimate_costs)) return;
    std::copy(costs, costs + 8, _estimate_costs);
    _estimate.clear();
    for (double c : costs)
        if (!std::isfinite(c) || c <= 0.0) return;  // no usable costs: no estimate, a plain search
    // The cheapest open-ground cost of an offset d is the least sum of move costs whose moves
    // add up to d; as a linear programme its value is the largest w.d over the w with
    // w.move <= cost for every move, reached at a corner of that polygon. Its corners are
    // where two of the constraints meet, so the estimate is the largest of those few w.d.
    const auto& moves = CellGeometry::NEIGHBOURS;
    for (size_t i = 0; i < 8; ++i)
        for (size_t j = i + 1; j < 8; ++j) {
            const double det = moves[i].x * moves[j].y - moves[i].y * moves[j].x;
            // Parallel moves, such as two opposite ones, have constraints that never cross at a
            // single point.
            if (det == 0.0) continue;
            // Cramer's rule for the w that meets both costs exactly. With straight steps at 1 and
            // diagonals at 1.414, one corner is (1, 0.414); for the offset (3, 1) it gives 3.414,
            // the cost of two straight steps and one diagonal.
            const Linear w{(costs[i] * moves[j].y - costs[j] * moves[i].y) / det,
                           (moves[i].x * costs[j] - moves[j].x * costs[i]) / det};
            bool feasible = true;
            // The small tolerance keeps rounding from rejecting a corner by the very constraints
            // that define it.
            for (size_t k = 0; k < 8 && feasible; ++k)
                feasible = w.x * moves[k].x + w.y * moves[k].y <= costs[k] * (1.0 + 1e-9);
            // Several pairs can meet in the same corner, and a duplicate would only slow down
            // every estimate.
            const bool known = std::any_of(_estimate.begin(), _estimate.end(), [&](const Linear& l) {
                return std::abs(l.x - w.x) + std::abs(l.y - w.y) <= 1e-9 * (costs[i] + costs[j]);
            });
            // Shrunk a hair so rounding never lifts the estimate above a real route's cost.
            if (feasible && !known) _estimate.push_back({w.x * (1.0 - 1e-9), w.y * (1.0 - 1e-9)});
        }
}

// On success the cells run from start to goal, both included; equal ends give one cell at cost 0.
// The other outcomes leave cells empty and are told apart by the status.
GridPathFinder::CellRoute GridPathFinder::find_cells(const NavGrid& grid, Cell start, Cell goal,
                                                     const std::atomic<bool>* cancel, double estimate_weight) {
    CellRoute route;
    if (grid.is_empty()) return route;
    if (!grid.is_walkable(start)) {
        route.status = Status::StartBlocked;
        return route;
    }
    if (!grid.is_walkable(goal)) {
        route.status = Status::GoalBlocked;
        return route;
    }
    prepare(grid.cell_count());
    prepare_estimate(grid);
    // A weight above 1 pulls the search harder towards the goal, but the route may then cost up to
    // that many times the cheapest. NaN, infinity and anything below 1 fall back to 1.
    const double weight = std::isfinite(estimate_weight) && estimate_weight > 1.0 ? estimate_weight : 1.0;
    auto estimate = [&](Cell c) {
        const double dx = goal.x - c.x, dy = goal.y - c.y;
        // With no corners the estimate stays 0, and the search orders cells by cost alone.
        double best = 0.0;
        for (const Linear& l : _estimate) best = std::max(best, l.x * dx + l.y * dy);
        return best * weight;
    };
    auto push = [&](uint32_t index, double g, double f) {
        _open.push_back({f, g, index});
        std::push_heap(_open.begin(), _open.end(),
                       [](const OpenEntry& a, const OpenEntry& b) { return worse(a.f, a.g, b.f, b.g); });
    };

    const int ox = grid.origin().x, oy = grid.origin().y, w = grid.width(), h = grid.height();
    const uint8_t* walkable = grid.walkable_data();
    int64_t offset[8];
    for (int k = 0; k < 8; ++k) {
        const Cell d = CellGeometry::NEIGHBOURS[static_cast<size_t>(k)];
        // Signed, since moves to earlier rows go backwards: at width 100 the move (1, -1) is -99.
        offset[k] = d.x + static_cast<int64_t>(d.y) * w;
    }
    const uint32_t start_i = static_cast<uint32_t>(grid.index(start));
    const uint32_t goal_i = static_cast<uint32_t>(grid.index(goal));
    _g[start_i] = 0.0;
    _parent[start_i] = start_i;
    _seen[start_i] = _generation;
    push(start_i, 0.0, estimate(start));

    while (!_open.empty()) {
        std::pop_heap(_open.begin(), _open.end(),
                      [](const OpenEntry& a, const OpenEntry& b) { return worse(a.f, a.g, b.f, b.g); });
        const OpenEntry top = _open.back();
        _open.pop_back();
        // A cheaper way to a cell pushes a second entry instead of changing the first, so outdated
        // entries surface here and are skipped.
        if (_closed[top.index] == _generation || top.g > _g[top.index]) continue;
        _closed[top.index] = _generation;
        ++route.expanded;
        // The cancel flag is read once every 1024 expansions to keep the loop cheap, so a shorter
        // search finishes without looking at it.
        if ((route.expanded & 1023) == 0 && cancel && cancel->load(std::memory_order_relaxed)) {
            route.status = Status::Cancelled;
            return route;
        }
        // The search stops when the goal is taken from the heap, not when it is first reached, as
        // a cheaper way to it could still be waiting.
        if (top.index == goal_i) break;
        const Cell c = grid.cell_of_index(top.index);
        // Away from the border every neighbour is inside: step by index offsets.
        const bool interior = c.x > ox && c.y > oy && c.x < ox + w - 1 && c.y < oy + h - 1;
        for (int k = 0; k < 8; ++k) {
            const Cell d = CellGeometry::NEIGHBOURS[static_cast<size_t>(k)];
            if (interior) {
                const int64_t base = top.index;
                if (!walkable[base + offset[k]]) continue;
                // A diagonal step also needs both cells beside it to be walkable, so routes do not
                // cut corners.
                if (d.x != 0 && d.y != 0 && (!walkable[base + d.x] || !walkable[base + static_cast<int64_t>(d.y) * w]))
                    continue;
            } else if (!grid.can_step(c, k)) {
                continue;
            }
            const uint32_t ni = static_cast<uint32_t>(static_cast<int64_t>(top.index) + offset[k]);
            if (_closed[ni] == _generation) continue;
            const double g = top.g + grid.step_cost(k);
            // The mark is tested first because an unmarked cell's _g may be left over from an
            // earlier search.
            if (_seen[ni] == _generation && g >= _g[ni]) continue;
            _seen[ni] = _generation;
            _g[ni] = g;
            _parent[ni] = top.index;
            push(ni, g, g + estimate(c + d));
        }
    }
    if (_closed[goal_i] != _generation) {
        route.status = Status::Unreachable;
        return route;
    }
    route.status = Status::Found;
    route.cost = _g[goal_i];
    for (uint32_t i = goal_i;; i = _parent[i]) {
        route.cells.push_back(grid.cell_of_index(i));
        if (i == start_i) break;
    }
    std::reverse(route.cells.begin(), route.cells.end());
    return route;
}

// The returned points leave out from itself. If both ends snap to the same cell and to is not
// walkable, the status is Found with no points.
GridPathFinder::PointPath GridPathFinder::find_points(const NavGrid& grid, Vec2 from, Vec2 to, const Options& options,
                                                      const std::atomic<bool>* cancel) {
    PointPath out;
    if (!from.is_finite() || !to.is_finite() || grid.is_empty()) return out;
    const auto start = grid.snap(from, options.snap, options.snap_radius);
    if (!start) {
        out.status = Status::StartBlocked;
        return out;
    }
    const auto goal = grid.snap(to, options.snap, options.snap_radius);
    if (!goal) {
        out.status = Status::GoalBlocked;
        return out;
    }
    const double weight = options.estimate_weight > 0.0 ? options.estimate_weight : fast_estimate_weight(grid);
    CellRoute route = find_cells(grid, *start, *goal, cancel, weight);
    out.status = route.status;
    if (route.status != Status::Found) return out;
    std::vector<Vec2> points{from};
    // Skips the start cell, since from takes its place and walking to that cell's centre first
    // could lead backwards.
    for (size_t i = 1; i < route.cells.size(); ++i) points.push_back(grid.cell_centre(route.cells[i]));
    // When to is not walkable, the path ends at the centre of the snapped goal cell.
    if (grid.is_point_walkable(to)) points.push_back(to);
    if (options.smooth_lookahead > 0) {
        out.points = smooth(grid, points, options.smooth_lookahead, options.line_clearance, options.line_sample_step);
    } else {
        out.points.assign(points.begin() + 1, points.end());
    }
    return out;
}

// From each kept point, tries the farthest point within lookahead and steps back until the
// straight line is clear. With lookahead 4, if points 4 and 3 fail and 2 passes, 2 is kept and the
// search goes on from there. The directly following point is accepted untested, so each round
// advances.
std::vector<Vec2> GridPathFinder::smooth(const NavGrid& grid, const std::vector<Vec2>& points, int lookahead,
                                         double clearance, double sample_step) {
    std::vector<Vec2> result;
    if (points.size() < 2) return result;
    // With 0, j would stay at i and the loop would never end.
    lookahead = std::max(lookahead, 1);
    const size_t last = points.size() - 1;
    size_t i = 0;
    while (i < last) {
        size_t j = std::min(last, i + static_cast<size_t>(lookahead));
        while (j > i + 1 && !grid.line_test(points[i], points[j], sample_step, clearance)) --j;
        result.push_back(points[j]);
        i = j;
    }
    return result;
}

}  // namespace velmora::engine
