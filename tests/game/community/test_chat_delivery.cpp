// Chat delivery on a real server over the loopback network: which players hear a zone
// line, a global line, a whisper; ignore lists; system lines; the line's cleaning, cut and
// budget; item links.
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "game/community/chat_world.hpp"
#include "game/player/player_inventory.hpp"
#include "game/world/server_status.hpp"
#include "support/door_stand_ins.hpp"

namespace velmora::testing {
namespace {

using game::ChatService;

// Adds nothing to the shared world; it only gives these tests a suite name of their own.
class ChatDelivery : public ChatWorld {};

// A zone is told apart by its whole text, path and instance key together, so "path:g1", "path:g2"
// and the bare path are three zones.
TEST_F(ChatDelivery, ZoneLinesStayInTheirZonePathInstanceKeyIncluded) {
    const std::string grotte = zone("grotte_varth");
    Player& ana = join("Ana", "ana", grotte + ":g1");
    Player& bob = join("Bob", "bob", grotte + ":g1");
    Player& cyd = join("Cyd", "cyd", grotte + ":g2");
    Player& dan = join("Dan", "dan", grotte);
    Player& eve = join("Eve", "eve", zone("olvaris"));
    // Each speaker with everyone who must hear the line, the speaker included. Players missing
    // from the list must hear nothing.
    struct Case {
        Player* speaker;
        std::vector<Player*> hear;
    } cases[] = {
        {&ana, {&ana, &bob}},  // the same instance only
        {&cyd, {&cyd}},        // another instance of the same dungeon
        {&dan, {&dan}},        // the dungeon's path without a key is a zone of its own
        {&eve, {&eve}},
    };
    for (const Case& c : cases) {
        forget_heard();
        say(*c.speaker, "bonjour de " + c.speaker->name);
        // Goes through all who joined and not just the expected listeners, so a line leaking into
        // another zone fails as well.
        for (auto& p : players) {
            const bool expected = std::find(c.hear.begin(), c.hear.end(), p.get()) != c.hear.end();
            EXPECT_EQ(texts(*p, "zone").size(), expected ? 1u : 0u) << c.speaker->name << " -> " << p->name;
        }
    }
    ASSERT_EQ(ana.heard.size(), 0u);  // (cleared by the last case)
    forget_heard();
    say(ana, "salut");
    // The whole list is counted, not one channel, so an extra line of any kind would show.
    ASSERT_EQ(bob.heard.size(), 1u);
    EXPECT_EQ(bob.heard[0].sender, "Ana");
    EXPECT_EQ(bob.heard[0].text, "salut");
}

// Global lines and whispers reach a player in another zone's instance, and each refusal is told to
// the sender alone.
TEST_F(ChatDelivery, GlobalLinesAndWhispersCrossZones) {
    Player& ana = join("Ana", "ana", zone("olvaris"));
    Player& bob = join("Bob", "bob", zone("grotte_varth") + ":g3");
    say(ana, "/g tout le monde");
    EXPECT_EQ(texts(bob, "global"), std::vector<std::string>{"tout le monde"});
    EXPECT_EQ(texts(ana, "global"), std::vector<std::string>{"tout le monde"});

    // The name is matched without letter case; the echo spells it as the avatar does.
    say(ana, "/w bob psst");
    EXPECT_EQ(texts(bob, "whisper_in"), std::vector<std::string>{"psst"});
    ASSERT_EQ(texts(ana, "whisper_out").size(), 1u);
    EXPECT_EQ(ana.heard.back().sender, "Bob");

    // A whisper without text gets the same usage line as the bare command, even when the name is
    // that of a connected player.
    struct Case {
        std::string line, error;
    } refusals[] = {
        {"/w Bob", "Utilisation : /w Nom message"},
        {"/w", "Utilisation : /w Nom message"},
        {"/w Zed coucou", "Aucun joueur connecté nommé \"Zed\"."},
        {"/w Ana moi", "Tu ne peux pas t'écrire à toi-même."},
        {"/inconnue truc", "Commande inconnue : /inconnue — tape /aide pour la liste."},
        {"/", "Commande inconnue : / — tape /aide pour la liste."},
    };
    for (const Case& c : refusals) {
        forget_heard();
        say(ana, c.line);
        EXPECT_EQ(texts(ana, "error"), std::vector<std::string>{c.error}) << c.line;
        EXPECT_TRUE(bob.heard.empty()) << c.line;
    }
    // The global command with nothing after it sends and answers nothing; "/dps" belongs to
    // the client's damage meter.
    for (const char* silent : {"/g", "/g   ", "/dps 10"}) {
        forget_heard();
        say(ana, silent);
        EXPECT_TRUE(ana.heard.empty() && bob.heard.empty()) << silent;
    }
}

// Names are compared without letter case, so "bob" fits both "Bob" and "BOB". They are in
// different zones, which does not help since whispers cross zones. The refusal reaches only the
// sender, and neither Bob sees the text.
TEST_F(ChatDelivery, AWhisperToANameTwoPlayersBearIsRefused) {
    Player& ana = join("Ana", "ana", zone("olvaris"));
    Player& bob1 = join("Bob", "bob", zone("olvaris"));
    Player& bob2 = join("BOB", "robert", zone("plaine"));
    say(ana, "/w bob secret");
    EXPECT_TRUE(texts(bob1, "whisper_in").empty());
    EXPECT_TRUE(texts(bob2, "whisper_in").empty());
    ASSERT_EQ(texts(ana, "error").size(), 1u);
    EXPECT_EQ(texts(ana, "error")[0],
              "Plusieurs joueurs connectés s'appellent \"bob\" : impossible de savoir à qui écrire.");
}

// Three speakers are silenced by one entry: Bob, Rob who plays on the same account, and bob who
// only shares the name.
TEST_F(ChatDelivery, IgnoreListsSilenceAnAccountAndANameAndAreSavedByTheTick) {
    Player& ana = join("Ana", "ana", zone("olvaris"));
    Player& bob = join("Bob", "bob", zone("olvaris"));
    Player& bob_alt = join("Rob", "bob", zone("olvaris"));     // another character of Bob's account
    Player& other_bob = join("bob", "bobby", zone("plaine"));  // another account bearing the name
    // Lets the writes caused by the joins finish first, so that they do not mix with the one the
    // ignore command asks for.
    nm().account_store().settle_writes();
    say(ana, "/ignorer Bob");
    ASSERT_EQ(texts(ana, "system").size(), 1u);
    EXPECT_NE(texts(ana, "system")[0].find("Tu ignores désormais Bob"), std::string::npos);
    // The toggle marks the file; the save tick writes it.
    world.step(12);
    auto saved = engine::read_json(nm().account_store().file());
    ASSERT_TRUE(saved.has_value());
    // The entry holds the account, and that is how Rob is covered without being named.
    EXPECT_EQ((*saved)["ana"]["ignored"][0]["account"], "bob");

    forget_heard();
    say(bob, "zone");
    say(bob_alt, "zone aussi");
    say(bob, "/g global");
    say(other_bob, "/g moi aussi");
    EXPECT_TRUE(texts(ana, "zone").empty());
    EXPECT_TRUE(texts(ana, "global").empty());
    // Rob hears Bob's global line and the one from the other bob: the list filters for Ana alone.
    EXPECT_EQ(texts(bob_alt, "global").size(), 2u);  // the others still hear
    say(bob, "/w Ana hé");
    EXPECT_TRUE(texts(ana, "whisper_in").empty());
    // A whisper that is not delivered is reported to its sender, unlike the zone and global lines,
    // which are dropped for Ana without a word.
    EXPECT_EQ(texts(bob, "error"), std::vector<std::string>{"Ana ne reçoit pas tes messages."});

    // System lines ignore the list; the add command on a listed name takes it off.
    forget_heard();
    chat().deliver_system_message(ana.peer, "Annonce.");
    world.step(4);
    EXPECT_EQ(texts(ana, "system"), std::vector<std::string>{"Annonce."});
    // Typed in lower case, yet the answer says "Bob": the name shown is the one kept in the list.
    say(ana, "/ignorer bob");
    EXPECT_EQ(texts(ana, "system").back(), "Tu n'ignores plus Bob.");
    say(bob, "re");
    EXPECT_EQ(texts(ana, "zone"), std::vector<std::string>{"re"});
    say(ana, "/ignores");
    // The single removal lifted everything; no second entry remains for the other account.
    EXPECT_EQ(texts(ana, "system").back(), "Tu n'ignores personne.");
    say(ana, "/ignorer Ana");
    EXPECT_EQ(texts(ana, "error").back(), "Tu ne peux pas t'ignorer toi-même.");
}

// The lines are sent by calling the server's entry point directly, so the cleaning and the cut
// seen here are those of the server, not of the client.
TEST_F(ChatDelivery, TheLineIsCleanedAndCutAtCodePoints) {
    Player& ana = join("Ana", "ana", zone("olvaris"));
    Player& bob = join("Bob", "bob", zone("olvaris"));
    // 250 letters of two bytes each, sent as they are: every receiver gets 200 letters.
    std::string long_line;
    // 500 bytes in all. A cut that counted bytes would stop at 200 bytes, or 100 letters; counting
    // code points keeps 200 letters in 400 bytes.
    for (int i = 0; i < 250; ++i) long_line += "é";
    ana.client->session.call_remote_to(1, ana.client->manager, "_request_chat_message", long_line);
    world.step(20);
    ASSERT_EQ(texts(bob, "zone").size(), 1u);
    std::string expected;
    for (int i = 0; i < 200; ++i) expected += "é";
    EXPECT_EQ(texts(bob, "zone")[0], expected);

    // Each control or direction character becomes one space and the text around it stays: after
    // the escape character goes, "[31m" is plain text. The last row types the markers of an item
    // link by hand; without them receivers have no link to read.
    struct Case {
        std::string sent, heard;
    } cases[] = {
        {"a\tb\x1b[31mc", "a b [31mc"},
        {"x\x7fy", "x y"},
        {"d\xc2\x85"
         "e",
         "d e"},  // NEL, a C1 control
        {"gauche\xe2\x80\xae"
         "droite",
         "gauche droite"},                             // a direction override
        {"i\xe2\x81\xa6solé\xe2\x81\xa9", "i solé "},  // an isolate and its end
        {"lien\x01{\"template_path\":\"x\"}\x02", "lien {\"template_path\":\"x\"} "},
    };
    for (const Case& c : cases) {
        forget_heard();
        ana.client->session.call_remote_to(1, ana.client->manager, "_request_chat_message", c.sent);
        // Half a second between cases also earns back the one line each case spends, so the budget
        // does not run out during the loop.
        world.step(20);
        EXPECT_EQ(texts(bob, "zone"), std::vector<std::string>{c.heard}) << c.sent;
    }
    // Command arguments are cleaned as well: the whisper's text carries no control.
    forget_heard();
    // The literal is split because "d" is a hexadecimal digit and would be taken into the escape.
    say(ana,
        "/w Bob un\x1b"
        "deux");
    EXPECT_EQ(texts(bob, "whisper_in"), std::vector<std::string>{"un deux"});
    // A text that is not a string reaches nobody.
    forget_heard();
    ana.client->session.call_remote_to(1, ana.client->manager, "_request_chat_message", 42);
    world.step(20);
    EXPECT_TRUE(bob.heard.empty());
}

// Two mebibytes in one line must come out as the same 200 letters as any other long line.
TEST_F(ChatDelivery, AHugeTextIsCutBeforeAnythingReadsIt) {
    Player& ana = join("Ana", "ana", zone("olvaris"));
    Player& bob = join("Bob", "bob", zone("olvaris"));
    const std::string huge(2 * 1024 * 1024, 'a');
    ana.client->session.call_remote_to(1, ana.client->manager, "_request_chat_message", huge);
    world.step(20);
    ASSERT_EQ(texts(bob, "zone").size(), 1u);
    EXPECT_EQ(texts(bob, "zone")[0], std::string(200, 'a'));
    // The sender is told what the limit kept; a line within it hears nothing of the kind.
    EXPECT_EQ(texts(ana, "error"),
              std::vector<std::string>{engine::format_text(game::NetworkManager::CHAT_CUT_MESSAGE, 200)});
    forget_heard();
    // Exactly 200 letters: the limit is included, so nothing is cut and no notice is sent.
    ana.client->session.call_remote_to(1, ana.client->manager, "_request_chat_message", std::string(200, 'b'));
    world.step(20);
    EXPECT_TRUE(texts(ana, "error").empty());
}

// The budget holds five lines when full and refills with time.
TEST_F(ChatDelivery, TheBudgetAllowsABurstThenAFewLinesASecond) {
    Player& ana = join("Ana", "ana", zone("olvaris"));
    Player& bob = join("Bob", "bob", zone("olvaris"));
    // All eight are sent before the world steps, so nothing refills in between: five pass, and the
    // other three each bring an error.
    for (int i = 0; i < 8; ++i) ana.client->manager->send_chat_message("ligne " + std::to_string(i));
    world.step(2);
    EXPECT_EQ(texts(bob, "zone").size(), 5u);
    EXPECT_EQ(texts(ana, "error").size(), 3u);
    EXPECT_EQ(texts(ana, "error")[0], ChatService::TOO_FAST_MESSAGE);
    // Commands spend the same budget.
    forget_heard();
    world.step(20);  // half a second: one line more
    ana.client->manager->send_chat_message("/g une");
    ana.client->manager->send_chat_message("/g deux");
    // Two steps are only 50 ms, too short to earn a second line, so one of the two commands is
    // refused.
    world.step(2);
    EXPECT_EQ(texts(bob, "global").size(), 1u);
    EXPECT_EQ(texts(ana, "error").size(), 1u);
}

// "{i:N}" becomes a link when N is the uid of an item the sender carries or wears. Otherwise the
// typed text stays in the line.
TEST_F(ChatDelivery, ItemLinksShowTheSendersOwnItemsThreeAtMost) {
    Player& ana = join("Ana", "ana", zone("olvaris"));
    Player& bob = join("Bob", "bob", zone("olvaris"));
    game::PlayerInventory* bag = game::PlayerInventory::of(avatar(*server, ana.peer));
    ASSERT_NE(bag, nullptr);
    auto item = game::ItemData::load_template("Items/poudres/poudre_mineure");
    ASSERT_NE(item, nullptr);
    // Four copies of one template, told apart by uid alone: three go in the bag and the fourth is
    // worn.
    game::ItemData a = *item, b = *item, c = *item, d = *item;
    a.uid = 11;
    b.uid = 12;
    c.uid = 13;
    d.uid = 14;
    bag->items = {a, b, c};
    bag->equipped["arme"] = d;
    // A link opens with the character 0x01, so counting it counts the links. Cleaning takes that
    // character out of typed text, so those found were put there by the server.
    const auto links = [](const std::string& text) {
        return static_cast<int>(std::count(text.begin(), text.end(), '\x01'));
    };
    // The fourth token is left as typed although uid 14 exists, because three links are the most a
    // line may hold. Twelve digits are still read as a uid, thirteen are not, and neither one
    // belongs to the sender.
    struct Case {
        std::string sent;
        int links;
        std::string kept;  // typed text still in the line
    } cases[] = {
        {"{i:11} {i:14}", 2, ""},                   // bag and equipment
        {"{i:11}{i:12}{i:13}{i:14}", 3, "{i:14}"},  // the fourth stays as typed
        {"{i:99}", 0, "{i:99}"},                    // not the sender's
        {"{i:0}", 0, "{i:0}"},
        {"{i:1234567890123}", 0, "{i:1234567890123}"},  // 13 digits: no token
        {"{i:999999999999}", 0, "{i:999999999999}"},    // 12 digits, in range, nobody's
    };
    for (const Case& k : cases) {
        forget_heard();
        say(ana, k.sent);
        ASSERT_EQ(texts(bob, "zone").size(), 1u) << k.sent;
        const std::string got = texts(bob, "zone")[0];
        EXPECT_EQ(links(got), k.links) << k.sent;
        // An empty string means there is no leftover text to look for, since find("") would
        // succeed on any line.
        if (!k.kept.empty()) {
            EXPECT_NE(got.find(k.kept), std::string::npos) << k.sent;
        }
    }
    // The chat export reads the link as the item's name.
    const std::string expanded = chat().expand_item_links("vois {i:11} !", *avatar(*server, ana.peer));
    EXPECT_EQ(ChatService::readable_chat_text(expanded), "vois [" + item->item_name + "] !");
    // What stands between the markers is not JSON, so no name can be read and a general word takes
    // its place.
    EXPECT_EQ(ChatService::readable_chat_text("a\x01pas du json\x02z"), "a[objet]z");
}

// The list goes only to players who are logged in, with zones under their display names, and a
// second request within the second is dropped without an answer.
TEST_F(ChatDelivery, TheSocialListAnswersLoggedInPlayersOncePerSecond) {
    Player& ana = join("Ana", "ana", zone("grotte_varth") + ":g2");
    join("Bob", "bob", zone("olvaris"));
    GamePeer* stranger = connect();  // connected, never logged in
    int lists = 0;
    engine::Variant last;
    ana.client->manager->social_list_received.connect([&](engine::Variant list) {
        ++lists;
        last = list;
    });
    // A counter of its own, so that an answer sent to the stranger cannot be taken for Ana's.
    int stranger_lists = 0;
    stranger->manager->social_list_received.connect([&](engine::Variant) { ++stranger_lists; });
    ana.client->manager->request_social_list();
    // The stranger's request goes straight to the server, so it is the server's own check that
    // must leave it unanswered.
    stranger->session.call_remote_to(1, stranger->manager, "_request_social_list");
    world.step(4);
    EXPECT_EQ(stranger_lists, 0);
    // ASSERT stops the test here, since the lines below index into the list that was received.
    ASSERT_EQ(lists, 1);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0]["name"], "Ana");
    EXPECT_EQ(last[0]["zone"], "Grotte de Varth");  // the instance key is no part of the name
    EXPECT_EQ(last[1]["zone"], "Olvaris");
    ana.client->manager->request_social_list();  // 100 ms later: dropped
    world.step(4);
    EXPECT_EQ(lists, 1);
    // A full second, after which the next request is answered again.
    world.step(40);
    ana.client->manager->request_social_list();
    world.step(4);
    EXPECT_EQ(lists, 2);
}

