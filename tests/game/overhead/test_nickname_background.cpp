// The name plate: its size and place from the name and the title (bottom edge fixed above the
// head), the emblem made only from the hundredth paragon level, and the pointer heard only on
// the plates of others.
#include <gtest/gtest.h>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/scene/world_node.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/overhead/nickname_background.hpp"
#include "game/overhead/paragon_emblem.hpp"

using velmora::engine::UiControl;
using velmora::game::NicknameBackground;
using velmora::game::ParagonEmblem;

namespace {

class PlateTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* body = tree.root()->add_child(std::make_unique<velmora::engine::WorldNode>("Avatar"));
        plate = body->add_child(std::make_unique<NicknameBackground>());
    }
    velmora::engine::ManualClock clock;
    velmora::engine::NodeTree tree{clock};
    NicknameBackground* plate = nullptr;
};

TEST_F(PlateTest, SizeFollowsTheTextsAndTheBottomStaysAboveTheHead) {
    plate->set_texts("Io", "");
    EXPECT_DOUBLE_EQ(plate->plate_rect().size.x, NicknameBackground::NICKNAME_MIN_WIDTH);
    EXPECT_DOUBLE_EQ(plate->plate_rect().size.y, NicknameBackground::NICKNAME_LINE_HEIGHT);
    EXPECT_DOUBLE_EQ(plate->plate_rect().position.x, -NicknameBackground::NICKNAME_MIN_WIDTH / 2.0);
    EXPECT_DOUBLE_EQ(plate->plate_rect().end().y, NicknameBackground::NICKNAME_BOTTOM);
    EXPECT_EQ(plate->title_label(), nullptr);
    EXPECT_EQ(plate->name_label()->shown_text(), "Io");

    const std::string wide(40, 'W');
    plate->set_texts(wide, "");
    const double natural = plate->name_label()->minimum_size().x;
    ASSERT_GT(natural + NicknameBackground::TEXT_MARGIN, NicknameBackground::NICKNAME_MIN_WIDTH);
    EXPECT_DOUBLE_EQ(plate->plate_rect().size.x, natural + NicknameBackground::TEXT_MARGIN);

    // A title grows the plate upward; its line sits just under the name line.
    plate->set_texts("Io", "Gardienne des Brumes");
    ASSERT_NE(plate->title_label(), nullptr);
    EXPECT_TRUE(plate->title_label()->is_visible());
    EXPECT_DOUBLE_EQ(plate->plate_rect().size.y,
                     NicknameBackground::NICKNAME_LINE_HEIGHT + NicknameBackground::TITLE_LINE_HEIGHT);
    EXPECT_DOUBLE_EQ(plate->plate_rect().end().y, NicknameBackground::NICKNAME_BOTTOM);
    EXPECT_DOUBLE_EQ(plate->title_label()->rect().position.y, NicknameBackground::NICKNAME_LINE_HEIGHT - 1.0);

    // The title gone, the line is hidden (kept) and the plate back to one line.
    plate->set_texts("Io", "");
    EXPECT_FALSE(plate->title_label()->is_visible());
    EXPECT_DOUBLE_EQ(plate->plate_rect().size.y, NicknameBackground::NICKNAME_LINE_HEIGHT);
    EXPECT_DOUBLE_EQ(plate->plate_rect().end().y, NicknameBackground::NICKNAME_BOTTOM);
}

TEST_F(PlateTest, TheEmblemComesAtTheHundredthLevelAndFollowsTheTier) {
    plate->set_paragon_level(99);
    EXPECT_EQ(plate->emblem(), nullptr);
    struct Case {
        int64_t level;
        int tier;
    };
    for (Case c : {Case{100, 1}, Case{999, 9}, Case{1000, 10}, Case{4321, 10}, Case{40, 0}}) {
        plate->set_paragon_level(c.level);
        ASSERT_NE(plate->emblem(), nullptr) << c.level;
        EXPECT_EQ(plate->emblem()->tier(), c.tier) << c.level;
        EXPECT_EQ(plate->emblem()->is_visible(), c.tier > 0) << c.level;
    }
    // Beneath the plate, over its whole rectangle.
    EXPECT_LT(plate->emblem()->effective_z_index(), plate->effective_z_index());
    EXPECT_EQ(plate->emblem()->size(), plate->size());
}

TEST_F(PlateTest, OnlyOthersPlatesHearThePointerAndNoneStopsAClick) {
    EXPECT_EQ(plate->pointer_mode(), UiControl::PointerMode::PassUp);
    plate->pointer_entered.emit();
    EXPECT_EQ(plate->background_color(), NicknameBackground::BG_COLOR_HOVER);
    plate->pointer_left.emit();
    EXPECT_EQ(plate->background_color(), NicknameBackground::BG_COLOR_NORMAL);
    plate->set_owned(true);
    EXPECT_EQ(plate->pointer_mode(), UiControl::PointerMode::Ignore);
}

}  // namespace
