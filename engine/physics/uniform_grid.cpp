/*
 * Files boxes under the grid cells they cover, or in one shared list when they cover too many. A
 * proxy keeps the range it was filed with, and unfile() walks that same range to find its entries,
 * so the range may change only between unfile() and file(). Ids are slots that are reused after
 * removal.
 */
#include "engine/physics/uniform_grid.hpp"

#include <algorithm>
#include <cmath>

namespace velmora::engine {

// Cells of at least 1 keep every index within COORD_LIMIT, so it fits the 32 bits key() gives each
// axis.
UniformGrid::UniformGrid(double cell_size)
    : _cell_size(std::isfinite(cell_size) && cell_size >= 1.0 ? cell_size : DEFAULT_CELL_SIZE) {}

UniformGrid::Range UniformGrid::range_of(const Rect& box) const {
    if (!box.position.is_finite() || !box.size.is_finite() || box.size.x < 0 || box.size.y < 0) {
        // The default range has x1 below x0, so it counts zero cells and is filed nowhere.
        return {};
    }
    auto index = [&](double v) {
        // Rounds down, not toward zero: with cells of 128, a box from x = -10 to 140 covers
        // columns -1 to 1, both ends included.
        return static_cast<int64_t>(std::floor(std::clamp(v, -COORD_LIMIT, COORD_LIMIT) / _cell_size));
    };
    return {index(box.position.x), index(box.position.y), index(box.position.x + box.size.x),
            index(box.position.y + box.size.y)};
}

int UniformGrid::insert(const Rect& box, uint64_t payload) {
    int id;
    if (!_free.empty()) {
        id = _free.back();
        _free.pop_back();
    } else {
        id = static_cast<int>(_proxies.size());
        _proxies.emplace_back();
    }
    Proxy& p = _proxies[static_cast<size_t>(id)];
    // A reused slot must not keep the stamp or flags of its former box.
    p = Proxy{};
    p.box = box;
    p.payload = payload;
    p.live = true;
    p.range = range_of(box);
    ++_live;
    file(id);
    return id;
}

void UniformGrid::update(int id, const Rect& box) {
    if (id < 0 || static_cast<size_t>(id) >= _proxies.size() || !_proxies[static_cast<size_t>(id)].live) return;
    Proxy& p = _proxies[static_cast<size_t>(id)];
    const Range r = range_of(box);
    p.box = box;
    // Same cells, so only the exact box, stored above, had to change.
    if (r.x0 == p.range.x0 && r.y0 == p.range.y0 && r.x1 == p.range.x1 && r.y1 == p.range.y1) return;
    unfile(id);
    p.range = r;
    file(id);
}

void UniformGrid::remove(int id) {
    if (id < 0 || static_cast<size_t>(id) >= _proxies.size() || !_proxies[static_cast<size_t>(id)].live) return;
    unfile(id);
    _proxies[static_cast<size_t>(id)].live = false;
    _free.push_back(id);
    --_live;
}

void UniformGrid::clear() {
    _proxies.clear();
    _free.clear();
    _large.clear();
    _cells.clear();
    _live = 0;
}

void UniformGrid::file(int id) {
    Proxy& p = _proxies[static_cast<size_t>(id)];
    // 16 by 16 cells (256) is still filed cell by cell; 17 by 16 (272) goes to the large list.
    p.large = p.range.cells() > LARGE_PROXY_CELLS;
    if (p.large) {
        _large.push_back(id);
        return;
    }
    for (int64_t y = p.range.y0; y <= p.range.y1; ++y) {
        for (int64_t x = p.range.x0; x <= p.range.x1; ++x) _cells[key(x, y)].push_back(id);
    }
}

void UniformGrid::unfile(int id) {
    Proxy& p = _proxies[static_cast<size_t>(id)];
    if (p.large) {
        std::erase(_large, id);
        p.large = false;
        return;
    }
    for (int64_t y = p.range.y0; y <= p.range.y1; ++y) {
        for (int64_t x = p.range.x0; x <= p.range.x1; ++x) {
            auto it = _cells.find(key(x, y));
            if (it == _cells.end()) continue;
            std::erase(it->second, id);
            // Drops emptied cells, so moving boxes do not leave a trail of empty lists in the map.
            if (it->second.empty()) _cells.erase(it);
        }
    }
}

}  // namespace velmora::engine
