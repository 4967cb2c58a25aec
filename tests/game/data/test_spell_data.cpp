// SpellData: damage and heal rolls with criticals, area geometry, random draws, projectile
// fans, range, and loading from packaged JSON (unknown fields, wrong types, dangling and
// circular references).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/core/log.hpp"
#include "game/data/spell_data.hpp"
#include "support/item_test_data.hpp"
#include "support/unit_stats_table.hpp"

using velmora::engine::LogCapture;
using velmora::engine::Variant;
using velmora::engine::Vec2;
using velmora::game::AoeShape;
using velmora::game::SpellData;
using velmora::game::SpellType;
using velmora::test::FixtureDataRoot;
using velmora::test::UnitStatsTable;

namespace {

// The result lies between -180 and 180 degrees, so a direction of 270 degrees comes back as -90.
double angle_of(Vec2 v) { return std::atan2(v.y, v.x) * 180.0 / std::numbers::pi; }

class SpellRollTest : public ::testing::Test {
protected:
    // The generator is shared by all spells, so it is seeded again before each test. Otherwise the
    // rolls would depend on which tests ran earlier.
    void SetUp() override { SpellData::random().set_seed(42); }
    SpellData spell;
};

// A fresh spell has an empty damage range and rolls exactly 0. Raising the upper bound alone is
// enough to make it a damaging spell.
TEST_F(SpellRollTest, NoDamageRangeRollsZero) {
    EXPECT_FALSE(spell.deals_damage());
    EXPECT_EQ(spell.roll_damage(nullptr), 0.0);
    spell.damage_max = 1.0;
    EXPECT_TRUE(spell.deals_damage());
}

TEST_F(SpellRollTest, CriticalNeedsCanCritAndFollowsTheChance) {
    // Equal bounds remove the spread of the roll, so any difference in the result comes from the
    // critical.
    spell.damage_min = spell.damage_max = 10.0;
    spell.crit_chance = 100.0;
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(spell.roll_damage(nullptr), 10.0);
        EXPECT_FALSE(spell.last_roll_critical);
    }
    spell.can_crit = true;
    // A chance above 100 % simply means every roll is critical. The default bonus of 50 % turns 10
    // into 15.
    spell.crit_chance = 150.0;
    for (int i = 0; i < 50; ++i) {
        EXPECT_DOUBLE_EQ(spell.roll_damage(nullptr), 15.0);
        EXPECT_TRUE(spell.last_roll_critical);
    }
}

TEST_F(SpellRollTest, CasterBonusesAddTheCappedChanceAndTheWholeBonus) {
    spell.damage_min = spell.damage_max = 10.0;
    spell.can_crit = true;
    spell.crit_chance = 24.0;  // + 75 capped = 99 %: almost always
    // Only the chance bonus is capped: 24 + min(90, 75) = 99 %. The damage bonus of 200 is added
    // in full to the spell's own 50, which gives a multiplier of 3.5.
    UnitStatsTable caster{{"crit_chance_bonus", 90.0}, {"crit_damage_bonus_percent", 200.0}};
    int critical = 0;
    for (int i = 0; i < 400; ++i) {
        double amount = spell.roll_damage(&caster);
        if (spell.last_roll_critical) {
            ++critical;
            EXPECT_DOUBLE_EQ(amount, 35.0);  // 1 + (50 + 200) / 100
            EXPECT_DOUBLE_EQ(spell.last_roll_crit_multiplier, 3.5);
        }
    }
    // About 396 of the 400 rolls should be critical. Without the cap the chance would pass 100 %
    // and all 400 would be. At 99 % a run of 400 criticals still happens about 1.8 % of the time,
    // so the fixed seed matters: changing it, or the number of draws before this point, can change
    // the outcome.
    EXPECT_GT(critical, 380);
    EXPECT_LT(critical, 400) << "the chance bonus is capped at 75, so 1 % of rolls are plain";
}

