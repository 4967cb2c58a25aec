#pragma once
// Grids drawn as text for the navigation tests: '#' blocked, anything else walkable;
// 'S' and 'G' mark a start and a goal. Row y is line y, column x is character x.
#include <optional>
#include <string>
#include <vector>

#include "engine/nav/nav_grid.hpp"

namespace velmora::engine::testing {

struct DrawnGrid {
    NavGrid grid;
    Cell start;
    Cell goal;
};

inline DrawnGrid draw_grid(const std::vector<std::string>& rows, CellGeometry::Shape shape, Vec2 cell_size) {
    const int h = static_cast<int>(rows.size());
    const int w = h ? static_cast<int>(rows[0].size()) : 0;
    DrawnGrid out{NavGrid(CellGeometry(shape, cell_size), {0, 0}, w, h), {}, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            out.grid.set_walkable({x, y}, c != '#');
            if (c == 'S') out.start = {x, y};
            if (c == 'G') out.goal = {x, y};
        }
    return out;
}

}  // namespace velmora::engine::testing
