/*
 * Maps cells to local points and back for both grid shapes, with cell_at undoing cell_centre and
 * clamping each index so that the conversion to int stays defined.
 */
#include "engine/scene/cell_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace velmora::engine {

namespace {

int to_cell_index(double v) {
    if (std::isnan(v)) return CellGeometry::CELL_LIMIT;
    // Floor, not truncation: -0.5 belongs to cell -1, and truncating would merge it into cell 0.
    const double f = std::floor(v);
    if (f >= CellGeometry::CELL_LIMIT) return CellGeometry::CELL_LIMIT;
    if (f <= -CellGeometry::CELL_LIMIT) return -CellGeometry::CELL_LIMIT;
    return static_cast<int>(f);
}

}  // namespace

CellGeometry::CellGeometry(Shape shape, Vec2 cell_size) : _shape(shape) {
    if (cell_size.is_finite() && cell_size.x > 0.0 && cell_size.y > 0.0) _size = cell_size;
}

Vec2 CellGeometry::cell_centre(Cell c) const {
    if (_shape == Shape::Square) return {(c.x + 0.5) * _size.x, (c.y + 0.5) * _size.y};
    return {(c.x - c.y) * _size.x * 0.5, (c.x + c.y + 1) * _size.y * 0.5};
}

Cell CellGeometry::cell_at(Vec2 p) const {
    if (std::isnan(p.x) || std::isnan(p.y)) return {CELL_LIMIT, CELL_LIMIT};
    if (_shape == Shape::Square) return {to_cell_index(p.x / _size.x), to_cell_index(p.y / _size.y)};
    // Works in half-cell units: with 64 x 32 cells, cell (2, 1) has its centre at (32, 64), giving
    // u = 1 and v = 4, then 2.5 and 1.5, which floor back to (2, 1).
    const double u = p.x / (_size.x * 0.5), v = p.y / (_size.y * 0.5);
    return {to_cell_index((v + u) * 0.5), to_cell_index((v - u) * 0.5)};
}

std::array<Vec2, 4> CellGeometry::cell_corners(Cell c) const {
    if (_shape == Shape::Square) {
        const Vec2 a{c.x * _size.x, c.y * _size.y};
        return {a, a + Vec2{_size.x, 0}, a + _size, a + Vec2{0, _size.y}};
    }
    const Vec2 m = cell_centre(c);
    const Vec2 h = _size * 0.5;
    return {m - Vec2{0, h.y}, m + Vec2{h.x, 0}, m + Vec2{0, h.y}, m - Vec2{h.x, 0}};
}

Rect CellGeometry::cell_rect(Cell c) const {
    const Vec2 m = cell_centre(c);
    return {m - _size * 0.5, _size};
}

}  // namespace velmora::engine
