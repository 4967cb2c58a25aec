// The monster spell arena's options and its cast count; the whole arena runs through the
// program in its own end-to-end check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/sandbox/monster_spell_arena.hpp"

namespace velmora::test {
namespace {

using game::MonsterSpellArena;

TEST(MonsterSpellArena, OptionsAreReadWholeOrByPrefixAndALaterOneWins) {
    const struct {
        std::vector<std::string> words;
        double duration;
        bool auto_quit;
        std::string focus;
    } cases[] = {
        {{}, 32.0, false, ""},
        {{"--auto", "--duration=4.5"}, 4.5, true, ""},
        {{"--duration=3", "--duration=7"}, 7.0, false, ""},
        {{"--duration=-1"}, 32.0, false, ""},
        {{"--duration=abc"}, 32.0, false, ""},
        {{"--duration=nan"}, 32.0, false, ""},
        {{"--duration=1e300"}, MonsterSpellArena::MAX_DURATION, false, ""},
        {{"--autox", "--focus=loup_gris", "word"}, 32.0, false, "loup_gris"},
    };
    for (const auto& c : cases) {
        MonsterSpellArena arena;
        arena.set_options(c.words);
        EXPECT_DOUBLE_EQ(arena.duration(), c.duration) << testing::PrintToString(c.words);
        EXPECT_EQ(arena.auto_quit(), c.auto_quit) << testing::PrintToString(c.words);
        EXPECT_EQ(arena.focus(), c.focus);
    }
}

TEST(MonsterSpellArena, ArenasStandFourARowAndCastsCountByNameInTheirFirstOrder) {
    MonsterSpellArena arena;
    EXPECT_EQ(arena.origin_of(0), (engine::Vec2{380.0, 380.0}));
    EXPECT_EQ(arena.origin_of(5), (engine::Vec2{380.0 + 760.0, 380.0 + 640.0}));
    arena.per_row = 3;
    EXPECT_EQ(arena.origin_of(3), (engine::Vec2{380.0, 380.0 + 640.0}));

    MonsterSpellArena::Record record;
    for (const char* name : {"Coup", "Trait", "Coup"}) MonsterSpellArena::count_cast(record, name);
    ASSERT_EQ(record.casts.size(), 2u);
    EXPECT_EQ(record.casts[0], (std::pair<std::string, int>{"Coup", 2}));
    EXPECT_EQ(record.casts[1], (std::pair<std::string, int>{"Trait", 1}));
}

}  // namespace
}  // namespace velmora::test
