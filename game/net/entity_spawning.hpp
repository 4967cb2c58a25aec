#pragma once
// EntitySpawning: avatars (players and heroes), monsters and pets reach every peer through
// the manager's player, monster and pet spawners; the spawn functions here build the same
// node from the same payload on the server and on each peer whose visibility gate opens.
// It also keeps the pets of the authority, answers a client's zone entry (the spawn
// request, or the own avatar's move) and builds the server's avatar from its own hosted
// save, loading the class art ahead while the client loads its zone.
//
// Owned by NetworkManager (`manager.spawning()`), on every peer; the manager's remote
// handler checks role and sender before it hands a spawn request over. The nodes
// themselves are built above this folder (avatars in player/, monsters and pets in
// monster/) through the builder hooks that the game assembly installs; the work of later
// subsystems comes through the manager's doors (the hero team, the tutorial's zone, the
// dungeon difficulty) and the other hooks. Each empty hook does nothing (or says no).
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/vec2.hpp"
#include "game/data/item_data.hpp"

namespace velmora::game {

class ServiceHost;

class EntitySpawning {
public:
    // Longest zone path a request or a record may name.
    static constexpr size_t ZONE_PATH_MAX = 512;

    struct Hooks {
        // The node a spawn payload describes (an avatar or hero, a monster, a pet), or null
        // (logged) when the payload does not describe one. Installed by the game assembly.
        std::function<std::unique_ptr<engine::Node>(const engine::Variant& identity)> build_avatar;
        std::function<std::unique_ptr<engine::Node>(const engine::Variant& data)> build_monster;
        std::function<std::unique_ptr<engine::Node>(const engine::Variant& data)> build_pet;
        // Whether the dungeon rules admitted the peer to this instance (zone path with key).
        std::function<bool(int peer, const std::string& zone)> instance_admits;
        // End-of-frame steps of an avatar spawn: its private state from the full save (the
        // pet refresh happens there), then the hero team (the heroes' door), then the auction
        // notices.
        std::function<void(engine::Node& avatar, const engine::Variant& full_save)> init_private;
        std::function<void(int peer)> deliver_notices;
        // Client: the dungeon preparation of an entered zone and the instance requests.
        std::function<void(const std::string& zone)> prepare_zone;
        std::function<std::string()> instance_key_for_self;
        std::function<void(const std::string& zone)> request_enter_instance;
        std::function<void(const std::string& zone)> request_leave_instance;
        // Client: the dungeon return point, taken once per zone entry.
        std::function<std::optional<engine::Vec2>()> consume_return_position;
    };

    explicit EntitySpawning(ServiceHost& network);

    Hooks& hooks() { return _hooks; }
    // A unit (avatar, monster, pet) just built by its spawn function, before it enters: the
    // combat rules take it in, and on the authority an avatar's worn pet follows it.
    engine::Signal<engine::Node&> unit_spawned;
    // A changed avatar zone on the server: its summons go (listeners of the signal), then
    // its heroes follow (the heroes' door).
    engine::Signal<engine::Node&> leader_zone_changed;
    void leader_changed_zone(engine::Node& avatar, const std::string& zone);

    // The scene file loader, declared once at start (the entity classes are declared by
    // the folders that build them).
    static void register_entity_classes();

    // Pieces the builders share. A whole number of a payload that fits an int, else
    // `fallback`; a finite 2D point ([x, y] or {x, y}), else nothing.
    static int int_field(const engine::Variant& data, const char* key, int fallback);
    static std::optional<engine::Vec2> point_field(const engine::Variant& data, const char* key);
    // On the authority: a predecessor of the same name that is being freed (a replaced pet,
    // a respawned hero) leaves the tree before its successor comes in.
    static void make_room(engine::Node* root, const std::string& name);

