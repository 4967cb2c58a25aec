/*
 * Holds the painted cells in a hash map and answers questions about their place, tile data and
 * collision shapes. Every change ends in touch, which raises the serial, queues a redraw and emits
 * the signal; cell edits and switches that alter nothing skip it. Tile questions go from the cell
 * to its stored id and then to the catalog, and come back empty when either step finds nothing.
 */
#include "engine/scene/tile_layer.hpp"

#include <algorithm>
#include <climits>

namespace velmora::engine {

TileLayer::TileLayer(std::string name) : WorldNode(std::move(name)) {}

void TileLayer::touch() {
    // Raised before the signal, so a listener that compares cells_serial already sees the new
    // value.
    ++_cells_serial;
    queue_redraw();
    changed.emit();
}

// Painted cells are kept with their ids; those the new catalog does not have then give a null
// tile_info. The geometry is copied, so it follows the catalog only when set_catalog is called.
void TileLayer::set_catalog(std::shared_ptr<const TileCatalog> catalog) {
    _catalog = std::move(catalog);
    _geometry = _catalog ? _catalog->geometry() : CellGeometry{};
    touch();
}

bool TileLayer::set_cell(Cell cell, int tile_id, bool flip_h, bool flip_v, bool transpose) {
    if (!_catalog || !_catalog->has_tile(tile_id)) return false;
    const TileCell value{tile_id, flip_h, flip_v, transpose};
    auto it = _cells.find(cell);
    if (it == _cells.end()) {
        // The limit applies to new cells only: a full layer can still be repainted.
        if (_cells.size() >= MAX_CELLS) return false;
        _cells.emplace(cell, value);
    } else {
        // Painting the same value again succeeds without a signal, which spares listeners a
        // needless rebuild.
        if (it->second == value) return true;
        it->second = value;
    }
    touch();
    return true;
}

void TileLayer::erase_cell(Cell cell) {
    if (_cells.erase(cell) > 0) touch();
}

void TileLayer::clear_cells() {
    if (_cells.empty()) return;
    _cells.clear();
    touch();
}

const TileLayer::TileCell* TileLayer::tile_at(Cell cell) const {
    auto it = _cells.find(cell);
    return it == _cells.end() ? nullptr : &it->second;
}

int TileLayer::tile_id_at(Cell cell) const {
    const TileCell* c = tile_at(cell);
    return c ? c->tile_id : -1;
}

std::vector<Cell> TileLayer::used_cells() const {
    std::vector<Cell> out;
    out.reserve(_cells.size());
    for (const auto& [cell, value] : _cells) out.push_back(cell);
    // The hash map has no useful order; sorting makes the result the same for the same set of
    // cells.
    std::sort(out.begin(), out.end());
    return out;
}

TileLayer::CellRect TileLayer::used_rect() const {
    if (_cells.empty()) return {};
    int min_x = INT_MAX, min_y = INT_MAX, max_x = INT_MIN, max_y = INT_MIN;
    for (const auto& [cell, value] : _cells) {
        min_x = std::min(min_x, cell.x);
        min_y = std::min(min_y, cell.y);
        max_x = std::max(max_x, cell.x);
        max_y = std::max(max_y, cell.y);
    }
    // Both ends are painted cells, hence the + 1: x from -2 to 3 is 6 cells wide.
    return {{min_x, min_y}, {max_x - min_x + 1, max_y - min_y + 1}};
}

std::vector<uint8_t> TileLayer::painted_mask(const CellRect& rect) const {
    if (rect.size.x <= 0 || rect.size.y <= 0) return {};
    const auto w = static_cast<size_t>(rect.size.x), h = static_cast<size_t>(rect.size.y);
    // Each side is checked before the product, so w * h stays at most 1.6e13 and cannot wrap a
    // 64-bit size_t.
    if (w > MAX_CELLS || h > MAX_CELLS || w * h > MAX_CELLS) return {};
    std::vector<uint8_t> mask(w * h, 0);
    // Walk whichever is smaller: the painted cells or the rectangle.
    if (_cells.size() < w * h) {
        for (const auto& [cell, value] : _cells) {
            const long dx = static_cast<long>(cell.x) - rect.position.x;
            const long dy = static_cast<long>(cell.y) - rect.position.y;
            if (dx < 0 || dy < 0 || dx >= static_cast<long>(w) || dy >= static_cast<long>(h)) continue;
            // For a rectangle at (10, 5) that is 4 wide, cell (12, 6) lands at 1 * 4 + 2 = 6.
            mask[static_cast<size_t>(dy) * w + static_cast<size_t>(dx)] = 1;
        }
    } else {
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x)
                if (_cells.count(Cell{rect.position.x + static_cast<int>(x), rect.position.y + static_cast<int>(y)}))
                    mask[y * w + x] = 1;
    }
    return mask;
}

