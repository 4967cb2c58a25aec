#pragma once
// A grid of painted cells in the world: it owns which tile of its catalog each cell shows
// (with mirror flags) and answers cell <-> point questions, tile data and collision
// polygon questions. It holds plain data only: physics reads the polygons of a layer that
// collides() to make walls, the navigation build copies painted cells through
// painted_mask, the renderer draws the pictures. Zone maps give one per tile layer of the
// map, by the layer's name ("Collision", "Ground", decor layers). Main thread, every peer.
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/scene/cell_geometry.hpp"
#include "engine/scene/tile_catalog.hpp"
#include "engine/scene/world_node.hpp"

namespace velmora::engine {

class TileLayer : public WorldNode {
public:
    // What a painted cell holds.
    struct TileCell {
        int tile_id = -1;
        bool flip_h = false;
        bool flip_v = false;
        bool transpose = false;  // mirrored along the diagonal (with the flips: quarter turns)
        bool operator==(const TileCell&) const = default;
    };

    // A layer refuses to hold more painted cells than this (set_cell then fails).
    static constexpr size_t MAX_CELLS = 4'000'000;

    explicit TileLayer(std::string name = "TileLayer");

    // The catalog also gives the cell geometry; a layer without one uses 1 x 1 squares.
    void set_catalog(std::shared_ptr<const TileCatalog> catalog);
    const std::shared_ptr<const TileCatalog>& catalog() const { return _catalog; }
    const CellGeometry& geometry() const { return _geometry; }

    // --- cells ---------------------------------------------------------------------
    // False (nothing changed) for a tile id the catalog does not have, or past MAX_CELLS.
    bool set_cell(Cell cell, int tile_id, bool flip_h = false, bool flip_v = false, bool transpose = false);
    void erase_cell(Cell cell);
    void clear_cells();
    // What a cell holds; nullptr when it is empty.
    const TileCell* tile_at(Cell cell) const;
    bool has_tile(Cell cell) const { return tile_at(cell) != nullptr; }
    // Tile id of a cell, -1 when empty.
    int tile_id_at(Cell cell) const;
    // The painted cells, row by row (y, then x).
    std::vector<Cell> used_cells() const;
    size_t cell_count() const { return _cells.size(); }
    // The smallest cell rectangle holding every painted cell (position = smallest x and y,
    // size = width and height in cells); empty size when nothing is painted.
    struct CellRect {
        Cell position;
        Cell size;
        bool operator==(const CellRect&) const = default;
    };
    CellRect used_rect() const;
    // Changes at every edit; readers that cache what they built from the cells compare it.
    uint64_t cells_serial() const { return _cells_serial; }
    // One byte per cell of `rect`, row after row (index = (y - rect y) * rect width +
    // (x - rect x)): 1 where a tile is painted. A plain copy that a worker thread may keep;
    // empty when the rectangle is empty or larger than MAX_CELLS.
    std::vector<uint8_t> painted_mask(const CellRect& rect) const;

    // --- geometry ------------------------------------------------------------------
    // Cell under a point in this layer's local coordinates, and back (centre).
    Cell cell_at(Vec2 local) const { return _geometry.cell_at(local); }
    Vec2 cell_centre(Cell cell) const { return _geometry.cell_centre(cell); }
    // Same with world points, through the global transform.
    Cell cell_at_global(Vec2 world) const;
    Vec2 cell_centre_global(Cell cell) const;
    // Where a cell's picture is drawn, in local coordinates (taller pictures rise above
    // their cell, aligned on its bottom as painters expect).
    Rect tile_draw_rect(Cell cell) const;

    // --- tile data -----------------------------------------------------------------
    const TileCatalog::Tile* tile_info(Cell cell) const;
    // The designer's value for `key` on the tile of a cell; null when empty or absent.
    Variant custom_data(Cell cell, std::string_view key) const;
    // Collision polygons of the tile in a cell on one physics layer, in local coordinates
    // (cell centre applied, flips applied).
    std::vector<Polygon> collision_polygons(Cell cell, int physics_layer = 0) const;

    // --- switches ------------------------------------------------------------------
    // Off: the layer neither draws nor collides (it keeps its cells).
    void set_enabled(bool on);
    bool is_enabled() const { return _enabled; }
    // Collision alone (on by default).
    void set_collision_enabled(bool on);
    bool is_collision_enabled() const { return _collision_enabled; }
    // Enabled with collision on: what the physics layer asks before making walls.
    bool collides() const { return _enabled && _collision_enabled; }

    // After every change of cells, catalog or switches (physics resyncs its walls).
    Signal<> changed;

private:
    void touch();

    std::shared_ptr<const TileCatalog> _catalog;
    CellGeometry _geometry;
    std::unordered_map<Cell, TileCell, CellHash> _cells;
    uint64_t _cells_serial = 0;
    bool _enabled = true;
    bool _collision_enabled = true;
};

}  // namespace velmora::engine
