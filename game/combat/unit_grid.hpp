#pragma once
// UnitGrid: the fighting units of one tree (members of the `enemies` and `allies` groups),
// filed once per frame in one uniform grid per faction and zone, with the packs of each
// zone beside them. Monster and summon AIs ask it for the nearest foe within a radius and
// for the allies a heal or buff may aim at; the pack alerts and the party scaling ask it
// for the members of a pack. Built on the first question of a frame, so a frame that asks
// nothing costs nothing; units freed or queued for freeing later in the frame stay filed
// and every reader skips them. Offline every unit files under the empty zone; online under
// its `current_zone`. Main thread, on the authority (the server or the offline game).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::engine {
class NodeTree;
}

namespace velmora::game {

class CharacterStats;

class UnitGrid {
public:
    static constexpr double CELL_SIZE = 256.0;
    static constexpr const char* ENEMIES = "enemies";
    static constexpr const char* ALLIES = "allies";

    struct Unit {
        engine::NodeRef<engine::Node> ref;
        engine::Node* node = nullptr;
        engine::Vec2 position;
        CharacterStats* stats = nullptr;
        // Still filed by the time the reader looks (not freed, not being freed).
        bool live() const { return ref.valid(); }
    };

    // The pack a unit walks with ("" for none): installed by the folder that builds AIs.
    using PackOf = std::function<std::string(engine::Node* unit)>;
    static void install_pack_of(PackOf fn);

    // The tree's grid for the current frame, built on demand.
    static UnitGrid& of(engine::NodeTree& tree);
    // Files everything again now (tests and benchmarks that move units inside a frame).
    void rebuild();

    // The zone key units are filed under: the path online, "" offline.
    std::string zone_key(const std::string& zone) const { return _online ? zone : std::string(); }
    // The opposite faction's group name of a unit ("allies" for a unit of `enemies`).
    static const char* foe_group_of(const engine::Node* unit);
    static const char* own_group_of(const engine::Node* unit);

    // fn(const Unit&) for each live filed unit of `group` in `zone` within `radius` of `center`
    // (an infinite radius walks the whole zone), in group order within each cell.
    void for_each_within(std::string_view group, const std::string& zone, engine::Vec2 center, double radius,
                         const std::function<void(const Unit&)>& fn) const;
    // The nearest live unit that `accept` takes (all when empty), at most `limit` away; the
    // earliest in group order wins a tie. Null when none.
    engine::Node* nearest(std::string_view group, const std::string& zone, engine::Vec2 from, double limit,
                          const std::function<bool(const Unit&)>& accept = {}) const;
    // Live members of a pack in a zone (both factions), in group order.
    std::vector<engine::Node*> pack_members(const std::string& zone, const std::string& pack) const;
    // Units filed this frame (both factions, every zone).
    size_t unit_count() const { return _count; }

private:
    struct Cells {
        std::vector<Unit> units;
        std::unordered_map<int64_t, std::vector<uint32_t>> cells;
    };
    explicit UnitGrid(engine::NodeTree& tree);
    void build();
    static int64_t cell_key(int64_t cx, int64_t cy) { return (cx << 32) ^ (cy & 0xffffffff); }
    static int64_t cell_of(double v);
    const Cells* cells_for(std::string_view group, const std::string& zone) const;

    engine::NodeTree& _tree;
    engine::NodeRef<engine::Node> _root;
    uint64_t _frame = UINT64_MAX;
    bool _online = false;
    size_t _count = 0;
    // [0] enemies, [1] allies; zone key to its cells.
    std::unordered_map<std::string, Cells> _zones[2];
    std::unordered_map<std::string, std::vector<engine::NodeRef<engine::Node>>> _packs;
    static PackOf& pack_of();
    static std::unordered_map<const engine::NodeTree*, std::unique_ptr<UnitGrid>>& grids();
};

}  // namespace velmora::game
