// The "/dps" measure: its lengths, its start at the first damage, its report.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/community/damage_meter.hpp"

namespace velmora::game {
namespace {

// Tests the damage meter without a panel or a clock, by catching what it hands to its two
// callbacks. A command arms a measure, the first damage asks for a timer, and the test plays that
// timer by calling finish() with the run number it was given. The callbacks hold the address of
// this object, so a Meter must not be copied or moved.
struct Meter {
    DamageMeter meter;
    std::vector<std::string> lines;
    std::optional<std::pair<double, int>> timer;
    Meter() {
        meter.write = [this](const std::string& line) { lines.push_back(line); };
        meter.start_timer = [this](double seconds, int run) { timer = std::make_pair(seconds, run); };
    }
};

TEST(DamageMeter, LengthsAreParsedWithARangeCheck) {
    // Whole numbers from 1 to 60 are accepted, and no argument means 10. The last case is too
    // large even for 64 bits and must be refused, not wrapped into the range.
    struct Case {
        std::string argument;
        int armed;  // 0: the usage line
    } cases[] = {
        {"", 10},
        {"1", 1},
        {"60", 60},
        {"+5", 5},
        {"0", 0},
        {"61", 0},
        {"-3", 0},
        {"2.5", 0},
        {"dix", 0},
        {"10s", 0},
        {"99999999999999999999", 0},
    };
    for (const Case& c : cases) {
        Meter m;
        m.meter.command(c.argument);
        EXPECT_EQ(m.meter.seconds(), c.armed) << c.argument;
        ASSERT_EQ(m.lines.size(), 1u) << c.argument;
        EXPECT_NE(m.lines[0].find(c.armed ? "Mesure du DPS sur" : "Utilisation : /dps 10"), std::string::npos)
            << c.argument;
    }
    // Stopping when nothing is armed stays silent; the cancel message belongs to a running
    // measure.
    Meter idle;
    idle.meter.command("stop");
    EXPECT_TRUE(idle.lines.empty());
}

TEST(DamageMeter, HitsOf100_200And301ReadSixtyASecond) {
    Meter m;
    m.meter.command("");
    m.meter.record("heal_dealt", "", 50);  // before the first damage: nothing
    EXPECT_FALSE(m.meter.started());
    m.meter.record("damage_dealt", "", 100);
    ASSERT_TRUE(m.timer.has_value());
    EXPECT_EQ(m.timer->first, 10.0);
    m.meter.record("damage_dealt", "", 200);
    m.meter.record("damage_dealt", "", 301);
    // Drops the line written by the command, so that the report starts at index 0. With no summons
    // and no heals it has just two lines.
    m.lines.clear();
    m.meter.finish(m.timer->second);
    ASSERT_EQ(m.lines.size(), 2u);
    EXPECT_EQ(m.lines[0], "[color=#ffd23f][b]DPS sur 10 s : 60 dégâts/s[/b][/color]");
    EXPECT_EQ(m.lines[1], "[color=#ffd23f]Total 601 dégâts en 3 coups, 0 critiques (0 %), plus gros coup 301[/color]");
    EXPECT_EQ(m.meter.seconds(), 0);
}

TEST(DamageMeter, SummonsHealsAndCritsHaveTheirLines) {
    Meter m;
    m.meter.command("4");
    m.meter.record("damage_dealt_crit", "", 3000);
    // A source name marks the hit as a summon's. It counts in the total and again in the summons'
    // own line: 1000 over 4 s is 250 a second.
    m.meter.record("damage_dealt", "Gobelin (invocation)", 1000);
    // A critical heal does not count among the critical hits: one of the two hits is critical,
    // hence 50 %. The 400 healed give 100 a second.
    m.meter.record("heal_dealt_crit", "", 400);
    m.lines.clear();
    m.meter.finish(m.timer->second);
    ASSERT_EQ(m.lines.size(), 4u);
    EXPECT_NE(m.lines[0].find("DPS sur 4 s : 1 000 dégâts/s"), std::string::npos);
    EXPECT_NE(m.lines[1].find("Total 4 000 dégâts en 2 coups, 1 critiques (50 %), plus gros coup 3 000"),
              std::string::npos);
    EXPECT_NE(m.lines[2].find("Dont invocations : 1 000 dégâts (250/s)"), std::string::npos);
    EXPECT_NE(m.lines[3].find("Soins : 400 PV (100 PV/s)"), std::string::npos);
}

TEST(DamageMeter, ANewMeasureOutdatesTheOldTimer) {
    Meter m;
    m.meter.command("10");
    m.meter.record("damage_dealt", "", 10);
    // Each measure has its own run number. The first timer may still fire after the second
    // command, and its old number makes finish() do nothing, so the new 5 s measure stays armed.
    const int old_run = m.timer->second;
    m.meter.command("5");
    m.lines.clear();
    m.meter.finish(old_run);
    EXPECT_TRUE(m.lines.empty());
    EXPECT_EQ(m.meter.seconds(), 5);
    m.meter.command("stop");
    EXPECT_EQ(m.lines, std::vector<std::string>{"[color=#d8d0a0]Mesure de DPS annulée.[/color]"});
}

TEST(DamageMeter, DigitsAreGroupedByThree) {
    // Groups are counted from the right and the sign stays outside them. INT64_MIN is included
    // because its positive value does not fit in an int64_t, so simply negating it would overflow.
    struct Case {
        int64_t value;
        std::string text;
    } cases[] = {{0, "0"},          {999, "999"},
                 {1000, "1 000"},   {1234567, "1 234 567"},
                 {-1234, "-1 234"}, {INT64_MIN, "-9 223 372 036 854 775 808"}};
    for (const Case& c : cases) EXPECT_EQ(DamageMeter::group_digits(c.value), c.text);
}

}  // namespace
}  // namespace velmora::game