// The multiplier is written by critical rolls only, so a plain roll leaves the old 1.8 in place.
// Read last_roll_critical first to know whether the multiplier belongs to the latest roll.
TEST_F(SpellRollTest, PlainRollsKeepTheLastCriticalMultiplier) {
    spell.damage_min = spell.damage_max = 10.0;
    spell.can_crit = true;
    spell.crit_chance = 100.0;
    spell.crit_bonus_percent = 80.0;
    spell.roll_damage(nullptr);
    spell.crit_chance = 0.0;
    spell.roll_damage(nullptr);
    spell.roll_damage(nullptr);
    EXPECT_FALSE(spell.last_roll_critical);
    EXPECT_DOUBLE_EQ(spell.last_roll_crit_multiplier, 1.8);
}

// The damage range stays at zero here, so the 20 * 1.5 = 30 can only come from the heal range. The
// roll sets the same last_roll_critical flag as a damage roll.
TEST_F(SpellRollTest, HealRollsItsOwnRangeWithTheSameCritical) {
    spell.heal_min = spell.heal_max = 20.0;
    spell.can_crit = true;
    spell.crit_chance = 100.0;
    EXPECT_DOUBLE_EQ(spell.roll_heal(nullptr), 30.0);
    EXPECT_TRUE(spell.last_roll_critical);
}

TEST(SpellBonusTest, PercentBonusesByModeAndDistance) {
    UnitStatsTable stats{{"damage_bonus_percent", 10.0},       {"dot_damage_bonus_percent", 5.0},
                         {"melee_damage_bonus_percent", 20.0}, {"ranged_damage_bonus_percent", 30.0},
                         {"heal_bonus_percent", 7.0},          {"heal_over_time_bonus_percent", 3.0}};
    SpellData spell;
    // Up to and including a distance of 150 the hit is melee: 10 + 20 = 30. From just beyond it
    // the ranged bonus replaces the melee one: 10 + 30 = 40.
    EXPECT_EQ(spell.damage_bonus_percent_for(&stats, 1, 150.0), 30.0);
    EXPECT_EQ(spell.damage_bonus_percent_for(&stats, 4, 151.0), 40.0);
    // Damage over time adds its own bonus on top of the general and distance ones: 10 + 30 + 5 =
    // 45.
    spell.damage_mode = velmora::game::DamageMode::OVER_TIME;
    EXPECT_EQ(spell.damage_bonus_percent_for(&stats, 1, 151.0), 45.0);
    // A charge counts as melee at any distance tried here, even 900, since the type overrides the
    // distance rule.
    spell.spell_type = SpellType::CHARGE;
    EXPECT_EQ(spell.hit_kind_at(900.0), SpellData::HIT_MELEE);
    EXPECT_EQ(spell.heal_bonus_percent_for(&stats, 1), 7.0);
    // The over time bonus is added to the general heal bonus, 7 + 3, and does not replace it.
    spell.heal_mode = velmora::game::HealMode::OVER_TIME;
    EXPECT_EQ(spell.heal_bonus_percent_for(&stats, 1), 10.0);
}

// The factor is 1 + percent / 100, held between 0.5 and 1.3. So -80 % would give 0.2 but stops at
// 0.5, and 50 % stops at 1.3. Without stats the factor is 1.
TEST(SpellAreaTest, SizeFactorIsBoundedBothWays) {
    struct Case {
        double percent;
        double factor;
    };
    for (Case c : {Case{-80.0, 0.5}, Case{50.0, 1.3}, Case{10.0, 1.1}, Case{0.0, 1.0}}) {
        UnitStatsTable stats{{"aoe_size_percent", c.percent}};
        EXPECT_DOUBLE_EQ(SpellData::aoe_size_factor(&stats), c.factor) << c.percent;
    }
    EXPECT_EQ(SpellData::aoe_size_factor(nullptr), 1.0);
}