// Two entries for three lines typed: one zone line and one global line, kept in the order they
// were said.
TEST_F(ChatDelivery, ZoneAndGlobalLinesReachTheChatExport) {
    Player& ana = join("Ana", "ana", zone("olvaris"));
    game::ServerStatus* status = game::ServerStatus::of(nm());
    ASSERT_NE(status, nullptr);
    say(ana, "bonjour");
    say(ana, "/g à tous");
    say(ana, "/w Ana rien");  // whispers stay private
    // Must hold before the entries are read by index.
    ASSERT_EQ(status->chat_lines().size(), 2u);
    EXPECT_EQ(status->chat_lines()[0]["channel"], "zone");
    EXPECT_EQ(status->chat_lines()[1]["text"], "à tous");
}

// Covers two limits on talking: it does not count as activity, and a character bearing the
// server's name may not use the global channel.
TEST_F(ChatDelivery, TalkingNeitherKeepsAPeerActiveNorSpeaksAsTheServer) {
    Player& ana = join("Ana", "ana", zone("olvaris"));
    Player& old = join("Velmora", "ancien", zone("olvaris"));  // a name from before the rule
    // Read after both joins, so only the chat line lies between this value and the comparison.
    const int64_t active_before = nm().peer_last_activity_msec(ana.peer);
    say(ana, "je suis là");
    EXPECT_EQ(nm().peer_last_activity_msec(ana.peer), active_before);
    say(old, "/g redémarrage du serveur");
    EXPECT_TRUE(texts(ana, "global").empty());
    EXPECT_EQ(texts(old, "error"), std::vector<std::string>{"Ce nom est réservé."});
}

