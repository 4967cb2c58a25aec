#pragma once
// The broad phase of a physics space: axis-aligned boxes filed in the square cells of a
// uniform grid, so that a query only looks at what shares its cells. Boxes spanning very
// many cells (a whole-zone outline) live in a short list that every query reads instead
// of being copied into thousands of cells; a query box that covers more cells than there
// are boxes walks the boxes directly. Coordinates are clamped before any cell index is
// computed, so a huge or non-finite box never starts a long loop. Owned by one
// PhysicsSpace, main thread.
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/math/rect.hpp"

namespace velmora::engine {

class UniformGrid {
public:
    static constexpr double DEFAULT_CELL_SIZE = 128.0;
    static constexpr int64_t LARGE_PROXY_CELLS = 256;
    static constexpr double COORD_LIMIT = 1e9;

    explicit UniformGrid(double cell_size = DEFAULT_CELL_SIZE);

    // Files a box with the caller's payload; returns its proxy id.
    int insert(const Rect& box, uint64_t payload);
    void update(int proxy, const Rect& box);
    void remove(int proxy);
    void clear();
    size_t proxy_count() const { return _live; }
    double cell_size() const { return _cell_size; }

    // Calls fn(payload) once for every box that touches `box` (shared edges count).
    template <class Fn>
    void query(const Rect& box, Fn&& fn) {
        for_candidates(box, [&](int id) {
            const Proxy& p = _proxies[static_cast<size_t>(id)];
            if (touches(p.box, box)) fn(p.payload);
        });
    }

private:
    struct Range {
        int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        int64_t cells() const { return x1 < x0 ? 0 : (x1 - x0 + 1) * (y1 - y0 + 1); }
    };
    struct Proxy {
        Rect box;
        Range range;
        uint64_t payload = 0;
        uint32_t stamp = 0;
        bool live = false;
        bool large = false;
    };

    static bool touches(const Rect& a, const Rect& b) {
        return a.position.x <= b.position.x + b.size.x && b.position.x <= a.position.x + a.size.x &&
               a.position.y <= b.position.y + b.size.y && b.position.y <= a.position.y + a.size.y;
    }
    static uint64_t key(int64_t x, int64_t y) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
    }
    Range range_of(const Rect& box) const;
    void file(int id);
    void unfile(int id);

    template <class Fn>
    void for_candidates(const Rect& box, Fn&& fn) {
        if (++_stamp == 0) {
            for (Proxy& p : _proxies) p.stamp = 0;
            _stamp = 1;
        }
        for (int id : _large) fn(id);
        const Range r = range_of(box);
        if (r.cells() == 0) return;
        if (r.cells() > std::max<int64_t>(static_cast<int64_t>(_live), 64)) {
            for (size_t id = 0; id < _proxies.size(); ++id) {
                Proxy& p = _proxies[id];
                if (p.live && !p.large && p.range.cells() > 0) fn(static_cast<int>(id));
            }
            return;
        }
        for (int64_t y = r.y0; y <= r.y1; ++y) {
            for (int64_t x = r.x0; x <= r.x1; ++x) {
                auto it = _cells.find(key(x, y));
                if (it == _cells.end()) continue;
                for (int id : it->second) {
                    Proxy& p = _proxies[static_cast<size_t>(id)];
                    if (p.stamp == _stamp) continue;
                    p.stamp = _stamp;
                    fn(id);
                }
            }
        }
    }

    double _cell_size;
    std::vector<Proxy> _proxies;
    std::vector<int> _free;
    std::vector<int> _large;
    std::unordered_map<uint64_t, std::vector<int>> _cells;
    size_t _live = 0;
    uint32_t _stamp = 0;
};

}  // namespace velmora::engine