TEST(SpellAreaTest, ConeOpeningWidensWithTheFactor) {
    UnitStatsTable big{{"aoe_size_percent", 30.0}};
    SpellData cone;
    cone.aoe_shape = AoeShape::CONE;
    cone.aoe_cone_angle = 60.0;
    // The factor scales the tangent of the half angle, not the angle: 2 * atan(1.3 * tan 30°) is
    // 73.8°, where plain scaling would give 78°. This keeps a wide cone from opening past 180°.
    EXPECT_NEAR(cone.aoe_cone_angle_for(&big), 73.8, 0.05);
    cone.aoe_cone_angle = 120.0;
    EXPECT_NEAR(cone.aoe_cone_angle_for(&big), 132.1, 0.05);
    // At 200° the half angle is beyond 90°, where the tangent rule has no meaning. The cone is no
    // longer a directed shape: its angle stays as it is and only the radius grows, from 100 to
    // 130.
    cone.aoe_cone_angle = 200.0;
    cone.aoe_radius = 100.0;
    EXPECT_FALSE(cone.is_directed_shape());
    EXPECT_EQ(cone.aoe_cone_angle_for(&big), 200.0);
    EXPECT_DOUBLE_EQ(cone.aoe_radius_for(&big), 130.0);
}

// A line or cone takes its direction from origin to target. When both are the same point there is
// no direction, so even a point 10 away, well inside the radius of 200, is not hit.
TEST(SpellAreaTest, DirectedShapesAimedAtTheCasterTouchNothing) {
    Vec2 caster{100.0, 100.0};
    for (AoeShape shape : {AoeShape::LINE, AoeShape::CONE}) {
        SpellData spell;
        spell.aoe_shape = shape;
        spell.aoe_radius = 200.0;
        EXPECT_FALSE(spell.hits_point(caster + Vec2{10.0, 0.0}, caster, caster, nullptr));
    }
}

// A radius of zero or less hits nothing, not even a unit standing exactly on the origin or the
// target, where a plain distance test of 0 <= 0 would pass.
TEST(SpellAreaTest, AnAreaWithoutRadiusTouchesNoUnit) {
    const Vec2 origin{0.0, 0.0}, target{100.0, 0.0};
    for (AoeShape shape : {AoeShape::CIRCLE, AoeShape::LINE, AoeShape::CROSS, AoeShape::CONE}) {
        for (double radius : {0.0, -5.0}) {
            SpellData spell;
            spell.aoe_shape = shape;
            spell.aoe_radius = radius;
            for (Vec2 point : {target, origin})
                EXPECT_FALSE(spell.hits_point(point, origin, target, nullptr))
                    << static_cast<int>(shape) << " radius " << radius << " at " << point.x;
        }
    }
}

// The spells keep their default size. The circle and the cross are centred on the target at x =
// 100, while the line and the cone start at the origin and point towards the target. The pairs
// 29/31 and 19/21 bracket the circle's radius and the line's half width. The cross covers its two
// arms but not the corner between them, at (125, 25).
TEST(SpellAreaTest, ShapesHitWhatTheyCover) {
    Vec2 origin{0.0, 0.0};
    Vec2 target{100.0, 0.0};
    // clang-format off
    struct Case { AoeShape shape; Vec2 point; bool hit; };
    // clang-format on
    const Case cases[] = {
        {AoeShape::CIRCLE, {100.0, 29.0}, true}, {AoeShape::CIRCLE, {100.0, 31.0}, false},
        {AoeShape::LINE, {25.0, 19.0}, true},    {AoeShape::LINE, {25.0, 21.0}, false},
        {AoeShape::LINE, {-1.0, 0.0}, false},    {AoeShape::CONE, {20.0, 10.0}, true},
        {AoeShape::CONE, {0.0, 20.0}, false},    {AoeShape::CROSS, {100.0, 25.0}, true},
        {AoeShape::CROSS, {125.0, 0.0}, true},   {AoeShape::CROSS, {125.0, 25.0}, false},
    };
    for (const Case& c : cases) {
        SpellData spell;
        spell.aoe_shape = c.shape;
        EXPECT_EQ(spell.hits_point(c.point, origin, target, nullptr), c.hit)
            << static_cast<int>(c.shape) << " at " << c.point.x << "," << c.point.y;
    }
}

