// The chat panel of a client: its tabs and unread counts, its line limits, item links and
// their cards, what it sends for each channel and command, and the combat log with "/dps".
#include <gtest/gtest.h>

#include "engine/ui/ui_button.hpp"
#include "game/community/chat_panel_fixture.hpp"
#include "game/community/chat_service.hpp"

namespace velmora::testing {
namespace {

using game::ChatPanel;

// Feeds a chat panel with received messages, combat reports, typed text, clicks and frames, then
// checks what it shows and what it would send. Tests read results from two places: log_text()
// holds what the selected tab displays, while ChatPanel::lines() holds the stored lines of all
// categories. The lines, the channel, the whisper target and the links are reached through the
// class itself, so they are shared state and not one panel's own. Within a test the steps build on
// each other, so moving one changes the counts and targets checked after it.
class ChatPanelTest : public ChatPanelFixture {
protected:
    // Wraps the item's JSON between the bytes 0x01 and 0x02, the form in which a received line
    // carries an item link. Building it here lets a test receive a link without sending one first.
    static std::string link_to(const game::ItemData& item) {
        return std::string("\x01") + game::ChatService::item_link_data(item).dump() + "\x02";
    }
    std::shared_ptr<const game::ItemData> powder() {
        return game::ItemData::load_template("Items/poudres/poudre_mineure");
    }
};

TEST_F(ChatPanelTest, LinesGoToTheirTabsAndCountWhileUnseen) {
    panel->select_tab("combat");
    // With the combat tab selected, a party line raises only the party count. "Général" stays
    // without a number although it displays party lines too, as the "encore" line shows further
    // down.
    panel->on_chat_message_received("party", "Ana", "en route");
    EXPECT_EQ(panel->tab_label("party"), "Groupe (1)");
    EXPECT_EQ(panel->tab_label("general"), "Général");
    panel->select_tab("party");
    EXPECT_EQ(panel->tab_label("party"), "Groupe");
    EXPECT_EQ(ChatPanel::channel(), "party");  // the party tab also picks the party channel
    panel->on_chat_message_received("global", "Bob", "salut");
    EXPECT_EQ(panel->tab_label("general"), "Général (1)");
    panel->select_tab("general");
    panel->on_chat_message_received("party", "Ana", "encore");
    // The line was already visible under "Général", the selected tab, so it does not count as
    // unread for the party tab.
    EXPECT_EQ(panel->tab_label("party"), "Groupe");
    EXPECT_NE(log_text().find("[Groupe] Ana : encore"), std::string::npos);

    panel->select_tab("combat");
    // The combat tab is selected so that each whisper stays unseen. The message with i = 98 is the
    // 99th and still gives an exact number; the 100th turns the label into "99+".
    for (int i = 0; i < 100; ++i) {
        panel->on_chat_message_received("whisper_in", "Cyd", "mot " + std::to_string(i));
        if (i == 98) {
            EXPECT_EQ(panel->tab_label("whisper"), "Privé (99)");
        }
    }
    EXPECT_EQ(panel->tab_label("whisper"), "Privé (99+)");
    // Server and system lines show under "Général" only; a "[b]" from a player stays text.
    panel->select_tab("general");
    panel->on_chat_message_received("zone", "Ana", "[b]gras[/b]");
    EXPECT_NE(log_text().find("Ana : [b]gras[/b]"), std::string::npos);
}

TEST_F(ChatPanelTest, The201stChatLineDropsTheOldestAndItsLink) {
    auto item = powder();
    ASSERT_NE(item, nullptr);
    // The combat line comes first on purpose: it is the oldest line of all, yet the limit for chat
    // lines must not remove it.
    panel->on_combat_dealt("damage_dealt", "", 7, "Frappe");
    panel->on_chat_message_received("zone", "Ana", "vois " + link_to(*item));
    ASSERT_EQ(ChatPanel::lines().size(), 2u);
    // Index 1 is the chat line, behind the combat line. The link's number is kept so that it can
    // be looked up again after its line is gone.
    const int link = ChatPanel::lines()[1].links.at(0);
    EXPECT_NE(ChatPanel::linked_item(link), nullptr);
    // With the "vois" line this makes 201 chat lines, one over the limit of 200, so exactly that
    // oldest chat line goes.
    for (int i = 0; i < 200; ++i) panel->on_chat_message_received("zone", "Bob", "ligne " + std::to_string(i));
    EXPECT_EQ(ChatPanel::lines().size(), 201u);  // 200 chat lines and the combat line
    EXPECT_TRUE(ChatPanel::lines().front().combat);
    // The item is dropped together with its line, and a number that has outlived it gives null.
    EXPECT_EQ(ChatPanel::linked_item(link), nullptr);
    // The combat line is stored but is not a paragraph of the tab shown, hence 200 here against
    // 201 stored lines.
    EXPECT_EQ(panel->log().paragraph_count(), 200);
    EXPECT_EQ(log_text().find("vois"), std::string::npos);
}

TEST_F(ChatPanelTest, AClickOnAnItemLinkOpensItsCard) {
    auto item = powder();
    ASSERT_NE(item, nullptr);
    panel->on_chat_message_received("zone", "Ana", "regarde " + link_to(*item) + " !");
    const std::string shown = "[" + game::Loc::t(item->item_name) + "]";
    EXPECT_NE(log_text().find("regarde " + shown + " !"), std::string::npos);
    ASSERT_TRUE(click_log_text(game::Loc::t(item->item_name)));
    ASSERT_NE(panel->item_card(), nullptr);
    // A broken link vanishes with its marks; the rest of the line shows.
    panel->on_chat_message_received("zone", "Ana", "a\x01{pas json\x02z");
    EXPECT_NE(log_text().find("Ana : az"), std::string::npos);
}

TEST_F(ChatPanelTest, TheSameLineWithinASecondShowsOnce) {
    panel->on_chat_message_received("whisper_in", "Ana", "coucou");
    // The repeat comes 500 ms after the first line and is dropped. The next one comes 1500 ms
    // after the first and is shown.
    frame(500);
    panel->on_chat_message_received("whisper_in", "Ana", "coucou");
    EXPECT_EQ(ChatPanel::lines().size(), 1u);
    frame(1000);
    panel->on_chat_message_received("whisper_in", "Ana", "coucou");
    // Same text at the same moment but from another sender, so it is not a repeat: one early line
    // from Ana, one later, and Bob's make three.
    panel->on_chat_message_received("whisper_in", "Bob", "coucou");
    EXPECT_EQ(ChatPanel::lines().size(), 3u);
}

TEST_F(ChatPanelTest, WhatIsSentDependsOnTheChannelAndTheCommand) {
    // Offline, the echo shows each text as it would have gone to the server.
    const auto last_line = [] { return ChatPanel::lines().back().text; };
    // Nobody has whispered yet, so both the reply command and the whisper channel lack an
    // addressee. Each answers with a hint, and this must be checked before the first whisper
    // arrives below.
    type_and_send("/r salut");
    EXPECT_NE(last_line().find("Personne ne t'a encore écrit en privé."), std::string::npos);
    panel->set_channel("whisper");
    type_and_send("à qui ?");
    EXPECT_NE(last_line().find("Clique sur un pseudo dans le chat pour choisir à qui écrire."), std::string::npos);

    panel->on_chat_message_received("whisper_in", "Jean Luc", "bonjour");
    // Two names are remembered separately: the whisper channel keeps Jean Luc, the first sender,
    // while "/r" answers Bob, the latest one. The cases below rely on both.
    panel->on_chat_message_received("whisper_in", "Bob", "hé");
    EXPECT_EQ(ChatPanel::whisper_target(), "Jean Luc");  // the first sender stays the target
    EXPECT_EQ(panel->channel_label(3), "Privé : Jean Luc");
    // The channel adds its prefix only to plain text: "/p direct" typed in the global channel goes
    // out unchanged. Only "/r" alone or followed by a space is rewritten, so "/R merci" and
    // "/dpsx" pass as typed. Names are quoted because one such as "Jean Luc" contains a space.
    struct Case {
        std::string channel, typed, sent;
    } cases[] = {
        {"zone", "bonjour", "bonjour"},           {"global", "bonjour", "/g bonjour"},
        {"party", "bonjour", "/p bonjour"},       {"whisper", "bonjour", "/w \"Jean Luc\" bonjour"},
        {"zone", "/r merci", "/w \"Bob\" merci"}, {"zone", "/r", "/w \"Bob\" "},
        {"zone", "/R merci", "/R merci"},         {"zone", "/dpsx", "/dpsx"},
        {"global", "/p direct", "/p direct"},
    };
    for (const Case& c : cases) {
        panel->set_channel(c.channel);
        // The added spaces must be trimmed before the text is examined. "  /r " becomes "/r" and
        // is sent as a whisper to Bob with an empty message, which leaves the space after the
        // name.
        type_and_send("  " + c.typed + " ");
        EXPECT_EQ(last_line(), "[color=#c9a86a]Moi[/color] : " + ChatPanel::escape(c.sent))
            << c.channel << " " << c.typed;
        EXPECT_EQ(panel->input().text(), "");
    }
    // A whisper typed by hand makes its addressee the target once the server echoes it.
    panel->on_chat_message_received("whisper_out", "Bob", "salut");
    EXPECT_EQ(ChatPanel::whisper_target(), "Bob");
    EXPECT_EQ(panel->channel_label(3), "Privé : Bob");
}

TEST_F(ChatPanelTest, ItemLinksInsertedAreEncodedThreeAtMost) {
    auto item = powder();
    ASSERT_NE(item, nullptr);
    game::ItemData items[4] = {*item, *item, *item, *item};
    for (int i = 0; i < 4; ++i) {
        // The uid is what the encoded link carries and the name is what the input displays, so
        // each copy needs its own pair: 100 with "Objet A" up to 103 with "Objet D".
        items[i].uid = 100 + i;
        items[i].item_name = "Objet " + std::string(1, static_cast<char>('A' + i));
        panel->insert_item_link(items[i]);
    }
    EXPECT_EQ(panel->input().text(), "[Objet A] [Objet B] [Objet C] [Objet D] ");
    panel->send();
    // The readable names turn into {i:uid} marks only on sending. The fourth item stays ordinary
    // text, so its opening bracket is escaped as [lb] like any typed one.
    EXPECT_EQ(ChatPanel::lines().back().text, "[color=#c9a86a]Moi[/color] : {i:100} {i:101} {i:102} [lb]Objet D]");
}

TEST_F(ChatPanelTest, DpsMeasuresTheOwnHitsAndReportsAfterItsLength) {
    type_and_send("/dps 10");
    EXPECT_NE(ChatPanel::lines().back().text.find("Mesure du DPS sur 10 s"), std::string::npos);
    for (int amount : {100, 200, 301}) panel->on_combat_dealt("damage_dealt", "", amount, "Frappe");
    EXPECT_EQ(ChatPanel::lines().back().cat, "combat");
    EXPECT_NE(ChatPanel::lines().back().text.find("Moi inflige 301 dégâts (Frappe)"), std::string::npos);
    // At 40 frames a second this is 9 s, so the 10 s measure still runs. The next 80 frames bring
    // it to 11 s, past the end, which leaves a second of margin on both sides.
    for (int i = 0; i < 9 * 40; ++i) frame();
    EXPECT_EQ(panel->damage_meter().seconds(), 10);
    for (int i = 0; i < 2 * 40; ++i) frame();
    EXPECT_EQ(panel->damage_meter().seconds(), 0);
    const auto& lines = ChatPanel::lines();
    ASSERT_GE(lines.size(), 2u);
    // 100 + 200 + 301 = 601 damage over 10 s is 60.1, shown as 60. The report is the last two
    // lines and is filed under "general", unlike the hits themselves.
    EXPECT_NE(lines[lines.size() - 2].text.find("DPS sur 10 s : 60 dégâts/s"), std::string::npos);
    EXPECT_NE(lines.back().text.find("Total 601 dégâts en 3 coups, 0 critiques (0 %), plus gros coup 301"),
              std::string::npos);
    EXPECT_EQ(lines.back().cat, "general");
    // A hit taken rounds to the nearest whole number.
    panel->on_took_damage(2.5);
    EXPECT_NE(ChatPanel::lines().back().text.find("Moi subit 3 dégâts"), std::string::npos);
}

}  // namespace
}  // namespace velmora::testing

