// Inside an instance: the layout spawned once at the instance's difficulty, the timer from
// the first hit, the completion with its record and announcements, the boss shortcut, the
// clean-up of the last leave, and the refused entry that is no free journey.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "game/dungeon/dungeon_manager.hpp"

namespace engine = velmora::engine;
using velmora::engine::Variant;
using velmora::game::DungeonInstances;
using velmora::game::DungeonManager;

namespace {

// Drives a DungeonManager whose server hooks record what they are asked instead of acting on a
// real world. Spawned monsters are bare nodes with their payloads kept aside, damage callbacks are
// stored for the tests to fire, and messages and freed zones pile up in vectors. A test enters an
// instance with a pass, moves the manual clock, marks monsters dead and then calls
// check_completions. The outcome is read from the messages, the instance and the records.
const std::string VARTH = DungeonManager::zone_path("Scenes/zone/grotte_varth");
const std::string BOSS = "Scenes/monstre/varth";

// A server's dungeon manager whose world is a few plain nodes.
struct InstanceWorld : ::testing::Test {
    engine::ManualClock clock;
    // Initialised from clock, which therefore has to be declared before it.
    engine::NodeTree tree{clock};
    // The tree takes ownership of this node and of monsters through add_child; these pointers only
    // borrow them.
    DungeonManager* dungeons = nullptr;
    engine::Node* monsters = nullptr;
    // The callback the manager handed over for each monster; calling it with an amount stands for
    // a hit of that damage.
    std::map<const engine::Node*, std::function<void(double)>> hits;
    // An entry stays here after its node has been freed, so the keys may be followed only while
    // the monsters live.
    std::map<const engine::Node*, Variant> payloads;
    std::vector<std::pair<int, std::string>> told;
    std::vector<std::string> told_all;
    std::vector<std::string> freed_zones;
    std::map<int, std::string> stands;  // where each peer's avatar is
    std::filesystem::path dir;

