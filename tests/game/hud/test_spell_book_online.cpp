// The spell book on a client of a loopback server, both built by the game assembly: a row
// dragged onto the bar's first slot asks the server through the avatar, the server equips
// it (and clears the slot that held it), and the client's list follows the server's answer.
#include <gtest/gtest.h>

#include "game/save/save_manager.hpp"
#include "spell_book_fixture.hpp"

using namespace velmora;
using game::PlayerCharacter;
using game::SpellRef;

namespace {

class OnlineSpellBookTest : public test::SpellBookWorld {
protected:
    void SetUp() override {
        start_server();
        owner = &join();
        const int peer = owner->session.own_peer_id();
        on_server = add_avatar(*server, peer);
        PlayerCharacter* own = add_avatar(*owner, peer);
        for (PlayerCharacter* a : {on_server, own}) {
            a->current_zone = std::string(game::SaveManager::START_SCENE);
            make_brask(a, 20);
        }
        step(2);
        build_interface(*owner, own);
        book->open(own);
        frame();
    }
    velmora::testing::GamePeer* owner = nullptr;
    PlayerCharacter* on_server = nullptr;
};

TEST_F(OnlineSpellBookTest, ADropOnTheFirstSlotEquipsTheSpellOnTheServer) {
    const auto rows = book->rows();
    ASSERT_GE(rows.size(), 2u);
    const SpellRef spell = rows[1]->spell();
    ASSERT_TRUE(rows[1]->available());
    ASSERT_EQ(on_server->server_equip_spell(3, spell->resource_path), "");
    step(4);
    ASSERT_EQ(avatar->spell_in_slot(3), spell) << "the client hears the server's slots";

    drag_row_to_slot(book->rows()[1]);
    ASSERT_TRUE(router->is_dragging());
    release(SLOT_AT);
    EXPECT_EQ(dropped, game::SpellListEntry::drag_data(spell->resource_path));
    EXPECT_EQ(avatar->spell_in_slot(0), nullptr) << "the client waits for the server";
    step(4);
    EXPECT_EQ(on_server->spell_in_slot(0), spell);
    EXPECT_EQ(on_server->spell_in_slot(3), nullptr);
    EXPECT_EQ(avatar->spell_in_slot(0), spell);
    EXPECT_EQ(avatar->spell_in_slot(3), nullptr);
    frame();
    EXPECT_EQ(row_of(spell)->badge_text(), "1");

    // Refused on the server (tired): the client's slots stay what the server holds.
    on_server->stats()->mana = 1;
    drag_row_to_slot(book->rows()[0]);
    ASSERT_TRUE(router->is_dragging()) << "the client's avatar is rested";
    release(SLOT_AT);
    step(4);
    EXPECT_EQ(on_server->spell_in_slot(0), spell);
    EXPECT_EQ(avatar->spell_in_slot(0), spell);
}

}  // namespace
