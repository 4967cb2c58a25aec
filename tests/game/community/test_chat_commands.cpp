// The chat commands on a real server over the loopback network: the dispatcher and its
// rights, moderation and its saves, the administration commands, the address rule and the
// operator files, with the faults a careless build lets through (a name two players bear,
// an amount too big for any integer, a sanction whose save failed).
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/files.hpp"
#include "engine/scene/world_node.hpp"
#include "game/account/character_roster_index.hpp"
#include "game/combat/character_stats.hpp"
#include "game/community/chat_world.hpp"
#include "game/community/moderation.hpp"
#include "game/player/avatar_progression.hpp"
#include "game/player/player_inventory.hpp"

namespace velmora::testing {
namespace {

using game::ChatCommands;
using game::Moderation;
namespace fs = std::filesystem;

// Shared set-up for the command tests: the operator files go to a temporary folder and peer
// addresses come from a map the test fills. Accounts must have a record before set_flag() or
// record() is used on them, which is why the tests call join() or set_record() first.
class ChatCommandsWorld : public ChatWorld {
protected:
    void SetUp() override {
        // The base set-up comes first because the next lines already reach the server's moderation
        // through nm().
        ChatWorld::SetUp();
        // The game folder is a subfolder of the temporary one because the announcement file is
        // looked for beside the game folder, in its parent; the announcement test asserts that
        // path.
        moderation().broadcasts().set_game_folder(operator_dir.path / "velmora");
        // The map is read at each call, so a test may fill it after the players have joined. A
        // peer that is not in it has an empty address.
        moderation().ip_log().address_of = [this](int peer) {
            auto it = addresses.find(peer);
            return it == addresses.end() ? std::string() : it->second;
        };
    }
    // The cast is to a reference, so a server holding another kind of moderation throws
    // std::bad_cast here instead of handing back a null pointer.
    Moderation& moderation() { return dynamic_cast<Moderation&>(nm().moderation()); }
    // Writes the right straight into the account's record, without any command. The result of
    // record() is dereferenced unchecked, so the account has to exist.
    void set_flag(const std::string& account, const char* key) { (*nm().account_store().record(account))[key] = true; }
    engine::Variant& record(const std::string& account) { return *nm().account_store().record(account); }
    static std::vector<std::string> errors(const Player& p) { return texts(p, "error"); }
    static std::vector<std::string> systems(const Player& p) { return texts(p, "system"); }