    void SetUp() override {
        dir =
            std::filesystem::temp_directory_path() / ("velmora_runs_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        dungeons = tree.root()->add_child(std::make_unique<DungeonManager>());
        // The records go into the test's own folder, so a time set in one test cannot rank in
        // another.
        dungeons->set_records_file(dir / "dungeon_records.json");
        monsters = tree.root()->add_child(std::make_unique<engine::Node>("Monsters"));
        DungeonManager::ServerHooks& h = dungeons->server_hooks();
        h.spawn_monster = [this](Variant payload) -> engine::Node* {
            auto* m = monsters->add_child(std::make_unique<engine::Node>("M" + std::to_string(payloads.size())));
            payloads[m] = payload;
            return m;
        };
        h.watch_damage = [this](engine::Node& m, std::function<void(double)> hit) { hits[&m] = std::move(hit); };
        // Death is just this mark, set by kill; no health is involved.
        h.is_dead = [](engine::Node& m) { return m.has_meta("dead"); };
        h.free_zone = [this](const std::string& zone) { freed_zones.push_back(zone); };
        // One participant per peer, so peer 7 alone is ranked under solo and announced as Joueur7.
        h.participants_of = [](int peer) {
            DungeonInstances::Participants out;
            out.emplace_back(std::to_string(peer),
                             Variant{{"name", "Joueur" + std::to_string(peer)}, {"class", "brask"}, {"level", 10}});
            return out;
        };
        h.tell = [this](int peer, const std::string& text) { told.emplace_back(peer, text); };
        h.tell_all = [this](const std::string& text) { told_all.push_back(text); };
        // A peer without an entry in stands has no known zone. Only the refused-entry test fills
        // the map.
        h.zone_of = [this](int peer) -> std::optional<std::string> {
            auto it = stands.find(peer);
            if (it == stands.end()) return std::nullopt;
            return it->second;
        };
        h.send_out = [](int, const std::string&) { return true; };
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Grants the pass for the plain dungeon zone, then enters the composite one made from the key.
    // The pass has to come first. The returned zone name is what the other helpers and queries
    // expect.
    std::string enter(int peer, const std::string& key) {
        const std::string zone = DungeonManager::composite_zone(VARTH, key);
        dungeons->instances().grant_pass(peer, VARTH);
        EXPECT_TRUE(dungeons->server_enter_instance(zone, peer));
        return zone;
    }
    // The map is ordered by node address, so front and back of the result are arbitrary monsters,
    // not the first and last of the layout. Call it before the last leave frees the nodes.
    std::vector<engine::Node*> spawned_in(const std::string& zone) {
        std::vector<engine::Node*> out;
        for (auto& [node, payload] : payloads)
            if (payload["zone"] == zone) out.push_back(const_cast<engine::Node*>(node));
        return out;
    }
    // Only marks the nodes; nothing is completed until check_completions looks at them.
    void kill(const std::vector<engine::Node*>& list) {
        for (engine::Node* m : list) m->set_meta("dead", true);
    }
};

}  // namespace

TEST_F(InstanceWorld, TheLayoutSpawnsOnceAtTheInstancesDifficultyInItsOwnZone) {
    const auto layout = dungeons->monster_layout(VARTH);
    // An empty layout would let the counts below agree at zero without a single spawn.
    ASSERT_TRUE(layout && !layout->monsters.empty());
    // The choice is stored under the key that enter uses for the instance, and before the entry,
    // because the monsters spawn as the first member comes in.
    dungeons->difficulty().set_choice("p7", VARTH, 3);
    const std::string mine = enter(7, "p7");
    EXPECT_EQ(dungeons->difficulty_of_zone(mine), 3);
    EXPECT_EQ(dungeons->difficulty_of_zone(VARTH), 1);
    EXPECT_EQ(spawned_in(mine).size(), layout->monsters.size());
    // A member coming back spawns nothing; another party's instance has its own monsters.
    dungeons->server_enter_instance(mine, 7);
    EXPECT_EQ(payloads.size(), layout->monsters.size());
    // No choice was made for p8, so this instance stays at difficulty 1 whatever p7 picked.
    const std::string theirs = enter(8, "p8");
    (void)theirs;
    EXPECT_EQ(payloads.size(), 2 * layout->monsters.size());
    EXPECT_EQ(dungeons->difficulty_of_zone(theirs), 1);
    EXPECT_EQ(dungeons->instances().instance(mine)->monster_total, static_cast<int>(layout->monsters.size()));
}

TEST_F(InstanceWorld, ATimedRunIsRecordedAndAnnouncedOnce) {
    const std::string zone = enter(7, "p7");
    const std::vector<engine::Node*> list = spawned_in(zone);
    // Five seconds pass between the entry and the first hit. Timed from the entry, the run would
    // read 88456 ms instead of 83456.
    clock.advance_msec(5000);
    hits[list.front()](0);  // a hit of nothing starts nothing
    hits[list.front()](12);
    clock.advance_msec(83456);
    // All but one are marked dead; a single survivor keeps the run open.
    kill({list.begin(), list.end() - 1});
    dungeons->check_completions();
    EXPECT_FALSE(dungeons->instances().instance(zone)->finished);
    kill({list.back()});
    dungeons->check_completions();
    // The repeated call must find the run already finished, otherwise the message counts below
    // would be two.
    dungeons->check_completions();
    const DungeonInstances::Instance* record = dungeons->instances().instance(zone);
    EXPECT_TRUE(record->finished);
    EXPECT_EQ(record->final_ms, 83456);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].second, "Grotte de Varth terminé en 1:23.45 (Solo).");
    ASSERT_EQ(told_all.size(), 1u);
    EXPECT_EQ(told_all[0], "Nouveau record ! Grotte de Varth : Joueur7 en 1:23.45 (Solo).");
    EXPECT_EQ(dungeons->records().list(VARTH, "solo").size(), 1u);
}

