// The chat panel in a real window (Xvfb in CI): the game built by the assembly gives the own
// avatar its panel in the zone's HUD, which draws its tabs and lines; a click on an item link
// of the log opens the item's card. The screenshots are kept under the build folder for a
// look by eye.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/paths.hpp"
#include "engine/input/action_map.hpp"
#include "engine/input/input_dispatcher.hpp"
#include "engine/input/input_state.hpp"
#include "engine/net/loopback_network.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/render_fixture.hpp"
#include "engine/render/render_window.hpp"
#include "engine/ui/ui_event_router.hpp"
#include "engine/ui/ui_rich_text_view.hpp"
#include "game/assembly/game_assembly.hpp"
#include "game/community/chat_panel.hpp"
#include "game/community/chat_service.hpp"
#include "game/player/player_character.hpp"
#include "game/zone/zone_loader.hpp"
#include "support/loopback_game.hpp"
#include "support/picture_compare.hpp"
#include "support/screen_window.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

// Runs the assembled game in a 960 by 540 window and checks that chat lines and an item card
// really change the picture. Time moves only through frame(), which advances the manual clock and
// the tree together. Clicks enter through the input dispatcher and reach the interface by way of
// the event router, as a player's would. The chat history is static, so it is cleared before and
// after each test.
class ChatPanelOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves out the test body, but TearDown still runs, so it has to cope with a
        // dispatcher and a game that were never created.
        if (!engine::test::has_display()) GTEST_SKIP() << "pas d'écran (DISPLAY) : scripts/test démarre Xvfb";
        game::ChatPanel::reset_history();
        // The user folder points to a temporary directory before the game is built, so that the
        // game finds this folder from its start.
        engine::set_user_dir(user.path);
        engine::set_data_root(VELMORA_DATA_DIR);
        ASSERT_TRUE(window.open_screen(960, 540));
        game::GameAssembly::Setup setup;
        setup.clock = &clock;
        setup.has_display = true;
        // Offline: no start screen reconnecting over the zone the panel's HUD stands in.
        setup.role = game::GameAssembly::Role::offline;
        game = std::make_unique<game::GameAssembly>(tree, factory, options, setup);
        // The tree owns the router; the member is a plain pointer for the dispatcher, valid as
        // long as the node stays in the tree.
        router = tree.root()->add_child(std::make_unique<engine::UiEventRouter>());
        dispatcher = std::make_unique<engine::InputDispatcher>(tree.root(), &state);
        dispatcher->set_ui_pass(router);
        frame();
    }
    void TearDown() override {
        // The dispatcher goes first because it points into the tree and at the router. The game
        // follows while the tree and the window still exist.
        dispatcher.reset();
        game.reset();
        window.close_screen();
        game::ChatPanel::reset_history();
    }
    void frame() {
        // Both steps stand for 16 ms. Changing one alone would make timers read from the clock
        // drift from those fed by the frame time.
        clock.advance_msec(16);
        tree.process_frame(0.016);
        state.begin_frame();
    }
    engine::Image shot(const std::string& name) {
        window.render(tree.root());
        // The picture is captured and saved before present(), while the frame just drawn is still
        // the current one.
        auto image = window.capture();
        std::string error;
        EXPECT_TRUE(window.save_screenshot(window.shots / (name + ".png"), &error)) << error;
        window.present();
        EXPECT_TRUE(image);
        // A failed capture is recorded as a failure but does not stop the test, so an empty image
        // is returned instead of reading a missing one.
        return image ? *image : engine::Image();
    }
    void click(engine::Vec2 p) {
        // The pointer moves first, so that the control under it is known before the press. The
        // last argument is the set of buttons held: the left bit on the press, none on the
        // release.
        dispatcher->dispatch(engine::PlayerInput::mouse_motion(p, engine::Vec2()));
        dispatcher->dispatch(engine::PlayerInput::mouse_button(engine::MouseButton::Left, true, p,
                                                               engine::mouse_button_bit(engine::MouseButton::Left)));
        dispatcher->dispatch(engine::PlayerInput::mouse_button(engine::MouseButton::Left, false, p, 0));
    }

    test::TempDir user;
    // Members are built in this order and destroyed in reverse. The clock must precede the tree,
    // the network its factory and the map the input state, since each later one is built from the
    // earlier.
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    engine::LoopbackNetwork network;
    testing::LoopbackFactory factory{network};
    engine::CommandLine options{std::vector<std::string>{}};
    std::unique_ptr<game::GameAssembly> game;
    engine::ActionMap map;
    engine::InputState state{map};
    engine::UiEventRouter* router = nullptr;
    std::unique_ptr<engine::InputDispatcher> dispatcher;
    test::ScreenWindow window;
};