    test::TempDir operator_dir;
    // Address by peer number. Numbers of peers that never connected may be added too, as the
    // address log test does.
    std::map<int, std::string> addresses;
};

// The help grows with rights: 11 lines for anyone, 2 more for a moderator (13), 17 more for an
// administrator (30).
TEST_F(ChatCommandsWorld, HelpFollowsTheRightsAndTheWordIgnoresCase) {
    Player& ana = join("Ana", "ana", zone("olvaris"));
    Player& mod = join("Mod", "mod", zone("olvaris"));
    Player& adm = join("Adm", "adm", zone("olvaris"));
    set_flag("mod", "moderator");
    set_flag("adm", "admin");
    struct Case {
        Player* who;
        size_t lines;
    } cases[] = {{&ana, 11}, {&mod, 13}, {&adm, 30}};
    for (const Case& c : cases) {
        // Heard lines pile up until they are cleared, so each case starts empty and the count
        // below covers this answer alone.
        forget_heard();
        say(*c.who, "/AIDE");
        const std::vector<std::string> lines = systems(*c.who);
        ASSERT_EQ(lines.size(), c.lines) << c.who->name;
        EXPECT_EQ(lines.front(), ChatCommands::CHAT_HELP[0]);
        // The 17 administration lines come last, so index 16 of their table is the final line. The
        // moderator's last line is not compared.
        if (c.lines == 30) {
            EXPECT_EQ(lines.back(), ChatCommands::CHAT_ADMIN_HELP[16]);
        }
    }
    // Rights are answered before arguments are looked at: no Bob is connected here, yet Ana's mute
    // is refused for her rank. The accented words show that lower-casing goes beyond ASCII:
    // "/Échanger" is recognised, and "/ÉTRANGE" comes back as "/étrange".
    struct Refusal {
        Player* who;
        std::string line, error;
    } refusals[] = {
        {&ana, "/mute Bob 1", ChatCommands::MODERATORS_ONLY},
        {&mod, "/tp Ana", ChatCommands::ADMINS_ONLY},
        {&ana, "/ban Mod", ChatCommands::ADMINS_ONLY},
        {&ana, "/Échanger", "Utilisation : /echanger Nom"},
        {&ana, "/ÉTRANGE truc", "Commande inconnue : /étrange — tape /aide pour la liste."},
        {&ana, "/", "Commande inconnue : / — tape /aide pour la liste."},
        {&ana, "/inviter Zed", "Aucun joueur connecté nommé \"Zed\"."},
    };
    for (const Refusal& r : refusals) {
        forget_heard();
        say(*r.who, r.line);
        // Comparing with a one-element list also proves that the refusal is said once.
        EXPECT_EQ(errors(*r.who), std::vector<std::string>{r.error}) << r.line;
    }
    // Inviting oneself does nothing and answers nothing.
    forget_heard();
    say(ana, "/inviter Ana");
    EXPECT_TRUE(ana.heard.empty());
}

// A mute stops zone and global lines but leaves commands such as the help open, and it is written
// to disk under the account, not the character.
TEST_F(ChatCommandsWorld, MuteRefusesTalkOnlyAndIsKeptInTheAccountsFile) {
    Player& mod = join("Mod", "mod", zone("olvaris"));
    Player& bob = join("Bob", "bob", zone("olvaris"));
    set_flag("mod", "moderator");
    // The accepted row must stay last: the checks after the loop read the answers it left and the
    // mute it set. Zero, negatives and 25 hours are out of range, an exponent is not a number
    // here, 0.0001 hour is only 0.36 second, and a comma serves as the decimal mark.
    struct Hours {
        std::string word;
        bool accepted;
    } table[] = {{"0", false},    {"-1", false},  {"25", false},     {"abc", false},
                 {"1..5", false}, {"1e3", false}, {"0.0001", false}, {"1,5", true}};
    for (const Hours& h : table) {
        forget_heard();
        say(mod, "/mute Bob " + h.word + " spam");
        EXPECT_EQ(errors(mod).empty(), h.accepted) << h.word;
    }
    EXPECT_EQ(systems(mod), std::vector<std::string>{"Bob (compte bob) est muet pendant 1 h 30 min."});
    ASSERT_EQ(errors(bob).size(), 1u);
    EXPECT_EQ(errors(bob)[0], "Tu es muet pendant 1 h 30 min : tu ne peux plus écrire dans le chat. Raison : spam");
    forget_heard();
    // Three lines are sent and two errors come back, one for the zone line and one for the global
    // line. The help still answers with its 11 lines.
    say(bob, "bonjour");
    say(bob, "/g bonjour");
    say(bob, "/aide");
    EXPECT_EQ(errors(bob),
              (std::vector<std::string>{"Tu es muet encore 1 h 30 min.", "Tu es muet encore 1 h 30 min."}));
    EXPECT_EQ(systems(bob).size(), 11u);
    EXPECT_TRUE(texts(mod, "zone").empty());
    // A restart reads the mute back from the file.
    game::AccountStore reread(nm().account_store().file());
    // This second store shares only the file with the server's own, so finding the mute in it
    // proves that it was written, not merely held in memory.
    ASSERT_TRUE(reread.load_accounts().usable());
    ASSERT_NE(reread.record("bob"), nullptr);
    // The author is kept by account name, "mod", and not by the character's name, "Mod".
    EXPECT_EQ(engine::variant_string(reread.record("bob")->at("mute"), "by"), "mod");
}

// Covers rank (staff against staff, oneself) and target lookup, where a word may be a connected
// character's name or an account's name.
TEST_F(ChatCommandsWorld, WhoMaySanctionWhomAndANameTwoPlayersBearIsNeverGuessed) {
    Player& mod = join("Mod", "mod", zone("olvaris"));
    Player& adm = join("Adm", "adm", zone("olvaris"));
    join("Mod2", "mod2", zone("olvaris"));
    // Two characters with one name on different accounts: only the account names, troll and
    // victim, tell them apart.
    join("Twin", "troll", zone("olvaris"));
    join("Twin", "victim", zone("olvaris"));
    set_flag("mod", "moderator");
    set_flag("mod2", "moderator");
    set_flag("adm", "admin");
    // The ambiguity answer lists both accounts and repeats the name as it was typed, so "twin"
    // stays in lower case although it matched "Twin". Lifting a sanction the account does not have
    // is an error, not a silent success.
    struct Case {
        Player* who;
        std::string line, error;
    } cases[] = {
        {&mod, "/mute Mod2 1", Moderation::STAFF_UNTOUCHABLE},
        {&mod, "/kick Adm 1", Moderation::STAFF_UNTOUCHABLE},
        {&adm, "/ban Adm", "Tu ne peux pas te sanctionner toi-même."},
        {&mod, "/mute Twin 1",
         "Plusieurs joueurs connectés s'appellent \"Twin\" (comptes : troll, victim) : nomme plutôt le compte."},
        {&adm, "/moderateur twin",
         "Plusieurs joueurs connectés s'appellent \"twin\" (comptes : troll, victim) : nomme plutôt le compte."},
        {&adm, "/unmute Nobody", "Aucun joueur ni compte nommé \"Nobody\"."},
        {&adm, "/unkick victim", "Le compte victim n'a pas de sanction de ce type."},
    };
    for (const Case& c : cases) {
        forget_heard();
        say(*c.who, c.line);
        EXPECT_EQ(errors(*c.who), std::vector<std::string>{c.error}) << c.line;
    }
    // The refused commands must leave no trace on either account, whichever of the two a guess
    // would have picked.
    EXPECT_FALSE(record("troll").contains("mute"));
    EXPECT_FALSE(record("victim").contains("moderator"));
    // The account name settles it; an administrator may sanction a moderator.
    forget_heard();
    // No character is called Troll, so the word can only match the account, whatever its letter
    // case.
    say(mod, "/mute TROLL 2");
    say(adm, "/mute Mod2 1");
    EXPECT_TRUE(record("troll").contains("mute"));
    EXPECT_FALSE(record("victim").contains("mute"));
    EXPECT_TRUE(record("mod2").contains("mute"));
}

// A kick ends by itself when its time runs out, while the ban here is lifted by a command. Both
// close the connection and make login_refusal() give a reason.
TEST_F(ChatCommandsWorld, KickAndBanDisconnectAndRefuseTheNextLogin) {
    Player& adm = join("Adm", "adm", zone("olvaris"));
    Player& bob = join("Bob", "bob", zone("olvaris"));
    Player& eve = join("Eve", "eve", zone("olvaris"));
    set_flag("adm", "admin");
    std::string bob_reason;
    // Connected before the kick is sent, since the reason is given only when the connection is
    // lost. The lambda writes to a local of this test by reference.
    bob.client->manager->server_connection_lost.connect([&](std::string why, bool) { bob_reason = why; });
    say(adm, "/kick Bob 2 calme-toi");
    say(adm, "/ban Eve triche");
    // Twenty steps make half a second, so this leaves a full second for the notice to arrive and
    // the connections to close.
    world.step(40);
    EXPECT_EQ(bob_reason, "Tu es expulsé du serveur : reconnexion possible dans 2 h 00 min. Raison : calme-toi");
    EXPECT_FALSE(bob.client->manager->is_active());
    EXPECT_FALSE(eve.client->manager->is_active());
    // The login rule is asked directly, so no client has to reconnect to see the answer.
    EXPECT_EQ(moderation().login_refusal("eve", 0), "Ce compte a été banni. Raison : triche");
    EXPECT_FALSE(moderation().login_refusal("bob", 0).empty());
    // One second past the two-hour kick, so the refusal must be gone without any command lifting
    // it.
    world.clock.advance_msec(2 * 3600 * 1000 + 1000);
    EXPECT_EQ(moderation().login_refusal("bob", 0), "");
    // Lifting a ban lets the account in again.
    say(adm, "/unban eve");
    EXPECT_EQ(moderation().login_refusal("eve", 0), "");
}

// The administrator must not read a success for a sanction that a restart would lose.
TEST_F(ChatCommandsWorld, ASanctionWhoseSaveFailsIsAnsweredWithAnErrorAndStaysDirty) {
    Player& adm = join("Adm", "adm", zone("olvaris"));
    join("Bob", "bob", zone("olvaris"));
    set_flag("adm", "admin");
    // A folder where the file's temporary copy should go: no write can succeed.
    ASSERT_TRUE(engine::ensure_directory(fs::path(nm().account_store().file().string() + ".tmp")));
    forget_heard();
    say(adm, "/mute Bob 1");
    // The error takes the place of the confirmation, which is why no system line may appear as
    // well.
    EXPECT_EQ(errors(adm), std::vector<std::string>{game::CommandContext::ACCOUNTS_NOT_WRITTEN});
    EXPECT_TRUE(systems(adm).empty());
    // Still marked as changed, so the store does not take the lost write for a finished one.
    EXPECT_TRUE(nm().account_store().dirty());
}

// Durations are rounded up to the whole minute: 3 seconds read "1 min", and 3599 seconds become 60
// minutes, shown as "1 h 00 min". The hours parser only reads the number; 0.001 passes here.
TEST_F(ChatCommandsWorld, DurationsAndHours) {
    struct D {
        int64_t seconds;
        std::string text;
    } durations[] = {
        {3, "1 min"}, {3540, "59 min"}, {3599, "1 h 00 min"}, {3 * 3600, "3 h 00 min"}, {5400, "1 h 30 min"}};
    for (const D& d : durations) EXPECT_EQ(Moderation::format_duration(d.seconds), d.text) << d.seconds;
    EXPECT_EQ(Moderation::parse_hours("1,5"), 1.5);
    EXPECT_EQ(Moderation::parse_hours("0.001"), 0.001);
    // Only digits with at most one decimal mark are a number. Signs, units and exponents are
    // refused, as are "nan" and "inf", which the standard C++ conversions would accept.
    for (const char* bad : {"", ".", "1.2.3", "+1", "1 h", "nan", "inf", "1e2"})
        EXPECT_FALSE(Moderation::parse_hours(bad).has_value()) << bad;
}

// Amounts of money or levels outside their range are refused outright, while an item count that is
// too high is lowered to 100 and the gift still goes through.
TEST_F(ChatCommandsWorld, GivesAreBoundedAndNeverOverflow) {
    Player& adm = join("Adm", "adm", zone("olvaris"));
    Player& bob = join("Bob", "bob", zone("olvaris"));
    set_flag("adm", "admin");
    game::PlayerCharacter* target = avatar(*server, bob.peer);
    const int64_t before = target->inventory().sivres;
    // The first amount has 20 digits and exceeds even an unsigned 64-bit integer (about 1.8e19),
    // so it must be refused without wrapping round to a small valid number. 100000001 and 1001 are
    // each one past their limit.
    struct Case {
        std::string line, error;
    } refusals[] = {
        {"/give Bob sivres 99999999999999999999", "Montant invalide (entre 1 et 100000000)."},
        {"/give Bob sivres 100000001", "Montant invalide (entre 1 et 100000000)."},
        {"/give Bob sivres -5", "Montant invalide (entre 1 et 100000000)."},
        {"/give Bob parangon 1001", "Nombre de niveaux de parangon invalide (entre 1 et 1000)."},
        {"/give Bob bonbons 3", "Type inconnu \"bonbons\" : xp, sivres, item ou parangon."},
        {"/give Zed xp 5", "Aucun joueur connecté nommé \"Zed\"."},
        {"/give Bob item zzzinexistant", "Aucun objet ne correspond à \"zzzinexistant\"."},
    };
    for (const Case& c : refusals) {
        forget_heard();
        say(adm, c.line);
        EXPECT_EQ(errors(adm), std::vector<std::string>{c.error}) << c.line;
    }
    // Checked once after all the refusals: a single one that had paid out would move the balance.
    EXPECT_EQ(target->inventory().sivres, before);
    forget_heard();
    say(adm, "/give Bob sivres 1000");
    EXPECT_EQ(target->inventory().sivres, before + 1000);
    EXPECT_EQ(systems(bob), std::vector<std::string>{"Un administrateur t'a donné 1000 sivres."});
    // Items of every subfolder; a huge count is held to the most.
    forget_heard();
    // The words are a search, not the exact name: "cosmetique corvelin" finds "Cape de Corvelin",
    // and without a count one is given. In the next line the name has several words and only the
    // last one is the count.
    say(adm, "/give Bob item cosmetique corvelin");
    say(adm, "/give Bob item Plume de Corvelin 99999999999999999999");
    // The streamed text is evaluated only when the check fails, and then the list has at least one
    // entry, so the index is valid.
    EXPECT_TRUE(errors(adm).empty()) << errors(adm)[0];
    EXPECT_EQ(systems(adm), (std::vector<std::string>{"1 × Cape de Corvelin donné(s) à Bob.",
                                                      "100 × Plume de Corvelin donné(s) à Bob."}));
}

// Covers the cut and the duplicate rule for titles, then the cap, the placing and the removal of
// spawned monsters.
TEST_F(ChatCommandsWorld, TitlesSpawnsAndKillAll) {
    Player& adm = join("Adm", "adm", zone("olvaris"));
    Player& bob = join("Bob", "bob", zone("olvaris"));
    set_flag("adm", "admin");
    // Fifty letters, cut to 40 when given. The second gift is the same title once cut, so it
    // brings one error and the list keeps a single entry.
    const std::string long_title(50, 'x');
    say(adm, "/titre Bob " + long_title);
    say(adm, "/titre Bob " + long_title);
    game::PlayerCharacter* target = avatar(*server, bob.peer);
    ASSERT_EQ(target->progression().titles.size(), 1u);
    EXPECT_EQ(target->progression().titles[0], std::string(40, 'x'));
    EXPECT_EQ(errors(adm).size(), 1u);

    // A monster template written for this test alone. Its file name has an underscore where the
    // command below types a space.
    test::write_raw(data.path / "Scenes/monstre/gobelin_test.json",
                    R"({"version": 1, "root": {"class": "Monster", "name": "Gobelin", "groups": ["enemies"],
                        "children": [{"class": "MonsterAI", "name": "AI"},
                                     {"class": "CharacterStats", "name": "CharacterStats",
                                      "fields": {"max_vitality": 100}}]}})");
    game::PlayerCharacter* own = avatar(*server, adm.peer);
    // A known position for the administrator, so that the distance of each monster can be measured
    // from it.
    own->set_global_position({500, 500});
    forget_heard();
    // The quotes hold the two-word name together, apart from the count. Fifty are asked for and 20
    // appear.
    say(adm, "/spawn \"gobelin test\" 50");
    ASSERT_EQ(systems(adm).size(), 1u) << (errors(adm).empty() ? "" : errors(adm)[0]);
    // rfind() from position 0 can only match at the start, so this checks the count and leaves the
    // monster's name open.
    EXPECT_EQ(systems(adm)[0].rfind("20 × ", 0), 0u);
    int standing = 0;
    for (int i = 0; i < nm().monsters_root->child_count(); ++i) {
        engine::Node* monster = nm().monsters_root->child(i);
        // Only monsters carrying the spawn mark are counted; whatever else stands under the root
        // is passed over.
        if (!monster->has_meta(game::AdminCommands::ADMIN_SPAWN_META)) continue;
        ++standing;
        const engine::Vec2 offset =
            dynamic_cast<engine::WorldNode*>(monster)->global_position() - engine::Vec2{500, 500};
        // They stand on a circle around the administrator, so the length of the offset is compared
        // and not its direction.
        EXPECT_NEAR(offset.length(), game::AdminCommands::ADMIN_SPAWN_DISTANCE, 1.0);
    }
    EXPECT_EQ(standing, 20);
    forget_heard();
    say(adm, "/killall");
    EXPECT_EQ(systems(adm), std::vector<std::string>{"20 monstre(s) tué(s) dans la zone."});
}

