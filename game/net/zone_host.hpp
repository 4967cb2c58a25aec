#pragma once
// ZoneHost: the zones the dedicated server hosts. Every zone scene of the zone folder is
// built once under the manager's "Zones" and stays for the run, each in a physics space of
// its own, since all zones share the same coordinates. Entities never stand inside a
// zone's sub-tree (they live under the entity roots), so every server-side search goes
// through the table of hosted roots, keyed by base zone path. Clients and offline games
// host nothing: their zone is the current scene, which the zone loader names.
//
// Owned by NetworkManager (`manager.zones()`); asked by the spawner, the zone nodes, the
// zone sleep and the status export. What the zone folder builds on a hosted zone (its
// navigation graph, its sleep) and how a zone map is read come through the hooks, which
// the zone folder installs.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"

namespace velmora::engine {
class PhysicsSpace;
class ZoneMap;
}  // namespace velmora::engine

namespace velmora::game {

class ServiceHost;

class ZoneHost {
public:
    // What the zone sleep reads of a monster beyond its zone and position: its pack ("" when
    // it stands alone) and whether something keeps it awake wherever the players stand (a
    // summoner, a forced aggro, a walk back home).
    struct SleepingMonster {
        std::string pack_id;
        bool held_awake = false;
    };
    static constexpr const char* ZONE_SCENES_DIR = "Scenes/zone/";
    static constexpr const char* ZONE_PRELOAD_EXCLUDED = "Scenes/zone/Zone_test";

    struct Hooks {
        // The zone map at a normalised packaged path; null when there is no such zone.
        std::function<std::shared_ptr<const engine::ZoneMap>(const std::string& path)> load_zone_map;
        // A zone has just been built under "Zones" (its graph is finished within this call).
        std::function<void(const std::string& key, engine::Node& root)> zone_hosted;
        // Whether the hosted root of a base zone is asleep; empty: never.
        std::function<bool(const std::string& base_zone)> zone_asleep;
        // The dedicated server listens: every zone is hosted by then.
        std::function<void()> hosting_started;
        // The zone sleep's view of a unit of the enemy and ally groups; nothing when the unit
        // is no monster (or nothing installed it: then no monster ever sleeps).
        std::function<std::optional<SleepingMonster>(const engine::Node& unit)> sleeping_monster;
        // A point in zone coordinates moved inside the zone's limit (the nearest point of its
        // outline when outside); empty, or a zone without limit: the point unchanged.
        std::function<engine::Vec2(const std::string& zone_path, engine::Vec2 point)> clamp_to_limit;
    };

    explicit ZoneHost(ServiceHost& network);

    Hooks& hooks() { return _hooks; }

    // Start-up, before listening: caches and hosts every zone but the test zone.
    void preload_all_zones();
    // Hosts the base zone of `zone_path` when needed (dedicated server only).
    void ensure_zone_loaded(const std::string& zone_path);
    // The zone map of a base path, loaded once per run; null when there is none.
    std::shared_ptr<const engine::ZoneMap> zone_scene(const std::string& base_path);
    // The hosted root of the zone's base path; null when not hosted (or the path is empty).
    engine::Node* hosted_zone_root(const std::string& zone_path) const;
    // Every hosted zone root still alive, by base path.
    std::vector<std::pair<std::string, engine::Node*>> hosted_zone_roots() const;
    // The first `map_limit` group member, in tree order, below the hosted root; else null.
    engine::Node* zone_map_limit(const std::string& zone_path) const;
    // Units placed by hand in the zone scene: freed in a dungeon, else given the zone.
    void tag_scene_monsters(const std::string& zone_path);
    // Top-level zone scene paths found at start ("Scenes/zone/olvaris"), test zone included, sorted.
    const std::vector<std::string>& zone_listing() const { return _zone_listing; }
    // Whether the hosted root of that base zone is asleep.
    bool is_zone_root_asleep(const std::string& base_zone) const;
    // The key of the tables: the base path as entities carry it ("data://Scenes/zone/x.tmj"),
    // whatever form `zone_path` takes; "" for an empty path or one outside the zone folder.
    static std::string hosted_zone_key(std::string_view zone_path);
    // The hosted zone's own physics space; null when the zone is not hosted (an empty path
    // included) or the tree has no physics world.
    engine::PhysicsSpace* zone_physics_space(const std::string& zone_path) const;
    // Entities stand under the entity roots, outside their zone's sub-tree: this moves the
    // collision objects of `entity` into the space of its `current_zone` (the shared default
    // space when that zone is not hosted). Called after a spawn and after each zone change.
    void place_in_zone_space(engine::Node* entity) const;
    // On a client the zone is the current scene; the zone loader tells which node that is.
    std::function<engine::Node*()> client_zone_root;

private:
    ServiceHost& _network;
    Hooks _hooks;
    std::map<std::string, std::shared_ptr<const engine::ZoneMap>> _zone_scene_cache;
    std::map<std::string, engine::NodeRef<engine::Node>> _loaded_zones;
    std::vector<std::string> _zone_listing;
};

}  // namespace velmora::game
