/*
 * Builds the grid of cell flags and answers geometric questions on it. World points first go back
 * through the inverse transform, then through the cell geometry, to become whole cells or
 * continuous cell coordinates. Snapping works on whole cells, while the ray test walks the
 * continuous coordinates, where each cell is a unit square whatever its shape on screen. A refused
 * grid keeps zero size and no flags, so every walkability test on it answers false without a
 * special case.
 */
#include "engine/nav/nav_grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.hpp"

namespace velmora::engine {

namespace {

bool finite_transform(const Transform& t) { return t.x.is_finite() && t.y.is_finite() && t.origin.is_finite(); }

// Brings a coordinate into the range where the later floor and cast to int are defined. NaN
// becomes the upper limit, which no grid contains: the constructor demands origin + size <=
// CELL_LIMIT, so the last cell lies below it.
double clamp_cell_coord(double v) {
    const double limit = CellGeometry::CELL_LIMIT;
    if (std::isnan(v)) return limit;
    return std::clamp(v, -limit, limit);
}

}  // namespace

NavGrid::NavGrid(CellGeometry geometry, Cell origin, int width, int height, const Transform& to_world)
    : _geometry(geometry), _origin(origin) {
    // Multiplied in 64 bits because the int product can overflow before it is compared: 65536 x
    // 65536 is 2^32.
    const int64_t cells = static_cast<int64_t>(width) * static_cast<int64_t>(height);
    const bool origin_ok = std::abs(static_cast<int64_t>(origin.x)) <= CellGeometry::CELL_LIMIT &&
                           std::abs(static_cast<int64_t>(origin.y)) <= CellGeometry::CELL_LIMIT &&
                           std::abs(static_cast<int64_t>(origin.x) + width) <= CellGeometry::CELL_LIMIT &&
                           std::abs(static_cast<int64_t>(origin.y) + height) <= CellGeometry::CELL_LIMIT;
    if (width <= 0 || height <= 0 || cells > MAX_CELLS || !origin_ok) {
        log_error(format_text("Grille de navigation refusée : %d x %d cellules (au plus %lld).", width, height,
                              static_cast<long long>(MAX_CELLS)));
        // Width and height are still 0 here, so contains is false for every cell and is_empty
        // holds.
        _origin = {};
        return;
    }
    _width = width;
    _height = height;
    _walkable.assign(static_cast<size_t>(cells), 0);
    // The inverse is taken from the transform actually kept, so both directions agree even when a
    // non-finite one was replaced by the default.
    _to_world = finite_transform(to_world) ? to_world : Transform{};
    _from_world = _to_world.inverse();
    const Vec2 zero = _geometry.cell_centre({0, 0});
    for (size_t k = 0; k < 8; ++k) {
        // Subtracting the centre of cell (0, 0) leaves a pure offset, the same from any cell. With
        // 32 x 32 square cells and an identity transform, a straight step costs 32 and a diagonal
        // one about 45.25.
        const Vec2 d = _geometry.cell_centre(CellGeometry::NEIGHBOURS[k]) - zero;
        _step_cost[k] = _to_world.apply_basis(d).length();
    }
}

NavGrid NavGrid::from_mask(CellGeometry geometry, Cell origin, int width, int height, const std::vector<uint8_t>& mask,
                           bool painted_is_walkable, const Transform& to_world) {
    if (width <= 0 || height <= 0 ||
        static_cast<int64_t>(mask.size()) != static_cast<int64_t>(width) * static_cast<int64_t>(height)) {
        log_error(format_text("Grille de navigation refusée : le masque a %zu cellules au lieu de %d x %d.",
                              mask.size(), width, height));
        return {};
    }
    NavGrid grid(geometry, origin, width, height, to_world);
    // The constructor may still refuse the size or origin; there is then no flag storage for the
    // loop to write into.
    if (grid.is_empty()) return grid;
    for (size_t i = 0; i < mask.size(); ++i) {
        // Any non-zero byte counts as painted. With painted_is_walkable false, a byte of 0 gives
        // false == false, hence walkable.
        const bool walkable = (mask[i] != 0) == painted_is_walkable;
        grid._walkable[i] = walkable ? 1 : 0;
        grid._walkable_count += walkable ? 1 : 0;
    }
    return grid;
}

void NavGrid::set_walkable(Cell c, bool walkable) {
    if (!contains(c)) return;
    uint8_t& flag = _walkable[index(c)];
    // An unchanged flag must leave early, or setting the same value twice would push
    // _walkable_count away from the number of set flags.
    if ((flag != 0) == walkable) return;
    flag = walkable ? 1 : 0;
    _walkable_count += walkable ? 1 : -1;
}

Cell NavGrid::cell_at(Vec2 world) const { return _geometry.cell_at(_from_world.apply(world)); }

Vec2 NavGrid::cell_centre(Cell c) const { return _to_world.apply(_geometry.cell_centre(c)); }

Vec2 NavGrid::to_cell_space(Vec2 world) const {
    const Vec2 local = _from_world.apply(world);
    const Vec2 size = _geometry.cell_size();
    if (!_geometry.is_isometric()) return {clamp_cell_coord(local.x / size.x), clamp_cell_coord(local.y / size.y)};
    // Inverts the diamond layout: u and v count half-widths and half-heights, and x = (v + u) / 2,
    // y = (v - u) / 2. With 64 x 32 cells, local (0, 16) gives u = 0, v = 1, so (0.5, 0.5), the
    // middle of cell (0, 0).
    const double u = local.x / (size.x * 0.5), v = local.y / (size.y * 0.5);
    return {clamp_cell_coord((v + u) * 0.5), clamp_cell_coord((v - u) * 0.5)};
}

bool NavGrid::can_step(Cell from, int k) const {
    const Cell d = CellGeometry::NEIGHBOURS[static_cast<size_t>(k)];
    if (!is_walkable(from + d)) return false;
    if (d.x == 0 || d.y == 0) return true;
    // From (4, 4) towards (5, 5), both (5, 4) and (4, 5) must be open as well as the target.
    return is_walkable(from + Cell{d.x, 0}) && is_walkable(from + Cell{0, d.y});
}

std::optional<Cell> NavGrid::snap(Vec2 world, Snap rule, int radius) const {
    if (!world.is_finite() || is_empty()) return std::nullopt;
    const Cell c = cell_at(world);
    if (is_walkable(c)) return c;
    // A negative radius becomes 0, which finds nothing beyond the point's own cell, already known
    // to be blocked.
    radius = std::clamp(radius, 0, MAX_SNAP_RADIUS);
    if (rule == Snap::FirstInRings) {
        for (int r = 1; r <= radius; ++r)
            for (int dx = -r; dx <= r; ++dx)
                for (int dy = -r; dy <= r; ++dy) {
                    // Skips the inside of the square, covered by smaller rings. The scan order
                    // decides the winner, not distance: at r = 1, (-1, -1) is tried before (-1,
                    // 0), though the latter shares an edge with the cell.
                    if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                    if (is_walkable(c + Cell{dx, dy})) return c + Cell{dx, dy};
                }
    } else if (rule == Snap::NearestCentre) {
        std::optional<Cell> best;
        double best_d = std::numeric_limits<double>::infinity();
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const Cell n = c + Cell{dx, dy};
                if (!is_walkable(n)) continue;
                const double d = cell_centre(n).distance_squared_to(world);
                // The strict comparison keeps the first of equally near cells, so the result
                // depends only on the scan order.
                if (d < best_d) {
                    best_d = d;
                    best = n;
                }
            }
        return best;
    }
    return std::nullopt;
}

