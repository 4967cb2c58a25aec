// The paragon emblem: a tier per hundred paragon levels, hidden below the first, still up to
// the fourth and moving from the fifth, and each tier adding its ornaments to the drawing.
#include <gtest/gtest.h>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/render/recording_canvas.hpp"
#include "game/overhead/paragon_emblem.hpp"

using velmora::engine::Color;
using velmora::game::ParagonEmblem;

namespace {

TEST(ParagonEmblem, TiersAndMetals) {
    struct Case {
        int64_t level;
        int tier;
    };
    for (Case c : {Case{-5, 0}, Case{99, 0}, Case{100, 1}, Case{199, 1}, Case{450, 4}, Case{999, 9}, Case{1000, 10},
                   Case{250000, 10}})
        EXPECT_EQ(ParagonEmblem::tier_for_level(c.level), c.tier) << c.level;
    EXPECT_TRUE(ParagonEmblem::metal(1, 0.0).is_near(ParagonEmblem::BRONZE));
    EXPECT_TRUE(ParagonEmblem::metal(2, 0.0).is_near(ParagonEmblem::SILVER));
    EXPECT_TRUE(ParagonEmblem::metal(9, 3.0).is_near(ParagonEmblem::GOLD));
    // The last tier's hue turns once every 1 / 0.12 s.
    EXPECT_FALSE(ParagonEmblem::metal(10, 0.0).is_near(ParagonEmblem::metal(10, 2.0)));
    EXPECT_TRUE(ParagonEmblem::metal(10, 0.0).is_near(ParagonEmblem::metal(10, 1.0 / 0.12)));
}

TEST(ParagonEmblem, HiddenAtZeroStillBelowFiveAndEachTierDrawsMore) {
    velmora::engine::ManualClock clock;
    velmora::engine::NodeTree tree(clock);
    auto* emblem = tree.root()->add_child(std::make_unique<ParagonEmblem>());
    emblem->set_size({112.0, 34.0});
    EXPECT_FALSE(emblem->is_visible());
    emblem->set_tier(42);
    EXPECT_EQ(emblem->tier(), ParagonEmblem::MAX_TIER);
    emblem->set_tier(4);
    EXPECT_TRUE(emblem->is_visible());
    tree.process_frame(0.5);
    EXPECT_DOUBLE_EQ(emblem->animation_time(), 0.0);
    emblem->set_tier(5);
    tree.process_frame(0.5);
    tree.process_frame(0.5);
    EXPECT_GT(emblem->animation_time(), 0.0);
    emblem->set_tier(0);
    EXPECT_FALSE(emblem->is_visible());

    size_t previous = 0;
    for (int tier : {1, 2, 3, 4, 5, 6, 8, 9}) {
        velmora::engine::RecordingCanvas canvas;
        emblem->set_tier(tier);
        emblem->draw_control(canvas);
        // Silver and gold repeat bronze's wreath with more leaves; the rest add ornaments.
        EXPECT_GT(canvas.calls().size(), previous) << "tier " << tier;
        previous = canvas.calls().size();
    }
}

}  // namespace
