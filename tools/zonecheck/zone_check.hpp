#pragma once
// ZoneCheck: the checks every zone map of the world must pass before it ships. For one
// map it asks that the map loads and builds into nodes with no error; that it has the
// layers the zone code reads ("Ground" and "Collision" tile layers, a "Map_Limit" object
// layer holding one outline polygon, a "Reperes" object layer holding the "PlayerSpawner"
// point); and, over the cells whose centre lies inside the outline, that the spawn cell is
// open, every open cell stands on ground and is reachable from the spawn (eight ways, no
// corner cutting, as the navigation walks), every named spot (the objects of every object
// layer but the limit; a drawn area by its middle) is on a reachable cell, and no open
// ground lies outside the outline; every monster spawner's pool names scenes that exist.
// Square zones are checked once more on the navigation's finer probe grid. Reward totems
// stand only in the test zone. Over the whole set, every exit (a boat keeper or a path's
// scout) leads to a zone of the set, lands inside its outline on a reachable cell, and that
// zone has an exit back. Run by
// tools/zonecheck (and so by the tests) and by the zone tests on their own faulty maps.
// Main thread, build machine.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/resource_cache.hpp"
#include "engine/math/vec2.hpp"
#include "engine/scene/cell_geometry.hpp"

namespace velmora::engine {
class ZoneMap;
}

namespace velmora::tools {

class ZoneCheck {
public:
    struct Report {
        std::string zone;                   // packaged path checked
        std::vector<std::string> problems;  // French, one per fault found
        engine::Vec2 spawn;                 // the spawner's point, world pixels
        int open_cells = 0;                 // open cells inside the outline
        int reached_cells = 0;              // of those, reachable from the spawn
        int spots = 0;                      // named spots checked
        bool ok() const { return problems.empty(); }

        struct Exit {
            std::string name;         // the keeper's node name
            std::string destination;  // packaged path of the zone it leads to
            engine::Vec2 arrival;     // world pixels there; (0, 0) for its spawn point
        };
        std::vector<Exit> exits;
        // Whether a world point of this zone lies inside its outline on a cell the spawn reaches.
        std::function<bool(engine::Vec2)> reachable;
    };

    // Checks the map at a packaged path ("Scenes/zone/olvaris"), loaded through `cache`.
    static Report check(std::string_view packaged_path, engine::ResourceCache& cache);
    // The checks on a map already loaded (everything but the loading itself).
    static void check_map(const engine::ZoneMap& map, Report& report);
    // Every monster spawner names at least one monster, and every scene its pool names exists.
    static void check_monster_pools(const engine::ZoneMap& map, engine::ResourceCache& cache, Report& report);

    // The exits of every report against the others (the set is the world's zones).
    static void check_exits(std::vector<Report>& reports);
    // The test zone, the only one where reward totems may stand.
    static constexpr std::string_view TEST_ZONE = "Scenes/zone/Zone_test";

    // The packaged paths of the zone maps directly in a folder of the data root
    // ("Scenes/zone"), sorted by name.
    static std::vector<std::string> zone_paths(const std::filesystem::path& data_root,
                                               std::string_view folder = "Scenes/zone");

    // Even-odd inside test; a point on an edge counts as inside.
    static bool inside(const std::vector<engine::Vec2>& outline, engine::Vec2 p);

    // The navigation's grid on square zones: cell size and the radius probed at a centre.
    static constexpr double PROBE_CELL = 24.0;
    static constexpr double PROBE_RADIUS = 12.0;

private:
    static void check_probe_grid(const std::vector<engine::Vec2>& outline,
                                 const std::unordered_set<engine::Cell, engine::CellHash>& wall,
                                 const engine::CellGeometry& geometry, double min_x, double min_y, double max_x,
                                 double max_y, Report& report);
};

}  // namespace velmora::tools