TEST_F(ChatPanelOnScreen, TheOwnAvatarGetsAPanelWithTabsAndAClickableItemLink) {
    game::NetworkManager& nm = game->network();
    // The panel is the zone HUD's, bound to the own avatar.
    std::string reason;
    ASSERT_TRUE(game::ZoneLoader::change_scene_plainly(&tree, "Scenes/zone/Zone_test", &reason)) << reason;
    auto own = std::make_unique<game::PlayerCharacter>("Player_1");
    own->character_name = "Moi";
    own->add_to_group("player");
    game::PlayerCharacter* avatar = own.get();
    // The avatar is registered as the local player before it enters the tree, because its entry is
    // what gives it a panel, and only the own avatar gets one. The raw pointer was taken earlier
    // since the move below empties "own".
    nm.local_player = avatar;
    nm.players_root->add_child(std::move(own));
    frame();
    game::ChatPanel* panel = game::ChatPanel::of(tree);
    ASSERT_NE(panel, nullptr) << "the own avatar's entry gives it a chat panel";
    const engine::Image empty = shot("chat_vide");

    auto item = game::ItemData::load_template("Items/poudres/poudre_mineure");
    ASSERT_NE(item, nullptr);
    const std::string link = std::string("\x01") + game::ChatService::item_link_data(*item).dump() + "\x02";
    panel->on_chat_message_received("zone", "Ana", "Regardez ce que j'ai trouvé : " + link);
    panel->on_chat_message_received("global", "Bob", "Quelqu'un pour le donjon ?");
    panel->on_chat_message_received("whisper_in", "Cyd", "Salut !");
    panel->on_chat_message_received("party", "Ana", "On y va");
    panel->on_chat_message_received("system", "", "Bienvenue sur Velmora.");
    panel->on_combat_dealt("damage_dealt", "", 120, "Frappe");
    frame();
    EXPECT_EQ(panel->tab_label("combat"), "Combat");
    const engine::Image lines = shot("chat_onglets_et_lien");
    // 0.002 of a 960 by 540 picture is about 1,037 of its 518,400 pixels: enough to show that text
    // was drawn without fixing its exact look.
    EXPECT_GT(test::share_differing(lines, empty), 0.002);

    const std::string shown = game::Loc::t(item->item_name);
    const engine::UiRichTextView::Run* run = nullptr;
    for (const auto& r : panel->log().runs())
        if (r.text.find(shown) != std::string::npos) run = &r;
    ASSERT_NE(run, nullptr) << panel->log().plain_text();
    // The run's rectangle is relative to the log's content. Adding the log's position and taking
    // off its scroll gives the point on the screen; without the scroll term a scrolled log would
    // be clicked in the wrong place.
    click(panel->log().global_position() + run->rect.center() - engine::Vec2(0, panel->log().scroll()));
    frame();
    ASSERT_NE(panel->item_card(), nullptr) << "the click on the link opens the item's card";
    const engine::Image card = shot("chat_carte_objet");
    EXPECT_GT(test::share_differing(card, lines), 0.002);
}

}  // namespace
}  // namespace velmora
