// The community invite link in a chat line is a link that opens in the browser; an address
// a message spells out itself never opens, not even one that begins like the invite link.
// Over each kind of link the log's tooltip says what a click does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/web_link.hpp"
#include "game/community/chat_panel_fixture.hpp"
#include "game/data/server_broadcast_texts.hpp"

namespace velmora::testing {
namespace {

using game::ChatPanel;
using game::ServerBroadcastTexts;

class ChatPanelLinks : public ChatPanelFixture {
protected:
    void SetUp() override {
        ChatPanelFixture::SetUp();
        engine::WebLink::set_opener([this](std::string_view url) {
            opened.emplace_back(url);
            return true;
        });
    }
    void TearDown() override {
        engine::WebLink::set_opener(nullptr);
        ChatPanelFixture::TearDown();
    }
    std::vector<std::string> opened;
};

TEST_F(ChatPanelLinks, TheInviteLinkOpensInTheBrowserAndNoOtherAddressDoes) {
    const std::string invite(ServerBroadcastTexts::DISCORD_URL);
    panel->on_chat_message_received("global", "Velmora", ServerBroadcastTexts::discord_message());
    ASSERT_TRUE(click_log_text(invite));
    EXPECT_EQ(opened, std::vector<std::string>{invite});
    EXPECT_EQ(panel->log().tooltip(), "Ouvrir dans le navigateur");

    // A player's line: the invite link inside a longer address opens only the invite link,
    // and an address of the player's own is plain text.
    opened.clear();
    panel->on_chat_message_received("zone", "Ana", "viens sur https://pieges.example/x ou " + invite + "-faux");
    EXPECT_NE(log_text().find("https://pieges.example/x ou " + invite + "-faux"), std::string::npos);
    ASSERT_TRUE(click_log_text("https://pieges.example"));
    EXPECT_TRUE(opened.empty());
    panel->on_link_clicked("https://pieges.example/x");
    panel->on_link_clicked(invite + "-faux");
    EXPECT_TRUE(opened.empty());
    // A bracket of the player's cannot forge a link of its own.
    panel->on_chat_message_received("zone", "Bob", "[url=https://pieges.example]clic[/url]");
    ASSERT_TRUE(click_log_text("clic"));
    EXPECT_TRUE(opened.empty());

    EXPECT_EQ(ChatPanel::link_tooltip("joueur:Ana"), "Clic : message privé, invitation de groupe, échange...");
    EXPECT_EQ(ChatPanel::link_tooltip("https://pieges.example/x"), "");
    EXPECT_EQ(ChatPanel::link_tooltip("item:99999"), "");
}

}  // namespace
}  // namespace velmora::testing
