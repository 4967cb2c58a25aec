// The spell book and the boss bar in a real window (Xvfb in CI): the book draws its list
// and the details of the selected spell, the bar its parchment row at the top centre. The
// screenshots are kept under the build folder for a look by eye.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/audio/audio_server.hpp"
#include "engine/core/paths.hpp"
#include "engine/net/loopback_network.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/render_fixture.hpp"
#include "engine/render/render_window.hpp"
#include "engine/scene/scene_file.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/class_table.hpp"
#include "game/hud/boss_bar.hpp"
#include "game/hud/spell_book_menu.hpp"
#include "game/hud/spell_list_entry.hpp"
#include "game/monster/monster.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/keybind_manager.hpp"
#include "game/shell/npc_ui.hpp"
#include "support/loopback_game.hpp"
#include "support/picture_compare.hpp"
#include "support/screen_window.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

// Fixture that runs a whole game assembly in a 1280 by 720 window, on a manual clock the test
// moves by hand. frame() steps the logic without drawing; shot() draws, so a picture shows the
// state left by the last frame(). Without a display the tests are skipped.
class HudWindowsOnScreen : public ::testing::Test {
protected:
    // The user folder and the data root are set before the assembly is built, so that whatever it
    // reads or writes at start uses them. A skip or a failed ASSERT here leaves the body unrun,
    // but TearDown still runs, so it has to cope with a null game.
    void SetUp() override {
        if (!engine::test::has_display()) GTEST_SKIP() << "pas d'écran (DISPLAY) : scripts/test démarre Xvfb";
        engine::set_user_dir(user.path);
        engine::set_data_root(VELMORA_DATA_DIR);
        ASSERT_TRUE(window.open_screen(1280, 720));
        game::GameAssembly::Setup setup;
        setup.clock = &clock;
        game = std::make_unique<game::GameAssembly>(tree, factory, options, setup);
        game::KeybindManager::install(tree, game->actions(), engine::AudioServer::shared());
    }
    void TearDown() override {
        // The assembly goes while the tree, the factory and the open window it was built around
        // still exist.
        game.reset();
        window.close_screen();
    }
    // The clock and the tree get the same 16 ms, so code that reads the time and code that adds up
    // deltas stay in step.
    void frame() {
        clock.advance_msec(16);
        tree.process_frame(0.016);
    }
    // The picture is captured after the render and before present() hands the frame over. The
    // checks are EXPECT because ASSERT needs a void function; a failed capture yields a default
    // Image.
    engine::Image shot(const std::string& name) {
        window.render(tree.root());
        auto image = window.capture();
        std::string error;
        EXPECT_TRUE(window.save_screenshot(window.shots / (name + ".png"), &error)) << error;
        window.present();
        EXPECT_TRUE(image);
        return image ? *image : engine::Image();
    }
    // Compares within 0.03 a channel and ignores alpha.
    static bool near(engine::Color a, engine::Color b) {
        return std::abs(a.r - b.r) < 0.03 && std::abs(a.g - b.g) < 0.03 && std::abs(a.b - b.b) < 0.03;
    }

    // Members are destroyed in reverse order, so the folder outlives everything below it, and the
    // clock outlives the tree that was given it.
    test::TempDir user;
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    engine::LoopbackNetwork network;
    testing::LoopbackFactory factory{network};
    engine::CommandLine options{std::vector<std::string>{}};
    std::unique_ptr<game::GameAssembly> game;
    test::ScreenWindow window;
};

TEST_F(HudWindowsOnScreen, TheBookListsItsSpellsAndTheBarShowsAnEngagedBoss) {
    game::NetworkManager& nm = game->network();
    auto own = std::make_unique<game::PlayerCharacter>("Player_1");
    own->class_info = game::ClassTable::classes()["brask"];
    own->current_zone = "Scenes/zone/olvaris";
    game::PlayerCharacter* avatar = nm.players_root->add_child(std::move(own));
    avatar->stats()->level = 12;
    auto* bar = tree.root()->add_child(std::make_unique<game::BossBar>());
    bar->setup(avatar);
    frame();
    const engine::Image empty = shot("hud_vide");

    auto made = std::make_unique<game::Monster>("Monster_1");
    made->set_meta(engine::SceneFile::SCENE_PATH_META, "Scenes/monstre/tsika_tsika");
    auto* stats = made->add_child(std::make_unique<game::CharacterStats>());
    stats->max_vitality = 50000;
    made->current_zone = avatar->current_zone;
    // Same zone as the avatar, 1200 px to its right.
    made->set_position(avatar->position() + engine::Vec2(1200, 0));
    made->boss_engaged = true;
    made->add_to_group("enemies");
    game::Monster* boss = tree.root()->add_child(std::move(made));
    // With the fixed update off, nothing that runs there can alter the position or the vitality
    // set here.
    boss->set_fixed_update_enabled(false);
    // About a quarter of the maximum (12345.2 / 50000 = 0.247), with a fraction, as damage would
    // leave it.
    boss->stats()->vitality = 12345.2;
    frame();
    const engine::Image engaged = shot("hud_barre_de_boss");
    ASSERT_TRUE(bar->is_visible());
    const engine::Rect row = bar->global_rect();
    EXPECT_GT(row.size.x, game::BossBar::BAR_WIDTH - 1);
    EXPECT_NEAR(row.center().x, 640, 1.0) << "centred at the top";
    // Samples 8 px inside the top left corner, where the bare panel is expected.
    EXPECT_TRUE(near(engaged.pixel(static_cast<int>(row.position.x) + 8, static_cast<int>(row.position.y) + 8),
                     game::BossBar::COLOR_PANEL));
    EXPECT_GT(test::share_differing(engaged, empty), 0.005);

    auto* book = tree.root()->add_child(std::make_unique<game::SpellBookMenu>());
    frame();
    book->open(avatar);
    for (int i = 0; i < 20; ++i) frame();  // the fade-in
    const engine::Image opened = shot("grimoire");
    EXPECT_GT(test::share_differing(opened, engaged), 0.3);
    // front() on an empty list would be undefined, so this must stop the test.
    ASSERT_FALSE(book->rows().empty());
    const engine::Rect first = book->rows().front()->global_rect();
    EXPECT_TRUE(near(opened.pixel(static_cast<int>(first.center().x), static_cast<int>(first.position.y) + 3),
                     game::NpcUI::COL_DETAIL))
        << "the first row's background";
}

}  // namespace
}  // namespace velmora
