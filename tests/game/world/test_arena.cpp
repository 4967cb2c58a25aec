// The arena's server rules over a world of plain nodes: wave sizes and level bands, rewards,
// the pass bought with a token, the run from its start to its finish (waves, clock, pay once
// per peer, the record with everyone who took part) and the faults it must not have (empty
// waves that never clear, a start with nothing to draw, a second pass that costs again).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "game/data/gem_system.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/world/arena_manager.hpp"

namespace engine = velmora::engine;
using velmora::engine::Variant;
using velmora::engine::Vec2;
using velmora::game::ArenaManager;
using velmora::game::ArenaWorld;
using velmora::game::DungeonInstances;
using velmora::game::DungeonManager;
using Phase = ArenaManager::Phase;

namespace {

// Tries each gem type at the given rank, so a check can pin the rank of a reward without knowing
// which type the random draw picked.
bool is_gem_of_rank(const std::string& path, int rank) {
    for (std::string_view type : velmora::game::GemSystem::TYPE_ORDER)
        if (velmora::game::GemSystem::gem_path(type, rank) == path) return true;
    return false;
}

// Stands in for the game world: the arena's questions are answered from plain fields that a test
// sets, and its orders are recorded for the test to read back. The calls that change an avatar use
// operator[], so an unknown peer gets a default avatar there, while has_avatar and avatar_position
// only look it up.
struct FakeWorld : ArenaWorld {
    struct Avatar {
        bool ready = true;
        // The middle of the square that zone_outline returns. The spawn distance check in the wave
        // test measures from this same point, so the two must change together.
        Vec2 at{500, 500};
        int tokens = 0;
        int64_t sivres = 0;
        std::vector<std::string> items;
        int saves = 0;
    };
    std::map<int, Avatar> avatars;
    std::set<std::string> entrances{"Orsinel_arene"};
    // One switch for every character, whatever the peer or the name. An entrance must also be
    // listed in entrances.
    bool near = true;
    std::vector<PoolSource> sources;
    std::map<std::string, int> levels;
    std::vector<std::pair<int, std::string>> told;
    std::vector<std::pair<int, std::string>> sent;
    std::vector<Variant> payloads;
    std::set<const engine::Node*> engaged;
    // Parent of the spawned monsters, owned by the node tree. It has to be set before anything
    // spawns; a test in which nothing spawns can leave it null.
    engine::Node* monsters = nullptr;
    // When false, spawn_monster returns null and records no payload, which gives a wave without a
    // single monster.
    bool spawns = true;

