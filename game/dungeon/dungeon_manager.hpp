#pragma once
// DungeonManager: the always-present singleton that knows the world's dungeons. Here: the
// table of dungeons (`DUNGEONS`, in its fixed order: seventeen dungeons, then the arena),
// the grammar of zone paths that carry an instance key, the cached monster layouts, and
// where a player comes out of a dungeon (the client's return point, the server's spot
// beside the gatekeeper).
// Every instance of one dungeon lives in the same loaded scene on the server; what keeps
// them apart is the instance key at the end of each unit's zone path, so these helpers run
// all through the server's frame (visibility, spawns, saves, navigation) and must stay a
// single search for the last colon. Exists on every peer; the server loads every layout at
// start so no instance waits for a file.
// The way in: a gatekeeper takes the player's keys for a single-use pass
// (`request_use_key`), the client loads the dungeon and asks to enter its instance
// (`request_enter_instance`) before it reports the new zone, and the server admits only the
// members that `DungeonInstances` lets in; a refused player is sent to the dungeon's return
// zone. What the server must ask of avatars and bags comes through `ServerHooks`, which the
// game assembly installs.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/math/vec2.hpp"
#include "engine/net/remote_callable.hpp"
#include "game/dungeon/dungeon_instances.hpp"
#include "game/dungeon/dungeon_layout.hpp"
#include "game/dungeon/instance_groups.hpp"

namespace velmora::game {

// A timed run inside a dungeon.
struct DungeonRun {
    std::string id;
    std::string display_name;  // French
    std::vector<std::string> monster_scenes;
    std::string passeur;  // node name of the passage guardian
};

// One row of `DUNGEONS`, keyed by its base zone path.
struct DungeonRow {
    std::string zone;              // base zone path
    std::string display_name;      // French; clients translate it when they show it
    std::string return_scene;      // base zone path; empty = the Pimmora zone
    std::string monster_template;  // packaged path of the layout; empty on the arena
    std::vector<DungeonRun> runs;
    bool arena = false;
};

class DungeonManager : public engine::Node, public engine::RemoteCallable {
public:
    static constexpr const char* NODE_NAME = "DungeonManager";
    static constexpr size_t NPC_NAME_MAX = 64;
    static constexpr size_t ZONE_ARG_MAX = 256;

    // Where leaving a dungeon leads when its row names no return zone.
    static const std::string DEFAULT_RETURN_SCENE;
    static const std::string ARENA_ZONE;

    // The full zone path of a zone scene named as packaged data ("Scenes/zone/arene").
    static std::string zone_path(std::string_view packaged);

    // The table, in its fixed order; `dungeon_row` finds a row by base zone path.
    static const std::vector<DungeonRow> DUNGEONS;
    static const DungeonRow* dungeon_row(std::string_view base_zone);

    // The instance separator is the last ':' of the text, and only past index 4, since every
    // zone path already holds its scheme's colon (at 4 in "data://" and "user://").
    static std::string strip_instance_key(std::string_view zone);
    static std::string instance_key_from_zone(std::string_view zone);
    static std::string composite_zone(std::string_view dungeon_scene, std::string_view instance_key);
    // "g<group>" when the peer is in a party (group ids count from 1), else "p<peer>". The
    // client asks with its own party view, the server with its party table.
    static std::string instance_key_for(int group_id, int peer_id);

    static bool is_dungeon_zone(std::string_view zone);
    static bool is_arena_zone(std::string_view zone);
    // Leaving the dungeon of this zone path leads here.
    static std::string return_scene_of(std::string_view zone);

    explicit DungeonManager(engine::ResourceCache& cache = engine::ResourceCache::shared());

    // The parties' groups the instance keys are made of (the party directory the assembly
    // installs); until then no player is in a party.
    void set_instance_groups(std::shared_ptr<const InstanceGroups> groups);
    const InstanceGroups& instance_groups() const { return *_groups; }
    // Client: the instance key of this process's own player, from its party group and its
    // peer id (installed by the game assembly).
    std::function<int()> own_peer_id;
    std::string instance_key_for_self() const;
    // Client: whether the scene shown (the zone loader's current scene, or null) is one of
    // the dungeons of the table, the arena included.
    static bool is_in_dungeon(const engine::Node* shown_scene);

