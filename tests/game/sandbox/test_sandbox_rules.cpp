// The rules the developer scenes print by: option reading, screenshot names, the arena
// selection and markers, the bench lines, the spawn check's polygon test, the coast
// colouring and the frame folders of the glyph preview. The scenes themselves run through
// the program in their end-to-end checks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/image.hpp"
#include "game/sandbox/brumbel_spell_bench.hpp"
#include "game/sandbox/class_spell_bench.hpp"
#include "game/sandbox/coast_shading.hpp"
#include "game/sandbox/gatimor_spell_bench.hpp"
#include "game/sandbox/glyph_preview.hpp"
#include "game/sandbox/kelsh_spell_bench.hpp"
#include "game/sandbox/monster_spell_arena.hpp"
#include "game/sandbox/screenshot_schedule.hpp"
#include "game/sandbox/size_lineup.hpp"
#include "game/sandbox/spawn_check.hpp"
#include "game/sandbox/sprite_targeting_check.hpp"
#include "support/temp_dir.hpp"

namespace velmora::test {
namespace {

using engine::Vec2;
using game::SandboxOptions;

TEST(SandboxOptions, NumbersListsAndPointsAreReadWholeWithinTheirRange) {
    EXPECT_EQ(SandboxOptions::number("2.5", 0.0, 10.0), 2.5);
    // The whole text must be a finite number inside the bounds: 2.5x has a tail, 11 and -1 lie
    // outside 0 to 10, and 1e400 is too large for a double.
    for (const char* bad : {"", "2.5x", "nan", "inf", "11", "-1", "1e400"})
        EXPECT_FALSE(SandboxOptions::number(bad, 0.0, 10.0)) << bad;

    // A space after a comma is accepted.
    EXPECT_EQ(SandboxOptions::times("0.9,1.6, 2.4"), (std::vector<double>{0.9, 1.6, 2.4}));
    // Out of order is run in time order; one bad entry drops the list.
    EXPECT_EQ(SandboxOptions::times("3,1"), (std::vector<double>{1.0, 3.0}));
    // A time must be above zero, and 5000 is already too late to be accepted.
    for (const char* bad : {"", ",", "1,x", "0", "-2", "5000"}) EXPECT_FALSE(SandboxOptions::times(bad)) << bad;

    std::vector<std::string> skipped;
    // Unlike a list of times, a list of points keeps its good entries and reports the bad ones.
    // The empty piece between two semicolons is passed over without a report, while 9,1e9 is well
    // formed but refused for its size.
    const auto points = SandboxOptions::points("176,176;abc;1,2,3;;-5.5,1e3;9,1e9", &skipped);
    EXPECT_EQ(points, (std::vector<Vec2>{{176, 176}, {-5.5, 1000}}));
    EXPECT_EQ(skipped, (std::vector<std::string>{"abc", "1,2,3", "9,1e9"}));

    const SandboxOptions o({"--shots=/a", "--auto", "--shots=/b", "--autox", "mot", "--zone="});
    EXPECT_TRUE(o.flag("--auto"));
    EXPECT_FALSE(o.flag("--show_area"));
    // The later of two --shots= wins. Values are asked for without the dashes, flags with them.
    EXPECT_EQ(o.value("shots"), "/b");
    // An option given with nothing after its = holds an empty string, which differs from --times=,
    // never given and so without a value.
    EXPECT_EQ(o.value("zone"), "");
    EXPECT_FALSE(o.value("times"));
    // The split is at the first =, so out keeps a=b.png whole. A word without = or without the
    // leading dashes makes no entry.
    EXPECT_EQ(game::SizeLineup::table_of({"--zoom=0.5", "--out=a=b.png", "--flag", "x=y"}),
              (std::map<std::string, std::string>{{"out", "a=b.png"}, {"zoom", "0.5"}}));
}

TEST(ScreenshotSchedule, FileNamesCountTenthsOrHundredthsWithoutRoundingDown) {
    const struct {
        const char* pattern;
        double t, factor;
        const char* name;
    } cases[] = {{"arena_%03d.png", 0.9, 10, "arena_009.png"},     {"arena_%03d.png", 21.0, 10, "arena_210.png"},
                 {"arena_%d.png", 12.8, 10, "arena_128.png"},      {"fan_%d.png", 0.55, 100, "fan_55.png"},
                 {"shot_%d.png", 0.13, 100, "shot_13.png"},        {"gallery_%d.png", 1.85, 100, "gallery_185.png"},
                 {"glyphs_%03d.png", 0.35, 100, "glyphs_035.png"}, {"ingame_%03d.png", 1.5, 100, "ingame_150.png"}};
    // Times such as 0.55 or 1.85 have no exact binary form, so the scaled value may fall just
    // beside a whole number; the name must still carry 55 and 185. The pattern alone decides the
    // padding: 0.9 × 10 gives 009 under %03d.
    for (const auto& c : cases) EXPECT_EQ(game::ScreenshotSchedule::file_name(c.pattern, c.t, c.factor), c.name);
}

TEST(MonsterSpellArena, OnlyFiltersOrReplacesTheArenasAndKeepsTheFocusArena) {
    game::MonsterSpellArena jungle;
    jungle.arenas = {{"a", {"a"}}, {"quellith x4", {"q1", "q2", "q3", "q4"}}, {"b", {"b"}}, {"c", {"c"}}};
    jungle.only_mode = "filter";
    jungle.set_options({"--only=c,quellith x4,inconnu", "--focus=a"});
    std::vector<std::string> names;
    for (const auto& [name, members] : jungle.chosen_arenas()) names.push_back(name);
    // The result follows the order of the arena list, not of --only=, so c comes last though it
    // was named first. The focus arena a stays without being named, and the unknown name is
    // ignored.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "quellith x4", "c"}));

    game::MonsterSpellArena none;
    none.arenas = jungle.arenas;
    none.only_mode = "filter";
    none.set_options({"--only=personne"});
    // When no name matches, the choice is empty; it does not fall back to the full list.
    EXPECT_TRUE(none.chosen_arenas().empty());

    game::MonsterSpellArena beach;
    beach.monsters = {"x", "y"};
    beach.only_mode = "replace";
    // In replace mode the names given become the arenas themselves, so z is taken although it is
    // not among the monsters, and the order given is kept.
    beach.set_options({"--only=z,x"});
    ASSERT_EQ(beach.chosen_arenas().size(), 2u);
    EXPECT_EQ(beach.chosen_arenas()[0].first, "z");

    // A family arena takes no --only=, and fixed screenshot times shut out --times= and --focus=.
    game::MonsterSpellArena family;
    family.monsters = {"x", "y"};
    family.shot_times = {1.0, 2.2};
    family.set_options({"--only=y", "--times=5", "--focus=x", "--duration=4"});
    // With only_mode left at its default, --only=y removes nothing and both monsters keep their
    // arena.
    EXPECT_EQ(family.chosen_arenas().size(), 2u);
    EXPECT_EQ(family.times(), (std::vector<double>{1.0, 2.2}));
    EXPECT_EQ(family.focus(), "");
    // The --duration=4 above is shut out as well, leaving the default.
    EXPECT_EQ(family.duration(), game::MonsterSpellArena::DEFAULT_DURATION);
}

TEST(MonsterSpellArena, MarkersCompareWithZeroAndFollowTheirOrder) {
    game::MonsterSpellArena arena;
    game::MonsterSpellArena::Record r;
    EXPECT_EQ(arena.markers_of(r), "");
    r.min_speed = -30;
    r.max_summons = 2;
    r.stolen = 12.4;
    r.rage = 20;
    // Zero means nothing was seen, so the markers left at zero print no part. Amounts are rounded
    // to whole numbers: 12.4 gives 12.
    EXPECT_EQ(arena.markers_of(r),
              "vitesse mannequin min -30 %, invocations vivantes max 2, vie volée 12, buff +20 % dégâts");
    arena.stolen_text = "vie volée/soignée";
    arena.track_rage = false;
    r.rage = 0;
    r.min_armor = -50;
    r.min_dmg = -10;
    // The order of the parts is fixed, whatever order the fields were set in: armour comes right
    // after speed, and the damage malus closes the line.
    EXPECT_EQ(arena.markers_of(r),
              "vitesse mannequin min -30 %, armure mannequin min -50, invocations vivantes max 2, "
              "vie volée/soignée 12, dégâts mannequin min -10 %");
}

TEST(ClassSpellBench, StatDifferencesShowOnlyWhatMovedInTheBenchFormat) {
    const std::vector<std::string> watched{"armor", "damage_bonus_percent", "invisibility"};
    using B = game::ClassSpellBench;
    // A change of 0.0005 is too small to count as movement, so not even the label is printed.
    EXPECT_EQ(B::differences("cible", watched, {0, 0, 0}, {0, 0.0005, 0}, false), "");
    // The difference is after minus before: armour going from 10 to -5 prints -15.0, and the
    // unmoved middle stat is left out.
    EXPECT_EQ(B::differences("cible", watched, {10, 0, 0}, {-5, 0, 1}, false),
              " | cible : armor -15.0, invisibility +1.0");
    // The last argument switches from one decimal to whole numbers, so 12.4 prints as +12.
    EXPECT_EQ(B::differences("lanceur", watched, {0, 0, 0}, {0, 12.4, 0}, true),
              " | lanceur : damage_bonus_percent +12");
}

TEST(ClassSpellBench, TheGatimorLineSumsRunsAndTheFacesShowTheirShares) {
    using G = game::GatimorSpellBench;
    // Values this close to zero drop the whole part, label included.
    EXPECT_EQ(G::value_part("dégâts", {0.2, -0.4}), "");
    EXPECT_EQ(G::value_part("dégâts", {41.6}), " | dégâts 42");
    // Several runs print their mean with the lowest and highest, (0 + 10 + 20) / 3 = 10.0 here,
    // while a single run prints just its rounded value.
    EXPECT_EQ(G::value_part("soin allié", {0, 10, 20}), " | soin allié moy 10.0 [0..20]");

    auto face = [](const char* name) {
        auto s = std::make_shared<game::SpellData>();
        s->spell_name = name;
        return game::SpellRef(s);
    };
    game::SpellData one;
    one.spell_name = "Pièce";
    one.tirage = {face("Pile"), face("Face")};
    one.tirage_poids = {1, 1};
    const std::string single = G::face_line(one, 2000);
    EXPECT_TRUE(single.starts_with("Pièce ")) << single;
    EXPECT_NE(single.find(" Pile "), std::string::npos) << single;
    // A single reel cannot make a triple, so the line must not speak of them.
    EXPECT_EQ(single.find("triples"), std::string::npos);
    game::SpellData dice;
    dice.spell_name = "Dés";
    for (const char* n : {"1", "2", "3", "4", "5", "6"}) dice.tirage.push_back(face(n));
    dice.tirage_poids.assign(6, 1.0f);
    dice.tirage_rouleaux = 3;
    // Three reels of six equally weighted faces give 6 triples among 6 × 6 × 6 = 216 results,
    // which is 2.8 %.
    EXPECT_NE(G::face_line(dice, 2000).find("(attendu 2.8 %)"), std::string::npos);
}

TEST(ClassSpellBench, KelshSustainedDamageAndBrumbelDistances) {
    game::SpellData bolt;
    bolt.spell_name = "Trait";
    bolt.damage_min = 10;
    bolt.damage_max = 20;
    bolt.cooldown = 0.2;
    bolt.mana_cost = 0;
    const std::string line = game::KelshSpellBench::sustained_line(bolt);
    EXPECT_TRUE(line.starts_with("Trait ")) << line;
    // The mean of 10 and 20 is 15. At 30 DPS the cast counts for 0.5 s, not for its 0.2 s
    // cooldown, and a free spell is divided by 1 mana, which avoids a division by zero.
    EXPECT_NE(line.find(" 15.0 dégâts/lancer,  30.0 DPS, 15.00 dégâts/mana"), std::string::npos) << line;
    // The copy keeps the 10 to 20 damage, which now falls on each tick: 2.0 / 0.5 makes 4 ticks.
    // The 69 in total is then divided by the 10 s cooldown and the 30 mana.
    game::SpellData storm = bolt;
    storm.spell_name = "Tempête";
    storm.damage_mode = game::DamageMode::OVER_TIME;
    storm.duration = 2.0;
    storm.tick_interval = 0.5;
    storm.poison_damage_min = 2;
    storm.poison_damage_max = 4;
    storm.poison_duration = 3;
    storm.poison_tick_interval = 1;
    storm.cooldown = 10;
    storm.mana_cost = 30;
    // 15 × 4 ticks + 3 × 3 poison ticks over a 10 s period.
    EXPECT_NE(game::KelshSpellBench::sustained_line(storm).find("69.0 dégâts/lancer,   6.9 DPS, 2.30 dégâts/mana"),
              std::string::npos);
    game::SpellData buff;
    // A spell that deals no damage gets no line at all.
    EXPECT_EQ(game::KelshSpellBench::sustained_line(buff), "");

    game::SpellData s;
    s.cast_range = 0;
    // A range of 0 gets the same 120 as a long one. A range of 100 gives 60, well within reach,
    // and 500 does not push the distance past 120.
    EXPECT_EQ(game::BrumbelSpellBench::distance_for(s), 120.0);
    s.cast_range = 100;
    EXPECT_EQ(game::BrumbelSpellBench::distance_for(s), 60.0);
    s.cast_range = 500;
    EXPECT_EQ(game::BrumbelSpellBench::distance_for(s), 120.0);
}

TEST(CombatChecks, ZoneLimitAndTargetingPoints) {
    // The corners are listed once; the edge from the last back to the first is implied.
    const std::vector<Vec2> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    EXPECT_TRUE(game::SpawnCheck::encloses(square, {50, 50}));
    EXPECT_FALSE(game::SpawnCheck::encloses(square, {150, 50}));
    // Two points make no polygon, so even a point lying on the segment between them is not
    // enclosed.
    EXPECT_FALSE(game::SpawnCheck::encloses({{0, 0}, {1, 1}}, {0.5, 0.5}));

    const engine::Rect r(Vec2{}, Vec2{64, 40});
    const auto inside = game::SpriteTargetingCheck::inside_points(r);
    // The size is asserted first because the next lines index into the list.
    ASSERT_EQ(inside.size(), 5u);
    EXPECT_EQ(inside[0], (Vec2{32, 20}));
    // The second point sits 15 % of the width in from the left edge, at half height.
    EXPECT_EQ(inside[1], (Vec2{64 * 0.15, 20}));
    const auto outside = game::SpriteTargetingCheck::outside_points(r);
    // One point lies 6 beyond the middle of each side, in the order left, right, top, bottom: 64 +
    // 6 = 70 and 40 + 6 = 46.
    EXPECT_EQ(outside, (std::vector<Vec2>{{-6, 20}, {70, 20}, {32, -6}, {32, 46}}));
}

TEST(Previews, TheCoastIsColouredFromDepthPaletteAndGrain) {
    engine::Image depth(3, 1);
    depth.set_pixel(0, 0, {0, 0, 0, 1});     // land
    depth.set_pixel(1, 0, {0.05, 0, 0, 1});  // the first shallows, half faded in
    depth.set_pixel(2, 0, {1, 1, 1, 1});     // open water
    // The palette runs from shallow on the left to deep on the right, so open water must take the
    // blue of the last pixel.
    engine::Image palette(2, 1);
    palette.set_pixel(0, 0, {1, 1, 0, 1});
    palette.set_pixel(1, 0, {0, 0, 0.8, 1});
    // A mid-grey grain leaves the palette colour as it is, which is why the 0.8 of blue is
    // expected back below.
    engine::Image flat(1, 1, {0.5, 0.5, 0.5, 1});
    const auto out = game::CoastShading::shade(depth, palette, flat);
    ASSERT_TRUE(out);
    // Land is fully transparent.
    EXPECT_EQ(out->pixel(0, 0).a, 0.0);
    EXPECT_NEAR(out->pixel(1, 0).a, 0.3, 0.02);
    EXPECT_NEAR(out->pixel(2, 0).b, 0.8, 0.01);
    EXPECT_NEAR(out->pixel(2, 0).a, 1.0, 0.01);
    // A bright grain lightens the same water.
    engine::Image bright(1, 1, {1, 1, 1, 1});
    EXPECT_GT(game::CoastShading::shade(depth, palette, bright)->pixel(2, 0).b, out->pixel(2, 0).b);
    // A depth image without pixels gives no result rather than an empty picture.
    EXPECT_FALSE(game::CoastShading::shade(engine::Image(0, 0), palette, flat));
}

TEST(Previews, AFrameFolderStopsAtItsFirstMissingImage) {
    TempDir dir;
    const auto folder = dir.path / "glyphe";
    fs::create_directories(folder);
    EXPECT_FALSE(game::GlyphPreview::read_folder(folder));
    write_raw(folder / "meta.json", R"({"frames": 3, "width": 8, "height": 6, "anchor": [4, 5]})");
    // The description alone is not enough: without a first image the folder is refused.
    EXPECT_FALSE(game::GlyphPreview::read_folder(folder));
    engine::Image frame(8, 6, {1, 0, 0, 1});
    ASSERT_TRUE(frame.save_png(folder / "1.png"));
    ASSERT_TRUE(frame.save_png(folder / "2.png"));
    // Images are numbered from 1, and 3.png is left out on purpose: reading stops at the gap, so
    // 4.png is not reached and the count is 2 although the description announces 3.
    ASSERT_TRUE(frame.save_png(folder / "4.png"));
    const auto read = game::GlyphPreview::read_folder(folder);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->frames, 2);
    EXPECT_EQ(read->anchor, (Vec2{4, 5}));
    write_raw(folder / "meta.json", R"({"frames": 100000, "width": 8, "height": 6, "anchor": [4, 5]})");
    // The images are still in place and only the announced count has changed, so it is the 100000
    // that gets the folder refused.
    EXPECT_FALSE(game::GlyphPreview::read_folder(folder));

    game::SpellData cross;
    cross.aoe_shape = game::AoeShape::CROSS;
    cross.aoe_radius = 50;
    cross.aoe_width = 20;
    // The radius is the half length, 50 each way, and the width is split into 10 on each side of
    // the axis. The first corner is repeated to close the line.
    EXPECT_EQ(game::GlyphPreview::area_outline(cross, {0, 0}),
              (std::vector<Vec2>{{-50, -10}, {50, -10}, {50, 10}, {-50, 10}, {-50, -10}}));
    game::SpellData circle;
    circle.aoe_radius = 30;
    const auto ring = game::GlyphPreview::area_outline(circle, {10, 0});
    // 64 segments need 65 points, the last one back on the first at 10 + 30 = 40. The comparison
    // allows a tiny error, as a full turn computed with sine and cosine need not land exactly.
    ASSERT_EQ(ring.size(), 65u);
    EXPECT_NEAR(ring.front().x, 40.0, 1e-9);
    EXPECT_NEAR(ring.back().x, 40.0, 1e-9);
}

}  // namespace
}  // namespace velmora::test