TEST_F(InstanceWorld, AHarderRunIsAnnouncedWithItsLevelAndNotRanked) {
    dungeons->difficulty().set_choice("p7", VARTH, 2);
    const std::string zone = enter(7, "p7");
    // No damage callback is fired here, so the completion rests on the dead marks alone.
    kill(spawned_in(zone));
    dungeons->check_completions();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].second.find("difficulté 2"), std::string::npos);
    EXPECT_TRUE(told_all.empty());
    EXPECT_TRUE(dungeons->records().list(VARTH, "solo").empty());
}

TEST_F(InstanceWorld, TheShortcutNarrowsTheExitToTheBossAndUnranksTheDungeon) {
    const std::string zone = enter(7, "p7");
    // Taken while the monsters are alive: from here on the boss alone decides the completion, and
    // the others may stay standing.
    ASSERT_TRUE(dungeons->instances().take_shortcut(zone, {BOSS}));
    std::vector<engine::Node*> bosses;
    for (engine::Node* m : spawned_in(zone))
        if (payloads[m]["scene_path"] == BOSS) bosses.push_back(m);
    ASSERT_EQ(bosses.size(), 1u);
    kill(bosses);
    dungeons->check_completions();
    EXPECT_TRUE(dungeons->instances().instance(zone)->finished);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].second.find("hors classement"), std::string::npos);
    EXPECT_TRUE(dungeons->records().list(VARTH, "solo").empty());
}

TEST_F(InstanceWorld, TheLastLeaveFreesTheMonstersAndWhatLiesInTheZone) {
    const std::string zone = enter(7, "p7");
    const std::vector<engine::Node*> list = spawned_in(zone);
    dungeons->server_leave_instance(zone, 7);
    // The monsters are counted after a frame has run, so nodes released during frame processing
    // are gone by then.
    tree.process_frame(0.016);
    EXPECT_EQ(monsters->child_count(), 0);
    EXPECT_EQ(freed_zones, std::vector<std::string>{zone});
    // The instance goes with its last member, so the same key can be entered afresh below.
    EXPECT_EQ(dungeons->instances().instance(zone), nullptr);
    // A report accepted elsewhere ends every other membership.
    const std::string again = enter(7, "p7");
    dungeons->server_zone_accepted(7, DungeonManager::zone_path("Scenes/zone/peninsule_gelees"));
    EXPECT_FALSE(dungeons->instances().is_member(again, 7));
}

TEST_F(InstanceWorld, ARefusedEntryIsNoFreeJourney) {
    std::vector<std::pair<int, std::string>> sent;
    // Replaces the hook from SetUp to note each journey; it still reports success.
    dungeons->server_hooks().send_out = [&sent](int peer, const std::string& zone) {
        sent.emplace_back(peer, zone);
        return true;
    };
    const std::string back = DungeonManager::return_scene_of(VARTH);
    const std::string far = DungeonManager::zone_path("Scenes/zone/Zone_Morbel");
    // No pass is granted in any case and the entry is refused each time; only the place where the
    // player stands decides whether they are moved.
    struct Case {
        const char* what;
        std::string stands;
        bool sent_back;
    } cases[] = {{"from another zone the request is dropped", far, false},
                 {"inside the dungeon the player is sent out", DungeonManager::composite_zone(VARTH, "p9"), true},
                 {"at its door the player is sent back there", back, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A journey left over from the previous case would otherwise count for this one.
        sent.clear();
        stands[7] = c.stands;
        EXPECT_FALSE(dungeons->server_enter_instance(DungeonManager::composite_zone(VARTH, "p7"), 7));
        EXPECT_EQ(!sent.empty(), c.sent_back);
        if (c.sent_back) {
            // Whether inside another party's instance or at the door, the destination is the
            // dungeon's return scene.
            EXPECT_EQ(sent.front().second, back);
        }
    }
}
