/*
 * Files the units of both factions into square cells and answers radius, nearest and pack
 * questions from them. `of` finds or makes a tree's grid and calls `build` when the tree's frame
 * count has moved on. Queries read the positions copied at that build, so a unit that moves later
 * in the frame is still found where it was filed. The installed pack function is read at each
 * build; with none installed, no packs are filed.
 */
#include "game/combat/unit_grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/node_tree.hpp"
#include "engine/scene/world_node.hpp"
#include "game/combat/character_stats.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_entity.hpp"

namespace velmora::game {

namespace {

int group_index(std::string_view group) { return group == UnitGrid::ENEMIES ? 0 : group == UnitGrid::ALLIES ? 1 : -1; }

}  // namespace

UnitGrid::PackOf& UnitGrid::pack_of() {
    static PackOf fn;
    return fn;
}

void UnitGrid::install_pack_of(PackOf fn) { pack_of() = std::move(fn); }

std::unordered_map<const engine::NodeTree*, std::unique_ptr<UnitGrid>>& UnitGrid::grids() {
    static std::unordered_map<const engine::NodeTree*, std::unique_ptr<UnitGrid>> all;
    return all;
}

UnitGrid::UnitGrid(engine::NodeTree& tree) : _tree(tree), _root(tree.root()) {}

UnitGrid& UnitGrid::of(engine::NodeTree& tree) {
    auto& all = grids();
    auto it = all.find(&tree);
    // A tree that ended and a new one at the same address: its root is another node.
    if (it == all.end() || it->second->_root.get() != tree.root()) {
        // Grids of trees that are gone are dropped on the way.
        for (auto stale = all.begin(); stale != all.end();)
            stale = stale->second->_root.valid() ? std::next(stale) : all.erase(stale);
        // The sweep may have erased the old entry or left it, and may have ended the life of `it`;
        // insert_or_assign covers both cases and gives a fresh iterator.
        it = all.insert_or_assign(&tree, std::unique_ptr<UnitGrid>(new UnitGrid(tree))).first;
    }
    UnitGrid& grid = *it->second;
    // A new grid starts with the largest possible frame number, so its first question builds it.
    if (grid._frame != tree.frame_count()) grid.build();
    return grid;
}

void UnitGrid::rebuild() { build(); }

int64_t UnitGrid::cell_of(double v) {
    // Clamped before the cast: a unit thrown far out never makes an out-of-range index.
    constexpr double LIMIT = 1e12;
    // Floor rather than a plain cast keeps cells equally wide on both sides of zero: 300 falls in
    // cell 1 and -10 in cell -1, not 0.
    return static_cast<int64_t>(std::floor(std::clamp(v, -LIMIT, LIMIT) / CELL_SIZE));
}

void UnitGrid::build() {
    _frame = _tree.frame_count();
    _count = 0;
    for (auto& zones : _zones) zones.clear();
    _packs.clear();
    const NetworkManager* network = _tree.root() ? NetworkManager::of(_tree.root()) : nullptr;
    _online = network && network->is_active();
    const PackOf& packs = pack_of();
    for (const char* group : {ENEMIES, ALLIES}) {
        auto& zones = _zones[group_index(group)];
        for (engine::Node* node : _tree.nodes_in_group(group)) {
            auto* body = dynamic_cast<engine::WorldNode*>(node);
            if (!body || node->is_queued_for_deletion()) continue;
            const ZoneEntity* entity = ZoneEntity::of(node);
            const std::string key = _online && entity ? entity->current_zone : std::string();
            Cells& cells = zones[key];
            const engine::Vec2 p = body->global_position();
            // A unit without a finite position is left out of the cells, the count and the packs
            // alike.
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
            // Cells hold indices rather than pointers, because the vector may move its units as it
            // grows.
            const auto index = static_cast<uint32_t>(cells.units.size());
            cells.units.push_back(Unit{engine::NodeRef<engine::Node>(node), node, p, CharacterStats::of(node)});
            cells.cells[cell_key(cell_of(p.x), cell_of(p.y))].push_back(index);
            ++_count;
            if (packs)
                if (std::string pack = packs(node); !pack.empty()) _packs[key + "#" + pack].emplace_back(node);
        }
    }
}

const UnitGrid::Cells* UnitGrid::cells_for(std::string_view group, const std::string& zone) const {
    const int g = group_index(group);
    if (g < 0) return nullptr;
    auto it = _zones[g].find(zone_key(zone));
    return it == _zones[g].end() ? nullptr : &it->second;
}

const char* UnitGrid::own_group_of(const engine::Node* unit) {
    return unit && unit->is_in_group(ENEMIES) ? ENEMIES : ALLIES;
}

// A null unit, or one in neither group, counts as an ally, so its foes are the enemies.
const char* UnitGrid::foe_group_of(const engine::Node* unit) {
    return unit && unit->is_in_group(ENEMIES) ? ALLIES : ENEMIES;
}

void UnitGrid::for_each_within(std::string_view group, const std::string& zone, engine::Vec2 center, double radius,
                               const std::function<void(const Unit&)>& fn) const {
    const Cells* cells = cells_for(group, zone);
    // Written as a negated test so that a NaN radius is turned away along with a negative one.
    if (!cells || !(radius >= 0.0) || !std::isfinite(center.x) || !std::isfinite(center.y)) return;
    const double r2 = radius * radius;
    auto visit = [&](uint32_t i) {
        const Unit& u = cells->units[i];
        if (u.live() && (u.position - center).length_squared() <= r2) fn(u);
    };
    // A center at 100 with a radius of 200 spans -100 to 300, which is cells -1 to 1.
    const int64_t x0 = cell_of(center.x - radius), x1 = cell_of(center.x + radius);
    const int64_t y0 = cell_of(center.y - radius), y1 = cell_of(center.y + radius);
    // A radius wider than the filled cells walks the units themselves.
    if (!std::isfinite(radius) || (x1 - x0 + 1) * (y1 - y0 + 1) > static_cast<int64_t>(cells->cells.size())) {
        for (uint32_t i = 0; i < cells->units.size(); ++i) visit(i);
        return;
    }
    for (int64_t cx = x0; cx <= x1; ++cx)
        for (int64_t cy = y0; cy <= y1; ++cy)
            if (auto it = cells->cells.find(cell_key(cx, cy)); it != cells->cells.end())
                for (uint32_t i : it->second) visit(i);
}

engine::Node* UnitGrid::nearest(std::string_view group, const std::string& zone, engine::Vec2 from, double limit,
                                const std::function<bool(const Unit&)>& accept) const {
    const Cells* cells = cells_for(group, zone);
    if (!cells) return nullptr;
    const Unit* best = nullptr;
    double best_d2 = std::numeric_limits<double>::infinity();
    // `accept` is asked only about units that would beat the best so far, so it must not count on
    // seeing every unit in reach.
    for_each_within(group, zone, from, limit, [&](const Unit& u) {
        const double d2 = (u.position - from).length_squared();
        // Cells are visited out of group order: the lower index settles a tie.
        if ((d2 < best_d2 || (d2 == best_d2 && best && &u < best)) && (!accept || accept(u))) {
            best = &u;
            best_d2 = d2;
        }
    });
    return best ? best->node : nullptr;
}

std::vector<engine::Node*> UnitGrid::pack_members(const std::string& zone, const std::string& pack) const {
    std::vector<engine::Node*> out;
    if (pack.empty()) return out;
    // The key must be put together just as `build` does it; offline the zone part is empty, so a
    // pack "wolves" is under "#wolves".
    auto it = _packs.find(zone_key(zone) + "#" + pack);
    if (it == _packs.end()) return out;
    for (const auto& ref : it->second)
        if (engine::Node* n = ref.get()) out.push_back(n);
    return out;
}

}  // namespace velmora::game
