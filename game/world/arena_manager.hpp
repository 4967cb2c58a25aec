#pragma once
// ArenaManager: the arena, the dungeon manager's child named "Arena" on every peer. A player
// pays one arena token to the entrance character for a pass into the arena instance of its
// party (or of itself); inside, any member starts timed waves of monsters drawn from the
// whole world by level; the clock starts at 60 s and each wave cleared adds 10 s; rewards
// follow the waves cleared when time runs out or a player leaves, and the best runs are
// ranked by waves.
// On the server it keeps one run per arena instance zone (phases, waves, clock, the living
// wave as node references, who takes part and who was already paid) and runs them from the
// fixed-rate step; the world comes through an ArenaWorld the assembly installs. The dungeon
// instances tell it of entries and leaves (ArenaInstanceHooks); a disconnect pays through
// `release_peer`, a release step that runs before the character's save. On a client it
// keeps the last state received and writes the HUD's line. Main thread.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/random.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/vec2.hpp"
#include "engine/net/remote_callable.hpp"
#include "game/dungeon/arena_instance_hooks.hpp"
#include "game/dungeon/dungeon_instances.hpp"
#include "game/world/arena_world.hpp"

namespace velmora::game {

class DungeonManager;

class ArenaManager : public engine::Node, public engine::RemoteCallable, public ArenaInstanceHooks {
public:
    static constexpr const char* NODE_NAME = "Arena";
    static constexpr const char* ARENA_SCENE = "Scenes/zone/arene";
    static constexpr const char* EXIT_SCENE = "Scenes/zone/Zone_Morbel";
    static constexpr const char* TOKEN_PATH = "Items/jeton_arene";
    static constexpr double TOKEN_DROP_CHANCE_PERCENT = 0.5;
    static constexpr int64_t START_TIME_MS = 60000;
    static constexpr int64_t WAVE_BONUS_MS = 10000;
    static constexpr int64_t INTERMISSION_MS = 3000;
    static constexpr int WAVE_LEVEL_STEP = 2;
    static constexpr int WAVE_LEVEL_SPAN = 4;
    static constexpr double BASE_COUNT = 3.0;
    static constexpr double COUNT_PER_WAVE = 0.5;
    static constexpr double COUNT_PER_EXTRA_PLAYER = 0.5;
    static constexpr int MAX_COUNT = 14;
    static constexpr int64_t SIVRES_PER_WAVE = 300;
    static constexpr int KEY_EVERY_WAVES = 5;
    static constexpr double ARENA_AGGRO_RANGE = 2500.0;
    static constexpr double SPAWN_MIN_PLAYER_DISTANCE = 160.0;
    static constexpr double SPAWN_EDGE_MARGIN = 50.0;
    static constexpr double SPAWN_CLEARANCE = 12.0;
    static constexpr int SPAWN_POINT_DRAWS = 60;
    static constexpr std::array<std::string_view, 16> DUNGEON_KEYS = {
        "Items/cles/cle_terrier_pimmora",     "Items/cles/cle_tanieres_morbel",  "Items/cles/cle_mine_morbel",
        "Items/cles/cle_crypte_morbel",       "Items/cles/cle_repaire_clovvits", "Items/cles/cle_chenil_hurlak",
        "Items/cles/cle_sanctuaire_sylvorns", "Items/cles/cle_fort_grulks",      "Items/cles/cle_labyrinthe_taurgax",
        "Items/cles/cle_canopee_orrath",      "Items/cles/cle_recif_scalvens",   "Items/cles/cle_coeur_fungus",
        "Items/cles/cle_course_taurgax",      "Items/cles/piece_spore_ambre",    "Items/cles/piece_spore_azur",
        "Items/cles/piece_spore_rubis"};
    static constexpr std::array<std::string_view, 9> POOL_EXCLUDED_ZONES = {
        "Scenes/zone/Zone_Morbel",    "Scenes/zone/arene",
        "Scenes/zone/ile_zelunga",    "Scenes/zone/canopee_orrath",
        "Scenes/zone/antre_abyssor",  "Scenes/zone/grotte_varth",
        "Scenes/zone/goulet_tremmic", "Scenes/zone/laboratoire_quellith",
        "Scenes/zone/canopee_zumbar"};
    // Byte limits of what requests carry, and one refusal line per peer at most this often.
    static constexpr size_t NPC_NAME_MAX = 64;
    static constexpr size_t ZONE_ARG_MAX = 256;
    static constexpr size_t PREFETCH_MAX = MAX_COUNT;
    static constexpr int64_t REFUSAL_LOG_INTERVAL_MS = 5000;

    enum class Phase { WAITING = 0, INTERMISSION = 1, RUNNING = 2, FINISHED = 3 };

