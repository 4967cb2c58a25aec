// The monster spell arena's options and its cast count; the whole arena runs through the
// program in its own end-to-end check.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/sandbox/monster_spell_arena.hpp"

namespace velmora::test {
namespace {

using game::MonsterSpellArena;

// A negative, unreadable or not-a-number duration leaves the 32 s default, but a huge one is cut
// to MAX_DURATION rather than dropped. Flags match as whole words, so --autox must not switch on
// --auto.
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
    // With four to a row, index 5 is column 5 % 4 = 1 and row 5 / 4 = 1: one step of 760 across
    // and one of 640 down.
    EXPECT_EQ(arena.origin_of(5), (engine::Vec2{380.0 + 760.0, 380.0 + 640.0}));
    // The row length is read at each call: index 3 closed the first row of four and now opens the
    // second row of three.
    arena.per_row = 3;
    EXPECT_EQ(arena.origin_of(3), (engine::Vec2{380.0, 380.0 + 640.0}));

    MonsterSpellArena::Record record;
    // The second Coup raises the entry made by the first instead of adding one, so the order of
    // first casts survives repeats.
    for (const char* name : {"Coup", "Trait", "Coup"}) MonsterSpellArena::count_cast(record, name);
    ASSERT_EQ(record.casts.size(), 2u);
    EXPECT_EQ(record.casts[0], (std::pair<std::string, int>{"Coup", 2}));
    EXPECT_EQ(record.casts[1], (std::pair<std::string, int>{"Trait", 1}));
}

TEST(MonsterSpellArena, TheRabbitsFollowTheDummysHealMalusFromItsLowestToItsReturn) {
    // Heal bonus at each tick (one second apart, from 1 s); base 0.
    const struct {
        const char* name;
        std::vector<double> values;
        double lowest, low_at, back_at;
    } cases[] = {
        {"never lowered", {0, 0, 0}, 0, -1, -1},
        {"lowered then back", {0, -20, -20, 0, 0}, -20, 2, 4},
        {"a deeper low moves the low time", {-10, -30, -5, 0}, -30, 2, 4},
        {"back only at the base, not above the low", {-20, -10, -5}, -20, 1, -1},
        {"the return is kept once", {-20, 0, -10, 0}, -20, 1, 2},
        {"a value that is no number is skipped", {-20, std::nan(""), 0}, -20, 1, 3},
    };
    // A time of -1 means the event has not happened. In the third case -30 at 2 s replaces the -10
    // of 1 s, -5 at 3 s is no return yet, and 0 at 4 s is.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MonsterSpellArena::Record r;
        // A NaN still uses up its second, so the last case dates the return at 3 s, not 2 s.
        for (size_t i = 0; i < c.values.size(); ++i)
            MonsterSpellArena::track_heal_malus(r, c.values[i], static_cast<double>(i + 1));
        EXPECT_DOUBLE_EQ(r.heal_lowest, c.lowest);
        EXPECT_DOUBLE_EQ(r.heal_low_at, c.low_at);
        EXPECT_DOUBLE_EQ(r.heal_back_at, c.back_at);
    }
}

TEST(MonsterSpellArena, TheTreeFormNamesItsAllyAndItsRageAndDropsStolenLife) {
    MonsterSpellArena arena;
    arena.form = MonsterSpellArena::FORM_TREE;
    MonsterSpellArena::Record r;
    r.stolen = 50.0;
    r.min_dmg = -10.0;
    // Stolen life and the dummy's damage malus are both set, yet the tree form prints neither.
    EXPECT_EQ(arena.markers_of(r), "");
    // Armour alone shows the ally, never healed.
    r.ally_armor = 40.0;
    EXPECT_EQ(arena.markers_of(r), "allié soigné de 0, armure max 40");
    r.ally_heal = 120.4;
    r.rage = 25.0;
    r.max_summons = 2;
    EXPECT_EQ(arena.markers_of(r), "invocations vivantes max 2, allié soigné de 120, armure max 40, rage +25 % dégâts");
    arena.form.clear();
    // Without the form the same record hides the ally's heal and armour, shows stolen life and the
    // damage malus again, and words the 25 of rage as a buff.
    EXPECT_EQ(arena.markers_of(r),
              "invocations vivantes max 2, vie volée 50, dégâts mannequin min -10 %, buff +25 % dégâts");
}

}  // namespace
}  // namespace velmora::test
