#pragma once
// The trade windows' tests on the assembled client: screenshots under the build folder, and
// item records as the server sends them (without uid).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/save/save_manager.hpp"
#include "support/assembly_on_screen.hpp"
#include "trade_fixture.hpp"

namespace velmora::test {

class TradeScreen : public AssemblyOnScreen {
protected:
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
};

}  // namespace velmora::test