    // One monster the waves may draw.
    struct PoolEntry {
        std::string path;
        int level = 1;
    };
    struct Rewards {
        int64_t sivres = 0;
        std::vector<std::string> items;
    };
    // One arena instance's run (server).
    struct Run {
        Phase phase = Phase::WAITING;
        int wave = 0;
        int cleared = 0;
        int64_t deadline = 0;
        int64_t next_wave = 0;
        std::vector<engine::NodeRef<engine::Node>> monsters;
        // How many the last wave spawned: an empty wave is never cleared.
        int spawned = 0;
        std::set<int> participants;
        // Peers paid for this run: a peer who leaves and comes back is paid once.
        std::set<int> rewarded;
        DungeonInstances::Participants roster;
        bool recorded = false;
        std::vector<std::string> planned;
    };
    // What a client shows of the run its avatar stands in.
    struct LocalInfo {
        Phase phase = Phase::WAITING;
        int wave = 0;
        int cleared = 0;
        int64_t time_left_ms = 0;
        int64_t next_wave_ms = 0;
    };

    ArenaManager();

    // --- rules ---------------------------------------------------------------------------
    static std::string arena_zone();
    static int wave_size(int wave, int characters);
    static int wave_min_level(int wave);
    // The wave's candidates among a pool sorted by ascending level.
    static std::vector<const PoolEntry*> candidates(const std::vector<PoolEntry>& pool, int wave);
    static Rewards rewards_for(int64_t cleared, engine::Random& random);
    // "%d:%02d" of the time left, rounded up to the second.
    static std::string clock_text(int64_t ms);
    // The pool from its sources: excluded zones left out, each scene once, by ascending level.
    static std::vector<PoolEntry> build_pool(const ArenaWorld& world);

    // --- server ------------------------------------------------------------------------
    void set_world(std::unique_ptr<ArenaWorld> world) { _world = std::move(world); }
    ArenaWorld* world() const { return _world.get(); }
    void set_seed(uint64_t seed) { _random.set_seed(seed); }
    // The pool, built at its first need.
    const std::vector<PoolEntry>& pool();
    void on_member_entered(const std::string& zone, int peer) override;
    void on_member_left(const std::string& zone, int peer) override;
    void on_instance_closed(const std::string& zone) override;
    // A released peer: paid for the active run it takes part in, before its save.
    void release_peer(int peer);
    // The handlers' rules, with the sender given.
    void server_request_pass(int peer, const std::string& npc_name);
    void server_request_start(int peer, const std::string& zone);
    // One step of every run (the fixed-rate callback runs it).
    void tick();
    const Run* run(const std::string& zone) const;
    // A point of the arena zone for a wave monster, away from the members' avatars.
    engine::Vec2 spawn_point(const std::string& zone);

    // --- client ------------------------------------------------------------------------
    // The entrance's offer: online the server takes the token; offline the player goes in.
    void request_pass(engine::Node& npc);
    // The master's offer: asks the server to start the waves of the avatar's arena.
    void request_start();
    int local_phase() const;
    std::optional<LocalInfo> local_info() const;
    std::string hud_text() const;
    // The zone of the own avatar ("" without one), installed by the assembly.
    std::function<std::string()> own_zone;
    // The coming wave's monster scenes, as the server announced them.
    const std::vector<std::string>& planned_wave() const { return _planned_wave; }
    engine::Signal<std::vector<std::string>> wave_planned;

    const engine::RemoteMethodTable& remote_methods() const override;
    void fixed_update(double delta) override;

private:
    struct ClientState {
        std::string zone;
        Phase phase = Phase::WAITING;
        int wave = 0;
        int cleared = 0;
        int64_t deadline = 0;
        int64_t next_wave = 0;
    };

    void _request_pass(const std::string& npc_name);
    void _pass_granted(const std::string& npc_name);
    void _request_start(const std::string& zone);
    void _receive_state(const std::string& zone, int64_t phase, int64_t wave, int64_t cleared, int64_t time_left,
                        int64_t next_wave);
    void _prefetch_wave(const engine::Variant& scenes);

    DungeonManager* dungeons() const;
    bool is_server() const;
    int client_sender() const;
    int64_t now_msec() const;
    std::vector<int> members_of(const std::string& zone) const;
    static bool active(const Run& r) { return r.phase == Phase::INTERMISSION || r.phase == Phase::RUNNING; }
    void join(Run& r, int peer);
    void plan(const std::string& zone, Run& r);
    void spawn_wave(const std::string& zone, Run& r);
    void finish(const std::string& zone, Run& r);
    void record(Run& r);
    void reward(Run& r, int peer, const std::string& reason);
    void free_monsters(Run& r);
    void send_state(int peer, const std::string& zone, const Run& r);
    void send_state_to_members(const std::string& zone, const Run& r);
    void send_plan(int peer, const Run& r);
    void log_refusal(int peer, const std::string& npc_name);

    std::unique_ptr<ArenaWorld> _world;
    std::map<std::string, Run, std::less<>> _runs;
    std::vector<PoolEntry> _pool;
    bool _pool_built = false;
    engine::Random _random;
    std::map<int, int64_t> _last_refusal_log;
    ClientState _state;
    bool _has_state = false;
    std::vector<std::string> _planned_wave;
};

}  // namespace velmora::game
