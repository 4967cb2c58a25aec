// The ladder and the podium as clients see them: a dedicated server and clients on the
// in-memory transport, a hand-driven clock and a temporary user folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.hpp"
#include "engine/net/frame_codec.hpp"
#include "game/combat/character_stats.hpp"
#include "game/net/level_podium.hpp"
#include "game/player/player_inventory.hpp"
#include "world_server_fixture.hpp"

using namespace velmora;
using engine::Variant;
using game::CharacterStats;
using game::NetworkManager;
using velmora::testing::GamePeer;
namespace fs = std::filesystem;

namespace {

class LadderAndPodium : public velmora::testing::WorldServer {
protected:
    // Collects what a client receives of one kind.
    struct Inbox {
        std::vector<Variant> got;
    };
    static std::shared_ptr<Inbox> ladder_inbox(GamePeer* c) {
        auto box = std::make_shared<Inbox>();
        c->manager->ladder().ladder_received.connect([box](Variant v) { box->got.push_back(std::move(v)); });
        return box;
    }
    static std::shared_ptr<Inbox> podium_inbox(GamePeer* c) {
        auto box = std::make_shared<Inbox>();
        c->manager->ladder().podium_received.connect([box](Variant v) { box->got.push_back(std::move(v)); });
        return box;
    }
    game::PlayerCharacter* hero(const std::string& save_id, const std::string& name) {
        auto* h = add_avatar("Hero_" + save_id, name, 1);
        h->network_save_id = save_id;
        h->class_id = "brask";
        return h;
    }
};

}  // namespace

TEST(LadderExperience, TotalsAddEveryEarlierLevelAndClampTheLevel) {
    const int64_t l1 = CharacterStats::xp_for_level(1), l2 = CharacterStats::xp_for_level(2);
    int64_t below_top = 0;
    for (int l = 1; l < 100; ++l) below_top += CharacterStats::xp_for_level(l);
    struct Case {
        int64_t level, xp, total;
    };
    const Case cases[] = {
        {1, 57, 57},                         // a level-1 character's total is its experience
        {3, 10, 10 + l1 + l2}, {0, 57, 57},  // no level below 1
        {-40, 5, 5},           {100, 0, below_top}, {5000, 0, below_top},  // nor above 100
        {1, -30, 0},                                                       // no negative totals
    };
    for (const Case& c : cases)
        EXPECT_EQ(game::LadderService::total_xp(c.level, c.xp), c.total) << c.level << " " << c.xp;
}

TEST_F(LadderAndPodium, TheLadderRanksTheTopTwentyAndGoesToLoggedInPeersOnly) {
    start_server();
    EXPECT_EQ(nm().ladder().build_ladder(), Variant::array());  // no character yet

    for (int i = 1; i <= 25; ++i)
        write_character("brask_" + std::to_string(1700000000 + i), "Alice", "Perso" + std::to_string(i), "brask", 1,
                        i * 10);
    write_character("thornak_1700000100", "Bob", "", "thornak", 900, 0);            // level out of range, no name
    write_character("brask_1700000101", "Bob", "Inconnu", "personne", 1, 1000000);  // class the table does not know

    const Variant ladder = nm().ladder().build_ladder();
    ASSERT_EQ(ladder.size(), 20u);
    EXPECT_EQ(
        ladder[0],
        (Variant{{"name", "?"}, {"class", "Thornak"}, {"level", 100}, {"xp", game::LadderService::total_xp(100, 0)}}));
    EXPECT_EQ(ladder[1]["class"], "personne");
    EXPECT_EQ(ladder[2]["name"], "Perso25");
    for (size_t i = 1; i < ladder.size(); ++i) EXPECT_GE(ladder[i - 1]["xp"], ladder[i]["xp"]);

    // A connected peer that has not logged in gets nothing; a logged-in one gets the ladder.
    GamePeer* anonymous = connect();
    GamePeer* alice = logged_in("Alice");
    auto anon_box = ladder_inbox(anonymous);
    auto alice_box = ladder_inbox(alice);
    anonymous->manager->ladder().request_ladder();
    alice->manager->ladder().request_ladder();
    step(3);
    EXPECT_TRUE(anon_box->got.empty());
    ASSERT_EQ(alice_box->got.size(), 1u);
    EXPECT_EQ(alice_box->got[0], ladder);

    // The server process asks itself: straight to the signal.
    auto own = ladder_inbox(server);
    nm().ladder().request_ladder();
    EXPECT_EQ(own->got.size(), 1u);
}

