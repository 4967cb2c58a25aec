#pragma once
// MonsterSpawner: a zone map's monster spawner. It keeps at most `max_monsters` of its
// own monsters alive: every spawn_interval_min..max seconds it tries to add a pack of
// pack_size_min..max monsters drawn by weight from its pool, at a random valid point of
// its SpawnArea child, the members in a ring around the first and set to follow the
// pack's leader. Online only the server spawns, through the network manager's replicated
// monster spawner (monsters then live under "Monsters" and carry the spawner's key); a
// dedicated server starts a spawner once a player has entered its zone (or an instance of
// it). Offline it builds the monsters itself beside it. The zone map places it; its drawn
// rectangle or ellipse becomes its area. Main thread, authority side.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/core/random.hpp"
#include "engine/math/vec2.hpp"
#include "engine/scene/map_shape_receiver.hpp"
#include "engine/scene/world_node.hpp"
#include "game/monster/monster_spawn_entry.hpp"

namespace velmora::engine {
class ClassRegistry;
}

namespace velmora::game {

class SpawnArea;

class MonsterSpawner : public engine::WorldNode, public engine::MapShapeReceiver {
public:
    static constexpr double PACK_SPACING_MIN = 25.0;
    static constexpr double PACK_SPACING_MAX = 40.0;
    static constexpr double PACK_SPACING_FALLBACK = 15.0;
    static constexpr double PACK_ANGLE_JITTER = 0.4;
    static constexpr double SPAWN_CLEARANCE = 12.0;
    static constexpr double SPAWN_EDGE_MARGIN = 30.0;
    static constexpr int SPAWN_POINT_ATTEMPTS = 20;
    static constexpr int PACK_SIZE_LIMIT = 6;
    // How often a dormant spawner of the dedicated server looks for a player in its zone.
    static constexpr double ACTIVATION_CHECK_SECONDS = 1.0;

    explicit MonsterSpawner(std::string name = "MonsterSpawner");

    // --- designer fields ---------------------------------------------------------------
    std::vector<MonsterSpawnEntry> monster_pool;
    int max_monsters = 5;
    double spawn_interval_min = 10.0;
    double spawn_interval_max = 30.0;
    int pack_size_min = 1;
    int pack_size_max = 3;

    SpawnArea* area() const;
    // The zone this spawner stands in (the hosted key of its zone scene), and its key
    // "<zone scene>|<node path from the zone root>".
    std::string zone_path() const;
    std::string spawner_key() const;
    // Monsters of this spawner that live and are not dying.
    int living_count() const;
    // One attempt now; how many monsters it made.
    int attempt_spawn();
    // Ring offsets for a pack of n around `centre` (the first one (0, 0)).
    std::vector<engine::Vec2> pack_offsets(int n, engine::Vec2 centre);
    // A point where a monster may appear.
    bool is_valid_spawn_point(engine::Vec2 point) const;
    bool activated() const { return _activated; }
    double timer() const { return _timer; }
    engine::Random& random() { return _random; }

    void receive_map_shape(const engine::MapShape& shape) override;
    static void register_class(engine::ClassRegistry& registry);

protected:
    void on_enter_tree() override;
    void update(double delta) override;

private:
    void draw_timer();
    bool check_activation();
    engine::Node* zone_root() const;

    double _timer = 0.0;
    bool _activated = false;
    double _activation_check = 0.0;
    std::vector<engine::NodeRef<engine::Node>> _alive;
    engine::Random _random;
    static int64_t _solo_pack_counter;
};

}  // namespace velmora::game
