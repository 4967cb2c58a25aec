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
// Inside, the instance's layout is spawned once at its difficulty (DungeonDifficulty), timed
// from the first hit on a required monster to the death of the last, and ranked per team
// size (DungeonRecords); clients learn the timer, the difficulty and the records by the
// replies declared here.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/core/signal.hpp"
#include "engine/math/vec2.hpp"
#include "engine/net/remote_callable.hpp"
#include "game/dungeon/arena_instance_hooks.hpp"
#include "game/dungeon/dungeon_difficulty.hpp"
#include "game/dungeon/dungeon_instances.hpp"
#include "game/dungeon/dungeon_layout.hpp"
#include "game/dungeon/dungeon_records.hpp"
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
    // A peer's records requests closer than this get one answer: the ranking is the same.
    static constexpr int64_t RECORDS_MIN_INTERVAL_MSEC = 1000;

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

    // The arena's node among the children; its rules hear the arena instances' entries and
    // leaves when it implements them (null otherwise).
    static constexpr const char* ARENA_NODE = "Arena";
    ArenaInstanceHooks* arena_hooks() const;

    // What the server asks of the world above it; empty hooks refuse.
    struct ServerHooks {
        // Finds the peer's ready avatar and, near it, the entrance gatekeeper of that node
        // name, takes one of each key it requires and returns its dungeon's base zone path;
        // empty (and nothing taken) when any of it is missing.
        std::function<std::string(int peer, const std::string& npc_name)> take_keys;
        std::function<void(int peer)> save_character;
        // Sends the peer's avatar to the zone; false when it has no ready avatar yet.
        std::function<bool(int peer, const std::string& zone)> send_out;
        // The zone the peer's avatar stands in; nothing without an avatar.
        std::function<std::optional<std::string>(int peer)> zone_of;
        // Spawns a monster from its spawn payload on every peer; null when it failed.
        std::function<engine::Node*(engine::Variant payload)> spawn_monster;
        // Calls `hit` with the amount of each hit the monster takes (bound to the monster).
        std::function<void(engine::Node& monster, std::function<void(double)> hit)> watch_damage;
        std::function<bool(engine::Node& unit)> is_dead;
        // Frees every monster (summons included) and ground item whose zone is `zone`.
        std::function<void(const std::string& zone)> free_zone;
        // The peer's character and its heroes present now, as participant entries.
        std::function<DungeonInstances::Participants(int peer)> participants_of;
        std::function<int(int peer)> hero_count;
        // A system chat line to one peer; to every player avatar.
        std::function<void(int peer, const std::string& text)> tell;
        std::function<void(const std::string& text)> tell_all;
        // The peers of a party group (nobody when it is gone) and whether a peer leads its group.
        std::function<std::vector<int>(int group)> group_members;
        std::function<bool(int peer)> leads_group;
        // Finds the peer's ready avatar and, near it, the entrance gatekeeper of that node
        // name; its dungeon's base zone path, empty when either is missing.
        std::function<std::string(int peer, const std::string& npc_name)> gate_dungeon;
        // The passage: near the peer's ready avatar, the guardian of that node name lets it
        // through (taking its key); the guardian's shortcut bosses, or nothing when refused.
        std::function<std::optional<std::vector<std::string>>(int peer, const std::string& npc_name)> pass;
    };
    ServerHooks& server_hooks() { return _server_hooks; }
    DungeonInstances& instances() { return _instances; }
    const DungeonInstances& instances() const { return _instances; }
    DungeonDifficulty& difficulty() { return _difficulty; }
    // Server: the records file, made on first use (tests hand their own folder's file).
    DungeonRecords& records();
    void set_records_file(const std::filesystem::path& file);

    // --- difficulty -------------------------------------------------------------------------
    // The level of the instance record of that zone path; 1 for every other zone.
    int difficulty_of_zone(const std::string& zone) const;
    void forget_difficulty_choices(const std::string& instance_key) { _difficulty.forget(instance_key); }
    // Client: the state of the gatekeeper's dungeon for this player's key, and a choice.
    void request_difficulty_state(const std::string& npc_name);
    void request_set_difficulty(const std::string& npc_name, int64_t difficulty);
    // Client: every difficulty state received (dungeon, level, locked, refusal code).
    engine::Signal<std::string, int, bool, std::string> difficulty_state_received;
    // Server: the handlers' rules, with the sender given.
    void server_difficulty_state(int peer, const std::string& npc_name);
    void server_set_difficulty(int peer, const std::string& npc_name, int64_t difficulty);

    // --- runs, timers and records -------------------------------------------------------------
    // Server: characters inside (members and their heroes), and the highest count seen.
    int characters_in_instance(const std::string& zone) const;
    int party_scale_for_instance(const std::string& zone);
    // Server: the completion test of every instance (run by the fixed-rate callback).
    void check_completions();
    void record_arena(const std::string& scene, int64_t waves, const engine::Variant& players);
    engine::Variant get_records_payload();
    // Client: asks the ranking; its answer raises records_received.
    void request_records();
    engine::Signal<engine::Variant> records_received;
    // Client: the timer line of the player's instance or run; nothing when none applies.
    struct TimerInfo {
        std::string text;
        bool finished = false;
        bool waiting = false;
        std::string label;
        int difficulty = 1;
    };
    std::optional<TimerInfo> local_timer_info() const;
    // Client: the zone path of the own avatar, "" without one (installed by the assembly).
    std::function<std::string()> own_zone;
    // Server: a passage request's rules, with the sender given.
    void server_passage(int peer, const std::string& npc_name);
    void request_passage(const std::string& npc_name);
    // Server: a zone report of the peer was accepted: it is no member of any other instance.
    void server_zone_accepted(int peer, const std::string& zone);
    // Server: one status row per instance, for the status export.
    engine::Variant status_rows() const;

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

    void fixed_update(double delta) override;

