// The login road end to end inside one process: a dedicated server and clients on the
// in-memory transport, a hand-driven clock, and a temporary user folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/net/frame_codec.hpp"
#include "game/account/password_hasher.hpp"
#include "support/loopback_world.hpp"

using namespace velmora;
using velmora::game::NetworkManager;
using velmora::testing::GamePeer;
using velmora::testing::pump;
namespace fs = std::filesystem;

namespace {

// The start message checked in the first test spells this number out, so the two change together.
constexpr int TEST_PORT = 47777;

class LoginRoad : public ::testing::Test, public velmora::testing::LoopbackWorld {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run side by side from sharing an
        // accounts file. A folder left over from an interrupted run is removed first.
        _dir = fs::temp_directory_path() / ("velmora_login_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        engine::set_user_dir(_dir);
    }
    void TearDown() override {
        // The peers are dropped before the folder is removed, because a live server still saves
        // accounts into it.
        peers.clear();
        fs::remove_all(_dir);
    }

    // Replaces the whole file with the raw text, so a test can also write something that is not
    // JSON. The temporary stream closes at the end of the statement, and the text is on disk
    // before the next read.
    void write_accounts(const std::string& text) { std::ofstream(_dir / "accounts.json") << text; }

    // Adds a record in the older form, with salt and hash but no "kdf" field, which is what the
    // upgrade tests start from. Existing accounts are read back first, so a second call adds to
    // the file instead of replacing it. The tests call it before the server is hosted.
    void add_account(const std::string& name, const std::string& password, bool guest = false) {
        engine::Variant table = engine::read_json(_dir / "accounts.json", true).value_or(engine::Variant::object());
        engine::Variant record = {{"salt", "0123456789abcdef0123456789abcdef"}, {"created", 1700000000}};
        record["hash"] = game::PasswordHasher::hash_password(password, "0123456789abcdef0123456789abcdef");
        if (guest) record["guest"] = true;
        table[name] = record;
        write_accounts(table.dump());
    }

    // Creates the server peer but does not host: each test calls host_dedicated_server itself and
    // can check its result. A second call points server at the new peer, as after a restart.
    GamePeer& start_server(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--test-client", "--port=" + std::to_string(TEST_PORT)};
        args.insert(args.end(), extra.begin(), extra.end());
        server = add_peer(args);
        pump(clock, all());
        return *server;
    }
    // A client that has connected and passed the version check.
    GamePeer* connect_client(bool version_check = true) {
        return LoopbackWorld::connect_client(TEST_PORT, version_check);
    }
    // Logs in and returns the result: "" on success, else the refusal.
    std::string login(GamePeer* c, const std::string& name, const std::string& password) {
        // Marks that no reply came within the pumped rounds, which must not be mistaken for the
        // empty string of a success.
        std::string outcome = "<none>";
        auto ok = c->manager->login_succeeded.connect([&] { outcome = ""; });
        auto ko = c->manager->login_failed.connect([&](std::string why) { outcome = why; });
        c->manager->request_login(name, password);
        pump(clock, all(), 4);
        // Both handlers write to the local outcome by reference, so they are disconnected before
        // it goes out of scope. A later login on the same client would otherwise call them.
        ok.disconnect();
        ko.disconnect();
        return outcome;
    }

    GamePeer* server = nullptr;
    fs::path _dir;
};

}  // namespace

