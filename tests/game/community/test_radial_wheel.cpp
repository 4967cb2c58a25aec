// The radial wheels' shared geometry and input: which sector lies under the pointer, where a
// wheel opened near an edge is centred, and the press-drag-release and click modes.
#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/input/player_input.hpp"
#include "game/community/party_signals_overlay.hpp"
#include "game/community/radial_wheel.hpp"

namespace velmora::game {
namespace {

using engine::PlayerInput;
using engine::Vec2;

TEST(RadialWheel, SectorsStartStraightUpAndFollowClockwise) {
    struct Case {
        Vec2 offset;
        int count;
        bool holding;
        int sector;
    };
    const std::vector<Case> cases = {
        {{0, -100}, 8, false, 0}, {{100, 0}, 8, false, 2},   {{0, 100}, 8, false, 4},  {{-100, 0}, 8, false, 6},
        {{70, -70}, 8, false, 1}, {{-70, -72}, 8, false, 7}, {{0, -100}, 6, false, 0}, {{100, -58}, 6, false, 1},
        {{0, -65}, 8, false, -1}, {{0, -206}, 8, false, -1}, {{0, -600}, 8, true, 0},  {{0, -66}, 8, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RadialWheel::sector_at(c.offset, c.count, 205.0, c.holding), c.sector)
            << c.offset.x << "," << c.offset.y << " holding " << c.holding;
}

TEST(RadialWheel, AWheelOpenedNearAnEdgeStaysOnScreen) {
    const Vec2 view(1280, 720);
    EXPECT_EQ(RadialWheel::clamp_center(Vec2(5, 5), view, 205), Vec2(213, 213));
    EXPECT_EQ(RadialWheel::clamp_center(Vec2(1279, 719), view, 190), Vec2(1082, 522));
    EXPECT_EQ(RadialWheel::clamp_center(Vec2(640, 360), view, 205), Vec2(640, 360));
    // A screen smaller than the wheel centres it.
    EXPECT_EQ(RadialWheel::clamp_center(Vec2(10, 10), Vec2(300, 900), 205), Vec2(150, 213));
}

struct TestWheel : RadialWheel {
    TestWheel() : RadialWheel("TestWheel", 205.0) {}
    std::vector<std::string> chosen;
    std::vector<Sector> build_sectors() override {
        return {{"a", "A", {1, 0, 0}, true},
                {"b", "B", {0, 1, 0}, true},
                {"c", "C", {0, 0, 1}, false},
                {"d", "D", {1, 1, 0}, true}};
    }
    void confirm(const Sector& s) override { chosen.push_back(s.id); }
    double hover_darkening() const override { return 0.25; }
    void draw_sector_face(engine::Canvas&, const Sector&, Vec2) override {}
};

TEST(RadialWheel, PressDragReleaseOrClickChoosesAndRightOrEscapeCancels) {
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    engine::UiControl::set_view_size(Vec2(1280, 720));
    auto* wheel = tree.root()->add_child(std::make_unique<TestWheel>());
    const Vec2 at(640, 360);
    auto release = [&](Vec2 p) {
        return wheel->on_input_before_ui(PlayerInput::mouse_button(engine::MouseButton::Middle, false, p));
    };
    auto press = [&](engine::MouseButton b, Vec2 p) {
        return wheel->on_input_before_ui(PlayerInput::mouse_button(b, true, p));
    };
    // Press, drag 30 px up (past the inner radius only while held, so 100 px) and release.
    wheel->open_at(at);
    EXPECT_TRUE(release(at + Vec2(0, -100)));
    EXPECT_EQ(wheel->chosen, (std::vector<std::string>{"a"}));
    EXPECT_FALSE(wheel->is_open());

    // A release within 12 px keeps it open for a click; a click in the hole chooses nothing.
    wheel->open_at(at);
    release(at + Vec2(5, 0));
    EXPECT_TRUE(wheel->is_open());
    press(engine::MouseButton::Left, at + Vec2(100, 0));
    EXPECT_EQ(wheel->chosen.back(), "b");
    wheel->open_at(at);
    release(at);
    press(engine::MouseButton::Left, at + Vec2(10, 10));
    EXPECT_EQ(wheel->chosen.size(), 2u);
    EXPECT_FALSE(wheel->is_open());

    // After the hold a click beyond the rim chooses nothing; during it, any distance counts.
    wheel->open_at(at);
    release(at);
    press(engine::MouseButton::Left, at + Vec2(300, 0));
    EXPECT_EQ(wheel->chosen.size(), 2u);
    // A disabled sector is never chosen.
    wheel->open_at(at);
    release(at + Vec2(0, 100));
    EXPECT_EQ(wheel->chosen.size(), 2u);

    // Right press and Escape close without a choice; both are taken.
    for (bool escape : {false, true}) {
        wheel->open_at(at);
        release(at);
        EXPECT_TRUE(escape ? wheel->on_input_before_ui(PlayerInput::key(SDLK_ESCAPE, true))
                           : press(engine::MouseButton::Right, at + Vec2(0, -100)));
        EXPECT_FALSE(wheel->is_open());
    }
    EXPECT_EQ(wheel->chosen.size(), 2u);
    // Closed, it lets everything through.
    EXPECT_FALSE(press(engine::MouseButton::Left, at));
}

TEST(PartySignalsOverlay, ASignalIsWholeForFourFifthsOfItsLifeThenFades) {
    EXPECT_DOUBLE_EQ(PartySignalsOverlay::alpha_at(0), 1.0);
    EXPECT_DOUBLE_EQ(PartySignalsOverlay::alpha_at(3200), 1.0);
    EXPECT_NEAR(PartySignalsOverlay::alpha_at(3600), 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(PartySignalsOverlay::alpha_at(4000), 0.0);
    EXPECT_DOUBLE_EQ(PartySignalsOverlay::alpha_at(9000), 0.0);
}

}  // namespace
}  // namespace velmora::game