TEST_F(LadderAndPodium, RequestsArePacedToOneAnswerPerPeerAndWindow) {
    start_server();
    write_character("brask_1700000001", "Alice", "Aude", "brask", 2, 5);
    GamePeer* alice = logged_in("Alice");
    GamePeer* bob = logged_in("Bob");
    auto alice_ladder = ladder_inbox(alice);
    auto alice_podium = podium_inbox(alice);
    auto bob_ladder = ladder_inbox(bob);

    for (int i = 0; i < 6; ++i) {
        alice->manager->ladder().request_ladder();
        alice->manager->ladder().request_podium();
    }
    bob->manager->ladder().request_ladder();
    step(2);
    // The first of each kind at once; the others wait for the end of the window, and
    // another peer's request is not held back by them.
    EXPECT_EQ(alice_ladder->got.size(), 1u);
    EXPECT_EQ(alice_podium->got.size(), 1u);
    EXPECT_EQ(bob_ladder->got.size(), 1u);
    step(12);  // past 0.25 s: one answer for all the requests in between
    EXPECT_EQ(alice_ladder->got.size(), 2u);
    EXPECT_EQ(alice_podium->got.size(), 1u + 1u);
    step(20);
    EXPECT_EQ(alice_ladder->got.size(), 2u);

    // After a quiet window a request is answered at once again.
    alice->manager->ladder().request_ladder();
    step(2);
    EXPECT_EQ(alice_ladder->got.size(), 3u);
}

TEST_F(LadderAndPodium, AnswersFromAnotherClientAreIgnored) {
    start_server();
    GamePeer* alice = logged_in("Alice");
    auto ladder = ladder_inbox(alice);
    auto podium = podium_inbox(alice);
    const Variant entries = Variant::array({Variant::array({Variant{{"name", "Faux"}}})});
    // As if another client (peer 7) had sent them: dropped. From the server: taken.
    alice->session.deliver_packet(7, engine::FrameCodec::encode("NetworkManager", "_receive_ladder", entries));
    alice->session.deliver_packet(7, engine::FrameCodec::encode("NetworkManager", "_receive_podium", entries));
    EXPECT_TRUE(ladder->got.empty());
    EXPECT_TRUE(podium->got.empty());
    alice->session.deliver_packet(1, engine::FrameCodec::encode("NetworkManager", "_receive_podium", entries));
    EXPECT_EQ(podium->got.size(), 1u);
}

TEST_F(LadderAndPodium, ReachingTheTopLevelTakesAPlaceAnnouncesItAndPushesThePodium) {
    start_server();
    std::vector<std::string> announced;
    nm().hooks().broadcast_global = [&](const std::string& text) { announced.push_back(text); };
    GamePeer* alice = logged_in("Alice");
    GamePeer* watcher = connect();  // connected, not logged in: still gets the push
    auto alice_box = podium_inbox(alice);
    auto watcher_box = podium_inbox(watcher);

    // A player: the character its peer plays; its statue wears its statue slots.
    auto* player = add_avatar("Player_" + std::to_string(peer_of(alice)), "Aude", peer_of(alice));
    nm().set_peer_character(peer_of(alice), "brask_1700000001");
    player->class_id = "brask";
    player->gender = "female";
    game::ItemData hat;
    hat.template_path = "Items/chapeaux/casque";
    player->inventory().equipped["hat"] = hat;

    engine::LogCapture log;
    nm().ladder().server_podium_reached(player);
    step(3);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0],
              "Aude (Brask) est le premier personnage à atteindre le niveau 100 ! Sa statue en or trône désormais "
              "sur le podium d'Morbel.");
    EXPECT_TRUE(log.contains("[PODIUM] Aude (brask_1700000001, Brask) : place 1"));
    const Variant expected = Variant::array({Variant{{"name", "Aude"},
                                                     {"class_id", "brask"},
                                                     {"gender", "female"},
                                                     {"equipped", {{"hat", "Items/chapeaux/casque"}}}}});
    ASSERT_EQ(alice_box->got.size(), 1u);
    EXPECT_EQ(alice_box->got[0], expected);
    ASSERT_EQ(watcher_box->got.size(), 1u);
    const auto disk = engine::read_json(user.path / "podium_niveau_100.json");
    ASSERT_TRUE(disk && disk->size() == 1u);
    EXPECT_EQ((*disk)[0]["id"], "brask_1700000001");

    // Again for the same character (a second level-up at the top): nothing.
    nm().ladder().server_podium_reached(player);
    // Heroes take places under their own save id; a fourth character changes nothing.
    nm().ladder().server_podium_reached(hero("brask_1700000002", "Bert"));
    nm().ladder().server_podium_reached(hero("brask_1700000003", "Cyl"));
    nm().ladder().server_podium_reached(hero("brask_1700000004", "Dom"));
    nm().ladder().server_podium_reached(hero("", "SansId"));
    step(3);
    ASSERT_EQ(announced.size(), 3u);
    EXPECT_EQ(announced[1].rfind("Bert (Brask) est le deuxième personnage", 0), 0u);
    EXPECT_EQ(announced[2].rfind("Cyl (Brask) est le troisième personnage", 0), 0u);
    EXPECT_EQ(alice_box->got.size(), 3u);
    EXPECT_EQ(alice_box->got.back().size(), 3u);
}

