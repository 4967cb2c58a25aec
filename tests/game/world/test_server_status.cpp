// The status and chat export of the dedicated server, read back as the monitoring tool
// reads them: a server and clients on the in-memory transport, avatars placed by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "game/combat/character_stats.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/monster/monster.hpp"
#include "game/player/player_inventory.hpp"
#include "game/world/server_status.hpp"
#include "support/door_stand_ins.hpp"
#include "world_server_fixture.hpp"

using namespace velmora;
using engine::Variant;
using game::DungeonManager;
using game::ServerStatus;
using velmora::testing::GamePeer;
namespace fs = std::filesystem;

namespace {

// Collects only the top-level keys, sorted and without their values, so comparing two sets catches
// a missing key as well as an extra one. Nested objects such as "perf" or a player row need a call
// of their own.
std::set<std::string> keys_of(const Variant& object) {
    std::set<std::string> out;
    for (const auto& [key, value] : object.items()) out.insert(key);
    return out;
}

// Both exported files lie in the fixture's user directory, and a test sees them change only when
// it steps frames or calls a write itself. A chat file meant to look like an earlier run's must be
// written before start_server(), because the old lines are already in the list once that call
// returns.
class StatusExport : public velmora::testing::WorldServer {
protected:
    fs::path status_file() const { return user.path / "server_status.json"; }
    fs::path chat_file() const { return user.path / "server_chat.json"; }
    // A file that is missing or cannot be parsed comes back as a default Variant, not as an error.
    // Tests that index into the result therefore check is_object() first where the file may not be
    // there.
    Variant read(const fs::path& file) const { return engine::read_json(file, true).value_or(Variant()); }
    // Dereferences the result of of() directly, so it may be called only once start_server() has
    // run.
    ServerStatus& status() { return *ServerStatus::of(nm()); }
    // Turns seconds into frames at 40 per second; adding 0.5 rounds to the nearest frame instead
    // of cutting off. For example 0.1 s is 4 frames and 2.1 s is 84, even if the product falls a
    // hair below 84.
    void seconds(double s) { step(static_cast<int>(s * 40.0 + 0.5)); }
    // Raises the manager's chat signal directly, so a line needs no logged-in sender and the zone
    // can be given as any path, with an instance key or empty.
    void chat(const std::string& channel, const std::string& sender, const std::string& text, const std::string& zone) {
        nm().chat_logged.emit(channel, sender, text, zone);
    }
    // A chat file as a previous run left it: lines numbered first_id, first_id + 1, ...
    void write_chat_file(int first_id, int lines) {
        // With first_id 301 and 200 lines the ids run from 301 to 500. The zone is already the
        // short name, as the export writes it, and not a path.
        Variant messages = Variant::array();
        // clang-format off
        for (int i = 0; i < lines; ++i)
            messages.push_back({{"id", first_id + i}, {"t", 1}, {"channel", "zone"}, {"sender", "Old"},
                                {"text", "ligne " + std::to_string(i)}, {"zone", "Pimmora"}});
        // clang-format on
        test::write_raw(chat_file(), Variant{{"started", 1}, {"messages", messages}}.dump());
    }
};

// Base paths without an instance key; tests that need a dungeon instance add one through
// composite_zone.
const std::string GROTTE = DungeonManager::zone_path("Scenes/zone/grotte_varth");
const std::string PIMMORA = DungeonManager::zone_path("Scenes/zone/Pimmora");

}  // namespace