// The steps share one server and build on each other, so their order matters: the later refusals
// need a client that passed the version check, and the last one needs a session already logged in.
TEST_F(LoginRoad, VersionCheckThenPasswordLoginWithItsRefusals) {
    add_account("Alice", "secret1");
    add_account("Invite_1", "token", true);
    engine::LogCapture log;
    start_server();
    ASSERT_EQ(server->manager->host_dedicated_server(), 0);
    EXPECT_TRUE(server->manager->is_host());
    EXPECT_TRUE(server->manager->is_state_authority());
    EXPECT_TRUE(log.contains("Serveur dédié démarré, en écoute sur le port 47777 (Loopback)."));

    // No version check yet: account requests get the version sentence.
    GamePeer* early = connect_client(false);
    EXPECT_FALSE(early->manager->is_state_authority());
    // Name and password are right, yet the version refusal comes first. The client's version shows
    // as "?" because it has not sent one.
    EXPECT_EQ(login(early, "Alice", "secret1"),
              "Version différente de celle du serveur (serveur : 1.7.0, toi : ?). Mets à jour ton jeu.");

    GamePeer* c = connect_client();
    EXPECT_EQ(c->manager->queue_position, 0);
    // Account names are case-sensitive: "alice" does not find "Alice".
    EXPECT_EQ(login(c, "alice", "secret1"), "Nom d'utilisateur inconnu.");
    EXPECT_EQ(login(c, "Invite_1", "token"),
              "Compte invité : utilise le bouton « Jouer en invité » sur l'appareil où tu l'as créé.");
    // Five tries are allowed, and this is the first to count against Alice: 5 - 1 = 4. The unknown
    // name and the refused guest login before it took none away.
    EXPECT_EQ(login(c, "Alice", "wrong"), "Mot de passe incorrect (4 essais restants).");
    EXPECT_EQ(login(c, "Alice", "secret1"), "");
    EXPECT_TRUE(c->manager->logged_in);
    EXPECT_EQ(login(c, "Alice", "secret1"), "Tu es déjà connecté à un compte.");
    EXPECT_TRUE(log.contains("identifié en tant que \"Alice\"."));

    // The successful login stored the iterated form beside the old one, at the save tick.
    pump(clock, all(), 12);
    auto table = engine::read_json(_dir / "accounts.json");
    ASSERT_TRUE(table);
    EXPECT_TRUE((*table)["Alice"].contains("kdf"));
    // The hash is recomputed with the salt now in the file, so this shows that the old form still
    // matches the password after the "kdf" field was added.
    EXPECT_EQ((*table)["Alice"]["hash"],
              game::PasswordHasher::hash_password("secret1", (*table)["Alice"]["salt"].get<std::string>()));
}

TEST_F(LoginRoad, AMismatchedVersionIsNamedAndTheServerClosesNothing) {
    start_server();
    server->manager->host_dedicated_server();
    GamePeer* c = connect_client(false);
    std::string failure;
    c->manager->version_check_failed.connect([&](std::string why) { failure = why; });
    // Sends the check by hand because connect_client(false) left it out. The trailing space is the
    // point: versions are compared exactly, so "1.7.0 " differs from "1.7.0", and the space shows
    // in the sentence.
    c->session.call_remote_to(1, c->manager, "_do_request_version_check", std::string("1.7.0 "));
    pump(clock, all(), 3);
    EXPECT_EQ(failure, "Version différente de celle du serveur (serveur : 1.7.0, toi : 1.7.0 ). Mets à jour ton jeu.");
    EXPECT_TRUE(c->session.is_peer_connected(1));
}

// Wrong passwords are counted per account and not per connection: each try comes from a new
// client, and the fifth still locks. Leaving and pumping lets the server see one client go before
// the next connects.
TEST_F(LoginRoad, LockAfterFiveWrongPasswordsFromFreshConnections) {
    add_account("Alice", "secret1");
    start_server();
    server->manager->host_dedicated_server();
    std::vector<std::string> replies;
    for (int i = 0; i < 5; ++i) {
        GamePeer* c = connect_client();
        replies.push_back(login(c, "Alice", "nope"));
        c->manager->leave_game();
        pump(clock, all(), 2);
    }
    EXPECT_EQ(replies.back(), "Mot de passe incorrect. Trop de tentatives : compte bloqué 5 min.");
    GamePeer* c = connect_client();
    // During the lock even the right password is refused.
    EXPECT_EQ(login(c, "Alice", "secret1"), "Trop de tentatives : compte bloqué, réessaie dans 5 min.");
    // Moves the hand-driven clock by 300,000 ms, the full five minutes. The same connection then
    // logs in, so the lock ends with time and needs no reconnection.
    clock.advance_msec(5 * 60 * 1000);
    EXPECT_EQ(login(c, "Alice", "secret1"), "");
}

