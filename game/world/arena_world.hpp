#pragma once
// ArenaWorld: what the arena's server rules ask of the world around them: avatars, bags,
// the arena characters, the zones and their monsters. ArenaManager holds one; the game
// assembly installs HostedArenaWorld, tests their own. Server, main thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/variant.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::engine {
class Node;
}

namespace velmora::game {

class ArenaWorld {
public:
    virtual ~ArenaWorld() = default;

    // The peer's avatar, while it exists and is not being freed; `ready` also asks that its
    // server state is in.
    virtual bool has_avatar(int peer, bool ready) const = 0;
    virtual std::optional<engine::Vec2> avatar_position(int peer) const = 0;
    // An arena character within reach of the peer's avatar, in its own zone: of that node
    // name (any when empty), and in its entrance mode when `entrance`.
    virtual bool npc_near(int peer, const std::string& npc_name, bool entrance) const = 0;
    // Takes one arena token from the ready avatar's bag; false (nothing taken) without one.
    virtual bool take_token(int peer) = 0;
    // Pays the peer: the currency into its bag, one instance of each template into the bag
    // or the bank; a template that does not load is skipped (and logged). The names of the
    // items given, in order.
    virtual std::vector<std::string> give(int peer, int64_t sivres, const std::vector<std::string>& templates) = 0;
    virtual void save_character(int peer) = 0;
    virtual void tell(int peer, const std::string& text) = 0;
    // Sends the ready avatar to the zone (its default spawn); false without one.
    virtual bool send_to_zone(int peer, const std::string& zone) = 0;

    // The monster scenes the waves may draw from: those of the monster spawners of every
    // loaded zone and of every dungeon layout, with the base zone path each comes from.
    struct PoolSource {
        std::string zone;
        std::string scene;
    };
    virtual std::vector<PoolSource> pool_sources() const = 0;
    // The level a monster scene gives its unit statistics; 1 when it names none.
    virtual int scene_level(const std::string& scene) const = 0;

    // The zone's limit outline (world points), its arrival point, and whether a point stands
    // on its ground, clear of its walls by `clearance` along both axes.
    virtual std::vector<engine::Vec2> zone_outline(const std::string& zone) const = 0;
    virtual engine::Vec2 zone_spawn(const std::string& zone) const = 0;
    virtual bool is_open_ground(const std::string& zone, engine::Vec2 point, double clearance) const = 0;

    // Spawns a monster from its payload on every peer; null when it failed.
    virtual engine::Node* spawn_monster(engine::Variant payload) = 0;
    virtual bool is_dead(engine::Node& unit) const = 0;
    // Puts the monster's brain into its fight at once.
    virtual void engage(engine::Node& monster) = 0;
};

}  // namespace velmora::game