TEST(SpellAreaTest, RangeBonusNeverReachesAZeroRangeSpell) {
    UnitStatsTable stats{{"spell_range_bonus", 50.0}};
    SpellData spell;
    EXPECT_EQ(spell.range_for(&stats), 350.0);
    // A cast range of 0 marks a spell that must stay on its caster, so the bonus of 50 is ignored
    // both for the range and for the length of the line. Once the range is 300, the same bonus
    // lengthens the line from 200 to 250.
    spell.cast_range = 0.0;
    spell.aoe_shape = AoeShape::LINE;
    spell.aoe_radius = 200.0;
    EXPECT_EQ(spell.range_for(&stats), 0.0);
    EXPECT_EQ(spell.aoe_radius_for(&stats), 200.0);
    spell.cast_range = 300.0;
    EXPECT_EQ(spell.aoe_radius_for(&stats), 250.0);
}

TEST(SpellDrawTest, FacesFollowTheirWeights) {
    SpellData::random().set_seed(7);
    auto face = std::make_shared<SpellData>();
    SpellData spell;
    EXPECT_TRUE(spell.draw_faces().empty()) << "no faces: nothing, never index -1";
    // One shared spell can serve as all three faces because draw_faces returns positions, not
    // spells.
    spell.tirage = {face, face, face};
    // Faces beyond the end of the weight list weigh 1, so the weights are 2, 1 and 1, and the
    // expected shares are 2/4, 1/4 and 1/4. With 4000 draws the tolerance of 0.04 is about five
    // standard deviations.
    spell.tirage_poids = {2.0f};
    spell.tirage_rouleaux = 4000;
    int counts[3] = {0, 0, 0};
    for (int32_t f : spell.draw_faces()) ++counts[f];
    EXPECT_NEAR(counts[0] / 4000.0, 0.5, 0.04);
    EXPECT_NEAR(counts[1] / 4000.0, 0.25, 0.04);
    EXPECT_NEAR(counts[2] / 4000.0, 0.25, 0.04);
    // When the weights add up to zero no face can be chosen by weight, and the draw falls back to
    // the last one. The index stays valid and the number of draws is still respected.
    spell.tirage_poids = {0.0f, 0.0f, 0.0f};
    spell.tirage_rouleaux = 5;
    EXPECT_EQ(spell.draw_faces(), (std::vector<int32_t>{2, 2, 2, 2, 2}));
    // A count of 0 still draws once.
    spell.tirage_rouleaux = 0;
    EXPECT_EQ(spell.draw_faces().size(), 1u);
}

// A partial fan uses a step of spread / (count - 1) and starts count / 2 steps, rounded down,
// before the aim. Four projectiles over 60° have a step of 20 and start at -40, so an even fan
// leans to one side but still sends one projectile straight ahead. A full circle divides by the
// count instead, 360 / 4 = 90, so that the first and last do not overlap, and starts at the aim. A
// count of 0 fires one.
TEST(SpellProjectileTest, FanAngles) {
    // clang-format off
    struct Case { int count; double spread; std::vector<double> angles; };
    // clang-format on
    const Case cases[] = {
        {4, 360.0, {0.0, 90.0, 180.0, -90.0}}, {5, 0.0, {0.0, 0.0, 0.0, 0.0, 0.0}},
        {3, 60.0, {-30.0, 0.0, 30.0}},         {2, 60.0, {-60.0, 0.0}},
        {4, 60.0, {-40.0, -20.0, 0.0, 20.0}},  {0, 60.0, {0.0}},
    };
    for (const Case& c : cases) {
        SpellData spell;
        spell.projectile_count = c.count;
        spell.projectile_spread_angle = c.spread;
        // The aim has length 3 on purpose: the directions returned must have length 1 whatever the
        // aim's length.
        auto dirs = spell.projectile_directions({3.0, 0.0});
        ASSERT_EQ(dirs.size(), c.angles.size()) << c.count;
        for (size_t i = 0; i < dirs.size(); ++i) {
            EXPECT_NEAR(dirs[i].length(), 1.0, 1e-9);
            // The remainder folds the difference into -180 to 180, so that 180 and -180 compare as
            // the same direction.
            double diff = std::remainder(angle_of(dirs[i]) - c.angles[i], 360.0);
            EXPECT_NEAR(diff, 0.0, 1e-6) << c.count << " projectile " << i;
        }
    }
}