// The key is lower case without accents; underscores, hyphens and apostrophes become spaces, and
// the ends are trimmed. "L'Île" thus gives "l ile", two words.
TEST_F(ChatCommandsWorld, ZoneSearchKeysFoldAccentsAndPunctuation) {
    struct Case {
        std::string text, key;
    } cases[] = {{"  Péninsule_des-Gelées ", "peninsule des gelees"}, {"L'Île", "l ile"}, {"ZELUNGA", "zelunga"}};
    for (const Case& c : cases) EXPECT_EQ(game::AdminCommands::zone_search_key(c.text), c.key) << c.text;
}

// First the rule on two accounts sharing an address, then the address log with its bound and its
// save.
TEST_F(ChatCommandsWorld, OneAccountInPlayPerAddressUnlessExcepted) {
    Player& ana = join("Ana", "ana", zone("olvaris"));
    Player& bob = join("Bob", "bob", zone("olvaris"));
    Player& adm = join("Adm", "adm", zone("olvaris"));
    set_flag("adm", "admin");
    game::IpLog& ip = moderation().ip_log();
    addresses = {{ana.peer, "203.0.113.7"}, {bob.peer, "203.0.113.7"}, {adm.peer, "::1"}};
    // Ana is already in play from the same address, so Bob is refused. Adm shares his with nobody.
    EXPECT_EQ(ip.ip_play_refusal("bob", bob.peer), game::IpLog::PLAY_REFUSAL);
    EXPECT_EQ(ip.ip_play_refusal("adm", adm.peer), "");
    // The command is a toggle: the first call excepts Bob's account, the second takes the
    // exception away and the refusal returns.
    say(adm, "/ipok bob");
    EXPECT_EQ(ip.ip_play_refusal("bob", bob.peer), "");
    say(adm, "/ipok bob");
    EXPECT_EQ(ip.ip_play_refusal("bob", bob.peer), game::IpLog::PLAY_REFUSAL);
    // The log: logged on authentication, bounded per address, written by the save tick.
    for (int i = 0; i < 40; ++i) {
        addresses[1000 + i] = "198.51.100.1";
        ip.log_account_ip("guest" + std::to_string(i), 1000 + i);
    }
    EXPECT_EQ(ip.log()["198.51.100.1"].size(), game::IpLog::MAX_ACCOUNTS_PER_ADDRESS);
    // Twelve steps are 300 ms, enough for the save tick to write the log and clear its changed
    // mark.
    world.step(12);
    EXPECT_TRUE(fs::exists(engine::user_dir() / game::IpLog::IP_LOG_FILE));
    EXPECT_FALSE(ip.dirty());
    // The whole text must be an address; one followed by anything more is not valid.
    EXPECT_FALSE(game::IpLog::valid_ip("203.0.113.7&x=1"));
}