bool NavGrid::ray_clear(Vec2 a, Vec2 b) const {
    if (!a.is_finite() || !b.is_finite()) return false;
    const Vec2 ca = to_cell_space(a), cb = to_cell_space(b);
    Cell cell{static_cast<int>(std::floor(ca.x)), static_cast<int>(std::floor(ca.y))};
    const Cell end{static_cast<int>(std::floor(cb.x)), static_cast<int>(std::floor(cb.y))};
    // Both ends inside the grid keep the walk inside it, and short.
    if (!is_walkable(cell) || !is_walkable(end)) return false;
    const Vec2 d = cb - ca;
    const int step_x = d.x > 0 ? 1 : (d.x < 0 ? -1 : 0);
    const int step_y = d.y > 0 ? 1 : (d.y < 0 ? -1 : 0);
    constexpr double INF = std::numeric_limits<double>::infinity();
    // The walk is measured by t, 0 at a and 1 at b: next_x and next_y are the t of the next cell
    // border on each axis, delta_x and delta_y the t between borders. From (0.5, 0.5) to (2.5,
    // 1.5), next is 0.25 and 0.5, delta 0.5 and 1, so the cells are (0, 0), (1, 0), (1, 1), (2,
    // 1). An axis without movement gets infinity and is never chosen.
    const double delta_x = step_x ? 1.0 / std::abs(d.x) : INF;
    const double delta_y = step_y ? 1.0 / std::abs(d.y) : INF;
    double next_x = step_x > 0 ? (cell.x + 1 - ca.x) / d.x : (step_x < 0 ? (ca.x - cell.x) / -d.x : INF);
    double next_y = step_y > 0 ? (cell.y + 1 - ca.y) / d.y : (step_y < 0 ? (ca.y - cell.y) / -d.y : INF);
    // One step per border between the end cells plus a margin of two, so the loop ends even if
    // rounding makes the walk miss the end cell.
    const int64_t budget = static_cast<int64_t>(std::abs(end.x - cell.x)) + std::abs(end.y - cell.y) + 2;
    for (int64_t i = 0; i < budget && cell != end; ++i) {
        if (std::min(next_x, next_y) > 1.0) break;
        // Borders met at the same t, within rounding, mean a corner. Both steps are non-zero here,
        // since an infinite t on one axis cannot come this close to a finite one.
        if (std::abs(next_x - next_y) <= 1e-12) {
            // Through a corner: both cells beside it must be open too.
            if (!is_walkable(cell + Cell{step_x, 0}) || !is_walkable(cell + Cell{0, step_y})) return false;
            cell = cell + Cell{step_x, step_y};
            next_x += delta_x;
            next_y += delta_y;
        } else if (next_x < next_y) {
            cell.x += step_x;
            next_x += delta_x;
        } else {
            cell.y += step_y;
            next_y += delta_y;
        }
        if (!is_walkable(cell)) return false;
    }
    return true;
}