class SpellLoadTest : public ::testing::Test {
protected:
    FixtureDataRoot root;
    // Takes the fields by value because it adds the resource_type that the loader requires. Files
    // must be written before the load that refers to them.
    void spell_file(const std::string& packaged, Variant fields) {
        fields["resource_type"] = "SpellData";
        root.write(packaged, fields);
    }
};

TEST_F(SpellLoadTest, FieldsKeepTheirDefaultsAndTakeNamesOrNumbers) {
    spell_file("Spells/T/a",
               {{"spell_name", "A"}, {"spell_type", "HEAL"}, {"aoe_shape", 3}, {"tirage_poids", {1, 2.5}}});
    // The prefix and the extension are both dropped, so resource_path has the same short form that
    // references between spells use.
    auto a = SpellData::load("data://Spells/T/a.json", root.cache);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->resource_path, "Spells/T/a");
    EXPECT_EQ(a->spell_type, SpellType::HEAL);
    EXPECT_EQ(a->aoe_shape, AoeShape::CONE);
    EXPECT_EQ(a->cast_range, 300.0);
    EXPECT_EQ(a->cooldown, 0.8);
    EXPECT_EQ(a->crit_bonus_percent, 50.0);
    EXPECT_TRUE(a->projectile_hit_once_per_volley);
    EXPECT_EQ(a->tirage_poids, (std::vector<float>{1.0f, 2.5f}));
}

TEST_F(SpellLoadTest, BadFieldsAreReportedAndKeepTheirDefaults) {
    // Reading a record does not stop at the first problem: each bad field adds one issue and the
    // rest are still read.
    std::vector<std::string> issues;
    // clang-format off
    Variant record = {{"resource_type", "SpellData"}, {"spell_nme", "x"},          {"cooldown", "vite"},
                      {"spell_type", "FIREBALL"},      {"level_required", 1.5},     {"icon", "Art/absente.png"},
                      {"on_hit_spell", "Spells/T/absent"}, {"also_cast", Variant::array({"Items/pas_un_sort"})}};
    // clang-format on
    auto spell = SpellData::from_variant(record, "Spells/T/bad", root.cache, issues);
    ASSERT_TRUE(spell);
    EXPECT_EQ(spell->cooldown, 0.8);
    EXPECT_EQ(spell->spell_type, SpellType::DAMAGE);
    EXPECT_EQ(spell->level_required, 1);
    EXPECT_TRUE(spell->icon.empty());
    EXPECT_FALSE(spell->on_hit_spell);
    EXPECT_TRUE(spell->also_cast.empty());
    std::string all;
    for (const auto& i : issues) all += i + "\n";
    // The exact count shows that each bad field is reported once; the word list below shows that
    // none of the seven is left out.
    EXPECT_EQ(issues.size(), 7u) << all;
    for (const char* word : {"spell_nme", "cooldown", "FIREBALL", "level_required", "Art/absente.png",
                             "Spells/T/absent", "Items/pas_un_sort"})
        EXPECT_NE(all.find(word), std::string::npos) << word;
}