TEST_F(ChatCommandsWorld, OperatorTextIsCleanUtf8) {
    // The byte order mark and the final newline are dropped, each control character becomes a
    // space, and a byte that is not UTF-8 becomes U+FFFD (EF BF BD). The literals are split
    // because "b" is a hexadecimal digit and would otherwise be read as part of the escape before
    // it.
    struct Case {
        std::string raw, clean;
    } cases[] = {
        {"\xEF\xBB\xBFRedémarrage\n", "Redémarrage"},
        {"a\x01"
         "b\tc",
         "a b c"},
        {"bad\xFF"
         "byte",
         "bad\xEF\xBF\xBD"
         "byte"},
    };
    for (const Case& c : cases) EXPECT_EQ(game::ServerBroadcasts::clean_operator_text(c.raw), c.clean);
}

// Both operator files are driven by hand here: the announcement by calling its check, the
// maintenance by the command that creates and removes its file.
TEST_F(ChatCommandsWorld, AnAnnouncementIsSentOnceSettledAndMaintenanceKeepsOutNonAdmins) {
    Player& ana = join("Ana", "ana", zone("olvaris"));
    Player& adm = join("Adm", "adm", zone("olvaris"));
    set_flag("adm", "admin");
    game::ServerBroadcasts& files = moderation().broadcasts();
    const fs::path announce = files.announce_path();
    ASSERT_EQ(announce.parent_path(), operator_dir.path);
    test::write_raw(announce, std::string(500, 'a'));
    files.check_announce_file();  // too fresh: maybe still being written
    EXPECT_TRUE(fs::exists(announce));
    // Makes the file five seconds old. The system's file clock is used because the first check
    // judged a file it had just stamped.
    fs::last_write_time(announce, fs::file_time_type::clock::now() - std::chrono::seconds(5));
    files.check_announce_file();
    // The second check finds no file left, so Ana must still count a single global line.
    files.check_announce_file();
    world.step(4);
    EXPECT_FALSE(fs::exists(announce));
    ASSERT_EQ(texts(ana, "global").size(), 1u);
    // The 500 letters written are cut to 400.
    EXPECT_EQ(texts(ana, "global")[0].size(), 400u);

    say(adm, "/maintenance on Mise à jour");
    // A second for the non-administrators to be disconnected; the words typed after "on" then
    // become the login refusal.
    world.step(40);
    EXPECT_FALSE(ana.client->manager->is_active());
    EXPECT_TRUE(adm.client->manager->is_active());
    EXPECT_EQ(moderation().login_refusal("ana", 0), "Mise à jour");
    EXPECT_EQ(moderation().login_refusal("adm", 0), "");
    forget_heard();
    say(adm, "/maintenance off");
    EXPECT_EQ(systems(adm), std::vector<std::string>{"Maintenance : aucune, connexions ouvertes à tous"});
    // Ending maintenance removes its file, and the same account is let in again at once.
    EXPECT_FALSE(fs::exists(files.maintenance_path()));
    EXPECT_EQ(moderation().login_refusal("ana", 0), "");
}

}  // namespace
}  // namespace velmora::testing