// Both calls are ones a server sends to a client. The server must not apply them to itself, so its
// queue position stays at -1 and not 7, and b, which would show any relayed copy, keeps the
// position 0 it had after connecting.
TEST_F(LoginRoad, RepliesFromClientsAreIgnoredAndNeverRelayed) {
    add_account("Alice", "secret1");
    start_server();
    server->manager->host_dedicated_server();
    GamePeer* a = connect_client();
    GamePeer* b = connect_client();
    // A client posing as the server's reply, towards the server: ignored there.
    a->session.call_remote_to(1, a->manager, "_login_result", true, std::string());
    a->session.call_remote_to(1, a->manager, "_queue_status", 7);
    pump(clock, all(), 3);
    EXPECT_FALSE(server->manager->logged_in);
    EXPECT_EQ(server->manager->queue_position, -1);
    EXPECT_EQ(b->manager->queue_position, 0);
    EXPECT_FALSE(b->manager->logged_in);
    EXPECT_EQ(server->manager->peer_username(a->session.own_peer_id()), "");
}

TEST_F(LoginRoad, UnauthenticatedPeersAreKickedWithTheReason) {
    start_server();
    server->manager->host_dedicated_server();
    GamePeer* c = connect_client();
    std::string reason;
    bool kicked = false;
    c->manager->server_connection_lost.connect([&](std::string why, bool was_kick) {
        reason = why;
        kicked = was_kick;
    });
    // Jumps the two minutes at once; the 440 rounds that follow let the server notice the silent
    // peer and let the kick and its reason travel back to the client.
    clock.advance_msec(120'000);
    pump(clock, all(), 10 * 40 + 40);
    EXPECT_TRUE(kicked);
    EXPECT_EQ(reason, "Déconnecté : tu ne t'es pas identifié dans les 2 minutes.");
    EXPECT_EQ(c->manager->last_disconnect_reason, reason);
    EXPECT_FALSE(c->manager->is_active());
}

// Without the option the port is 7777, and when it is given twice the last one wins. 0 and 65536
// lie just outside the range of ports, and "80x" is refused whole rather than read as 80.
TEST_F(LoginRoad, PortOptionTable) {
    struct Case {
        std::vector<std::string> args;
        std::optional<int> port;
    } cases[] = {
        {{}, 7777},
        {{"--port=9000"}, 9000},
        {{"--port=9000", "--port=9001"}, 9001},
        {{"--port=abc"}, std::nullopt},
        {{"--port=0"}, std::nullopt},
        {{"--port=65536"}, std::nullopt},
        {{"--port=80x"}, std::nullopt},
    };
    for (const Case& c : cases) {
        engine::CommandLine options(c.args);
        std::string error;
        EXPECT_EQ(NetworkManager::listening_port(options, error), c.port);
        // An error text is set exactly when no port is returned.
        EXPECT_EQ(error.empty(), c.port.has_value());
    }
    // A bare host name gets the ws scheme and port 7777, while an address that already has a
    // scheme is passed through unchanged.
    EXPECT_EQ(NetworkManager::server_url("example.org"), "ws://example.org:7777");
    EXPECT_EQ(NetworkManager::server_url("wss://example.org/jeu"), "wss://example.org/jeu");
}

TEST_F(LoginRoad, AnUnreadableAccountsFileStopsTheStartAndStaysUntouched) {
    // Three ways to be unreadable: valid JSON that is an array and not an object, an object cut
    // off midway, and bytes that are not valid UTF-8.
    for (const char* text : {"[]", "{\"Alice\": {\"salt\"", "\xff\xfe"}) {
        SCOPED_TRACE(text);
        peers.clear();
        write_accounts(text);
        start_server();
        EXPECT_NE(server->manager->host_dedicated_server(), 0);
        EXPECT_FALSE(server->manager->is_active());
        // Runs well beyond the 12 rounds in which other tests see a save, so a server that
        // overwrote the file with an empty table would be caught by the comparison below.
        pump(clock, all(), 20);
        EXPECT_EQ(engine::read_text(_dir / "accounts.json").value_or(""), text);
    }
}

TEST_F(LoginRoad, ASecondServerOnTheSamePortFails) {
    start_server();
    ASSERT_EQ(server->manager->host_dedicated_server(), 0);
    // Added directly and not through start_server, which would point server at the new peer.
    GamePeer* second = add_peer({"--test-client", "--port=" + std::to_string(TEST_PORT)});
    // Capturing starts after the first server is up, so the failure line found can come only from
    // the second. The match stops before the error number, which it leaves open.
    engine::LogCapture log;
    EXPECT_NE(second->manager->host_dedicated_server(), 0);
    EXPECT_TRUE(log.contains("Serveur dédié : échec du démarrage (erreur"));
}

TEST_F(LoginRoad, ARehashedLegacyRecordStillLogsInAfterARestart) {
    add_account("Alice", "secret1");
    start_server();
    ASSERT_EQ(server->manager->host_dedicated_server(), 0);
    EXPECT_EQ(login(connect_client(), "Alice", "secret1"), "");
    pump(clock, all(), 12);  // the stronger form is written by the next save tick
    ASSERT_TRUE(engine::read_json(_dir / "accounts.json")->at("Alice").contains("kdf"));

    // A new process reads the rewritten file: the iterated form alone decides now.
    peers.clear();
    start_server();
    ASSERT_EQ(server->manager->host_dedicated_server(), 0);
    GamePeer* c = connect_client();
    // A wrong password must still be refused after the upgrade, or the login that follows would
    // prove little.
    EXPECT_EQ(login(c, "Alice", "wrong1"), "Mot de passe incorrect (4 essais restants).");
    EXPECT_EQ(login(c, "Alice", "secret1"), "");
}

TEST_F(LoginRoad, MalformedLoginRequestsAreDroppedAndOversizedOnesRefused) {
    add_account("Alice", "secret1");
    start_server();
    server->manager->host_dedicated_server();
    GamePeer* c = connect_client();
    GamePeer* bystander = connect_client();
    std::vector<std::string> replies;
    c->manager->login_failed.connect([&](std::string why) { replies.push_back(why); });
    c->manager->login_succeeded.connect([&] { replies.push_back("login"); });
    // 2 MiB, 2,097,152 characters, far longer than a name or password may be.
    const std::string huge(2 * 1024 * 1024, 'A');
    std::vector<engine::Variant> cases = {
        engine::Variant::array({5, "secret1"}),                 // wrong type
        engine::Variant::array({"Alice"}),                      // wrong count
        engine::Variant::array({"Alice", "secret1", "extra"}),  // wrong count
        engine::Variant::array({huge, "secret1"}),              // huge name
        engine::Variant::array({"Alice", huge}),                // huge password
        engine::Variant::array({nullptr, nullptr}),
    };
    // Straight into the server, as bytes from that client: the client's own checks would
    // refuse to send most of these.
    const int peer = c->session.own_peer_id();
    for (const auto& args : cases)
        server->session.deliver_packet(peer, engine::FrameCodec::encode("NetworkManager", "_do_request_login", args));
    pump(clock, all(), 6);
    // A call of the wrong shape is dropped; a text too long to read is answered with the refusal.
    const std::string refusal = NetworkManager::TEXT_TOO_LONG_MESSAGE;
    // Six packets give two replies, one for the huge name and one for the huge password. The four
    // of the wrong shape get no answer, and no "login" entry appears.
    EXPECT_EQ(replies, (std::vector<std::string>{refusal, refusal}));
    EXPECT_EQ(server->manager->peer_username(c->session.own_peer_id()), "");
    // The server is still up for everyone.
    EXPECT_EQ(login(bystander, "Alice", "secret1"), "");
}
