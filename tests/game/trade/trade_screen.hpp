#pragma once
// The real game assembly in a real window (Xvfb in CI) for the trade windows' tests: a hand
// clock, frames, screenshots under the build folder, and item records as the server sends
// them (without uid).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_server.hpp"
#include "engine/core/paths.hpp"
#include "engine/net/loopback_network.hpp"
#include "engine/render/render_fixture.hpp"
#include "game/save/save_manager.hpp"
#include "game/shell/keybind_manager.hpp"
#include "support/loopback_game.hpp"
#include "support/screen_window.hpp"
#include "support/temp_dir.hpp"
#include "trade_fixture.hpp"

namespace velmora::test {

class TradeScreen : public ::testing::Test {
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
    void shot(const char* name) {
        window.render(tree.root());
        std::string error;
        EXPECT_TRUE(window.save_screenshot(window.shots / name, &error)) << error;
        window.present();
    }
    static engine::Variant record(const char* path, int64_t quantity) {
        engine::Variant out = game::SaveManager::serialize_item(trade_item(path, quantity));
        out.erase("uid");
        return out;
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
