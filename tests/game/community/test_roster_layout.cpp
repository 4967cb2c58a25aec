// The top-left rosters against the chat panel: they stack while they fit above the chat and
// move beside it otherwise, for the small and the large chat.
#include <gtest/gtest.h>

#include "game/community/roster_layout.hpp"

namespace velmora::testing {
namespace {

using engine::Rect;
using engine::Vec2;
using game::RosterLayout;

// Checks where the party and hero rosters are placed for given sizes and an optional chat
// rectangle. Rosters start at (16, 40) with gaps of 8 px. One that would end lower than 8 px above
// the chat moves to its right: 16 + 380 + 8 = 404 for the small chat, 16 + 600 + 8 = 624 for the
// large one.
constexpr Rect SMALL_CHAT(16, 248, 380, 248);  // 1280x720: bottom-left, top at y = 248
constexpr Rect LARGE_CHAT(16, 48, 600, 448);

struct Case {
    const char* name;
    // No value means that roster is not shown; its expected place is then not compared.
    std::optional<Vec2> party, heroes;
    std::optional<Rect> chat;
    Vec2 want_party, want_heroes;
};

TEST(RosterLayout, RostersStackAndNeverCoverTheChat) {
    // With the small chat a roster may reach down to 248 - 8 = 240. Heroes of 150 under a party of
    // 120 would end at 40 + 120 + 8 + 150 = 318, so they move beside the chat and start again at
    // the top.
    const Case cases[] = {
        {"short rosters stack above the chat", Vec2(214, 80), Vec2(200, 90), SMALL_CHAT, {16, 40}, {16, 128}},
        {"heroes alone stand at the top", std::nullopt, Vec2(200, 90), SMALL_CHAT, {}, {16, 40}},
        {"heroes too long under the party go beside the chat",
         Vec2(214, 120),
         Vec2(200, 150),
         SMALL_CHAT,
         {16, 40},
         {404, 40}},
        {"a long party goes beside the chat, heroes under it",
         Vec2(214, 300),
         Vec2(200, 90),
         SMALL_CHAT,
         {404, 40},
         {404, 348}},
        {"a roster ending exactly a gap above the chat stays", Vec2(214, 200), std::nullopt, SMALL_CHAT, {16, 40}, {}},
        {"the large chat pushes both right of it", Vec2(214, 60), Vec2(200, 60), LARGE_CHAT, {624, 40}, {624, 108}},
        {"without a chat they stack however long", Vec2(214, 500), Vec2(200, 400), std::nullopt, {16, 40}, {16, 548}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RosterLayout::Places at = RosterLayout::place(c.party, c.heroes, c.chat);
        if (c.party) {
            EXPECT_EQ(at.party, c.want_party);
            // Overlap is tested apart from the expected places, so a wrong coordinate in the table
            // cannot hide a covered chat.
            if (c.chat) {
                EXPECT_FALSE(Rect(at.party, *c.party).intersects(*c.chat));
            }
        }
        if (c.heroes) {
            EXPECT_EQ(at.heroes, c.want_heroes);
            if (c.chat) {
                EXPECT_FALSE(Rect(at.heroes, *c.heroes).intersects(*c.chat));
            }
            if (c.party) {
                EXPECT_FALSE(Rect(at.heroes, *c.heroes).intersects(Rect(at.party, *c.party)));
            }
        }
    }
}

}  // namespace
}  // namespace velmora::testing