bool NavGrid::line_of_walk(Vec2 a, Vec2 b, double clearance) const {
    if (!ray_clear(a, b)) return false;
    if (!std::isfinite(clearance) || clearance <= 0.0) return true;
    const Vec2 dir = b - a;
    Vec2 side = Vec2{-dir.y, dir.x}.normalized() * clearance;
    // A zero side would only test the centre line again, so the offset goes along x instead.
    if (side == Vec2{}) side = {clearance, 0.0};
    return ray_clear(a + side, b + side) && ray_clear(a - side, b - side);
}

bool NavGrid::sampled_line_of_walk(Vec2 a, Vec2 b, double step, double clearance) const {
    if (!a.is_finite() || !b.is_finite() || !std::isfinite(step) || step <= 0.0) return false;
    if (!std::isfinite(clearance) || clearance < 0.0) clearance = 0.0;
    const Vec2 d = b - a;
    const double length = std::sqrt(d.length_squared());
    // Returning here also keeps the division by length below away from zero.
    if (length < 0.001) return is_point_walkable(b);
    const Vec2 side = Vec2{-d.y, d.x} / length * clearance;
    auto clear_at = [&](Vec2 p) {
        if (!is_point_walkable(p)) return false;
        return clearance <= 0.0 || (is_point_walkable(p + side) && is_point_walkable(p - side));
    };
    // The last sample is b: testing it first keeps a far-off goal from starting a long walk.
    if (!clear_at(b)) return false;
    const double wanted = std::ceil(length / step);
    // Rounding up keeps the spacing at or below step: length 100 with step 30 gives 4 parts,
    // sampled at 25, 50 and 75 after b. The cap is compared as a double first, because casting a
    // huge or infinite value to int64_t is undefined; past the cap the samples lie further apart
    // than step.
    const int64_t steps =
        wanted > static_cast<double>(MAX_CELLS) ? MAX_CELLS : std::max<int64_t>(1, static_cast<int64_t>(wanted));
    for (int64_t i = 1; i < steps; ++i) {
        if (!clear_at(a + d * (static_cast<double>(i) / static_cast<double>(steps)))) return false;
    }
    return true;
}

}  // namespace velmora::engine