namespace velmora::testing {
namespace {

// Adds characters saved straight into the hosted folder, so a transfer can be tested between
// accounts with nobody connected on them.
class CharacterTransferWorld : public ChatCommandsWorld {
protected:
    // A hosted character of `owner` named `name`; its id.
    std::string hosted(const std::string& owner, const std::string& name, engine::Variant team = nullptr) {
        game::SaveManager& saves = nm().save_manager();
        engine::Variant record = saves.create_character(name, "brask", "male", game::SaveManager::hosted_save_dir());
        const std::string id = record["id"].get<std::string>();
        record["owner"] = owner;
        // A marker amount, to see that the character's belongings survive the move.
        record["sivres"] = 77;
        // Without a team the key is left out altogether, not stored as null.
        if (!team.is_null()) record["hero_team"] = team;
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(saves.save_character_data(id, record, game::SaveManager::hosted_save_dir()));
        // Ids are made of the class and the second: the next one needs another second.
        world.clock.advance_msec(1000);
        return id;
    }
    // Loads the character again at each call, so checks made before and after a command do not
    // share one record.
    engine::Variant saved(const std::string& id) {
        return game::SaveManager::load_character(id, game::SaveManager::hosted_save_dir());
    }
};

// A transfer changes the owner in the character's save, takes its id out of the teams that stay
// behind and updates the roster.
TEST_F(CharacterTransferWorld, ACharacterMovesWithItsBagAndLeavesTheSourcesTeams) {
    Player& adm = join("Adm", "adm", zone("olvaris"));
    set_flag("adm", "admin");
    nm().account_store().set_record("src", engine::Variant{{"password", "x"}});
    nm().account_store().set_record("dst", engine::Variant{{"password", "x"}});
    const std::string moved = hosted("src", "Brisquet");
    const std::string leader = hosted("src", "Meneur", engine::Variant::array({moved}));
    const std::string lou = hosted("src", "Lou");
    hosted("src", "lou");

    // "LOU" matches both "Lou" and "lou" without being spelled like either, so it is cancelled;
    // "Lou" typed exactly goes through at the end. An extra word is refused as a usage error, as a
    // missing one is.
    struct Case {
        std::string line, error;
    } refusals[] = {
        {"/transfert src Brisquet", game::CharacterTransfer::USAGE},
        {"/transfert src Brisquet dst de trop", game::CharacterTransfer::USAGE},
        {"/transfert zzz Brisquet dst", "Compte introuvable : zzz"},
        {"/transfert src Brisquet src", "Le personnage est déjà sur le compte src."},
        {"/transfert src Nobody dst",
         "src n'a aucun personnage nommé « Nobody ». Ses personnages : Brisquet, Meneur, Lou, lou"},
        {"/transfert src LOU dst", "src a plusieurs personnages nommés « LOU » : transfert annulé."},
    };
    for (const Case& c : refusals) {
        forget_heard();
        say(adm, c.line);
        EXPECT_EQ(errors(adm), std::vector<std::string>{c.error}) << c.line;
    }
    // A played character stays; a failed write changes nothing.
    nm().lock_character(moved, 999);
    forget_heard();
    say(adm, "/transfert src Brisquet dst");
    EXPECT_EQ(errors(adm),
              std::vector<std::string>{"Brisquet est en jeu : il doit d'abord revenir à l'écran des personnages."});
    nm().unlock_character(moved, 999);
    // A folder in place of the save's temporary file makes that one write fail.
    const fs::path blocker = game::SaveManager::hosted_save_dir() / (moved + ".json.tmp");
    ASSERT_TRUE(engine::ensure_directory(blocker));
    forget_heard();
    say(adm, "/transfert src Brisquet dst");
    EXPECT_EQ(errors(adm), std::vector<std::string>{game::CharacterTransfer::WRITE_FAILED});
    EXPECT_EQ(engine::variant_string(saved(moved), "owner"), "src");
    // The leader's team is checked with the owner because the move touches both saves, and a
    // failure must leave neither changed.
    EXPECT_EQ(saved(leader)["hero_team"].size(), 1u);
    // The blocker has to go before the next attempt; fs::remove() deletes a folder only when it is
    // empty.
    fs::remove(blocker);

    forget_heard();
    say(adm, "/transfert SRC Brisquet DST");
    ASSERT_TRUE(errors(adm).empty()) << errors(adm)[0];
    EXPECT_EQ(engine::variant_string(saved(moved), "owner"), "dst");
    EXPECT_EQ(engine::variant_int(saved(moved), "sivres"), 77);
    // The leader stays on src, so the id of a hero now owned by dst may not remain in its team.
    EXPECT_TRUE(saved(leader)["hero_team"].empty());
    // The roster must list the character under its new account without a restart.
    const auto listed = nm().roster().roster_summaries("dst");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(engine::variant_string(listed[0], "id"), moved);
    // The same letter case settles two names that differ only by it.
    forget_heard();
    say(adm, "/transfert src Lou dst");
    EXPECT_TRUE(errors(adm).empty());
    EXPECT_EQ(engine::variant_string(saved(lou), "owner"), "dst");
}

}  // namespace
}  // namespace velmora::testing
