#pragma once
// The walkable cells of a zone as plain data: a rectangle of cells (square or isometric,
// through a private copy of the cell geometry) placed in the world by a transform, one
// flag per cell. It answers cell <-> world point questions, snaps a point to a nearby
// walkable cell, and tests a line of walk by following the grid ray cell by cell. The
// game fills one on the main thread (from a tile layer or from physics probes), then
// hands it as shared_ptr<const NavGrid> to path searches and to the navigation worker;
// once shared it never changes, so any thread may read it.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/math/transform.hpp"
#include "engine/scene/cell_geometry.hpp"

namespace velmora::engine {

class NavGrid {
public:
    // 4096 x 4096 cells at most; larger grids are refused (logged, left empty).
    static constexpr int64_t MAX_CELLS = int64_t{1} << 24;

    // How a point off the walkable cells finds one to start or end on.
    enum class Snap {
        None,          // it does not
        FirstInRings,  // its cell, else rings at Chebyshev distance 1..radius, each scanned
                       // with dx from -r to r and, for each, dy from -r to r; first found wins
        NearestCentre  // its cell, else the walkable cell of the (2r+1)^2 square around it
                       // whose centre is nearest the point (ties keep the first in scan
                       // order: dy, then dx, ascending)
    };
    static constexpr int MAX_SNAP_RADIUS = 16;

    NavGrid() = default;
    // width x height cells from `origin` (all blocked at first), the geometry's local
    // coordinates placed in the world by `to_world`.
    NavGrid(CellGeometry geometry, Cell origin, int width, int height, const Transform& to_world = {});

    // A grid from one byte per cell of a width x height rectangle from `origin`, row after
    // row (a tile layer's painted mask): painted cells are walkable, or blocked when
    // `painted_is_walkable` is false (a wall layer). A mask of the wrong size gives an
    // empty grid.
    static NavGrid from_mask(CellGeometry geometry, Cell origin, int width, int height,
                             const std::vector<uint8_t>& mask, bool painted_is_walkable,
                             const Transform& to_world = {});

    bool is_empty() const { return _walkable.empty(); }
    const CellGeometry& geometry() const { return _geometry; }
    Cell origin() const { return _origin; }
    int width() const { return _width; }
    int height() const { return _height; }
    const Transform& to_world() const { return _to_world; }

    bool contains(Cell c) const {
        return c.x >= _origin.x && c.y >= _origin.y && c.x - _origin.x < _width && c.y - _origin.y < _height;
    }
    // Out of the grid = blocked.
    bool is_walkable(Cell c) const { return contains(c) && _walkable[index(c)] != 0; }
    void set_walkable(Cell c, bool walkable);
    int walkable_count() const { return _walkable_count; }

    // World points <-> cells.
    Cell cell_at(Vec2 world) const;
    Vec2 cell_centre(Cell c) const;
    bool is_point_walkable(Vec2 world) const { return is_walkable(cell_at(world)); }
    // Continuous cell coordinates, in which every cell is the unit square [x, x+1) x [y, y+1).
    Vec2 to_cell_space(Vec2 world) const;

    // World length of a step to each of CellGeometry::NEIGHBOURS.
    double step_cost(int neighbour) const { return _step_cost[static_cast<size_t>(neighbour)]; }
    // Whether a diagonal neighbour can be reached: both cells that flank the corner must be
    // walkable (no corner cutting).
    bool can_step(Cell from, int neighbour) const;

    // A walkable cell for a point by the rule; nothing when none is found.
    std::optional<Cell> snap(Vec2 world, Snap rule, int radius) const;

    // Whether every cell the segment a -> b crosses is walkable (where it passes exactly
    // through a cell corner, both flanking cells must be too). With a clearance, the two
    // lines that far to either side must be clear as well. Ends outside the grid: false.
    bool line_of_walk(Vec2 a, Vec2 b, double clearance = 0.0) const;
    // The same question by samples: every `step` px along a -> b (a itself left out, b
    // included) the point, and with a clearance the two points that far to either side,
    // must lie on walkable cells. Below 0.001 px apart: whether b is walkable.
    bool sampled_line_of_walk(Vec2 a, Vec2 b, double step, double clearance = 0.0) const;
    // line_of_walk when `step` is 0 or less, sampled_line_of_walk otherwise.
    bool line_test(Vec2 a, Vec2 b, double step, double clearance) const {
        return step > 0.0 ? sampled_line_of_walk(a, b, step, clearance) : line_of_walk(a, b, clearance);
    }

    size_t index(Cell c) const {
        return static_cast<size_t>(c.y - _origin.y) * static_cast<size_t>(_width) +
               static_cast<size_t>(c.x - _origin.x);
    }
    Cell cell_of_index(size_t i) const {
        return {_origin.x + static_cast<int>(i % static_cast<size_t>(_width)),
                _origin.y + static_cast<int>(i / static_cast<size_t>(_width))};
    }
    size_t cell_count() const { return _walkable.size(); }
    // One byte per cell by index (1 = walkable), for searches that step by index.
    const uint8_t* walkable_data() const { return _walkable.data(); }

private:
    bool ray_clear(Vec2 a, Vec2 b) const;

    CellGeometry _geometry;
    Cell _origin;
    int _width = 0;
    int _height = 0;
    Transform _to_world;
    Transform _from_world;
    std::vector<uint8_t> _walkable;
    int _walkable_count = 0;
    double _step_cost[8] = {1, 1, 1, 1, 1, 1, 1, 1};
};

}  // namespace velmora::engine