private:
    struct ClientTimer {
        std::string zone;
        int64_t start_msec = -1;
        int64_t final_ms = -1;
        int difficulty = 1;
        std::string run_id;
    };

    void _request_use_key(const std::string& npc_name);
    void _request_difficulty_state(const std::string& npc_name);
    void _request_set_difficulty(const std::string& npc_name, int64_t difficulty);
    void _receive_difficulty_state(const std::string& scene, int64_t difficulty, bool locked,
                                   const std::string& refusal);
    void _receive_timer(const std::string& zone, int64_t elapsed_ms, int64_t final_ms, const std::string& run_id,
                        int64_t difficulty);
    void _request_records();
    void _receive_records(const engine::Variant& payload);
    void _request_passage(const std::string& npc_name);
    int64_t now_msec() const;
    // Layout spawn of a new instance.
    void spawn_layout(const std::string& zone);
    void send_timer(int peer, const std::string& zone, const std::string& run_id);
    void send_difficulty_state(int peer, const std::string& dungeon, const std::string& key,
                               const std::string& refusal);
    std::vector<int> peers_of_key(const std::string& key) const;
    void push_difficulty_state(const std::string& dungeon, const std::string& key);
    void complete(const DungeonInstances::Completion& done);
    void record_and_announce(const std::string& record_key, const std::string& name, int64_t ms,
                             const DungeonInstances::Participants& players, int difficulty);
    void tell_participants(const DungeonInstances::Participants& players, const std::string& text);
    void free_cleaned(const std::string& zone, const DungeonInstances::Leave& left);
    void _key_accepted(const std::string& npc_name);
    void _request_enter_instance(const std::string& zone);
    void _request_leave_instance(const std::string& zone);
    // The remote peer of a request that reached the server, else 0.
    int client_sender() const;
    void log_leave(const std::string& zone, int peer, const DungeonInstances::Leave& left);

    ServerHooks _server_hooks;
    std::shared_ptr<const InstanceGroups> _groups = std::make_shared<InstanceGroups>();
    DungeonInstances _instances;
    DungeonDifficulty _difficulty;
    std::unique_ptr<DungeonRecords> _records;
    std::filesystem::path _records_file;
    std::map<int, int64_t> _last_set_msec;
    std::map<int, int64_t> _last_records_msec;
    ClientTimer _dungeon_timer;
    ClientTimer _run_timer;

    engine::ResourceCache& _cache;
    engine::Vec2 _return_position;
    bool _return_pending = false;
    std::map<std::string, std::shared_ptr<const DungeonLayout>, std::less<>> _layouts;
};

}  // namespace velmora::game
