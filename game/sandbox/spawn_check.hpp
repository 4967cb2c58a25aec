#pragma once
// SpawnCheck: whether given points of a zone are fit places to put a player: a wall cell
// under the point (the merged blocked cells when the zone folded its collision tiles away),
// the wall shapes a 5 px body overlaps there, whether the zone limit encloses it, and the
// directions a body can move 40 px from it. `--zone=` (required) and `--points=` ("x,y"
// joined by ";"; a bad entry is skipped with a line); `--shots=` saves spawn_check.png.
// Always quits: status 1 when the zone is missing or unreadable. Main thread.
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/core/task.hpp"
#include "engine/math/vec2.hpp"
#include "game/sandbox/sandbox_scene.hpp"

namespace velmora::engine {
class Node;
}

namespace velmora::game {

class SpawnCheck : public SandboxScene {
public:
    static constexpr double PROBE_RADIUS = 5.0;
    static constexpr double PROBE_STEP = 40.0;
    static constexpr const char* DIRECTIONS[] = {"E", "SE", "S", "SO", "O", "NO", "N", "NE"};

    SpawnCheck() : SandboxScene("SpawnCheck") {}

    // Whether a closed polygon encloses a point (even-odd rule); false under three points.
    static bool encloses(const std::vector<engine::Vec2>& polygon, engine::Vec2 point);
    // A zone built from its map for a preview: the avatar, interface and spawner removed,
    // not yet added; null with a French line when the path names no readable zone.
    static std::unique_ptr<engine::Node> build_zone(const std::string& path);

protected:
    void on_ready() override;

private:
    static engine::Task run(SpawnCheck* self);
    engine::Signal<bool> _shot;
};

}  // namespace velmora::game