    bool has_avatar(int peer, bool ready) const override {
        auto it = avatars.find(peer);
        // With ready false, presence alone is enough; with ready true, the avatar must also have
        // its ready flag set.
        return it != avatars.end() && (!ready || it->second.ready);
    }
    std::optional<Vec2> avatar_position(int peer) const override {
        auto it = avatars.find(peer);
        if (it == avatars.end()) return std::nullopt;
        return it->second.at;
    }
    bool npc_near(int, const std::string& name, bool entrance) const override {
        return near && (!entrance || entrances.count(name));
    }
    bool take_token(int peer) override {
        // A peer without tokens is refused before the count is touched, so the count never drops
        // below zero.
        if (avatars[peer].tokens <= 0) return false;
        --avatars[peer].tokens;
        return true;
    }
    std::vector<std::string> give(int peer, int64_t sivres, const std::vector<std::string>& templates) override {
        avatars[peer].sivres += sivres;
        for (const std::string& t : templates) avatars[peer].items.push_back(t);
        // Reports every template as handed over. The arena's farewell text lists what comes back
        // from here, which is why the expected messages contain the template paths themselves.
        return templates;
    }
    void save_character(int peer) override { ++avatars[peer].saves; }
    void tell(int peer, const std::string& text) override { told.emplace_back(peer, text); }
    // Only notes the order and reports success. The avatar is not moved and the peer stays a
    // member of its instance.
    bool send_to_zone(int peer, const std::string& zone) override {
        sent.emplace_back(peer, zone);
        return true;
    }
    std::vector<PoolSource> pool_sources() const override { return sources; }
    int scene_level(const std::string& scene) const override {
        auto it = levels.find(scene);
        // A scene without an entry counts as level 1, not as an error.
        return it == levels.end() ? 1 : it->second;
    }
    std::vector<Vec2> zone_outline(const std::string&) const override {
        // A square with the default avatar at its centre. The corners lie about 707 away, which
        // leaves ground beyond the minimum spawn distance.
        return {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
    }
    Vec2 zone_spawn(const std::string&) const override { return {500, 900}; }
    bool is_open_ground(const std::string&, Vec2, double) const override { return true; }
    engine::Node* spawn_monster(Variant payload) override {
        if (!spawns) return nullptr;
        payloads.push_back(payload);
        // The payload is stored first, so the names count from M1 and M3 belongs to payloads[2].
        return monsters->add_child(std::make_unique<engine::Node>("M" + std::to_string(payloads.size())));
    }
    // Only the presence of the mark counts, not its value. A dead monster stays in the tree as a
    // node.
    bool is_dead(engine::Node& unit) const override { return unit.has_meta("dead"); }
    // Being a set of pointers, it counts a monster once even if it is engaged again, so its size
    // is the number of distinct monsters engaged.
    void engage(engine::Node& monster) override { engaged.insert(&monster); }
};

// Peers 7 and 8 play in party group 1.
struct OneParty : velmora::game::InstanceGroups {
    int instance_group(int peer) const override { return peer == 7 || peer == 8 ? 1 : 0; }
};

// Runs the arena under a real dungeon manager with a clock moved by hand. The tree owns the
// managers and the arena owns the fake world, so the raw pointers here are only for access. The
// clock is declared before the tree that refers to it, and so outlives it.
struct ArenaRun : ::testing::Test {
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    DungeonManager* dungeons = nullptr;
    ArenaManager* arena = nullptr;
    FakeWorld* world = nullptr;
    std::filesystem::path dir;
    // The suffix g1 matches the group 1 that OneParty answers for peers 7 and 8, so both enter the
    // same instance.
    const std::string zone = DungeonManager::composite_zone(ArenaManager::arena_zone(), "g1");