// The file cannot be written: the place is still given once, announced, and on disk at the
// next change; the next character gets the next place, never the same one.
TEST_F(LadderAndPodium, AFailedPodiumWriteNeverGivesAPlaceTwice) {
    start_server();
    std::vector<std::string> announced;
    nm().hooks().broadcast_global = [&](const std::string& text) { announced.push_back(text); };
    fs::create_directory(user.path / "podium_niveau_100.json.tmp");

    engine::LogCapture log;
    nm().ladder().server_podium_reached(hero("brask_1700000002", "Bert"));
    nm().ladder().server_podium_reached(hero("brask_1700000003", "Cyl"));
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_NE(announced[0].find("premier"), std::string::npos);
    EXPECT_NE(announced[1].find("deuxième"), std::string::npos);
    EXPECT_FALSE(fs::exists(user.path / "podium_niveau_100.json"));
    EXPECT_TRUE(log.contains("[PODIUM] Écriture de"));
    EXPECT_EQ(nm().ladder().level_podium().public_entries().size(), 2u);  // what clients are told

    fs::remove(user.path / "podium_niveau_100.json.tmp");
    nm().ladder().server_podium_reached(hero("brask_1700000004", "Dom"));
    const auto disk = engine::read_json(user.path / "podium_niveau_100.json");
    ASSERT_TRUE(disk && disk->size() == 3u);
    EXPECT_EQ((*disk)[0]["id"], "brask_1700000002");
    EXPECT_EQ((*disk)[2]["id"], "brask_1700000004");
}

// A place whose write failed does not wait for the next character: the save tick writes it
// once the disk takes it, and the stop reports it while it cannot.
TEST_F(LadderAndPodium, AWaitingPodiumWriteIsRetriedOnTheSaveTickAndAtExit) {
    start_server();
    const fs::path file = user.path / "podium_niveau_100.json";
    const fs::path blocker = user.path / "podium_niveau_100.json.tmp";
    fs::create_directory(blocker);
    nm().ladder().server_podium_reached(hero("brask_1700000002", "Bert"));
    step(20);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(nm().save_before_exit());

    fs::remove(blocker);
    step(20);  // past a save tick
    auto disk = engine::read_json(file);
    ASSERT_TRUE(disk && disk->size() == 1u);
    EXPECT_TRUE(nm().save_before_exit());

    // The stop itself writes a change the tick has not reached yet.
    fs::create_directory(blocker);
    nm().ladder().server_podium_reached(hero("brask_1700000003", "Cyl"));
    fs::remove(blocker);
    EXPECT_TRUE(nm().save_before_exit());
    disk = engine::read_json(file);
    ASSERT_TRUE(disk && disk->size() == 2u);
}

TEST_F(LadderAndPodium, NothingHappensOutsideTheServer) {
    GamePeer* offline = add_peer({"--test-client"});
    step();
    auto* avatar = offline->manager->players_root->add_child(std::make_unique<game::PlayerCharacter>("Player_1"));
    avatar->network_save_id = "brask_1700000001";
    std::vector<std::string> announced;
    offline->manager->hooks().broadcast_global = [&](const std::string& text) { announced.push_back(text); };
    offline->manager->ladder().server_podium_reached(avatar);
    EXPECT_TRUE(announced.empty());
    EXPECT_FALSE(fs::exists(user.path / "podium_niveau_100.json"));
}