// Projectiles are held between 1 and 36, and draws between 1 and 5. A value moved to a bound adds
// one issue, and a value already within the bounds adds none, including the bound itself.
TEST_F(SpellLoadTest, DesignerCountsAreBoundedAtLoad) {
    struct Case {
        const char* field;
        int written;
        int loaded;
    };
    const Case cases[] = {
        {"projectile_count", 36, 36}, {"projectile_count", 5000, 36}, {"projectile_count", 0, 1},
        {"projectile_count", -4, 1},  {"tirage_rouleaux", 5, 5},      {"tirage_rouleaux", 2'000'000'000, 5},
        {"tirage_rouleaux", 0, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> issues;
        auto spell = SpellData::from_variant({{"resource_type", "SpellData"}, {c.field, c.written}}, "Spells/T/n",
                                             root.cache, issues);
        ASSERT_TRUE(spell);
        // The name is turned into a std::string because comparing two C strings with == would
        // compare their addresses.
        const int loaded =
            std::string(c.field) == "projectile_count" ? spell->projectile_count : spell->tirage_rouleaux;
        EXPECT_EQ(loaded, c.loaded) << c.field << " " << c.written;
        EXPECT_EQ(issues.size(), c.written == c.loaded ? 0u : 1u) << c.field << " " << c.written;
    }
}

// The spells own each other through shared pointers, so a kept cycle would never be freed and a
// walk along the references would not end. The reference that closes the cycle is therefore
// dropped, and the rest of the spell still loads.
TEST_F(SpellLoadTest, CircularReferencesAreCutAtLoad) {
    spell_file("Spells/T/ping", {{"also_cast", {"Spells/T/pong"}}});
    spell_file("Spells/T/pong", {{"on_hit_spell", "Spells/T/ping"}});
    spell_file("Spells/T/self", {{"tirage", {"Spells/T/self", "Spells/T/pong"}}, {"tirage_poids", {5, 1}}});
    LogCapture log;
    auto ping = SpellData::load("Spells/T/ping", root.cache);
    ASSERT_TRUE(ping);
    ASSERT_EQ(ping->also_cast.size(), 1u);
    EXPECT_FALSE(ping->also_cast[0]->on_hit_spell) << "the reference back to ping is dropped";
    EXPECT_TRUE(log.contains("circulaire"));
    auto self = SpellData::load("Spells/T/self", root.cache);
    ASSERT_TRUE(self);
    ASSERT_EQ(self->tirage.size(), 1u);
    // Faces and weights are matched by position. If the dropped first face left its weight of 5
    // behind, the remaining face would take it over.
    EXPECT_EQ(self->tirage_poids, (std::vector<float>{1.0f})) << "a dropped face takes its weight along";
    EXPECT_TRUE(self->reaches("Spells/T/pong"));
    EXPECT_FALSE(ping->also_cast[0]->reaches("Spells/T/self"));
}

TEST_F(SpellLoadTest, DeepChainsStopAtTheDepthLimit) {
    // Long enough to pass the limit by four spells. The last one refers to nothing, so the chain
    // has no cycle and only the depth rule can cut it.
    const int length = SpellData::MAX_REFERENCE_DEPTH + 4;
    for (int i = 0; i < length; ++i) {
        Variant fields = Variant::object();
        if (i + 1 < length) fields["also_cast"] = {"Spells/T/chain" + std::to_string(i + 1)};
        spell_file("Spells/T/chain" + std::to_string(i), fields);
    }
    LogCapture log;
    auto head = SpellData::load("Spells/T/chain0", root.cache);
    ASSERT_TRUE(head);
    int depth = 0;
    for (const SpellData* s = head.get(); s && !s->also_cast.empty(); s = s->also_cast[0].get()) ++depth;
    // The loop counts links, not spells: a chain of MAX_REFERENCE_DEPTH spells, head included, has
    // one link fewer. Uncut, it would have MAX_REFERENCE_DEPTH + 3 links.
    EXPECT_EQ(depth, SpellData::MAX_REFERENCE_DEPTH - 1);
    EXPECT_TRUE(log.contains("trop profondes"));
}

// A file of another kind, a missing file and a path that climbs out with ".." all give null, not
// an exception or a half filled spell.
TEST_F(SpellLoadTest, OtherKindsOfFilesAreNoSpells) {
    root.write("Spells/T/book", {{"resource_type", "ClassSpellbook"}});
    LogCapture log;
    EXPECT_FALSE(SpellData::load("Spells/T/book", root.cache));
    EXPECT_FALSE(SpellData::load("Spells/T/missing", root.cache));
    EXPECT_FALSE(SpellData::load("../Spells/T/book", root.cache));
}

}  // namespace