TEST(StatusZoneNames, BaseZoneFileNameWithoutInstanceOrExtension) {
    struct Case {
        std::string path, name;
    };
    // Both instance keys, "g3" and "p12", must vanish from the name, and an empty path must give
    // an empty name. The path is printed on failure because several rows expect the same name.
    const Case cases[] = {
        {GROTTE, "grotte_varth"},
        {DungeonManager::composite_zone(GROTTE, "g3"), "grotte_varth"},
        {DungeonManager::composite_zone(GROTTE, "p12"), "grotte_varth"},
        {"data://Scenes/zone/Pimmora.tmj", "Pimmora"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ServerStatus::zone_name(c.path), c.name) << c.path;
}

// The numbers are chosen so that no two sources can be mixed up: two connections, one login and
// three avatars give 2 peers, 1 authenticated and 3 in game.
TEST_F(StatusExport, TheSnapshotHoldsEveryKeyAndOneRowPerAvatar) {
    // This zone gets neither avatar nor monster, so its row of zeros below shows that a loaded
    // zone is listed even when it is empty.
    host_zones({"clairiere"});
    start_server();
    ASSERT_NE(ServerStatus::of(nm()), nullptr);
    // Written once at the end of the start frame.
    ASSERT_TRUE(read(status_file()).is_object());

    GamePeer* alice = logged_in("Alice");
    connect();  // connected, not logged in
    const int peer = peer_of(alice);
    auto parties = std::make_shared<velmora::testing::StandInParties>();
    parties->party = [peer](int p) { return p == peer ? 4 : -1; };
    parties->party_rows = Variant::array({Variant{{"id", 4}, {"leader", "Aude"}, {"members", {"Aude"}}}});
    auto trades = std::make_shared<velmora::testing::StandInTrades>();
    trades->trading = [peer](int p) { return p == peer; };
    // Run rows come out under "dungeons". They are independent of the monsters placed below, which
    // is why this row can say 5 monsters while the zone row counts 2.
    auto runs = std::make_shared<velmora::testing::StandInDungeonRuns>();
    // clang-format off
    runs->run_rows = Variant::array({Variant{{"name", "Grotte de Varth"}, {"members", {"Aude"}}, {"monsters_alive", 2},
                                             {"monsters_total", 5}, {"elapsed_s", 12}, {"finished", false}, {"final_ms", -1}}});
    // clang-format on
    nm().install_doors(velmora::testing::doors_of(parties, trades, runs));
    // Must be a reference: the callback has to land in the manager's own hooks, not in a copy.
    auto& hooks = nm().hooks();
    // The values carry more decimals than the export keeps, so rounding to two places shows:
    // 1.2345 becomes 1.23, 4.2049 becomes 4.2, 9.876 becomes 9.88 and 31.004 becomes 31.0.
    hooks.frame_counters = [] {
        return Variant{{"fps", 59.987},           {"process_ms", 1.2345},  {"physics_ms", 0.5},     {"frames", 1200},
                       {"frame_mean_ms", 4.2049}, {"frame_p99_ms", 9.876}, {"frame_max_ms", 31.004}};
    };

    // A player in a dungeon instance and its two heroes.
    const std::string instance = DungeonManager::composite_zone(GROTTE, "g4");
    // The avatar belongs to Alice's peer but is called Aude, so the row must take its account from
    // the login and its name from the avatar. The instance path must split into zone
    // "grotte_varth" and instance "g4".
    auto* aude = add_avatar("Player_" + std::to_string(peer), "Aude", peer, instance);
    aude->gender = "female";
    // Fractions of both signs tell truncation from rounding: 120.7 must give 120, where rounding
    // gives 121, and -40.2 must give -40, where rounding down gives -41.
    aude->set_position({120.7, -40.2});
    aude->inventory().sivres = 4321;
    add_avatar("Hero_1", "Bert", 1, instance);
    // A class id that the game does not know must reach the row unchanged instead of being
    // replaced or dropping the row.
    add_avatar("Hero_2", "Cyl", 1, PIMMORA)->class_id = "inconnue";
    // A spell effect stands beside the avatars and is nobody in game.
    nm().players_root->add_child(std::make_unique<engine::Node>("Effet_1"));
    // One living and one dead monster in the same instance separate the two counts: the zone row
    // must show 1 alive of 2, while the server-wide "monsters" figure counts the dead one too and
    // reaches 3.
    auto* alive = nm().monsters_root->add_child(std::make_unique<game::Monster>("Monster_1"));
    alive->current_zone = instance;
    auto* dead = nm().monsters_root->add_child(std::make_unique<game::Monster>("Monster_2"));
    dead->current_zone = instance;
    dead->is_dead = true;
    nm().monsters_root->add_child(std::make_unique<game::Monster>("Monster_3"))->current_zone =
        DungeonManager::zone_path("Scenes/zone/foret");
    // Arrivals are told only after a second in game, so the event list below is filled during this
    // wait. It also brings connected_s to at least 2.
    seconds(2);

    // Set after the wait and right before the write, so no frame runs in between that could change
    // it. The row must show 87, the truncated value.
    aude->stats()->vitality = 87.9;
    // Writes at once, without waiting for the regular thirty-second rewrite.
    status().write_status();
    const Variant s = read(status_file());
    // An exact comparison: a new key in the snapshot fails here until it is listed. "state" and
    // "stopped" are absent because the server is still running.
    EXPECT_EQ(keys_of(s),
              (std::set<std::string>{
                  "generated",     "version",           "started",        "max_players",      "peers",
                  "authenticated", "in_game",           "queue",          "congested",        "peak_in_game",
                  "peak_time",     "connections_total", "accounts_total", "characters_total", "ground_items",
                  "pets",          "monsters",          "perf",           "players",          "zones",
                  "dungeons",      "parties",           "events"}));
    EXPECT_EQ(s["version"], "1.7.0");
    EXPECT_EQ(s["max_players"], 50);
    EXPECT_EQ(s["peers"], 2);
    EXPECT_EQ(s["authenticated"], 1);
    // Three avatars stand under the players root next to the spell effect, which must not be
    // counted.
    EXPECT_EQ(s["in_game"], 3);
    EXPECT_EQ(s["queue"], 0);
    EXPECT_EQ(s["connections_total"], 2);
    EXPECT_EQ(s["accounts_total"], 2);
    EXPECT_EQ(s["monsters"], 3);
    EXPECT_EQ(s["peak_in_game"], 3);
    EXPECT_GT(s["peak_time"].get<int64_t>(), 0);
    EXPECT_EQ(keys_of(s["perf"]),
              (std::set<std::string>{"fps", "process_ms", "physics_ms", "frames", "frame_mean_ms", "frame_p99_ms",
                                     "frame_max_ms", "nodes", "objects", "static_mem_mb"}));
    EXPECT_DOUBLE_EQ(s["perf"]["process_ms"].get<double>(), 1.23);
    EXPECT_EQ(s["perf"]["frames"], 1200);
    EXPECT_DOUBLE_EQ(s["perf"]["frame_mean_ms"].get<double>(), 4.2);
    EXPECT_DOUBLE_EQ(s["perf"]["frame_p99_ms"].get<double>(), 9.88);
    EXPECT_DOUBLE_EQ(s["perf"]["frame_max_ms"].get<double>(), 31.0);
    EXPECT_GT(s["perf"]["nodes"].get<int>(), 0);

    // Asserted, because the rows are read by index below. They follow the order in which the
    // avatars were added: Aude, Bert, Cyl.
    ASSERT_EQ(s["players"].size(), 3u);
    const Variant& row = s["players"][0];
    EXPECT_EQ(keys_of(row), (std::set<std::string>{"peer", "name", "account", "class", "gender", "level", "hp",
                                                   "hp_max", "dead", "sivres", "zone", "instance", "x", "y", "party",
                                                   "trading", "connected_s", "idle_s", "congested"}));
    EXPECT_EQ(row["peer"], peer);
    EXPECT_EQ(row["account"], "Alice");
    EXPECT_EQ(row["class"], "Brask");
    EXPECT_EQ(row["level"], 1);
    EXPECT_EQ(row["hp"], 87);
    EXPECT_EQ(row["sivres"], 4321);
    EXPECT_EQ(row["zone"], "grotte_varth");
    EXPECT_EQ(row["instance"], "g4");
    EXPECT_EQ(row["x"], 120);
    EXPECT_EQ(row["y"], -40);
    EXPECT_EQ(row["party"], 4);
    EXPECT_EQ(row["trading"], true);
    EXPECT_GE(row["connected_s"].get<int>(), 2);
    EXPECT_GE(row["idle_s"].get<int>(), 0);
    // Peer 1 is no logged-in client, so these rows hold the fallback values: an empty account, 0 s
    // connected and idle time -1, which sets "unknown" apart from "active just now".
    for (int i : {1, 2}) {
        const Variant& hero = s["players"][i];
        EXPECT_EQ(hero["peer"], 1);
        EXPECT_EQ(hero["account"], "");
        EXPECT_EQ(hero["connected_s"], 0);
        EXPECT_EQ(hero["idle_s"], -1);
        EXPECT_EQ(hero["party"], -1);
        EXPECT_EQ(hero["trading"], false);
        EXPECT_EQ(hero["sivres"], 0);  // no inventory
    }
    EXPECT_EQ(s["players"][2]["class"], "inconnue");

    // Loaded zones first, then zones with avatars, then with monsters.
    EXPECT_EQ(s["zones"],
              (Variant::array(
                  {Variant{{"name", "clairiere"}, {"players", 0}, {"monsters_alive", 0}, {"monsters_total", 0}},
                   Variant{{"name", "grotte_varth"}, {"players", 2}, {"monsters_alive", 1}, {"monsters_total", 2}},
                   Variant{{"name", "Pimmora"}, {"players", 1}, {"monsters_alive", 0}, {"monsters_total", 0}},
                   Variant{{"name", "foret"}, {"players", 0}, {"monsters_alive", 1}, {"monsters_total", 1}}})));
    EXPECT_EQ(s["dungeons"][0]["name"], "Grotte de Varth");
    EXPECT_EQ(s["parties"][0]["leader"], "Aude");

    // Only the texts are compared, since the other fields of an event may depend on the clock.
    std::vector<std::string> events;
    for (const Variant& e : s["events"]) events.push_back(e["text"]);
    EXPECT_EQ(events, (std::vector<std::string>{"Serveur démarré (version 1.7.0)", "Aude entre en jeu (grotte_varth)",
                                                "Bert entre en jeu (grotte_varth)", "Cyl entre en jeu (Pimmora)"}));

    // Leaving: with the account while the peer still has one; heroes without.
    aude->delete_later();
    nm().players_root->find_child("Hero_1")->delete_later();
    // Four frames are enough: unlike an arrival, a departure is told without the one-second wait.
    seconds(0.1);
    // The departures are read from the end of the list, so the arrivals before them do not matter.
    // The size check keeps the index size() - 2 from wrapping around.
    const auto& kept = status().events();
    ASSERT_GE(kept.size(), 2u);
    EXPECT_EQ(kept[kept.size() - 2]["text"], "Aude quitte le jeu (Alice)");
    EXPECT_EQ(kept.back()["text"], "Bert quitte le jeu");
    status().write_status();
    EXPECT_EQ(read(status_file())["players"].size(), 1u);
    // The peak is a high-water mark and stays at 3 although one player is left.
    EXPECT_EQ(read(status_file())["peak_in_game"], 3);
}

// Cyl is the only one of the three who stays. At 0.7 s in total Cyl has stood for 0.6 s, so no
// arrival is listed yet; one second later it is.
TEST_F(StatusExport, ArrivalsAreToldAfterASecondAndOnlyIfTheAvatarStayed) {
    start_server();
    // Arrivals and departures in the same frames: each is seen once.
    add_avatar("Hero_1", "Bert", 1, PIMMORA);
    seconds(0.1);
    // Bert goes in the same frames in which Cyl and Dom come, so the number of avatars alone could
    // not reveal the change.
    nm().players_root->find_child("Hero_1")->delete_later();
    add_avatar("Hero_2", "Cyl", 1, PIMMORA);
    auto* brief = add_avatar("Hero_3", "Dom", 1, PIMMORA);
    seconds(0.1);
    brief->delete_later();
    seconds(0.5);
    std::vector<std::string> events;
    for (const Variant& e : status().events()) events.push_back(e["text"]);
    EXPECT_EQ(events,
              (std::vector<std::string>{"Serveur démarré (version 1.7.0)", "Bert quitte le jeu", "Dom quitte le jeu"}));
    seconds(1);
    EXPECT_EQ(status().events().back()["text"], "Cyl entre en jeu (Pimmora)");
    EXPECT_EQ(status().events().size(), 4u);  // Bert and Dom never stood a second

    // The list keeps the last ones only.
    for (int i = 0; i < 50; ++i) status().add_event("e" + std::to_string(i));
    EXPECT_EQ(status().events().size(), ServerStatus::MAX_EVENTS);
    EXPECT_EQ(status().events().front()["text"], "e10");
}

TEST_F(StatusExport, TheStatusFileIsRewrittenEveryThirtySeconds) {
    start_server();
    const int64_t first = read(status_file())["generated"];
    // The first snapshot dates from the start, so at 29 s it must still be the old one; the next
    // 1.5 s cross the 30 s mark.
    seconds(29);
    EXPECT_EQ(read(status_file())["generated"], first);
    seconds(1.5);
    EXPECT_EQ(read(status_file())["generated"].get<int64_t>(), first + 30);

    // A write that cannot be made is skipped: the last snapshot stays whole until the next one.
    const std::string before = engine::read_text(status_file()).value_or("");
    // A directory standing at the temporary file's name makes the write fail on any platform,
    // without touching permissions.
    fs::create_directory(status_file().string() + ".tmp");
    seconds(30);
    EXPECT_EQ(engine::read_text(status_file()).value_or(""), before);
    fs::remove(status_file().string() + ".tmp");
    // The clock now stands at 90.5 s. The write due at 60 s was lost, so the next one carries
    // first + 90 and not first + 60.
    seconds(30);
    EXPECT_EQ(read(status_file())["generated"].get<int64_t>(), first + 90);
}

TEST_F(StatusExport, TheLastWriteSaysTheServerStoppedAndWhen) {
    start_server();
    EXPECT_FALSE(read(status_file()).contains("state"));
    // Puts five seconds between start and stop, so that "stopped" cannot pass by repeating the
    // start time.
    seconds(5);
    ASSERT_TRUE(status().write_stopped());
    const Variant s = read(status_file());
    EXPECT_EQ(s["state"], "stopped");
    EXPECT_EQ(s["stopped"], s["generated"]);
    EXPECT_GE(s["stopped"].get<int64_t>(), s["started"].get<int64_t>() + 5);
    // The final write is still a full snapshot with the stop fields added, not a short notice in
    // its place.
    EXPECT_TRUE(s.contains("players"));
}

TEST_F(StatusExport, ChatLinesAreExportedEveryTwoSecondsWhenNewOnesCame) {
    start_server();
    // The zone goes in as an instance path and must come out as the bare name. The announcement
    // after it has no zone, and its empty string must survive.
    chat("zone", "Aude", "salut [Casque]", DungeonManager::composite_zone(GROTTE, "g1"));
    chat("announce", "Serveur", "Redémarrage", "");
    EXPECT_FALSE(fs::exists(chat_file()));  // not before the tick
    seconds(2.1);
    Variant file = read(chat_file());
    ASSERT_TRUE(file.is_object());
    EXPECT_EQ(keys_of(file), (std::set<std::string>{"started", "messages"}));
    ASSERT_EQ(file["messages"].size(), 2u);
    const Variant& line = file["messages"][0];
    EXPECT_EQ(keys_of(line), (std::set<std::string>{"id", "t", "channel", "sender", "text", "zone"}));
    EXPECT_EQ(line["id"], 1);
    EXPECT_EQ(line["zone"], "grotte_varth");
    EXPECT_EQ(line["text"], "salut [Casque]");
    EXPECT_EQ(file["messages"][1]["id"], 2);
    EXPECT_EQ(file["messages"][1]["zone"], "");

    // A quiet period does not touch the file.
    fs::remove(chat_file());
    seconds(4.1);
    EXPECT_FALSE(fs::exists(chat_file()));

    // A write that fails leaves the previous file whole and the lines waiting.
    chat("global", "Aude", "un", "");
    seconds(2.1);
    // This content already holds "un"; the failed write below must leave it exactly so.
    const std::string before = engine::read_text(chat_file()).value_or("");
    ASSERT_FALSE(before.empty());
    fs::create_directory(chat_file().string() + ".tmp");
    chat("global", "Aude", "deux", "");
    seconds(2.1);
    EXPECT_EQ(engine::read_text(chat_file()).value_or(""), before);
    EXPECT_TRUE(status().chat_waiting());
    fs::remove(chat_file().string() + ".tmp");
    // No new line is sent here, so it is the waiting flag alone that makes the next tick write
    // again.
    seconds(2.1);
    EXPECT_FALSE(status().chat_waiting());
    EXPECT_EQ(read(chat_file())["messages"].back()["text"], "deux");
    // The two lines from before the file was deleted are back as well: each write puts out the
    // whole list held in memory and does not append to the file.
    EXPECT_EQ(read(chat_file())["messages"].size(), 4u);
}

TEST_F(StatusExport, AfterARestartTheNumberingGoesOnAndTheOldestLineGoes) {
    // The old run ends at id 500 and fills the list exactly to its limit, so one more line must
    // push one out.
    write_chat_file(301, 200);
    start_server();
    ASSERT_EQ(status().chat_lines().size(), 200u);
    chat("zone", "Aude", "nouvelle", PIMMORA);
    seconds(2.1);
    const Variant messages = read(chat_file())["messages"];
    ASSERT_EQ(messages.size(), ServerStatus::MAX_CHAT);
    EXPECT_EQ(messages.front()["id"], 302);
    EXPECT_EQ(messages.back()["id"], 501);
    EXPECT_EQ(messages.back()["zone"], "Pimmora");
}

TEST_F(StatusExport, AnUnreadableChatFileStartsAnEmptyListFromOne) {
    // The JSON breaks off after an id of 9. Nothing is salvaged from it, so the numbering restarts
    // at 1 and does not go on at 10.
    test::write_raw(chat_file(), "{\"started\":1,\"messages\":[{\"id\":9");
    start_server();
    EXPECT_TRUE(status().chat_lines().empty());
    chat("zone", "Aude", "premier", PIMMORA);
    // Read from memory, so no tick is needed: a line gets its number as soon as it is logged.
    EXPECT_EQ(status().chat_lines().back()["id"], 1);
}