Cell TileLayer::cell_at_global(Vec2 world) const { return _geometry.cell_at(to_local(world)); }

Vec2 TileLayer::cell_centre_global(Cell cell) const { return to_global(_geometry.cell_centre(cell)); }

Rect TileLayer::tile_draw_rect(Cell cell) const {
    const TileCatalog::Tile* tile = tile_info(cell);
    const Rect box = _geometry.cell_rect(cell);
    if (!tile) return box;
    const Vec2 size = tile->region.size;
    // Pictures stand on the bottom of their cell: a tall tree rises above it.
    const double left = _geometry.is_isometric() ? box.center().x - size.x * 0.5 : box.position.x;
    // With y growing downwards, a cell box from 0 to 32 and a picture 96 high give a top of -64.
    const double top = box.end().y - size.y;
    return {Vec2{left, top} + tile->draw_offset, size};
}

const TileCatalog::Tile* TileLayer::tile_info(Cell cell) const {
    const TileCell* c = tile_at(cell);
    return (c && _catalog) ? _catalog->tile(c->tile_id) : nullptr;
}

Variant TileLayer::custom_data(Cell cell, std::string_view key) const {
    const TileCell* c = tile_at(cell);
    return (c && _catalog) ? _catalog->custom_data(c->tile_id, key) : Variant(nullptr);
}

std::vector<Polygon> TileLayer::collision_polygons(Cell cell, int physics_layer) const {
    const TileCell* c = tile_at(cell);
    const TileCatalog::Tile* tile = tile_info(cell);
    // A tile may carry fewer physics layers than asked for; that counts as no polygons, like an
    // empty cell.
    if (!c || !tile || physics_layer < 0 || static_cast<size_t>(physics_layer) >= tile->collision.size()) return {};
    const Vec2 centre = _geometry.cell_centre(cell);
    std::vector<Polygon> out;
    out.reserve(tile->collision[static_cast<size_t>(physics_layer)].size());
    for (const Polygon& source : tile->collision[static_cast<size_t>(physics_layer)]) {
        Polygon poly;
        poly.reserve(source.size());
        // Points are relative to the cell's centre, so the mirrors must be applied before `centre`
        // is added. Their order matters: (10, 4) with transpose and flip_h becomes (4, 10), then
        // (-4, 10), a quarter turn. Those are two mirrors, so the point order is left alone;
        // flip_h by itself would reverse it.
        for (Vec2 p : source) {
            // The diagonal mirror comes first, then the horizontal and vertical ones.
            if (c->transpose) p = {p.y, p.x};
            if (c->flip_h) p.x = -p.x;
            if (c->flip_v) p.y = -p.y;
            poly.push_back(centre + p);
        }
        // An odd number of mirrors turns the winding over; keep it as authored.
        if (c->transpose != (c->flip_h != c->flip_v)) std::reverse(poly.begin(), poly.end());
        out.push_back(std::move(poly));
    }
    return out;
}

void TileLayer::set_enabled(bool on) {
    // touch also raises cells_serial, so a real switch makes readers that compare it rebuild even
    // though no cell changed; setting the same state again does not.
    if (_enabled == on) return;
    _enabled = on;
    touch();
}

void TileLayer::set_collision_enabled(bool on) {
    if (_collision_enabled == on) return;
    _collision_enabled = on;
    touch();
}

}  // namespace velmora::engine
