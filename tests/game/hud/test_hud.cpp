// The zone HUD: binding to the right avatar offline and online (and never on the server),
// what it shows of the avatar at binding and after, the window openers' table, the respawn
// countdown, key texts and the timer and player count lines.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_progress_bar.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/paragon_system.hpp"
#include "game/hud/circle_menu_button.hpp"
#include "game/hud/hud.hpp"
#include "game/hud/potion_slot.hpp"
#include "game/hud/resource_orb.hpp"
#include "game/hud/spell_slot.hpp"
#include "game/hud/ultimate_slot.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/text/loc.hpp"
#include "hud_fixture.hpp"
#include "support/door_stand_ins.hpp"
#include "support/loopback_world.hpp"

namespace velmora::testing {
namespace {

using game::HUD;

// Offline, the avatar is already in the zone when the HUD is added, and one frame is enough for
// the HUD to bind to it. The first checks cover what is read at binding, the last ones what
// arrives by signal afterwards.
TEST_F(HudFixture, OfflineItBindsToTheZonesAvatarAndShowsItsState) {
    make_zone();
    // The field is written directly, with no signal, before the HUD exists. The "54 / 120" below
    // can therefore only come from reading the stats at binding, with 54.4 shown as a whole
    // number.
    avatar->stats()->vitality = 54.4;
    add_hud();
    frame();
    ASSERT_EQ(HUD::of(peer->tree), hud) << "the HUD is the first of group hud";
    ASSERT_EQ(hud->player(), avatar);
    EXPECT_EQ(hud->health_orb->value_text(), "54 / 120");
    EXPECT_EQ(hud->mana_orb->value_text(), "80 / 80");
    EXPECT_EQ(hud->level_label->text(), "Niv. 7");
    const int64_t needed = avatar->stats()->xp_required_for_next_level();
    EXPECT_DOUBLE_EQ(hud->xp_bar->value(), 100.0 * 50 / static_cast<double>(needed));

    // Five spell slots, the ultimate right after their row, three potion slots, the chat.
    EXPECT_EQ(hud->spell_slots_container->child_count(), 5);
    EXPECT_EQ(hud->potion_slots_container->child_count(), 3);
    // The ultimate slot has no fixed index in this check: it must be the sibling that directly
    // follows the spell slots' container.
    engine::Node* row = hud->spell_slots_container->get_parent();
    EXPECT_NE(dynamic_cast<game::UltimateSlot*>(row->child(hud->spell_slots_container->index_in_parent() + 1)),
              nullptr);
    EXPECT_NE(hud->find("ChatPanel"), nullptr);
    EXPECT_NE(hud->find("BottomAnchor/BottomStack/ActionBar/Row/RightSection/XPRow/XPBar"), nullptr);

    // These signals carry numbers that the stats' own fields do not hold, since vitality was set
    // to 54.4 and the level reads 7. The HUD has to show the arguments it receives, and at once,
    // because no frame runs before the checks.
    avatar->stats()->vitality_changed.emit(30.0, 120.0);
    avatar->stats()->leveled_up.emit(8);
    avatar->stats()->xp_changed.emit(25, 100);
    EXPECT_EQ(hud->health_orb->value_text(), "30 / 120");
    EXPECT_EQ(hud->level_label->text(), "Niv. 8");
    EXPECT_DOUBLE_EQ(hud->xp_bar->value(), 25.0);
}

// At HUD::MAX_LEVEL the experience bar switches its source from ordinary experience to paragon
// progress. The level is set before the HUD is added, so the bar already starts in that state.
TEST_F(HudFixture, AtTheMaximumLevelTheBarShowsParagonProgressWithinZeroToAHundred) {
    make_zone();
    avatar->stats()->level = HUD::MAX_LEVEL;
    avatar->progression().paragon_level = 3;
    add_hud();
    frame();
    ASSERT_EQ(hud->player(), avatar);
    const auto needed = static_cast<double>(game::ParagonSystem::xp_for_level(3));
    struct Case {
        double xp;
        double shown;
    };
    // Nothing, half and three times the need give 0, 50 and 100, so the surplus is cut off at the
    // full bar. The cast to a whole number drops half a point when the need is odd, which shifts
    // the middle result by 50 / needed percent, hence the tolerance.
    for (const Case c : {Case{0, 0}, Case{needed / 2, 50}, Case{needed * 3, 100}}) {
        avatar->progression().paragon_xp = static_cast<int64_t>(c.xp);
        avatar->progression().paragon_changed.emit();
        EXPECT_NEAR(hud->xp_bar->value(), c.shown, 0.01) << c.xp;
    }
    // Below the maximum level paragon changes leave the bar alone.
    avatar->stats()->level = 50;
    // The bar is first put at 10 of 100. The paragon signal that follows carries a progress of 0,
    // so a bar still listening to it would fall from 10 to 0.
    avatar->stats()->xp_changed.emit(10, 100);
    avatar->progression().paragon_xp = 0;
    avatar->progression().paragon_changed.emit();
    EXPECT_DOUBLE_EQ(hud->xp_bar->value(), 10.0);
}

// The zone starts without an avatar. Binding waits for the end of the frame in which one arrives,
// and once done it is not repeated for a later arrival.
TEST_F(HudFixture, AnAvatarArrivingLaterIsBoundAtTheEndOfThatFrameAndNoLaterOne) {
    make_zone(false);
    add_hud();
    frame();
    EXPECT_FALSE(hud->bound_once());
    game::PlayerCharacter* first = add_avatar("Player");
    EXPECT_EQ(hud->player(), nullptr) << "not before the frame ends";
    frame();
    EXPECT_EQ(hud->player(), first);
    // This second avatar joins the same group while the first is still alive. The HUD must keep
    // its player, and a second binding that built the slots again would leave more than five in
    // the container.
    add_avatar("Player")->add_to_group("player");
    frame();
    EXPECT_EQ(hud->player(), first);
    EXPECT_EQ(hud->spell_slots_container->child_count(), 5) << "bound once";
}

TEST_F(HudFixture, AFreedAvatarLeavesTheHudUnboundAndItsButtonsInert) {
    make_zone();
    add_hud();
    frame();
    // The press with a living avatar shows that the button does open its window, which gives
    // meaning to the silent press after the avatar is gone.
    hud->inventory_button->pressed.emit();
    ASSERT_EQ(opened, std::vector<std::string>{"InventoryMenu"});
    // The deletion is deferred, so the frame has to run before the HUD can be asked whether it is
    // still bound.
    avatar->delete_later();
    frame();
    EXPECT_FALSE(hud->is_bound());
    hud->inventory_button->pressed.emit();
    EXPECT_EQ(opened.size(), 1u) << "a press without avatar opens nothing";
    frame();  // the slots read nothing of a freed avatar
}

TEST_F(HudFixture, WindowEntryPointsRunTheirOpenerAndAMissingOneOpensNothing) {
    make_zone();
    add_hud();
    frame();
    game::HUD::WindowRequest seen;
    int calls = 0;
    // Openers are installed on the HUD class, not on one HUD, so they outlive the test. This one
    // captures the locals seen and calls by reference and has to be removed before they go out of
    // scope.
    HUD::install_window("ShopMenu", [&](HUD&, const HUD::WindowRequest& request) {
        seen = request;
        ++calls;
    });
    hud->open_shop_menu(avatar, "Vendeuse", engine::Variant::array({"Items/x"}), zone);
    // Installing nullptr takes the opener out again, which has_window confirms below. The checks
    // on the recorded request still work because the request was copied into seen.
    HUD::install_window("ShopMenu", nullptr);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(seen.avatar.get(), avatar);
    EXPECT_EQ(seen.source.get(), zone);
    EXPECT_EQ(seen.args["vendor_name"], "Vendeuse");
    EXPECT_FALSE(HUD::has_window("ShopMenu"));
    EXPECT_FALSE(hud->open_window("NoSuchMenu", HUD::WindowRequest(avatar)));
    // Neither of these two calls is followed by a check: it is enough that they return.
    hud->open_hdv_menu(avatar);
    hud->open_ladder_menu();
}

TEST_F(HudFixture, DeathCountsTheRespawnDownFromTenThenHides) {
    make_zone();
    add_hud();
    frame();
    EXPECT_FALSE(hud->respawn_label->is_visible());
    avatar->stats()->died.emit();
    ASSERT_TRUE(hud->respawn_label->is_visible());
    EXPECT_EQ(hud->respawn_label->text(), "Réapparition dans 10...");
    std::vector<std::string> shown{hud->respawn_label->text()};
    // 400 frames of 25 ms make up the ten seconds. A text is recorded only when it differs from
    // the last one, so the list ends with one entry per second, from 10 down to 1.
    for (int i = 0; i < 10 * 40; ++i) {
        frame(25);
        // The visibility test keeps a text left in the label after it hides from being counted as
        // an eleventh entry.
        if (hud->respawn_label->is_visible() && hud->respawn_label->text() != shown.back())
            shown.push_back(hud->respawn_label->text());
    }
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_EQ(shown[1], "Réapparition dans 9...");
    EXPECT_EQ(shown.back(), "Réapparition dans 1...");
    EXPECT_FALSE(hud->respawn_label->is_visible());
}

TEST_F(HudFixture, KeyTextsFollowTheBindingsAndTheRightClickSlotSaysClicD) {
    make_zone();
    add_hud();
    frame();
    auto* second = dynamic_cast<game::SpellSlot*>(hud->spell_slots_container->child(1));
    auto* fifth = dynamic_cast<game::SpellSlot*>(hud->spell_slots_container->child(4));
    auto* potion = dynamic_cast<game::PotionSlot*>(hud->potion_slots_container->child(0));
    ASSERT_TRUE(second && fifth && potion);
    EXPECT_EQ(second->key_label, "2");
    EXPECT_EQ(fifth->key_label, "Clic D");
    EXPECT_EQ(potion->key_label, "5");
    // A refresh writes the key texts again, and the fifth slot must come out of it with its right
    // click text instead of a key.
    hud->refresh_key_labels();
    EXPECT_EQ(fifth->key_label, "Clic D");
}

TEST(HudTexts, TimerLinePlayerCountAndExperience) {
    HUD::DungeonTimerInfo run;
    run.time_text = "1:02.50";
    EXPECT_EQ(HUD::dungeon_timer_text(run), "Donjon : 1:02.50");
    // A difficulty other than 1 is appended with its sign. With difficulty 1 there is no suffix,
    // and a run label takes the place of "Donjon".
    run.difficulty = -3;
    EXPECT_EQ(HUD::dungeon_timer_text(run), "Donjon : 1:02.50 - difficulté -3");
    run.difficulty = 1;
    run.run_label = "Course";
    EXPECT_EQ(HUD::dungeon_timer_text(run), "Course : 1:02.50");
    run.finished = true;
    EXPECT_EQ(HUD::dungeon_timer_text(run), "Terminé : 1:02.50") << "a finished run drops its label";
    HUD::DungeonTimerInfo waiting;
    // A waiting run with no time given still reads 0:00.00, followed by the hint on what starts
    // it.
    waiting.waiting = true;
    EXPECT_EQ(HUD::dungeon_timer_text(waiting), "Donjon : 0:00.00 (démarre au 1er coup)");

    // The count shown does not drop below one, so 0 reads as 1.
    EXPECT_EQ(HUD::player_count_text(0), "Joueurs connectés : 1");
    EXPECT_EQ(HUD::player_count_text(12), "Joueurs connectés : 12");
    // The percentage is held between 0 and 100: 150 of 100 gives 100 and -5 gives 0. A need of 0
    // gives 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(HUD::xp_percent(150, 100), 100.0);
    EXPECT_DOUBLE_EQ(HUD::xp_percent(-5, 100), 0.0);
    EXPECT_DOUBLE_EQ(HUD::xp_percent(5, 0), 0.0);
}

TEST_F(HudFixture, TheTimerLineShowsOnlyWhileARunOrTheArenaReports) {
    make_zone();
    add_hud();
    frame();
    EXPECT_FALSE(hud->dungeon_timer_label->is_visible()) << "no dungeon manager reports anything yet";
    std::string arena;
    // The hook is shared by the whole process and captures the local arena by reference, so it is
    // cleared at the end of the test. Only EXPECT checks follow, which do not leave the test early
    // and skip that step.
    HUD::hooks().arena_text = [&](engine::NodeTree&) { return arena; };
    auto runs = std::make_shared<testing::StandInDungeonRuns>();
    runs->timer = []() -> std::optional<HUD::DungeonTimerInfo> {
        HUD::DungeonTimerInfo info;
        info.time_text = "0:10.00";
        return info;
    };
    peer->game.install_doors(testing::doors_of(runs));
    frame();
    EXPECT_TRUE(hud->dungeon_timer_label->is_visible());
    EXPECT_EQ(hud->dungeon_timer_label->text(), "Donjon : 0:10.00");
    // Changing the string is enough: the line asks its sources again in each frame. While the
    // arena text was empty, the dungeon's timer had the line.
    arena = "Vague 3";
    frame();
    EXPECT_EQ(hud->dungeon_timer_label->text(), "Vague 3") << "the arena wins";
    HUD::hooks().arena_text = nullptr;
}

TEST_F(HudFixture, EveryZoneTheLoaderBuildsCarriesItsHud) {
    std::string reason;
    ASSERT_TRUE(game::ZoneLoader::change_scene_plainly(&peer->tree, "Scenes/zone/Zone_test", &reason)) << reason;
    frame();
    engine::Node* scene = game::ZoneLoader::current_scene(&peer->tree);
    ASSERT_NE(scene, nullptr);
    auto* zone_hud = dynamic_cast<HUD*>(scene->find_child(HUD::NODE_NAME));
    ASSERT_NE(zone_hud, nullptr);
    EXPECT_TRUE(zone_hud->is_in_group(HUD::GROUP));
    EXPECT_EQ(game::ChatPanel::of(peer->tree), zone_hud->chat_panel);
}

// Online: a client binds only the avatar it has authority over; the server binds nothing.
class HudOnline : public ::testing::Test, public LoopbackWorld {
protected:
    static constexpr int PORT = 47951;
    void SetUp() override { engine::UiControl::set_view_size(engine::Vec2(1280, 720)); }
};

TEST_F(HudOnline, TheClientBindsItsOwnAvatarAndTheServerNone) {
    GamePeer* server = add_peer({"--test-client", "--port=" + std::to_string(PORT)});
    // The hook replaces the loading of a world and returns 0, so the test itself asks for the one
    // zone it needs.
    server->manager->hooks().load_world = [] { return 0; };
    ASSERT_EQ(server->manager->host_dedicated_server(), 0);
    step();
    server->manager->zones().ensure_zone_loaded("Scenes/zone/Zone_test");
    step();
    auto* server_hud = dynamic_cast<HUD*>(server->tree.first_in_group(HUD::GROUP));
    ASSERT_NE(server_hud, nullptr) << "the hosted zone carries its HUD";
    EXPECT_EQ(server_hud->chat_panel, nullptr);
    EXPECT_FALSE(server_hud->is_update_enabled()) << "no per-frame work on the server";
    EXPECT_NE(server_hud->dungeon_timer_label, nullptr);
    EXPECT_FALSE(server_hud->dungeon_timer_label->is_visible());

    GamePeer* client = connect_client(PORT);
    const int own = client->session.own_peer_id();
    std::string reason;
    ASSERT_TRUE(game::ZoneLoader::change_scene_plainly(&client->tree, "Scenes/zone/Zone_test", &reason)) << reason;
    step();
    HUD* hud = HUD::of(client->tree);
    ASSERT_NE(hud, nullptr);
    // Authority and group are set before the avatar enters the tree, so nothing that reacts to its
    // arrival sees it without them. The tree takes ownership and the raw pointer serves only for
    // comparison.
    auto avatar_of = [&](int peer) {
        auto made = std::make_unique<game::PlayerCharacter>("Player_" + std::to_string(peer));
        made->set_authority_peer(peer);
        made->add_to_group("player");
        return client->manager->players_root->add_child(std::move(made));
    };
    // The foreign avatar comes first and is in the group too, so a HUD that went by the group
    // alone would bind it. Using own + 1 guarantees an id different from the client's.
    avatar_of(own + 1);
    step();
    EXPECT_EQ(hud->player(), nullptr) << "another player's avatar is never bound";
    game::PlayerCharacter* mine = avatar_of(own);
    step();
    EXPECT_EQ(hud->player(), mine);
    // Checked last, after a client has joined and bound its own avatar, so the server's HUD had
    // its chance to bind wrongly.
    EXPECT_FALSE(server_hud->bound_once());
}

}  // namespace
}  // namespace velmora::testing