namespace velmora::testing {
namespace {

TEST_F(ChatPanelTest, ASenderNameOpensItsMenuAndTheOwnNameNone) {
    panel->on_chat_message_received("zone", "Ana", "bonjour");
    ASSERT_TRUE(click_log_text("Ana"));
    engine::UiControl* menu = panel->name_menu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> entries;
    engine::Node* column = menu->find("Panel/Entries");
    // The loop starts at 1 because the first child is not among the entries compared; the order of
    // the buttons matters as well as their texts.
    for (int i = 1; column && i < column->child_count(); ++i)
        if (auto* b = dynamic_cast<engine::UiButton*>(column->child(i))) entries.push_back(b->text());
    EXPECT_EQ(entries, (std::vector<std::string>{"Message privé", "Inviter dans le groupe", "Échanger",
                                                 "Ignorer / ne plus ignorer"}));
    // "Message privé" starts a whisper to that name and the menu goes.
    dynamic_cast<engine::UiButton*>(column->child(1))->pressed.emit();
    frame();
    EXPECT_EQ(panel->name_menu(), nullptr);
    EXPECT_EQ(game::ChatPanel::whisper_target(), "Ana");

    // A press outside the menu closes it without acting.
    panel->open_name_menu("Bob", engine::Vec2(300, 300));
    frame();
    // The point lies well away from the menu opened at (300, 300). The target staying "Ana" below
    // proves that the press did not choose Bob.
    click(engine::Vec2(1200, 40));
    frame();
    EXPECT_EQ(panel->name_menu(), nullptr);
    EXPECT_EQ(game::ChatPanel::whisper_target(), "Ana");
    // Never for the own character or an empty name.
    panel->open_name_menu("Moi", engine::Vec2(300, 300));
    panel->open_name_menu("", engine::Vec2(300, 300));
    EXPECT_EQ(panel->name_menu(), nullptr);
}

}  // namespace
}  // namespace velmora::testing
