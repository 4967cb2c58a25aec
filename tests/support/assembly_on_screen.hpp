#pragma once
// The client's whole game assembly in a real window (Xvfb in CI), driven by a hand clock: for
// tests of windows that only the assembled game opens. Skips itself without a display.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_server.hpp"
#include "engine/core/paths.hpp"
#include "engine/net/loopback_network.hpp"
#include "engine/render/render_fixture.hpp"
#include "game/assembly/game_assembly.hpp"
#include "game/shell/keybind_manager.hpp"
#include "support/loopback_game.hpp"
#include "support/screen_window.hpp"
#include "support/temp_dir.hpp"

namespace velmora::test {

class AssemblyOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!engine::test::has_display()) GTEST_SKIP() << "pas d'écran (DISPLAY) : scripts/test démarre Xvfb";
        engine::set_user_dir(user.path);
        engine::set_data_root(VELMORA_DATA_DIR);
        ASSERT_TRUE(window.open_screen(1280, 720));
        game::GameAssembly::Setup setup;
        setup.clock = &clock;
        setup.has_display = true;
        game = std::make_unique<game::GameAssembly>(tree, factory, options, setup);
        game::KeybindManager::install(tree, game->actions(), engine::AudioServer::shared());
    }
    void TearDown() override {
        game.reset();
        window.close_screen();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance_msec(16);
            tree.process_frame(0.016);
        }
    }

    TempDir user;
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    engine::LoopbackNetwork network;
    testing::LoopbackFactory factory{network};
    engine::CommandLine options{std::vector<std::string>{}};
    std::unique_ptr<game::GameAssembly> game;
    ScreenWindow window;
};

}  // namespace velmora::test
