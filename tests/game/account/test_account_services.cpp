// Accounts between login and play, inside one process: a dedicated server and clients on
// the in-memory transport, a hand-driven clock, a temporary user folder and a stub mail
// script that records its arguments.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "game/account/account_rules.hpp"
#include "game/account/character_roster_index.hpp"
#include "game/account/guest_accounts.hpp"
#include "game/account/hosted_characters.hpp"
#include "game/account/mail_sender.hpp"
#include "game/account/password_hasher.hpp"
#include "game/account/signup_service.hpp"
#include "game/save/save_manager.hpp"
#include "support/loopback_world.hpp"
#include "support/temp_dir.hpp"

using namespace velmora;
using engine::Variant;
using velmora::game::AccountRules;
using velmora::game::NetworkManager;
using velmora::testing::GamePeer;
using velmora::testing::pump;
namespace fs = std::filesystem;

namespace {

// The server's --port argument and the client's join address both use this number and must agree
// for the two to meet.
constexpr int TEST_PORT = 47781;

// Everything a client hears, as text, so a test compares with one line.
struct Ears {
    std::string last;
    Variant list;
    Variant confirmed;
    // Kept apart from `last`, because a guest login also raises login_succeeded, which writes
    // "login" there.
    std::string guest_id, token;
    // Set when the server tells the client that its guest credentials are no good; nothing here
    // sets it back.
    bool forget = false;
    std::string kicked;
    // Keeps the subscriptions for as long as the Ears exists. The handlers capture `this`, so an
    // Ears must not move in memory once attached.
    std::vector<engine::Connection> links;
    void attach(NetworkManager* m) {
        links.push_back(m->account_code_sent.connect([this](std::string e) { last = "code:" + e; }));
        links.push_back(m->account_creation_failed.connect([this](std::string r) { last = r; }));
        links.push_back(m->password_reset_code_sent.connect([this](std::string e) { last = "reset:" + e; }));
        links.push_back(m->password_reset_failed.connect([this](std::string r) { last = r; }));
        links.push_back(m->login_succeeded.connect([this] { last = "login"; }));
        links.push_back(m->login_failed.connect([this](std::string r) { last = r; }));
        links.push_back(m->guest_login_done.connect([this](std::string id, std::string t) {
            guest_id = id;
            token = t;
        }));
        links.push_back(m->guest_credentials_invalid.connect([this] { forget = true; }));
        links.push_back(m->account_converted.connect([this](std::string n) { last = "converted:" + n; }));
        links.push_back(m->hosted_character_list_received.connect([this](Variant l) {
            list = l;
            last = "list";
        }));
        links.push_back(m->hosted_character_confirmed.connect([this](Variant r) {
            confirmed = r;
            last = "confirmed";
        }));
        links.push_back(m->character_selection_rejected.connect([this](std::string r) { last = r; }));
        links.push_back(m->server_connection_lost.connect([this](std::string r, bool) { kicked = r; }));
    }
};

// Fixture that runs one server and any number of clients in a single process. Each peer has an
// Ears at the same index in `ears`, held through unique_ptr so that its address stays put when the
// vector grows. A test starts the server, makes clients, and sends requests through hear, which
// pumps frames until the reply is in. Time moves through the clock by hand or by pumping, except
// for the mail script: it is a real process and is waited for in real time.
class Accounts : public ::testing::Test, public velmora::testing::LoopbackWorld {
protected:
    void SetUp() override {
        // Process id and test name together make the folder unique, so test programs running side
        // by side do not share accounts or saves.
        _dir = fs::temp_directory_path() / ("velmora_acc_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        // Has to come before the server starts, since its accounts, banks and saves live under
        // this folder.
        engine::set_user_dir(_dir);
        // A fixed date makes character ids predictable: they are built from the class and the unix
        // time, as in "brask_1800000000".
        clock.set_unix_time(1'800'000'000);
        // The stub mail script: one line of arguments per call.
        mail_log = _dir / "mail.log";
        mail_script = _dir / "send_mail.py";
        // Streaming an fs::path writes it in double quotes, which Python reads as a string
        // literal. The file is opened for appending, so the lines of successive calls add up.
        std::ofstream(mail_script) << "import sys\nwith open(" << fs::path(mail_log) << ", 'a') as f:\n"
                                   << "    f.write(' '.join(sys.argv[1:]) + '\\n')\n";
    }
    void TearDown() override {
        // A script still running would write into the folder while it is being deleted, so the
        // mails are collected first. The peers go next, and the folder last, once no peer is left
        // to use it.
        if (server) wait_mail();
        peers.clear();
        fs::remove_all(_dir);
    }

    // Extra arguments come after the standard ones. A frame is pumped before hosting so that the
    // new peer has been through one turn, and 0 is the result of a successful start.
    void start_server(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--test-client", "--port=" + std::to_string(TEST_PORT),
                                         "--mail-script=" + mail_script.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        server = add_peer(args);
        pump(clock, all());
        ASSERT_EQ(server->manager->host_dedicated_server(), 0);
    }
    // Hides the base version of the same name in order to push one Ears per peer. Adding a peer
    // through the base class alone would shift the two vectors against each other, and ear would
    // then return the wrong one.
    GamePeer* add_peer(std::vector<std::string> args) {
        LoopbackWorld::add_peer(std::move(args));
        ears.push_back(std::make_unique<Ears>());
        ears.back()->attach(peers.back()->manager);
        return peers.back().get();
    }
    Ears& ear(GamePeer* p) {
        for (size_t i = 0; i < peers.size(); ++i)
            if (peers[i].get() == p) return *ears[i];
        throw std::runtime_error("pair inconnu");
    }
    // Gives a connected client that has asked for the version check but is not logged in. The
    // first steps let the connection open before the check is requested, and the later ones let
    // the answer arrive. EXPECT is used since ASSERT cannot return from a function with a result.
    GamePeer* client() {
        GamePeer* c = add_peer({"--test-client"});
        EXPECT_EQ(c->manager->join_game("ws://localhost:" + std::to_string(TEST_PORT)), 0);
        step(3);
        c->manager->request_version_check();
        step(3);
        return c;
    }
    // The client's own id in its session is also the key under which the server files its account,
    // codes and character.
    int peer_id(GamePeer* c) { return c->session.own_peer_id(); }
    // Runs an action on a client and returns what it heard.
    template <class F>
    std::string hear(GamePeer* c, F action) {
        // The placeholder replaces any earlier reply, so a request that gets no answer returns
        // "<rien>" instead of passing on an old message. Should several events arrive in the four
        // frames, the last one is returned.
        ear(c).last = "<rien>";
        action(c->manager);
        pump(clock, all(), 4);
        return ear(c).last;
    }
    // Reads the code from the server's memory rather than from the mail, so no test has to wait
    // for the script to continue. It is empty when no sign-up is pending.
    std::string pending_code(GamePeer* c) {
        auto* p = server->manager->signup().pending_signup(peer_id(c));
        return p ? p->code : "";
    }
    std::string reset_code(GamePeer* c) {
        auto* p = server->manager->signup().pending_reset(peer_id(c));
        return p ? p->code : "";
    }
    // Waits at most 500 * 10 ms = 5 s of real time. Moving the manual clock would not help,
    // because the script runs as a separate process; reap is what brings the running count down.
    void wait_mail() {
        auto* mail = server->manager->signup().mail_sender();
        for (int i = 0; i < 500 && mail->running() > 0; ++i) {
            mail->reap(clock.ticks_msec());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // One line for each run of the stub script. If no mail was sent the file does not exist, the
    // stream fails to open and the result is empty, which is how a test checks that nothing went
    // out.
    std::vector<std::string> mail_lines() {
        wait_mail();
        std::vector<std::string> out;
        std::ifstream in(mail_log);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // Goes the whole way: request a code, read it from the server, confirm it. The client comes
    // back logged in with the password "secret1", which later logins in the tests rely on.
    GamePeer* signed_up(const std::string& name, const std::string& email) {
        GamePeer* c = client();
        EXPECT_EQ(hear(c, [&](auto* m) { m->request_account_code(name, "secret1", email); }), "code:" + email);
        const std::string code = pending_code(c);
        EXPECT_EQ(hear(c, [&](auto* m) { m->request_confirm_account(code); }), "login");
        return c;
    }
    // Writes a finished account straight into the store and to disk. No code or mail is involved,
    // so the address's one-minute wait and hourly count are still untouched when the test begins.
    // The record is given a salted hash and no "kdf" entry, unlike the one a sign-up ends with.
    void add_account(const std::string& name, const std::string& password, const std::string& email) {
        Variant record = {{"salt", "0123456789abcdef0123456789abcdef"}, {"email", email}, {"created", 1}};
        record["hash"] = game::PasswordHasher::hash_password(password, "0123456789abcdef0123456789abcdef");
        server->manager->account_store().set_record(name, record);
        server->manager->account_store().save_accounts();
    }
    // One colour is used for all four colour arguments. It is a Variant so that a test can send
    // something that is not a colour at all.
    std::string create(GamePeer* c, const std::string& name, const std::string& cls = "brask",
                       const std::string& gender = "female",
                       Variant color = Variant({{"r", 0.5}, {"g", 0.5}, {"b", 0.5}})) {
        return hear(c, [&](auto* m) {
            m->request_create_hosted_character(name, cls, gender, {color, color, color, color});
        });
    }
    fs::path saves() { return _dir / "hosted_saves"; }
    // Looks for names ending in .json, so a leftover ".json.tmp" is not counted as a save.
    size_t save_count() { return engine::list_directory(saves(), ".json").size(); }

    std::vector<std::unique_ptr<Ears>> ears;
    // Points into `peers`, which owns it, and stays null until start_server has run.
    GamePeer* server = nullptr;
    fs::path _dir, mail_log, mail_script;
};

}  // namespace

// --- pure rules ----------------------------------------------------------------------------

TEST(AccountRulesTable, AddressesNamesAndCodes) {
    struct Case {
        std::string email;
        std::string error;
    } cases[] = {
        {"", "Entre ton adresse email."},
        {"a@b.co", ""},
        {"a@b.c", "Adresse email invalide."},
        {"-rf@b.co", "Adresse email invalide."},
        {".x@b.co", "Adresse email invalide."},
        {"a\x01@b.co", "Adresse email invalide."},
        {"../x@b.co", "Adresse email invalide."},
        {std::string(250, 'a') + "@b.co", "Adresse email invalide."},
        {std::string(10'000'000, 'a'), "Adresse email invalide."},
    };
    // The message is cut to 20 characters because one case is ten million long. The case just
    // before it is an address of 255 characters, well formed but still refused.
    for (const auto& c : cases) EXPECT_EQ(AccountRules::email_format_error(c.email), c.error) << c.email.substr(0, 20);
    EXPECT_EQ(AccountRules::normalise_email("  Bob@Mail.COM \t"), "bob@mail.com");
    EXPECT_EQ(AccountRules::username_shape_error("ab"), "Le nom d'utilisateur doit faire entre 3 et 20 caractères.");
    // Five letters would satisfy the length rule, so this refusal is about the accent. "a b" and
    // "../x" are also long enough and fail on their characters alone.
    EXPECT_EQ(AccountRules::username_shape_error("Émile"),
              "Le nom d'utilisateur ne peut contenir que des lettres, chiffres, _ et -.");
    EXPECT_EQ(AccountRules::username_shape_error("a b"),
              "Le nom d'utilisateur ne peut contenir que des lettres, chiffres, _ et -.");
    EXPECT_EQ(AccountRules::username_shape_error("../x"),
              "Le nom d'utilisateur ne peut contenir que des lettres, chiffres, _ et -.");
    EXPECT_EQ(AccountRules::username_shape_error("Bob_42-x"), "");
    // Codes and guest names are random, so a single draw would say little; fifty make a short code
    // or a stray character likely to appear. A code is text and keeps its leading zeros, hence the
    // check for exactly six characters.
    for (int i = 0; i < 50; ++i) {
        auto code = AccountRules::new_code();
        ASSERT_TRUE(code);
        EXPECT_EQ(code->size(), 6u);
        EXPECT_EQ(code->find_first_not_of("0123456789"), std::string::npos);
        auto guest = AccountRules::new_guest_name();
        ASSERT_TRUE(guest);
        EXPECT_EQ(guest->rfind("Invite-", 0), 0u);
        // 7 is the length of "Invite-", so just the random part is compared with the alphabet.
        EXPECT_EQ(guest->substr(7).find_first_not_of(AccountRules::GUEST_ALPHABET), std::string::npos);
    }
    // Surrounding spaces are ignored, as left by a paste, and the comparison is between texts, so
    // the leading zero counts.
    EXPECT_TRUE(AccountRules::code_matches(" 012345 ", "012345"));
    EXPECT_FALSE(AccountRules::code_matches("012346", "012345"));
}

TEST(MailSenderChildren, AHundredSendsLeaveNoZombie) {
    fs::path dir = fs::temp_directory_path() / ("velmora_mail_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path script = dir / "send_mail.py";
    // The third argument is the account name, so the send made under the name "fail" exits with 3
    // and the others with 0.
    std::ofstream(script) << "import sys\nsys.exit(0 if sys.argv[3] != 'fail' else 3)\n";
    game::MailSender sender(script, false);
    int started = 0;
    engine::LogCapture log;
    for (int i = 0; i < 100; ++i) {
        // The sender runs a limited number of scripts at once. When that number is reached the
        // loop collects them all before sending on, so each of the hundred sends finds a free
        // place.
        if (sender.running() >= game::MailSender::MAX_RUNNING) {
            while (sender.running() > 0) {
                sender.reap(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        started += sender.send("a@b.co", "123456", i == 0 ? "fail" : "bob", "signup", 1) ? 1 : 0;
    }
    // Bounded to about 1000 * 5 ms = 5 s, so a script that hangs makes the checks below fail
    // instead of blocking the run.
    for (int i = 0; i < 1000 && sender.running() > 0; ++i) {
        sender.reap(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(started, 100);
    // waitpid(-1) with WNOHANG gives 0 while a child is still running, the id of a child that
    // ended uncollected, and -1 when there is none. So the -1 below means that each script was
    // reaped, while this count alone would only show what the sender believes.
    EXPECT_EQ(sender.running(), 0u);
    // Every child was collected: none is left for waitpid.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_TRUE(log.contains("Email : le script d'envoi a échoué (code 3)."));
    fs::remove_all(dir);
}

TEST(MailSenderChildren, DevMailOnlyWithoutScriptAndTheCodeNeverInTheLog) {
    engine::LogCapture log;
    // The script path leads nowhere, which is the condition for dev mail to take over when the
    // flag is true.
    game::MailSender missing("/nonexistent/send_mail.py", true);
    EXPECT_TRUE(missing.dev_mail_active());
    missing.announce();
    EXPECT_TRUE(log.contains("--dev-mail actif"));
    EXPECT_TRUE(missing.send("a@b.co", "654321", "bob", "signup", 1));
    EXPECT_FALSE(log.contains("654321"));
    game::MailSender off("/nonexistent/send_mail.py", false);
    // Without the flag a missing script is a plain failure: send returns false and the path is
    // logged so that an operator can correct it.
    EXPECT_FALSE(off.send("a@b.co", "654321", "bob", "signup", 1));
    EXPECT_TRUE(log.contains("Email : script d'envoi introuvable (/nonexistent/send_mail.py)."));
}

// The bot's --code-from reads this file: one "ADDRESS CODE ACCOUNT KIND" line per code,
// readable by the owner only, and still never a code in the log.
TEST(MailSenderChildren, DevMailAppendsEachCodeToItsOwnerOnlyFile) {
    velmora::test::TempDir dir;
    const fs::path file = dir.path / game::MailSender::DEV_CODES_FILE;
    // A file from an earlier run already holds one line and is then made readable by group and
    // others. The sender has to keep the line and narrow the permissions, which creating a new
    // file would not test.
    velmora::test::write_raw(file, "old@b.co 111111 old signup\n");
    fs::permissions(file,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    game::MailSender sender("/nonexistent/send_mail.py", true);
    sender.set_dev_codes_file(file);
    engine::LogCapture log;
    sender.announce();
    EXPECT_TRUE(log.contains(file.string()));
    EXPECT_TRUE(sender.send("a@b.co", "654321", "bob", "signup", 1));
    EXPECT_TRUE(sender.send("c@d.co", "123987", "carole", "reset", 1));
    // The old line comes first and the new ones follow in the order they were sent, so the file is
    // appended to and not rewritten.
    EXPECT_EQ(engine::read_text(file).value_or(""),
              "old@b.co 111111 old signup\na@b.co 654321 bob signup\nc@d.co 123987 carole reset\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(log.contains("654321"));

    // A file that cannot be written is told; the console line still carried the code.
    game::MailSender broken("/nonexistent/send_mail.py", true);
    // The folder "absent" is never created, so the file cannot be opened. send still returns true:
    // failing to write the file does not make the mail count as failed.
    broken.set_dev_codes_file(dir.path / "absent" / game::MailSender::DEV_CODES_FILE);
    EXPECT_TRUE(broken.send("a@b.co", "222333", "bob", "signup", 1));
    EXPECT_TRUE(log.contains("Email : codes de développement non écrits dans")) << log.text();
    EXPECT_FALSE(log.contains("222333"));
}

// --- sign-up and reset -----------------------------------------------------------------------

TEST_F(Accounts, SignUpRulesCodeAttemptsAndConfirmation) {
    start_server();
    // Alice occupies a name and an address, for the two cases below that run into them.
    add_account("Alice", "secret1", "alice@mail.com");
    GamePeer* c = client();
    struct Case {
        std::string name, password, email, reply;
    } cases[] = {
        {"ab", "secret1", "b@mail.com", "Le nom d'utilisateur doit faire entre 3 et 20 caractères."},
        {"Bo b", "secret1", "b@mail.com", "Le nom d'utilisateur ne peut contenir que des lettres, chiffres, _ et -."},
        {"Bob", "12345", "b@mail.com", "Le mot de passe doit faire au moins 6 caractères."},
        {"ALICE", "secret1", "b@mail.com", "Ce nom d'utilisateur est déjà pris."},
        {"Bob", "secret1", "  ", "Entre ton adresse email."},
        {"Bob", "secret1", "b@mail.c", "Adresse email invalide."},
        {"Bob", "secret1", " Alice@Mail.com", "Cette adresse email est déjà utilisée par un autre compte."},
    };
    for (const auto& k : cases)
        EXPECT_EQ(hear(c, [&](auto* m) { m->request_account_code(k.name, k.password, k.email); }), k.reply) << k.name;
    // The seven refusals above left nothing pending, so there is no code to confirm. They are not
    // counted as codes either: a connection may ask for five, and the request below still
    // succeeds.
    EXPECT_EQ(hear(c, [](auto* m) { m->request_confirm_account("000000"); }),
              "Aucune inscription en cours : redemande un code.");

    EXPECT_EQ(hear(c, [](auto* m) { m->request_account_code("Bob", "secret1", " Bob@Mail.COM "); }),
              "code:bob@mail.com");
    const std::string code = pending_code(c);
    // Codes are random, so the wrong one is picked to differ from the real one even when that
    // happens to be 000000.
    const std::string wrong = code == "000000" ? "111111" : "000000";
    EXPECT_EQ(hear(c, [&](auto* m) { m->request_confirm_account(wrong); }), "Code incorrect (encore 4 essais).");
    // One wrong try does not spoil the code, and spaces around it are dropped.
    EXPECT_EQ(hear(c, [&](auto* m) { m->request_confirm_account(" " + code + " "); }), "login");
    EXPECT_EQ(server->manager->peer_username(peer_id(c)), "Bob");
    // Read back from disk, not from the store, so this checks what a restarted server would find.
    auto table = engine::read_json(_dir / "accounts.json");
    ASSERT_TRUE(table);
    EXPECT_EQ((*table)["Bob"]["email"], "bob@mail.com");
    // The iterated form was derived off the main thread and stored with the account.
    EXPECT_EQ((*table)["Bob"]["kdf"]["alg"], "pbkdf2_sha256");
    // The script got the address, the code, the name and the kind, in that order.
    EXPECT_EQ(mail_lines(), std::vector<std::string>{"bob@mail.com " + code + " Bob signup"});
    // Logged in: no second account from this connection.
    EXPECT_EQ(hear(c, [](auto* m) { m->request_account_code("Carl", "secret1", "c@mail.com"); }),
              "Tu es déjà connecté à un compte.");
}

TEST_F(Accounts, WrongCodesExpiryCooldownAndPeerCap) {
    start_server();
    GamePeer* c = client();
    EXPECT_EQ(hear(c, [](auto* m) { m->request_account_code("Bob", "secret1", "b@mail.com"); }), "code:b@mail.com");
    const std::string wrong = pending_code(c) == "000000" ? "111111" : "000000";
    std::vector<std::string> replies;
    // Five tries belong to a code. The first four replies count down from 4 to 1, the fifth
    // discards the code, and the sixth then finds no sign-up to confirm.
    for (int i = 0; i < 6; ++i) replies.push_back(hear(c, [&](auto* m) { m->request_confirm_account(wrong); }));
    EXPECT_EQ(replies, (std::vector<std::string>{
                           "Code incorrect (encore 4 essais).", "Code incorrect (encore 3 essais).",
                           "Code incorrect (encore 2 essais).", "Code incorrect (encore 1 essai).",
                           "Trop d'essais : redemande un code.", "Aucune inscription en cours : redemande un code."}));
    // Same address within the minute, then after it.
    clock.advance_msec(59'000);
    // The calls above moved the clock too, but by well under a second, so the minute is not over
    // yet. The further 1,000 ms carry it past.
    EXPECT_EQ(hear(c, [](auto* m) { m->request_account_code("Bob", "secret1", "b@mail.com"); }),
              "Un code vient d'être envoyé à cette adresse : attends une minute avant d'en redemander un.");
    clock.advance_msec(1'000);
    EXPECT_EQ(hear(c, [](auto* m) { m->request_account_code("Bob", "secret1", "b@mail.com"); }), "code:b@mail.com");
    const std::string code = pending_code(c);
    // A code lives for 15 minutes; one extra millisecond puts it beyond the limit.
    clock.advance_msec(15 * 60 * 1000 + 1);
    EXPECT_EQ(hear(c, [&](auto* m) { m->request_confirm_account(code); }), "Code expiré : redemande un code.");
    // Two codes were sent above, so these are the third, fourth and fifth of this connection, and
    // the sixth is refused. The address changes each time so that the one-minute wait per address
    // does not get in the way.
    for (int i = 3; i <= 5; ++i)
        EXPECT_EQ(
            hear(c, [&](auto* m) { m->request_account_code("Bob", "secret1", "b" + std::to_string(i) + "@mail.com"); }),
            "code:b" + std::to_string(i) + "@mail.com");
    EXPECT_EQ(hear(c, [](auto* m) { m->request_account_code("Bob", "secret1", "b6@mail.com"); }),
              "Trop de codes demandés depuis cette connexion. Relance le jeu pour réessayer.");
}

TEST_F(Accounts, ResetLooksTheSameForUnknownAddressesAndItsCapsHoldAcrossReconnects) {
    start_server();
    add_account("Alice", "secret1", "alice@mail.com");
    GamePeer* c = client();
    // Unknown address: the same success, no mail.
    EXPECT_EQ(hear(c, [](auto* m) { m->request_password_reset_code("nobody@mail.com"); }), "reset:nobody@mail.com");
    // The reply to the client was the same as for a real account, so the missing mail is the sole
    // difference, and it can be seen on the server alone.
    EXPECT_TRUE(mail_lines().empty());
    EXPECT_EQ(hear(c, [](auto* m) { m->request_password_reset_code(" ALICE@mail.com"); }), "reset:alice@mail.com");
    const std::string code = reset_code(c);
    const std::string wrong = code == "000000" ? "111111" : "000000";
    // A password that is too short is turned away before the code is tried: the wrong code that
    // follows still reports 4 tries left.
    EXPECT_EQ(hear(c, [&](auto* m) { m->request_password_reset(code, "12345"); }),
              "Le mot de passe doit faire au moins 6 caractères.");
    EXPECT_EQ(hear(c, [&](auto* m) { m->request_password_reset(wrong, "nouveau1"); }),
              "Code incorrect (encore 4 essais).");
    EXPECT_EQ(hear(c, [&](auto* m) { m->request_password_reset(code, "nouveau1"); }), "login");
    EXPECT_EQ(mail_lines(), std::vector<std::string>{"alice@mail.com " + code + " Alice reset"});
    EXPECT_EQ(server->manager->peer_username(peer_id(c)), "Alice");
    // A second connection logs in with the new password, so the change applies to the account and
    // not just to the session that made it.
    GamePeer* d = client();
    EXPECT_EQ(hear(d, [](auto* m) { m->request_login("Alice", "nouveau1"); }), "login");

    // Per-address cap: new connections each minute do not get past 5 an hour.
    std::vector<std::string> replies;
    // The reset above was the first code of the hour for this address, so rounds 0 to 3 send the
    // second to fifth and round 4 is refused. Each round waits 61 s to clear the one-minute wait,
    // and the total of about six minutes stays within the hour.
    for (int i = 0; i < 6; ++i) {
        clock.advance_msec(61'000);
        GamePeer* e = client();
        replies.push_back(hear(e, [](auto* m) { m->request_password_reset_code("alice@mail.com"); }));
        // The connection is closed before the next round, so each request comes from a new peer
        // and the cap has to be kept by address.
        e->manager->leave_game();
        pump(clock, all(), 2);
    }
    EXPECT_EQ(replies[3], "reset:alice@mail.com");
    EXPECT_EQ(replies[4], "Trop de codes demandés pour cette adresse : réessaie plus tard.");
}

TEST_F(Accounts, AResetThatCannotBeWrittenIsRefusedAndKeepsTheOldPassword) {
    start_server();
    add_account("Alice", "secret1", "alice@mail.com");
    GamePeer* c = client();
    hear(c, [](auto* m) { m->request_password_reset_code("alice@mail.com"); });
    const std::string code = reset_code(c);
    // The accounts file cannot be replaced: a folder stands where its temporary file goes.
    fs::create_directories(_dir / "accounts.json.tmp" / "x");
    EXPECT_EQ(hear(c, [&](auto* m) { m->request_password_reset(code, "nouveau1"); }),
              "Impossible d'enregistrer le compte pour le moment. Réessaie plus tard.");
    // The refused reset must not log the client in, although its code was right.
    EXPECT_EQ(server->manager->peer_username(peer_id(c)), "");
    fs::remove_all(_dir / "accounts.json.tmp");
    GamePeer* d = client();
    // The new password must fail and the old one work, so the change was undone in memory as well
    // as kept off the disk. The prefix is compared because the message goes on after these words.
    EXPECT_EQ(hear(d, [](auto* m) { m->request_login("Alice", "nouveau1"); }).rfind("Mot de passe incorrect", 0), 0u);
    EXPECT_EQ(hear(d, [](auto* m) { m->request_login("Alice", "secret1"); }), "login");
}

TEST_F(Accounts, WrongResetCodesAreCountedPerAddressAcrossConnections) {
    start_server();
    add_account("Alice", "secret1", "alice@mail.com");
    std::vector<std::string> replies;
    // Each round makes four wrong guesses on a new code, one fewer than the five that would
    // discard it. Ending a round is therefore never the work of the per-code limit.
    for (int round = 0; round < 3; ++round) {
        clock.advance_msec(61'000);
        GamePeer* c = client();
        hear(c, [](auto* m) { m->request_password_reset_code("alice@mail.com"); });
        const std::string wrong = reset_code(c) == "000000" ? "111111" : "000000";
        for (int i = 0; i < 4; ++i)
            replies.push_back(hear(c, [&](auto* m) { m->request_password_reset(wrong, "nouveau1"); }));
        c->manager->leave_game();
        pump(clock, all(), 2);
    }
    // The address ran out of guesses at the 10th wrong code, over three connections.
    ASSERT_EQ(replies.size(), 12u);
    // Index 8 is the ninth wrong code and the first on the third code, so it counts as fresh.
    // Index 9 is the tenth for the address and is cut off there, where the count per code alone
    // would have said 3 tries left.
    EXPECT_EQ(replies[8], "Code incorrect (encore 4 essais).");
    EXPECT_EQ(replies[9], "Trop d'essais : redemande un code.");
    // Waiting out the minute and reconnecting does not reopen the address: this attempt gets the
    // same refusal as the tenth guess.
    clock.advance_msec(61'000);
    GamePeer* c = client();
    hear(c, [](auto* m) { m->request_password_reset_code("alice@mail.com"); });
    const std::string code = reset_code(c);
    EXPECT_EQ(hear(c, [&](auto* m) { m->request_password_reset(code, "nouveau1"); }),
              "Trop d'essais : redemande un code.");
}

// --- guests ------------------------------------------------------------------------------------

TEST_F(Accounts, GuestCreationResumeAndConversionFollowEveryConnection) {
    start_server();
    GamePeer* a = client();
    // Two empty strings ask for a new guest; a name and token ask to resume an existing one.
    EXPECT_EQ(hear(a, [](auto* m) { m->request_guest_login("", ""); }), "login");
    // Copied now because they are needed again after the conversion, to see what the old
    // credentials then lead to.
    const std::string guest = ear(a).guest_id, token = ear(a).token;
    EXPECT_EQ(guest.rfind("Invite-", 0), 0u);
    EXPECT_EQ(token.size(), 32u);
    EXPECT_TRUE(a->manager->is_guest);
    EXPECT_EQ(hear(a, [](auto* m) { m->request_guest_login("", ""); }), "Tu es déjà connecté à un compte.");

    GamePeer* b = client();
    EXPECT_EQ(hear(b, [&](auto* m) { m->request_guest_login(guest, "bad"); }),
              "Identifiants d'invité invalides : clique à nouveau sur « Jouer en invité » pour en créer un.");
    // Besides the refusal, the client is told to drop its stored credentials, so that the next
    // click creates a new guest.
    EXPECT_TRUE(ear(b).forget);
    EXPECT_EQ(hear(b, [&](auto* m) { m->request_guest_login(guest, token); }), "login");
    // Resuming does not hand the token out again; only creating a guest does. From here a and b
    // are both on the same account.
    EXPECT_EQ(ear(b).token, "");

    // The guest has a bank and a character; the wanted name's bank exists already.
    fs::create_directories(_dir / "banks");
    // The two banks hold different amounts, so the content found after the conversion tells which
    // one survived.
    std::ofstream(_dir / "banks" / (guest + ".json")) << "{\"sivres\": 5}";
    std::ofstream(_dir / "banks" / "Bobby.json") << "{\"sivres\": 1}";
    EXPECT_EQ(create(a, "Héros"), "confirmed");
    const std::string id = ear(a).confirmed["id"];
    // Converting is refused while the player is in the world, so the character is left first. Its
    // save stays on disk with the guest as owner.
    a->manager->request_leave_character();
    pump(clock, all(), 3);

    EXPECT_EQ(hear(a, [](auto* m) { m->request_convert_account_code("Bobby", "secret1", "bob@mail.com"); }),
              "code:bob@mail.com");
    const std::string code = pending_code(a);
    EXPECT_EQ(hear(a, [&](auto* m) { m->request_confirm_account(code); }), "converted:Bobby");
    EXPECT_FALSE(a->manager->is_guest);
    EXPECT_EQ(server->manager->peer_username(peer_id(a)), "Bobby");
    // b took no part in the conversion but was logged in as the same guest, so the server must
    // rename its account as well; otherwise it would go on under a name that no longer exists.
    EXPECT_EQ(server->manager->peer_username(peer_id(b)), "Bobby");
    // The guest's bank takes the place of the one that was lying under the wanted name. The
    // earlier file is kept under another name, hence two files.
    EXPECT_EQ(engine::read_text(_dir / "banks" / "Bobby.json").value_or(""), "{\"sivres\": 5}");
    EXPECT_EQ(engine::list_directory(_dir / "banks").size(), 2u);  // the old one moved aside
    // The owner inside the save has to change too, or the character would belong to nobody and b's
    // list below would be empty.
    EXPECT_EQ(game::SaveManager::load_character(id, saves())["owner"], "Bobby");
    EXPECT_EQ(hear(b, [](auto* m) { m->request_hosted_characters(); }), "list");
    EXPECT_EQ(ear(b).list.size(), 1u);

    GamePeer* c = client();
    EXPECT_EQ(hear(c, [&](auto* m) { m->request_login(guest, token); }), "Nom d'utilisateur inconnu.");
    // The old credentials are remembered just well enough to point the player to the new name;
    // they no longer log in.
    EXPECT_EQ(hear(c, [&](auto* m) { m->request_guest_login(guest, token); }),
              "Ce compte invité est devenu le compte « Bobby » : connecte-toi avec ce nom et ton mot de passe.");
    EXPECT_EQ(hear(c, [](auto* m) { m->request_login("Bobby", "secret1"); }), "login");
}

TEST_F(Accounts, AFailedAccountsSaveAbortsTheRename) {
    start_server();
    GamePeer* a = client();
    hear(a, [](auto* m) { m->request_guest_login("", ""); });
    const std::string guest = ear(a).guest_id;
    hear(a, [](auto* m) { m->request_convert_account_code("Bobby", "secret1", "bob@mail.com"); });
    const std::string code = pending_code(a);
    // The accounts file cannot be replaced: a folder stands where its temporary file goes.
    fs::create_directories(_dir / "accounts.json.tmp" / "x");
    const std::string reply = hear(a, [&](auto* m) { m->request_confirm_account(code); });
    EXPECT_EQ(reply, "Impossible d'enregistrer le compte pour le moment. Réessaie plus tard.");
    // Nothing may be half renamed: the connection keeps the guest name, the store keeps the guest
    // record, and the new name is not reserved.
    EXPECT_EQ(server->manager->peer_username(peer_id(a)), guest);
    EXPECT_TRUE(server->manager->account_store().has_account(guest));
    EXPECT_FALSE(server->manager->account_store().has_account("Bobby"));
    fs::remove_all(_dir / "accounts.json.tmp");
}

TEST_F(Accounts, ThreeAccountsPerConnection) {
    start_server();
    GamePeer* c = client();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hear(c, [](auto* m) { m->request_guest_login("", ""); }), "login");
        // Takes the login off the connection, since a logged-in client may not create another
        // account. The number of accounts created is kept with the connection and goes on rising.
        server->manager->forget_peer_account(peer_id(c));
    }
    EXPECT_EQ(hear(c, [](auto* m) { m->request_guest_login("", ""); }),
              "Trop de comptes invités créés en ce moment : réessaie dans quelques minutes.");
    // The limit covers both ways of making an account: the three guests count against a sign-up as
    // well, which is refused before any code is sent.
    EXPECT_EQ(hear(c, [](auto* m) { m->request_account_code("Bob", "secret1", "b@mail.com"); }),
              "Trop de comptes créés depuis cette connexion.");
}

TEST_F(Accounts, ABurstOfGuestRequestsInOneFrameMakesOneAccount) {
    start_server();
    GamePeer* c = client();
    const size_t before = server->manager->account_store().size();
    // All ten requests leave before a frame is pumped, so the server meets them while the first
    // account is still being made. The store may grow by one, and the name the client was told
    // must be the one the server has for it.
    for (int i = 0; i < 10; ++i) c->manager->request_guest_login("", "");
    pump(clock, all(), 6);
    EXPECT_EQ(ear(c).last, "login");
    EXPECT_EQ(server->manager->account_store().size(), before + 1);
    EXPECT_EQ(server->manager->peer_username(peer_id(c)), ear(c).guest_id);
}

// --- hosted characters -------------------------------------------------------------------------

TEST_F(Accounts, CreatingAndLeavingInALoopIsPacedLikeTheOtherRosterRequests) {
    start_server();
    GamePeer* a = signed_up("Alice", "alice@mail.com");
    const std::string refused = game::HostedCharacters::TOO_MANY_REQUESTS;
    // The action sends fifteen pairs of create and leave, and hear pumps four frames, so the whole
    // loop falls within one second of the clock.
    EXPECT_EQ(hear(a,
                   [&](auto* m) {
                       for (int i = 0; i < 15; ++i) {
                           m->request_create_hosted_character(
                               "Aria", "brask", "female",
                               std::vector<Variant>(4, Variant({{"r", 0.5}, {"g", 0.5}, {"b", 0.5}})));
                           m->request_leave_character();
                       }
                   }),
              refused);
    // As many saves exist as requests are allowed in a second, so each creation counts as one and
    // the leave calls between them use up nothing.
    EXPECT_EQ(save_count(), static_cast<size_t>(game::HostedCharacters::ROSTER_REQUESTS_PER_SECOND));
}

TEST_F(Accounts, CreateListClaimTakeOverAndDelete) {
    start_server();
    GamePeer* a = signed_up("Alice", "alice@mail.com");
    EXPECT_EQ(hear(a, [](auto* m) { m->request_hosted_characters(); }), "list");
    EXPECT_TRUE(ear(a).list.empty());
    // These four each break one rule, and the count below checks that a refusal leaves no file
    // behind.
    EXPECT_EQ(create(a, "X"), "Le nom du personnage doit faire entre 2 et 20 caractères.");
    EXPECT_EQ(create(a, "Aria", "dragon"), "Cette classe n'est pas encore disponible.");
    EXPECT_EQ(create(a, "Aria", "brask", "robot"), "Ce genre n'existe pas pour cette classe.");
    EXPECT_EQ(create(a, "Aria", "brask", "female", Variant("rouge")), "Couleur invalide.");
    EXPECT_EQ(save_count(), 0u);
    EXPECT_EQ(create(a, "  Aria "), "confirmed");
    const std::string first = ear(a).confirmed["id"];
    EXPECT_EQ(ear(a).confirmed["owner"], "Alice");
    EXPECT_EQ(ear(a).confirmed["character_name"], "Aria");
    // One connection plays one character at a time, so both creating another and deleting the one
    // in use are refused until it is left.
    EXPECT_EQ(create(a, "Aria"), "Tu joues déjà un personnage.");
    EXPECT_EQ(hear(a, [&](auto* m) { m->request_delete_hosted_character(first); }),
              "Ce personnage est en cours d'utilisation, impossible de le supprimer.");
    a->manager->request_leave_character();
    pump(clock, all(), 3);
    // Same class in the same second: a second, distinct id.
    EXPECT_EQ(create(a, "Aria"), "confirmed");
    const std::string second = ear(a).confirmed["id"];
    EXPECT_NE(first, second);
    EXPECT_EQ(save_count(), 2u);

    // A second device of the account claims: the first is released, saved and kicked.
    GamePeer* b = client();
    EXPECT_EQ(hear(b, [](auto* m) { m->request_login("Alice", "secret1"); }), "login");
    EXPECT_EQ(hear(b, [&](auto* m) { m->request_play_hosted_character(second); }), "confirmed");
    // The takeover goes on after the claim is confirmed; these frames leave time for the first
    // client to be disconnected and told why.
    pump(clock, all(), 30);
    EXPECT_EQ(ear(a).kicked, "Déconnecté : ton compte vient de se connecter ailleurs.");
    EXPECT_EQ(server->manager->peer_character_id(peer_id(b)), second);

    EXPECT_EQ(hear(b, [](auto* m) { m->request_hosted_characters(); }), "list");
    EXPECT_EQ(ear(b).list.size(), 2u);
    // The answer to a deletion is the updated list, so the client needs no second request.
    EXPECT_EQ(hear(b, [&](auto* m) { m->request_delete_hosted_character(first); }), "list");
    EXPECT_EQ(ear(b).list.size(), 1u);
    EXPECT_EQ(save_count(), 1u);

    // Another account can neither claim nor delete Alice's character.
    b->manager->request_leave_character();
    pump(clock, all(), 3);
    GamePeer* c = signed_up("Carl", "carl@mail.com");
    EXPECT_EQ(hear(c, [&](auto* m) { m->request_play_hosted_character(second); }), "Ce personnage n'existe plus.");
    // Carl gets his own list back, the same answer as for a real deletion, but the save count
    // shows that Alice's file is still there.
    EXPECT_EQ(hear(c, [&](auto* m) { m->request_delete_hosted_character(second); }), "list");
    EXPECT_EQ(save_count(), 1u);
}

TEST_F(Accounts, AnAccountKeepsAtMostItsCapOfCharacters) {
    const size_t cap = game::HostedCharacters::MAX_CHARACTERS_PER_ACCOUNT;
    fs::create_directories(_dir / "hosted_saves");
    // The files are written before the server starts, because it learns of existing characters at
    // that point and does not notice files added later. Starting at 10 keeps the suffix at two
    // digits, so the ids have the shape of a class and a ten-digit time.
    for (size_t i = 0; i < cap; ++i)
        std::ofstream(_dir / "hosted_saves" / ("brask_17000000" + std::to_string(10 + i) + ".json"))
            << R"({"owner":"Alice","character_name":"Perso)" << i << R"(","class_id":"brask","level":1,"xp":0})";
    start_server();
    GamePeer* a = signed_up("Alice", "alice@mail.com");
    EXPECT_EQ(create(a, "Aria"),
              engine::format_text(game::HostedCharacters::TOO_MANY_CHARACTERS, static_cast<int>(cap)));
    // The refused creation must not have added a file beyond the cap.
    EXPECT_EQ(save_count(), cap);
    // The cap is the account's: another one creates as usual.
    GamePeer* b = signed_up("Bruno", "bruno@mail.com");
    EXPECT_EQ(create(b, "Aria"), "confirmed");
}

TEST_F(Accounts, TwoClaimsOfOneCharacterInOneFrameLeaveOnePlayer) {
    start_server();
    GamePeer* a = signed_up("Alice", "alice@mail.com");
    create(a, "Aria");
    const std::string id = ear(a).confirmed["id"];
    a->manager->request_leave_character();
    pump(clock, all(), 3);
    GamePeer* b = client();
    hear(b, [](auto* m) { m->request_login("Alice", "secret1"); });
    // Both claims are sent before any frame is pumped, so neither connection has been confirmed
    // when the other's claim is handled.
    a->manager->request_play_hosted_character(id);
    b->manager->request_play_hosted_character(id);
    pump(clock, all(), 40);
    int playing = 0;
    for (GamePeer* p : {a, b})
        if (server->manager->peer_character_id(peer_id(p)) == id) ++playing;
    EXPECT_EQ(playing, 1);
    // Checked from the server's side too: the list of playing peers must agree with the count made
    // by character id.
    EXPECT_EQ(server->manager->playing_peers().size(), 1u);
}

TEST_F(Accounts, HostileIdsAndArgumentsTouchNoFile) {
    start_server();
    GamePeer* a = signed_up("Alice", "alice@mail.com");
    create(a, "Aria");
    const std::string mine = ear(a).confirmed["id"];
    a->manager->request_leave_character();
    pump(clock, all(), 3);
    // A file shaped like a record, outside the folder, naming Alice as owner.
    fs::create_directories(_dir / "crash_reports");
    std::ofstream(_dir / "crash_reports" / "1_Alice.json") << "{\"owner\": \"Alice\", \"id\": \"x\"}";
    // This one lies inside the saves folder and names Alice as owner, but "notes" does not have
    // the shape of a character id.
    std::ofstream(saves() / "notes.json") << "{\"owner\": \"Alice\"}";
    // The full listing is taken after the extra file is in place, so comparing it later catches
    // files that were added as well as files that were removed.
    const auto before = engine::list_directory(saves());
    const int me = peer_id(a);
    const std::string huge(10'000'000, 'a');
    // A mix of paths out of the folder, names that are not ids, an id that is not there, values of
    // the wrong type and a very long text.
    const std::vector<Variant> ids = {
        "../accounts", "..\\x",     "/etc/passwd",    "a/b", "", "notes", "../crash_reports/1_Alice",
        "brask_1",     Variant(12), Variant::array(), huge};
    for (const Variant& id : ids) {
        // Calls the server's methods by name, which skips the client's request functions and lets
        // a number or an array stand where a text belongs. Peer 1 is the server.
        a->session.call_remote_to(1, a->manager, "_select_hosted_character", id, Variant::array());
        a->session.call_remote_to(1, a->manager, "_delete_hosted_character", id);
    }
    // The character id is the player's own here, so whatever is refused is refused because of the
    // list of heroes.
    const std::vector<Variant> hero_lists = {Variant::array({mine}), Variant::array({"../accounts"}),
                                             Variant::array({Variant(3)}), Variant("x")};
    for (const Variant& heroes : hero_lists)
        a->session.call_remote_to(1, a->manager, "_select_hosted_character", Variant(mine), heroes);
    const Variant gray = {{"r", 0.5}, {"g", 0.5}, {"b", 0.5}};
    // NaN compares false with any bound, so a check that looks for values below 0 or above 1 would
    // let it through.
    const Variant nan_color = {{"r", std::numeric_limits<double>::quiet_NaN()}, {"g", 0.5}, {"b", 0.5}};
    struct Create {
        // Each row has one bad field, or two in the second, among valid ones.
        Variant name, cls, gender, color;
    } creations[] = {
        {"../x", "brask", "female", gray},      {"-rf", "brask", std::string(100000, 'm'), gray},
        {"a\x01b", "brask", "female", gray},    {huge, "brask", "female", gray},
        {Variant(3), "brask", "female", gray},  {"Aria", "../brask", "female", gray},
        {"Aria", "brask", "female", nan_color}, {"Aria", "brask", Variant(1), gray},
    };
    for (const auto& k : creations)
        a->session.call_remote_to(1, a->manager, "_create_hosted_character", k.name, k.cls, k.gender, k.color, k.color,
                                  k.color, k.color);
    a->session.call_remote_to(1, a->manager, "_do_request_account_code", huge, std::string("x"), std::string("y"));
    a->session.call_remote_to(1, a->manager, "_do_request_guest_login", Variant(5), std::string());
    pump(clock, all(), 10);
    // No save appeared or vanished, nobody is playing, Alice's is still the only account, and the
    // server is still up after all these calls.
    EXPECT_EQ(engine::list_directory(saves()), before);
    EXPECT_TRUE(fs::exists(_dir / "crash_reports" / "1_Alice.json"));
    EXPECT_EQ(server->manager->peer_character_id(me), "");
    EXPECT_EQ(server->manager->account_store().size(), 1u);
    EXPECT_TRUE(server->manager->is_active());
}

// --- saving ------------------------------------------------------------------------------------

TEST_F(Accounts, SaveQueueSavesEveryPlayerWithinFourSecondsAndOnDisconnect) {
    start_server();
    auto& chars = server->manager->characters();
    std::map<int, int> saved;  // peer -> captures
    int level = 1;
    // Stands in for reading the state of a live avatar. It counts captures per peer and reads
    // `level` by reference, so changing that variable later marks which save a file came from.
    chars.hooks().capture_played_character = [&](int peer) -> std::optional<Variant> {
        ++saved[peer];
        return Variant{{"character_name", "x"}, {"level", level}, {"current_scene", "data://Scenes/zone/cave.tmj:3"}};
    };
    std::vector<GamePeer*> players;
    for (int i = 0; i < 20; ++i) {
        GamePeer* p = signed_up("Joueur" + std::to_string(i), "j" + std::to_string(i) + "@mail.com");
        EXPECT_EQ(create(p, "Perso"), "confirmed");
        players.push_back(p);
    }
    // Creating twenty players took many frames in which saves may already have run; counting
    // starts again from zero here.
    saved.clear();
    // 4 s of ticks: every played character at least once.
    pump(clock, all(), 160);
    for (GamePeer* p : players) EXPECT_GE(saved[peer_id(p)], 1) << peer_id(p);
    const std::string id = server->manager->peer_character_id(peer_id(players[0]));
    // Captured records are written in the background, so the file is read only after pending
    // writes are finished.
    chars.settle_writes();
    Variant stored = game::SaveManager::load_character(id, saves());
    // The captured record has no owner; the server adds it from the account. It also drops the
    // ":3" behind the scene path.
    EXPECT_EQ(stored["owner"], "Joueur0");
    EXPECT_EQ(stored["current_scene"], "data://Scenes/zone/cave.tmj");

    // Half of them leave at once: the rest are still saved within the interval.
    for (int i = 0; i < 10; ++i) players[i]->manager->leave_game();
    pump(clock, all(), 2);
    saved.clear();
    level = 7;
    pump(clock, all(), 160);
    // Ten departures at once shorten the save queue while it is being worked through, and none of
    // the remaining players may be passed over because of that.
    for (int i = 10; i < 20; ++i) EXPECT_GE(saved[peer_id(players[i])], 1);
    // A departure saves the character on its way out.
    const std::string leaving = server->manager->peer_character_id(peer_id(players[10]));
    // Raised just before leaving, so a 9 in the file can only come from a capture made after this
    // point. The id was read beforehand, while the server still linked it to the peer.
    level = 9;
    players[10]->manager->leave_game();
    pump(clock, all(), 2);
    EXPECT_EQ(game::SaveManager::load_character(leaving, saves())["level"], 9);
}

TEST_F(Accounts, SaveBeforeExitWritesEveryPlayedCharacter) {
    start_server();
    GamePeer* a = signed_up("Alice", "alice@mail.com");
    create(a, "Aria");
    const std::string id = ear(a).confirmed["id"];
    server->manager->characters().hooks().capture_played_character = [](int) -> std::optional<Variant> {
        return Variant{{"character_name", "Aria"}, {"level", 42}};
    };
    // No frame is pumped afterwards, so the call itself must have completed the writes by the time
    // it returns.
    server->manager->save_before_exit();
    Variant stored = game::SaveManager::load_character(id, saves());
    EXPECT_EQ(stored["level"], 42);
    // Neither the owner nor the scene is in the captured record: the owner comes from the account,
    // and a missing scene is stored as WORLD_SCENE.
    EXPECT_EQ(stored["owner"], "Alice");
    EXPECT_EQ(stored["current_scene"], std::string(game::SaveManager::WORLD_SCENE));
}

TEST_F(Accounts, APendingCodeHoldsOffTheUnauthenticatedKickUntilItExpires) {
    start_server();
    GamePeer* c = client();
    hear(c, [](auto* m) { m->request_account_code("Bob", "secret1", "b@mail.com"); });
    // 130 s is past the two minutes allowed for logging in. Pumping 440 frames, 11 s at 25 ms
    // each, gives the periodic check time to run, and the pending code must hold it off.
    clock.advance_msec(130'000);
    pump(clock, all(), 11 * 40);
    EXPECT_EQ(ear(c).kicked, "");
    // The code has now outlived its 15 minutes, so nothing excuses the connection any longer.
    clock.advance_msec(15 * 60 * 1000);
    pump(clock, all(), 11 * 40);
    EXPECT_EQ(ear(c).kicked, "Déconnecté : tu ne t'es pas identifié dans les 2 minutes.");
}

TEST_F(Accounts, ConversionRules) {
    start_server();
    GamePeer* full = signed_up("Alice", "alice@mail.com");
    EXPECT_EQ(hear(full, [](auto* m) { m->request_convert_account_code("Bobby", "secret1", "bob@mail.com"); }),
              "Seul un compte invité peut être converti.");
    GamePeer* g = client();
    hear(g, [](auto* m) { m->request_guest_login("", ""); });
    // An avatar in the world: back to the character screen first.
    auto* avatar = server->manager->players_root->add_child(
        std::make_unique<engine::Node>("Player_" + std::to_string(peer_id(g))));
    // The node under players_root is named after the peer id, and that is enough for the server to
    // take the guest as being in the world.
    EXPECT_EQ(hear(g, [](auto* m) { m->request_convert_account_code("Bobby", "secret1", "bob@mail.com"); }),
              "Reviens à l'écran des personnages pour créer ton compte.");
    avatar->delete_later();
    pump(clock, all(), 1);
    // The conversion follows the same naming rule as a sign-up: a name in use is refused before
    // any code is sent.
    EXPECT_EQ(hear(g, [](auto* m) { m->request_convert_account_code("Alice", "secret1", "bob@mail.com"); }),
              "Ce nom d'utilisateur est déjà pris.");
    EXPECT_EQ(hear(g, [](auto* m) { m->request_convert_account_code("Bobby", "secret1", "bob@mail.com"); }),
              "code:bob@mail.com");
}

TEST_F(Accounts, AFailedCharacterWriteIsRefusedAndLeavesNothing) {
    start_server();
    GamePeer* a = signed_up("Alice", "alice@mail.com");
    // A folder where the writer's temporary file must go: the write cannot happen.
    const std::string id = "brask_" + std::to_string(clock.unix_time());
    // This works because the id can be foretold from the class and the current second, so it is
    // taken from the clock right before the creation.
    fs::create_directories(saves() / (id + ".json.tmp") / "x");
    EXPECT_EQ(create(a, "Aria"), "Impossible d'enregistrer le personnage pour le moment. Réessaie plus tard.");
    EXPECT_EQ(server->manager->peer_character_id(peer_id(a)), "");
    EXPECT_EQ(save_count(), 0u);
    // The index must forget the id too; otherwise the list would offer a character that has no
    // file.
    EXPECT_FALSE(server->manager->roster().has(id));
}

// --- a hostile client on the login road ---------------------------------------------------------

TEST_F(Accounts, ParallelGuessesCountWhenSubmittedSoAtMostFiveAreChecked) {
    start_server();
    add_account("Alice", "secret1", "alice@mail.com");
    std::vector<GamePeer*> guessers;
    // The clients are all connected beforehand, so the eight guesses below can leave without a
    // frame in between.
    for (int i = 0; i < 8; ++i) guessers.push_back(client());
    for (GamePeer* g : guessers) {
        ear(g).last = "<rien>";
        g->manager->request_login("Alice", "wrong12");
    }
    pump(clock, all(), 4);
    // Each guess gets one of two replies, 5 checked and 3 busy. If failures were counted only once
    // a check had finished, all eight would start with a count of zero and all would be checked.
    int evaluated = 0, busy = 0;
    for (GamePeer* g : guessers) {
        evaluated += ear(g).last.rfind("Mot de passe incorrect", 0) == 0 ? 1 : 0;
        busy += ear(g).last == NetworkManager::LOGIN_BUSY_MESSAGE ? 1 : 0;
    }
    EXPECT_EQ(evaluated, game::LoginGuard::LOGIN_MAX_FAILURES);
    EXPECT_EQ(busy, 3);
    // Locked: the right password is refused, and the lock's count does not start again.
    EXPECT_EQ(hear(client(), [](auto* m) { m->request_login("Alice", "secret1"); }),
              "Trop de tentatives : compte bloqué, réessaie dans 5 min.");
}

TEST_F(Accounts, OneConnectionLogsIntoOneAccountEvenWhileItsCheckRuns) {
    start_server();
    add_account("Alice", "secret1", "alice@mail.com");
    GamePeer* c = client();
    std::vector<std::string> refused;
    // Ears keeps the last reply alone, so a separate handler gathers each login refusal in order.
    auto link = c->manager->login_failed.connect([&](std::string r) { refused.push_back(r); });
    // The first login is still being checked when the next three requests arrive. The guest login
    // and the repeated login are refused as if it had already succeeded, and the reset leaves
    // nothing pending.
    c->manager->request_login("Alice", "secret1");
    c->manager->request_guest_login("", "");
    c->manager->request_login("Alice", "secret1");
    c->manager->request_password_reset_code("alice@mail.com");
    pump(clock, all(), 4);
    EXPECT_EQ(refused,
              (std::vector<std::string>{"Tu es déjà connecté à un compte.", "Tu es déjà connecté à un compte."}));
    EXPECT_EQ(server->manager->peer_username(peer_id(c)), "Alice");
    EXPECT_EQ(server->manager->account_store().size(), 1u);  // no guest account was made
    EXPECT_EQ(server->manager->signup().pending_reset(peer_id(c)), nullptr);
}

TEST_F(Accounts, UnknownNamesCountLikeWrongPasswords) {
    start_server();
    add_account("Alice", "secret1", "alice@mail.com");
    GamePeer* c = client();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(hear(c, [&](auto* m) { m->request_login("Nobody" + std::to_string(i), "secret1"); }),
                  "Nom d'utilisateur inconnu.");
    // The names were all different, so no single account collected five failures. The connection
    // did, and it is now refused even with the right password.
    EXPECT_EQ(hear(c, [](auto* m) { m->request_login("Alice", "secret1"); }),
              "Trop de mots de passe faux sur cette connexion : reconnecte-toi pour réessayer.");
}

TEST_F(Accounts, ASignUpOrGuestTheDiskRefusedIsNotLoggedInAndTheCodeStillWorks) {
    start_server();
    GamePeer* c = client();
    EXPECT_EQ(hear(c, [](auto* m) { m->request_account_code("Bob", "secret1", "b@mail.com"); }), "code:b@mail.com");
    const std::string code = pending_code(c);
    // A folder where the temporary file of the accounts must go: the write fails.
    fs::create_directories(_dir / "accounts.json.tmp" / "x");
    const std::string refusal = "Impossible d'enregistrer le compte pour le moment. Réessaie plus tard.";
    EXPECT_EQ(hear(c, [&](auto* m) { m->request_confirm_account(code); }), refusal);
    // A right code is not enough: until the account is on disk the client is not logged in and the
    // name stays free.
    EXPECT_EQ(server->manager->peer_username(peer_id(c)), "");
    EXPECT_FALSE(server->manager->account_store().has_account("Bob"));
    // A guest goes through the same write and gets the same refusal, and the store is empty
    // afterwards, so both records were taken back.
    EXPECT_EQ(hear(client(), [](auto* m) { m->request_guest_login("", ""); }), refusal);
    EXPECT_EQ(server->manager->account_store().size(), 0u);
    // Reports false as long as the accounts file cannot be written, and true at the end of the
    // test, when it can.
    EXPECT_FALSE(server->manager->save_before_exit());

    fs::remove_all(_dir / "accounts.json.tmp");
    // The failed write did not use up the code, so the player can confirm again without asking for
    // another mail.
    EXPECT_EQ(hear(c, [&](auto* m) { m->request_confirm_account(code); }), "login");
    auto table = engine::read_json(_dir / "accounts.json");
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->contains("Bob"));
    EXPECT_TRUE(server->manager->save_before_exit());
}

TEST_F(Accounts, AnAccountWhoseFirstWriteIsUnderWayIsNotEnteredUntilTheFileHasIt) {
    start_server();
    add_account("Alice", "secret1", "alice@mail.com");
    auto& store = server->manager->account_store();
    // As a sign-up holds its new name while the writer thread has the file.
    store.hold_until_written("Alice");
    GamePeer* c = client();
    // The password is right; the hold is what keeps the client out. It gets the busy message,
    // which invites another try, and not a wrong-password reply that would count against it.
    EXPECT_EQ(hear(c, [](auto* m) { m->request_login("Alice", "secret1"); }), NetworkManager::LOGIN_BUSY_MESSAGE);
    EXPECT_EQ(server->manager->peer_username(peer_id(c)), "");
    store.release_hold("Alice");
    EXPECT_EQ(hear(c, [](auto* m) { m->request_login("Alice", "secret1"); }), "login");

    // A creation taken back drops its hold with its record.
    store.hold_until_written("Alice");
    store.erase_record("Alice");
    // A hold that outlived its record would keep a later account of the same name locked out.
    EXPECT_FALSE(store.awaiting_write("Alice"));
}

TEST_F(Accounts, OversizedTextsGetTheRefusalInsteadOfSilence) {
    start_server();
    GamePeer* c = client();
    const std::string huge(2000, 'a');
    const std::string refusal = NetworkManager::TEXT_TOO_LONG_MESSAGE;
    // The long text is tried in different places and request kinds. A request that is silently
    // dropped would show up here as "<rien>", the placeholder set by hear.
    EXPECT_EQ(hear(c, [&](auto* m) { m->request_login(huge, "secret1"); }), refusal);
    EXPECT_EQ(hear(c, [&](auto* m) { m->request_login("Alice", huge); }), refusal);
    EXPECT_EQ(hear(c, [&](auto* m) { m->request_account_code("Bob", "secret1", huge); }), refusal);
    EXPECT_EQ(hear(c, [&](auto* m) { m->request_password_reset_code(huge); }), refusal);
    EXPECT_EQ(hear(c, [&](auto* m) { m->request_guest_login("Invite-x", huge); }), refusal);
}

TEST_F(Accounts, OneAddressTakesOnlyItsShareOfTheHourlyCodes) {
    start_server();
    // Like client(), but the address in the URL is the one the server counts this connection
    // under, which lets one test play several origins.
    auto from = [&](const std::string& ip) {
        GamePeer* c = add_peer({"--test-client"});
        EXPECT_EQ(c->manager->join_game("ws://localhost:" + std::to_string(TEST_PORT) + "/ws?ip=" + ip), 0);
        step(3);
        c->manager->request_version_check();
        step(3);
        return c;
    };
    int sent = 0;
    // Each connection sends as many codes as a single one may, and the mail addresses all differ,
    // so neither the cap per connection nor the wait per address applies. What stops the count is
    // the hourly share of the shared client address.
    for (int conn = 0; conn < 3; ++conn) {
        GamePeer* c = from("198.51.100.7");
        for (int i = 0; i < game::CodeLimits::MAX_CODES_PER_PEER; ++i) {
            const std::string email = "x" + std::to_string(conn) + "_" + std::to_string(i) + "@mail.com";
            // The comparison gives 1 for a code that was sent and 0 for a refusal.
            sent += hear(c, [&](auto* m) { m->request_account_code("Bob", "secret1", email); }) == "code:" + email;
        }
    }
    EXPECT_EQ(sent, game::CodeLimits::MAX_CODES_PER_CLIENT_HOUR);
    // A different client address has a share of its own and is served at once.
    EXPECT_EQ(hear(from("203.0.113.1"), [](auto* m) { m->request_account_code("Bob", "secret1", "y@mail.com"); }),
              "code:y@mail.com");
}

TEST_F(Accounts, RosterRequestsArePacedAndAnUnknownIdIsNeverLookedForOnDisk) {
    start_server();
    GamePeer* a = signed_up("Alice", "alice@mail.com");
    // A record dropped in the folder behind the server's back is no character of the index.
    const std::string id = "brask_1700000001";
    fs::create_directories(saves());
    std::ofstream(saves() / (id + ".json")) << R"({"owner":"Alice","character_name":"Aria","class_id":"brask"})";
    // The file exists and names Alice as owner, yet the answer is that of a missing character: the
    // index built by the server decides, not the folder.
    EXPECT_EQ(hear(a, [&](auto* m) { m->request_play_hosted_character(id); }), "Ce personnage n'existe plus.");

    // A full second passes so that the request above does not count toward the window measured
    // here.
    clock.advance_msec(1000);
    int lists = 0;
    ear(a).last = "<rien>";
    for (int i = 0; i < game::HostedCharacters::ROSTER_REQUESTS_PER_SECOND + 1; ++i) {
        a->manager->request_hosted_characters();
    }
    // Connecting after the requests is early enough, since replies are delivered only while frames
    // are pumped.
    auto link = a->manager->hosted_character_list_received.connect([&](Variant) { ++lists; });
    pump(clock, all(), 2);
    EXPECT_EQ(lists, game::HostedCharacters::ROSTER_REQUESTS_PER_SECOND);
    // The one request above the rate is answered with the refusal, and as the last one sent it is
    // also the last one heard.
    EXPECT_EQ(ear(a).last, game::HostedCharacters::TOO_MANY_REQUESTS);
}
