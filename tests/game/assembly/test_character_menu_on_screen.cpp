// A client that draws, built by the game assembly in a real window (Xvfb in CI), opens on
// its character screen in the language of its settings: an English player reads the
// English sentence, and the picture differs from the French one. The screenshots are kept
// under the build folder for a look by eye.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/config_file.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/net/loopback_network.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/render_fixture.hpp"
#include "engine/render/render_window.hpp"
#include "engine/ui/ui_control.hpp"
#include "game/assembly/game_assembly.hpp"
#include "game/menu/character_menu.hpp"
#include "game/zone/zone_loader.hpp"
#include "support/loopback_game.hpp"
#include "support/picture_compare.hpp"
#include "support/screen_window.hpp"
#include "support/temp_dir.hpp"

namespace velmora {
namespace {

using test::share_differing;

class CharacterMenuOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!engine::test::has_display()) GTEST_SKIP() << "pas d'écran (DISPLAY) : scripts/test démarre Xvfb";
        engine::set_user_dir(user.path);
        engine::set_data_root(VELMORA_DATA_DIR);
        ASSERT_TRUE(window.open_screen(480, 270));
    }
    void TearDown() override {
        game.reset();
        window.close_screen();
    }
    // A client process whose saved language is `code`.
    void start_client(const std::string& code) {
        engine::ConfigFile settings;
        settings.set_value("language", "code", code);
        ASSERT_TRUE(settings.save(user.path / "language.cfg").ok);
        game::GameAssembly::Setup setup;
        setup.clock = &clock;
        setup.has_display = true;
        game = std::make_unique<game::GameAssembly>(tree, factory, options, setup);
        tree.process_frame(0.016);
    }
    engine::Image shot(const std::string& name) {
        window.render(tree.root());
        auto image = window.capture();
        std::string error;
        EXPECT_TRUE(window.save_screenshot(window.shots / (name + ".png"), &error)) << error;
        window.present();
        EXPECT_TRUE(image);
        return image ? *image : engine::Image();
    }

    test::TempDir user;
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    engine::LoopbackNetwork network;
    testing::LoopbackFactory factory{network};
    engine::CommandLine options{std::vector<std::string>{}};
    std::unique_ptr<game::GameAssembly> game;
    test::ScreenWindow window;
};

TEST_F(CharacterMenuOnScreen, AnEnglishClientReadsItsCharacterScreenInEnglish) {
    start_client("en");
    ASSERT_EQ(game->loc().language(), "en");
    auto* menu = dynamic_cast<game::CharacterMenu*>(game::ZoneLoader::current_scene(&tree));
    ASSERT_NE(menu, nullptr);
    // The road has started on the real screen; the welcome sentence is put back to be read.
    menu->set_status(game::CharacterMenu::WELCOME_MESSAGE);
    EXPECT_EQ(menu->status_shown(), "Choose your character.");
    const engine::Image english = shot("ecran_personnages_en");
    const engine::Image blank = [&] {
        menu->set_visible(false);
        engine::Image image = shot("ecran_personnages_vide");
        menu->set_visible(true);
        return image;
    }();
    EXPECT_GT(share_differing(english, blank), 0.001);  // the sentence is drawn

    game->loc().set_language("fr");
    menu->set_status(game::CharacterMenu::WELCOME_MESSAGE);
    EXPECT_EQ(menu->status_shown(), game::CharacterMenu::WELCOME_MESSAGE);
    const engine::Image french = shot("ecran_personnages_fr");
    EXPECT_GT(share_differing(english, french), 0.0005);
}

}  // namespace
}  // namespace velmora