    // Spawn functions of the player, monster and pet spawners (every peer).
    std::unique_ptr<engine::Node> spawn_player(const engine::Variant& identity);
    std::unique_ptr<engine::Node> spawn_monster(const engine::Variant& data);
    std::unique_ptr<engine::Node> spawn_pet(const engine::Variant& data);
    // Pets, on the authority only (server, or the offline game where the owner peer is 1).
    void request_pet_spawn(const ItemData& pet_item, engine::Node* owner, bool can_loot = true);
    void request_pet_despawn(engine::Node* owner);
    void resolve_pet_despawn(int owner_peer_id);
    // The live pet of an owner peer, or null.
    engine::Node* pet_of(int owner_peer_id) const;
    // The zone's own avatar spawn point on the server (its first spawner with a spawn
    // position); `fallback` when the zone is not hosted or has none, and always on clients.
    engine::Vec2 server_zone_spawn(const std::string& zone_path, engine::Vec2 fallback);
    // The same, nothing when the zone has no spawn point of its own.
    std::optional<engine::Vec2> zone_spawn_point(const std::string& zone_path);
    // The first avatar spawner with a spawn point of its own under a zone root (depth
    // first, in tree order), relative to the root; nothing when there is none.
    static std::optional<engine::Vec2> spawn_point_in(const engine::Node& zone_root);
    // The zone's avatar spawner reports that its scene is ready (client and server).
    void on_zone_entered(engine::Vec2 default_spawn_position, const std::string& entered_zone_path);
    // Server worker of a spawn request (the sender's claimed character, its hosted save).
    void try_spawn_avatar(const engine::Variant& request, int peer);
    // Dedicated server: the claimed character's class art starts loading in the background
    // while the client loads its zone; the spawn takes it (waiting for what still loads),
    // the release of the character without waiting.
    void prewarm_character(int peer_id, const engine::Variant& data);
    std::vector<std::shared_ptr<const engine::Resource>> take_prewarmed(int peer_id, bool wait = true);
    // Client: the confirmed character's class art starts loading in the background while
    // its zone loads; the first spawn of this client collects it into the retained art.
    void prewarm_own_class(const engine::Variant& data);
    void settle_background_loads();
    const std::vector<std::string>& own_prewarm_paths() const { return _own_prewarm_paths; }
    // Paths whose background load was started, by peer (server).
    const std::unordered_map<int, std::vector<std::string>>& prewarm_paths() const { return _prewarm_paths; }
    // The zone a spawn request may place the peer in: the request's zone when it is a
    // hosted zone of the listing and the saved one, else the saved zone; an instance key
    // only where the dungeon rules admitted the peer (else the dungeon's return zone).
    std::string sanitized_spawn_zone(const engine::Variant& requested_zone, const engine::Variant& save,
                                     int peer) const;
    // A spawn point inside the zone's limit (the nearest point of its outline when outside);
    // unchanged when the zone is not hosted or has no limit.
    engine::Vec2 clamped_to_zone(const std::string& zone_path, engine::Vec2 point) const;
    // Whether a zone an owner reports names a hosted zone as the listing writes it, and a
    // dungeon instance only where the dungeon rules admitted the peer (the avatar's own
    // zone-change rules come after this).
    bool zone_change_target_valid(const std::string& zone_path, int peer) const;
    // The normalised top-level zone path ("data://Scenes/zone/x.tmj" + key) of a text, or
    // "" when it names no zone of the start-up listing nor one the server sends players to.
    std::string listed_zone_path(const std::string& zone_path) const;

    // The public record of each spawned avatar, by peer (server).
    std::unordered_map<int, engine::Variant> connected_identities;
    // Client: the default spawn point of the zone last announced, and an arrival point
    // the avatar sets before a zone change (consumed by the next zone entry).
    engine::Vec2 current_zone_spawn;
    std::optional<engine::Vec2> respawn_override;

private:
    ServiceHost& _network;
    Hooks _hooks;
    // Owner peer to its pet (authority side); one pet per owner.
    std::unordered_map<int, engine::NodeRef<engine::Node>> _pets;
    std::unordered_map<int, std::vector<std::string>> _prewarm_paths;
    std::vector<std::string> _own_prewarm_paths;
    // The class art the server or the client starts loading for a character record.
    static std::vector<std::string> start_class_art_loads(const engine::Variant& data);
};

}  // namespace velmora::game
