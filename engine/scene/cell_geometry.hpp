#pragma once
// The plain arithmetic of a grid of cells, square or isometric (diamonds of cell_size,
// their top corner of cell (0, 0) at the local origin; x runs down-right and y down-left
// on screen). It converts between cells and local points and names the eight neighbours.
// It is a small value with no tie to any node, so tile layers, the navigation grids and
// the navigation worker thread each keep their own copy. Any thread.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/math/rect.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::engine {

struct Cell {
    int x = 0;
    int y = 0;
    constexpr Cell() = default;
    constexpr Cell(int column, int row) : x(column), y(row) {}
    constexpr Cell operator+(Cell o) const { return {x + o.x, y + o.y}; }
    constexpr Cell operator-(Cell o) const { return {x - o.x, y - o.y}; }
    constexpr bool operator==(const Cell&) const = default;
    // Row by row: y first, then x.
    constexpr auto operator<=>(const Cell& o) const {
        if (auto c = y <=> o.y; c != 0) return c;
        return x <=> o.x;
    }
};

struct CellHash {
    size_t operator()(Cell c) const noexcept {
        return std::hash<uint64_t>{}((static_cast<uint64_t>(static_cast<uint32_t>(c.x)) << 32) |
                                     static_cast<uint32_t>(c.y));
    }
};

class CellGeometry {
public:
    enum class Shape { Square, Isometric };

    // Cell coordinates are kept within +-CELL_LIMIT: points beyond (or not finite) map to
    // the edge, so no caller ever converts an out-of-range double to int.
    static constexpr int CELL_LIMIT = 1 << 24;

    // The eight neighbours, sides first. In cell coordinates they are the same for both
    // shapes; on an isometric grid (x + 1, y) is the bottom-right side, (x, y - 1) the
    // top-right side, and (x + 1, y - 1) the right corner.
    static constexpr std::array<Cell, 8> NEIGHBOURS = {Cell{1, 0}, Cell{0, 1},  Cell{-1, 0},  Cell{0, -1},
                                                       Cell{1, 1}, Cell{-1, 1}, Cell{-1, -1}, Cell{1, -1}};

    CellGeometry() = default;
    // A non-positive or non-finite size becomes 1 x 1.
    CellGeometry(Shape shape, Vec2 cell_size);

    Shape shape() const { return _shape; }
    bool is_isometric() const { return _shape == Shape::Isometric; }
    Vec2 cell_size() const { return _size; }

    // The centre of a cell in local coordinates.
    Vec2 cell_centre(Cell c) const;
    // The cell holding a local point (clamped as above; NaN gives the (CELL_LIMIT,
    // CELL_LIMIT) cell, which no layer uses).
    Cell cell_at(Vec2 local) const;
    // The four corners, clockwise from the top-left (square) or the top (isometric).
    std::array<Vec2, 4> cell_corners(Cell c) const;
    // The axis-aligned box of a cell in local coordinates.
    Rect cell_rect(Cell c) const;

    bool operator==(const CellGeometry&) const = default;

private:
    Vec2 _size{1.0, 1.0};
    Shape _shape = Shape::Square;
};

}  // namespace velmora::engine