    // Server: where a player leaving the dungeon of `previous_zone` for `new_zone` may stand
    // on arrival: beside the entrance gatekeeper of that dungeon (its position plus
    // DungeonGate::RETURN_OFFSET) when `new_zone` is the dungeon's return zone; inside
    // `new_scene` when the server hosts that scene. Nothing otherwise.
    static std::optional<engine::Vec2> return_spot(engine::NodeTree& tree, std::string_view previous_zone,
                                                   std::string_view new_zone, const engine::Node* new_scene);

    // Client: where the player will stand when it next comes out of a dungeon (the gatekeeper
    // or the arena entrance sets it on the way in). Kept after use: a later exit without a
    // new one comes back to the same point.
    void set_return_position(engine::Vec2 position) { _return_position = position; }
    engine::Vec2 return_position() const { return _return_position; }
    // Client: leaves the dungeon shown for its return zone (the Pimmora zone when the scene is
    // no dungeon or its row names none); the next zone entry takes the return position.
    void exit_dungeon();
    // Client: the return position once after an exit, else nothing.
    std::optional<engine::Vec2> consume_return_position();
    // What exit_dungeon asks of the layers above: the scene shown and a zone change (the game
    // assembly installs them).
    std::function<const engine::Node*()> shown_scene;
    std::function<void(const std::string& zone_path)> change_zone;

    // The layout of the row (loaded on first use, a miss cached too and never retried).
    std::shared_ptr<const DungeonLayout> monster_layout(std::string_view dungeon_scene);
    // Server start: every row's layout, so no instance creation waits for a load.
    void preload_layouts();
    // Client zone preparation: keeps only the layout of the dungeon it enters.
    void keep_only_layout(std::string_view dungeon_scene);
    size_t cached_layouts() const { return _layouts.size(); }

    // The process's dungeon manager, found from any node of its tree.
    static DungeonManager* of(const engine::Node* node);

    // What the server asks of the world above it; empty hooks refuse.
    struct ServerHooks {
        // Finds the peer's ready avatar and, near it, the entrance gatekeeper of that node
        // name, takes one of each key it requires and returns its dungeon's base zone path;
        // empty (and nothing taken) when any of it is missing.
        std::function<std::string(int peer, const std::string& npc_name)> take_keys;
        std::function<void(int peer)> save_character;
        // Sends the peer's avatar to the zone; false when it has no ready avatar yet.
        std::function<bool(int peer, const std::string& zone)> send_out;
    };
    ServerHooks& server_hooks() { return _server_hooks; }
    DungeonInstances& instances() { return _instances; }

    // Client: the gatekeeper's key use, the way into a dungeon and out of its instance.
    void request_use_key(const std::string& npc_name);
    void enter_dungeon(const std::string& dungeon_scene);
    void request_enter_instance(const std::string& zone);
    void request_leave_instance(const std::string& zone);
    // Client: loads a scene (installed by the game assembly: the zone loader).
    std::function<void(const std::string& scene)> change_scene;

    // Server: the entry rules for `zone` asked by `peer`; a refused peer is sent out.
    bool server_enter_instance(const std::string& zone, int peer);
    void server_leave_instance(const std::string& zone, int peer);
    void handle_peer_disconnected(int peer);
    // Run once the avatar's server state is ready: a reject stored before goes through now.
    // True when it sent the avatar away.
    bool apply_pending_reject(int peer);

    const engine::RemoteMethodTable& remote_methods() const override;

private:
    void _request_use_key(const std::string& npc_name);
    void _key_accepted(const std::string& npc_name);
    void _request_enter_instance(const std::string& zone);
    void _request_leave_instance(const std::string& zone);
    // The remote peer of a request that reached the server, else 0.
    int client_sender() const;
    void log_leave(const std::string& zone, int peer, const DungeonInstances::Leave& left);

    ServerHooks _server_hooks;
    std::shared_ptr<const InstanceGroups> _groups = std::make_shared<InstanceGroups>();
    DungeonInstances _instances;

    engine::ResourceCache& _cache;
    engine::Vec2 _return_position;
    bool _return_pending = false;
    std::map<std::string, std::shared_ptr<const DungeonLayout>, std::less<>> _layouts;
};

}  // namespace velmora::game