// Follows combat lines from the client, which groups them, through the server, which checks each
// one, to the other party members in whatever zone they are.
TEST_F(ChatDelivery, CombatLinesGoToTheRestOfThePartyCheckedAndBatched) {
    Player& ana = join("Ana", "ana", zone("olvaris"));
    Player& bob = join("Bob", "bob", zone("plaine"));
    Player& cyd = join("Cyd", "cyd", zone("olvaris"));
    const int a = ana.peer, b = bob.peer;
    auto parties = std::make_shared<testing::StandInParties>();
    // The peer numbers are captured by value. Ana and Bob each get the pair, anyone else an empty
    // party, so Cyd has nobody to share with.
    parties->members = [a, b](int peer) {
        return peer == a || peer == b ? std::vector<int>{a, b} : std::vector<int>{};
    };
    server->manager->install_doors(testing::doors_of(parties));
    // Client and server each have their own party door: this one tells Ana's client that it is in
    // a party, while the server's says who the members are.
    auto ana_party = std::make_shared<testing::StandInParties>();
    ana_party->own_in_party = true;
    ana.client->manager->install_doors(testing::doors_of(ana_party));
    struct Heard {
        std::string sender, kind, spell;
        int amount;
    };
    std::vector<Heard> by_bob, by_ana, by_cyd;
    // The vectors are captured by reference and belong to the test body, so they outlive the
    // listening clients' use of them during the steps.
    const auto listen = [](Player& p, std::vector<Heard>& into) {
        p.client->manager->combat_log_received.connect(
            [&into](std::string sender, std::string kind, int amount, std::string spell) {
                into.push_back({sender, kind, spell, amount});
            });
    };
    listen(bob, by_bob);
    listen(ana, by_ana);
    listen(cyd, by_cyd);
    int calls = 0;
    // The original hook is copied before it is replaced and then called from the replacement, so
    // batches are counted and still relayed.
    auto relay = nm().chat().hooks().resolve_combat_log;
    nm().chat().hooks().resolve_combat_log = [&calls, relay](const engine::Variant& lines, int sender) {
        ++calls;
        relay(lines, sender);
    };
    game::NetworkManager& client = *ana.client->manager;
    client.send_combat_log("damage_dealt", 120, "Frappe");
    client.send_combat_log("heal_dealt_crit", 40, "Soin");
    client.send_combat_log("damage_taken", 7, "");
    // The three lines were sent without a step between them, so they wait together and leave as
    // one batch within these 300 ms.
    world.step(12);
    EXPECT_EQ(calls, 1);  // one batch for the three
    ASSERT_EQ(by_bob.size(), 3u);
    EXPECT_EQ(by_bob[0].sender, "Ana");
    EXPECT_EQ(by_bob[1].kind, "heal_dealt_crit");
    // Ana does not get her own lines back, and Cyd, though in Ana's zone, is outside the party.
    EXPECT_TRUE(by_ana.empty() && by_cyd.empty());

    // Straight to the server, past the client's checks: only sound lines are relayed.
    by_bob.clear();
    std::string long_spell;
    for (int i = 0; i < 201; ++i) long_spell += "é";
    // Each line is judged alone: the first and the last are relayed although the six between them
    // are dropped. Amounts run from 1 to 1000000000, both included, and "9" as text is not a
    // number.
    const engine::Variant lines = engine::Variant::array({
        engine::Variant::array({"damage_dealt", 5, "ok"}),
        engine::Variant::array({"kill_all", 5, "x"}),
        engine::Variant::array({"damage_dealt", 0, "x"}),
        engine::Variant::array({"damage_dealt", 1000000001, "x"}),
        engine::Variant::array({"damage_dealt", -3, "x"}),
        engine::Variant::array({"damage_dealt", 9, long_spell}),
        engine::Variant::array({"damage_dealt", "9", "x"}),
        engine::Variant::array({"heal_dealt", 1000000000, "limite"}),
    });
    ana.client->session.call_remote_to(1, ana.client->manager, "_request_combat_log", lines);
    world.step(4);
    ASSERT_EQ(by_bob.size(), 2u);
    EXPECT_EQ(by_bob[0].spell, "ok");
    EXPECT_EQ(by_bob[1].amount, 1000000000);
    // A flood of batches is cut down to a few a second: a full budget is six.
    by_bob.clear();
    // Two seconds for the batch budget to fill up again after the sends above.
    world.step(80);
    // Each batch carries one line, so the lines Bob hears are the batches let through: 6 of 30.
    for (int i = 0; i < 30; ++i)
        ana.client->session.call_remote_to(1, ana.client->manager, "_request_combat_log",
                                           engine::Variant::array({engine::Variant::array({"damage_dealt", 1, "x"})}));
    world.step(2);
    EXPECT_EQ(by_bob.size(), 6u);
}

}  // namespace
}  // namespace velmora::testing