    void SetUp() override {
        // The process id and the test name keep the record files of tests running side by side
        // apart.
        dir =
            std::filesystem::temp_directory_path() / ("velmora_arena_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory left by an earlier run with the same id would bring old records into the
        // counts checked here.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        dungeons = tree.root()->add_child(std::make_unique<DungeonManager>());
        dungeons->set_records_file(dir / "dungeon_records.json");
        dungeons->set_instance_groups(std::make_shared<OneParty>());
        // Gives one participant per peer, keyed by the peer number, so a duo record should list
        // exactly two players.
        dungeons->server_hooks().participants_of = [](int peer) {
            DungeonInstances::Participants out;
            out.emplace_back(std::to_string(peer),
                             Variant{{"name", "Joueur" + std::to_string(peer)}, {"class", "brask"}, {"level", 10}});
            return out;
        };
        arena = dungeons->add_child(std::make_unique<ArenaManager>());
        // A fixed seed makes the draws the same on each run.
        arena->set_seed(45);
        auto fake = std::make_unique<FakeWorld>();
        // The pointer is taken before the ownership moves to the arena in set_world; afterwards
        // the unique_ptr is empty.
        world = fake.get();
        world->monsters = tree.root()->add_child(std::make_unique<engine::Node>("Monsters"));
        // Levels 1 to 30 from an open zone; the town's and the arena's own never enter.
        for (int level = 1; level <= 30; ++level) {
            const std::string scene = "Scenes/monstre/m" + std::to_string(level);
            world->sources.push_back({DungeonManager::zone_path("Scenes/zone/foret_morbel"), scene});
            world->levels[scene] = level;
        }
        // This scene has no entry in levels. If it entered the pool, scene_level would rate it 1
        // and wave 1 could draw it, and the wave test would then read level 0 for it and fail.
        world->sources.push_back({DungeonManager::zone_path("Scenes/zone/Zone_Morbel"), "Scenes/monstre/loup_ville"});
        arena->set_world(std::move(fake));
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // A peer of the party with its pass bought, inside the party's arena.
    void enter(int peer) {
        // The bare lookup is what creates the avatar: ready, at the centre, without tokens. An
        // avatar that already exists keeps its values.
        world->avatars[peer];
        // The pass is granted directly, so entering costs no token and needs no entrance.
        dungeons->instances().grant_pass(peer, ArenaManager::arena_zone());
        ASSERT_TRUE(dungeons->server_enter_instance(zone, peer));
    }
    // When no run exists, the check fails and a blank run is returned, so the test goes on to
    // report instead of dereferencing null.
    const ArenaManager::Run& run() {
        const ArenaManager::Run* r = arena->run(zone);
        EXPECT_NE(r, nullptr);
        // Static because a reference to it leaves the function.
        static const ArenaManager::Run none;
        return r ? *r : none;
    }
    // Moves the clock in one jump and ticks once, so a large value acts as a single late step and
    // not as many small ones.
    void after(int64_t ms) {
        clock.advance_msec(ms);
        arena->tick();
    }
    // Marks each monster of the wave dead, then ticks without moving the clock: the wave is
    // cleared at the present moment.
    void clear_wave() {
        for (const auto& ref : run().monsters)
            if (engine::Node* m = ref.get()) m->set_meta("dead", true);
        arena->tick();
    }
    std::string last_told(int peer) const {
        // Searches from the newest message back, since told keeps the messages of all peers in
        // order.
        for (auto it = world->told.rbegin(); it != world->told.rend(); ++it)
            if (it->first == peer) return it->second;
        return {};
    }
};

}  // namespace

// Rows are waves and columns are one to six characters. Sizes grow along both and stop at 14: a
// lone character meets 13 monsters in wave 20 and 14 from wave 23 on.
TEST(ArenaRules, WaveSizesFollowTheTableOfWavesAndCharacters) {
    struct Case {
        int wave;
        std::array<int, 6> sizes;
    };
    const Case cases[] = {{1, {3, 5, 6, 8, 9, 11}},       {2, {4, 5, 7, 9, 11, 12}},     {3, {4, 6, 8, 10, 12, 14}},
                          {5, {5, 8, 10, 13, 14, 14}},    {10, {8, 11, 14, 14, 14, 14}}, {20, {13, 14, 14, 14, 14, 14}},
                          {23, {14, 14, 14, 14, 14, 14}}, {60, {14, 14, 14, 14, 14, 14}}};
    for (const Case& c : cases)
        for (int n = 1; n <= 6; ++n)
            EXPECT_EQ(ArenaManager::wave_size(c.wave, n), c.sizes[n - 1]) << "wave " << c.wave << ", " << n;
    // Both values fit 2 * wave - 1: wave 10 starts at level 19. The bands in the next test span
    // five levels from there, so wave 10 covers 19 to 23.
    EXPECT_EQ(ArenaManager::wave_min_level(1), 1);
    EXPECT_EQ(ArenaManager::wave_min_level(10), 19);
}

TEST(ArenaRules, CandidatesComeFromTheBandOrTheNearestOrTheTopLevel) {
    using Pool = std::vector<ArenaManager::PoolEntry>;
    const Pool pool = {{"a", 2}, {"b", 5}, {"c", 6}, {"d", 12}, {"e", 12}, {"f", 14}};
    // Joins the paths in the order returned, so the checks cover the order of the candidates as
    // well as the choice.
    auto names = [&pool](int wave) {
        std::string out;
        for (const auto* e : ArenaManager::candidates(pool, wave)) out += e->path;
        return out;
    };
    EXPECT_EQ(names(1), "ab");  // levels 1..5
    EXPECT_EQ(names(3), "bc");  // 5..9
    EXPECT_EQ(names(5), "de");  // 9..13
    EXPECT_EQ(names(30), "f");  // 59..63: above the whole pool, the top level only
    // The top level, 40, is 21 away from 19 and so loses to level 1, which is 18 away.
    const Pool gap = {{"low", 1}, {"high", 40}, {"high2", 40}};
    // 19..23 holds nothing and lies below the top: the nearest level to 19 (1, 18 away) is drawn.
    ASSERT_EQ(ArenaManager::candidates(gap, 10).size(), 1u);
    EXPECT_EQ(ArenaManager::candidates(gap, 10)[0]->path, "low");
    EXPECT_TRUE(ArenaManager::candidates({}, 1).empty());
}

// The cases fit 300 sivres per wave, one key per five full waves and a gem of half the wave count,
// held between rank 1 and 19. For 38 waves that gives 11400 sivres, rank 19 and 7 keys; 60 waves
// would give rank 30 but stop at 19.
TEST(ArenaRules, RewardsGrowWithTheWavesCleared) {
    struct Case {
        int64_t cleared;
        int64_t sivres;
        int rank;
        size_t keys;
    };
    engine::Random random(3);
    for (const Case& c : {Case{0, 0, 0, 0}, Case{-2, 0, 0, 0}, Case{1, 300, 1, 0}, Case{4, 1200, 2, 0},
                          Case{5, 1500, 2, 1}, Case{10, 3000, 5, 2}, Case{38, 11400, 19, 7}, Case{60, 18000, 19, 12}}) {
        const ArenaManager::Rewards r = ArenaManager::rewards_for(c.cleared, random);
        EXPECT_EQ(r.sivres, c.sivres) << c.cleared;
        // Rank 0 marks the cases without reward: zero or a negative number of waves gives no item
        // at all.
        if (c.rank == 0) {
            EXPECT_TRUE(r.items.empty());
            continue;
        }
        // One gem comes first and the keys follow, and the checks below rely on that order.
        ASSERT_EQ(r.items.size(), 1 + c.keys) << c.cleared;
        EXPECT_TRUE(is_gem_of_rank(r.items[0], c.rank)) << r.items[0];
        for (size_t i = 1; i < r.items.size(); ++i)
            EXPECT_NE(std::find(ArenaManager::DUNGEON_KEYS.begin(), ArenaManager::DUNGEON_KEYS.end(), r.items[i]),
                      ArenaManager::DUNGEON_KEYS.end());
    }
    // Part of a second counts as a full one: 65001 ms becomes 66 s, where cutting off would show
    // 1:05.
    EXPECT_EQ(ArenaManager::clock_text(65001), "1:06");
    EXPECT_EQ(ArenaManager::clock_text(0), "0:00");
}

TEST_F(ArenaRun, APassCostsOneTokenOnceAndNothingWithoutEntranceOrToken) {
    // Two tokens, so that a wrong second charge would show as 0 instead of stopping at an empty
    // purse.
    world->avatars[7].tokens = 2;
    arena->server_request_pass(7, "Ailleurs");  // no such entrance near
    world->near = false;
    arena->server_request_pass(7, "Orsinel_arene");
    world->near = true;
    world->avatars[7].ready = false;
    arena->server_request_pass(7, "Orsinel_arene");
    EXPECT_EQ(world->avatars[7].tokens, 2);
    EXPECT_FALSE(dungeons->instances().holds_pass_for(7, ArenaManager::arena_zone()));

    world->avatars[7].ready = true;
    arena->server_request_pass(7, "Orsinel_arene");
    EXPECT_EQ(world->avatars[7].tokens, 1);
    EXPECT_TRUE(dungeons->instances().holds_pass_for(7, ArenaManager::arena_zone()));
    EXPECT_EQ(world->avatars[7].saves, 1);
    // Asked again while the pass waits: no second token.
    arena->server_request_pass(7, "Orsinel_arene");
    EXPECT_EQ(world->avatars[7].tokens, 1);

    // Creates an avatar for peer 8 that is ready and near the entrance but has no token, so the
    // token is the only thing it lacks.
    world->avatars[8];
    arena->server_request_pass(8, "Orsinel_arene");
    EXPECT_FALSE(dungeons->instances().holds_pass_for(8, ArenaManager::arena_zone()));
}

TEST_F(ArenaRun, WavesAreDrawnByLevelAndEachClearedWaveAddsTime) {
    enter(7);
    EXPECT_EQ(run().phase, Phase::WAITING);
    arena->server_request_start(9, zone);  // no member
    EXPECT_EQ(run().phase, Phase::WAITING);
    world->near = false;
    arena->server_request_start(7, zone);  // far from every arena character
    EXPECT_EQ(run().phase, Phase::WAITING);
    world->near = true;

    const int64_t start = clock.ticks_msec();
    arena->server_request_start(7, zone);
    EXPECT_EQ(run().phase, Phase::INTERMISSION);
    // 3 s of pause before the wave plus 60 s of play.
    EXPECT_EQ(run().deadline, start + 63000);
    // The monsters are drawn when the run starts, before any of them is spawned.
    EXPECT_EQ(run().planned.size(), 3u);
    after(2999);
    EXPECT_TRUE(world->payloads.empty());
    after(1);
    ASSERT_EQ(world->payloads.size(), 3u);
    EXPECT_EQ(run().phase, Phase::RUNNING);
    for (const Variant& p : world->payloads) {
        const int level = world->levels[p["scene_path"].get<std::string>()];
        EXPECT_GE(level, 1);
        EXPECT_LE(level, 5);
        EXPECT_EQ(p["zone"], zone);
        EXPECT_EQ(p["child_overrides"]["AI"]["aggro_range"], ArenaManager::ARENA_AGGRO_RANGE);
        EXPECT_EQ(p["meta"]["no_loot"], true);
        const Vec2 at = engine::variant_to_vec2(p["position"], {});
        EXPECT_GE(at.distance_to({500, 500}), ArenaManager::SPAWN_MIN_PLAYER_DISTANCE);
    }
    EXPECT_EQ(world->engaged.size(), 3u);

    // Five seconds of fighting, so that a deadline counted anew from the moment of clearing would
    // differ from one that is extended.
    clock.advance_msec(5000);
    clear_wave();
    EXPECT_EQ(run().cleared, 1);
    EXPECT_EQ(run().phase, Phase::INTERMISSION);
    // The old deadline plus 10 s: 63000 + 10000. The next pause of 3 s is not added, so it is paid
    // out of the players' time.
    EXPECT_EQ(run().deadline, start + 73000);
    after(3000);
    // Wave 2 draws from levels 3 to 7 and holds 4 monsters for one character.
    ASSERT_EQ(world->payloads.size(), 7u);
    for (size_t i = 3; i < 7; ++i) {
        const int level = world->levels[world->payloads[i]["scene_path"].get<std::string>()];
        EXPECT_GE(level, 3);
        EXPECT_LE(level, 7);
    }
}

TEST_F(ArenaRun, LeavingPaysOncePerRunAndTheLastLeaveRecordsEveryone) {
    enter(7);
    enter(8);
    arena->server_request_start(7, zone);
    for (int wave = 0; wave < 3; ++wave) {
        after(3000);
        clear_wave();
    }
    // Stops the test here if a wave was missed, since all the sums below rest on three cleared
    // waves.
    ASSERT_EQ(run().cleared, 3);
    dungeons->server_leave_instance(zone, 8);
    EXPECT_EQ(world->avatars[8].sivres, 900);
    // Three waves give a gem of rank 1 and no key, as the first key comes with the fifth wave.
    ASSERT_EQ(world->avatars[8].items.size(), 1u);
    EXPECT_TRUE(is_gem_of_rank(world->avatars[8].items[0], 1));
    EXPECT_EQ(last_told(8), "Tu quittes l'arène. Arène : 3 vagues vaincues. Récompenses : 900 sivres, " +
                                world->avatars[8].items[0] + ".");
    // Back in the same run and out again: already paid.
    enter(8);
    EXPECT_TRUE(run().participants.count(8));
    dungeons->server_leave_instance(zone, 8);
    EXPECT_EQ(world->avatars[8].sivres, 900);

    // Peer 7 is the last one inside, so its leave both pays it and closes the run. From here on
    // the run has to be read through arena->run, because the run() helper reports a missing run as
    // a failure.
    dungeons->server_leave_instance(zone, 7);
    EXPECT_EQ(world->avatars[7].sivres, 900);
    EXPECT_EQ(arena->run(zone), nullptr);
    // Filed as a duo although one player was left at the end: the record goes by who took part.
    const auto records = dungeons->records().list(ArenaManager::arena_zone(), "duo");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["waves"], 3);
    EXPECT_EQ(records[0]["players"].size(), 2u);
}

TEST_F(ArenaRun, ADisconnectPaysBeforeTheSaveAndTheLeaveAfterItPaysNothingMore) {
    enter(7);
    enter(8);
    arena->server_request_start(7, zone);
    after(3000);
    clear_wave();
    // release_peer pays and saves by itself, then the dungeon manager removes the member. That
    // removal is a leave too, and must not pay the 300 sivres a second time.
    arena->release_peer(8);
    EXPECT_EQ(world->avatars[8].sivres, 300);
    EXPECT_EQ(world->avatars[8].saves, 1);
    dungeons->handle_peer_disconnected(8);
    EXPECT_EQ(world->avatars[8].sivres, 300);
    EXPECT_FALSE(dungeons->instances().is_member(zone, 8));
}

TEST_F(ArenaRun, TimeRunningOutInAPauseEndsTheRunAndSendsEveryoneToTown) {
    enter(7);
    arena->server_request_start(7, zone);
    after(3000);
    const size_t spawned = world->payloads.size();
    // Marked by hand and not with clear_wave, which would tick at once and credit the wave in
    // time.
    for (const auto& ref : run().monsters) ref.get()->set_meta("dead", true);
    // A step that comes late: the wave counts as cleared, but its 10 s do not cover the delay.
    after(70000);
    EXPECT_EQ(run().cleared, 1);
    EXPECT_EQ(run().phase, Phase::INTERMISSION);
    arena->tick();
    EXPECT_EQ(run().phase, Phase::FINISHED);
    // Longer than the 3 s pause, so a wave still planned would have appeared by now.
    after(5000);
    EXPECT_EQ(world->payloads.size(), spawned) << "the coming wave never spawns";
    EXPECT_EQ(last_told(7), "Temps écoulé ! Arène : 1 vague vaincue. Récompenses : 300 sivres, " +
                                world->avatars[7].items.at(0) + ".");
    ASSERT_EQ(world->sent.size(), 1u);
    EXPECT_EQ(world->sent[0].second, DungeonManager::zone_path(ArenaManager::EXIT_SCENE));
    EXPECT_EQ(dungeons->records().list(ArenaManager::arena_zone(), "solo").size(), 1u);
    // A finished run never starts again.
    arena->server_request_start(7, zone);
    EXPECT_EQ(run().phase, Phase::FINISHED);
}

TEST_F(ArenaRun, AWaveThatSpawnsNothingIsNeverClearedAndAnEmptyPoolStartsNothing) {
    enter(7);
    // The wave begins with no monsters at all. An empty list must not read as "all dead", or the
    // waves would clear themselves and earn rewards.
    world->spawns = false;
    arena->server_request_start(7, zone);
    after(3000);
    EXPECT_EQ(run().phase, Phase::RUNNING);
    for (int i = 0; i < 10; ++i) after(1000);
    EXPECT_EQ(run().cleared, 0);
    // 73 s after the start, past the deadline of 63 s that no cleared wave has moved.
    after(60000);
    EXPECT_EQ(run().phase, Phase::FINISHED);
    EXPECT_EQ(last_told(7),
              "Temps écoulé ! Arène : 0 vague vaincue. Aucune récompense : il faut vaincre au moins une vague.");
    EXPECT_EQ(world->avatars[7].sivres, 0);
}

TEST(ArenaRules, AnEmptyPoolRefusesTheStart) {
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    auto* dungeons = tree.root()->add_child(std::make_unique<DungeonManager>());
    auto* arena = dungeons->add_child(std::make_unique<ArenaManager>());
    auto fake = std::make_unique<FakeWorld>();
    fake->avatars[7];
    // The arena's own zone is the only source, and it is kept out of the pool, which therefore
    // stays empty.
    fake->sources.push_back({DungeonManager::zone_path("Scenes/zone/arene"), "Scenes/monstre/gardien"});
    arena->set_world(std::move(fake));
    // No party groups are set here, so peer 7 enters an instance of its own, named with p7 and not
    // with g1.
    const std::string zone = DungeonManager::composite_zone(ArenaManager::arena_zone(), "p7");
    dungeons->instances().grant_pass(7, ArenaManager::arena_zone());
    ASSERT_TRUE(dungeons->server_enter_instance(zone, 7));
    arena->server_request_start(7, zone);
    EXPECT_TRUE(arena->pool().empty());
    EXPECT_EQ(arena->run(zone)->phase, Phase::WAITING);
}
