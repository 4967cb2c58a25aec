// Passives: reading the table (bad ids, stats and spell passives dropped with their
// warning, a failed read remembered until reload), slots and availability, stat totals,
// spell variants built from the base spell, and the display texts.
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/log.hpp"
#include "game/data/class_table.hpp"
#include "game/data/passive_system.hpp"
#include "support/item_test_data.hpp"

using velmora::engine::LogCapture;
using velmora::engine::LogLevel;
using velmora::engine::Variant;
using velmora::game::PassiveSystem;
using velmora::game::SpellData;
using velmora::game::SpellRef;
using velmora::game::StatVocabulary;
using velmora::test::FixtureDataRoot;

namespace {

// Gives labels and icon paths that follow directly from the stat's name, so the expected texts do
// not depend on the real wording. The label drops the decimals of the value.
class Vocabulary : public StatVocabulary {
public:
    std::string stat_label(std::string_view stat, double value) const override {
        return std::string(stat) + " " + std::to_string(static_cast<int>(value));
    }
    std::string stat_icon(std::string_view stat) const override { return "Art/ui/stats/" + std::string(stat) + ".png"; }
    std::string mana_icon() const override { return "Art/ui/stats/mana.png"; }
};

// The passive table is static state shared by all tests, so a test first writes its spells and
// table into the fixture root and then calls reload. Until that call, the queries answer from the
// previous reading.
class PassiveTest : public ::testing::Test {
protected:
    // Optional so that TearDown can close it early: an ordinary member would be destroyed only
    // after TearDown, and the reload there would still read the fixture.
    std::optional<FixtureDataRoot> root{std::in_place};

    void TearDown() override {
        root.reset();
        PassiveSystem::reload();  // back to the packaged table for the suites that follow
    }
    // The fields come by value, so adding the resource type leaves the caller's variant unchanged.
    void spell(const std::string& path, Variant fields) {
        fields["resource_type"] = "SpellData";
        root->write(path, fields);
    }
    void table(Variant passives) { root->write("Resources/passifs", {{"passives", passives}}); }
    // Writes a table in which nearly each entry aims at one rule of the reader, and then reloads.
    // The spells must exist by then, because the reading itself drops a passive whose spell cannot
    // be found.
    void standard() {
        // clang-format off
        spell("Spells/PTest/tir", {{"spell_name", "Tir"}, {"damage_min", 20}, {"projectile_count", 3}, {"mana_cost", 40},
                                   {"level_required", 10}, {"icon", nullptr}});
        // clang-format on
        spell("Spells/PTest/ulti", {{"spell_name", "Ulti"}, {"is_ultimate", true}});
        spell("Spells/PTest/extra", {{"spell_name", "Extra"}});
        // Casts the base spell in turn; as an extra of that same spell it would close a loop.
        spell("Spells/PTest/retour", {{"also_cast", {"data://Spells/PTest/tir.json"}}});
        table({
            // clang-format off
            {{"id", "robuste"}, {"name", "Robuste"}, {"stats", {{"vitality_bonus", 20}, {"armor_bonus", 0}, {"damage_dealt_percent", 5}}}},
            {{"id", ""}}, {{"id", "Maj"}}, {{"id", "a b"}}, {{"id", "é"}}, {{"id", "robuste"}, {"stats", {{"mana_bonus", 9}}}},
            {{"id", "malus"}, {"stats", {{"armor_bonus", 50}, {"movement_speed_percent", -5}}}},
            {{"id", "sans_classe"}, {"spell", "data://Spells/PTest/tir.json"}, {"stats", {{"mana_bonus", 9}}}},
            {{"id", "sort_absent"}, {"class", "kelsh"}, {"spell", "data://Spells/PTest/absent.json"}},
            {{"id", "tir_plus"}, {"class", "kelsh"}, {"spell", "data://Spells/PTest/tir.json"}, {"effect", "Plus de tirs."},
             {"set", {{"damage_min", 10}, {"icon", "data://Spells/PTest/tir.json"}, {"on_hit_spell", "data://Items/x.json"},
                      {"vitesse", 3}}},
             {"add", {{"damage_min", 5}, {"projectile_count", 2}, {"spell_name", "x"}}},
             {"also_cast", {"data://Spells/PTest/extra.json", "data://Spells/PTest/nulle.json", "data://Spells/PTest/retour.json"}}},
            {{"id", "tir_mul"}, {"class", "kelsh"}, {"spell", "data://Spells/PTest/tir.json"}, {"mul", {{"projectile_count", 1.5}}},
             {"level", 30}, {"mana_multiplier", 1.5}},
            // clang-format on
            {{"id", "gratuit"}, {"class", "kelsh"}, {"spell", "data://Spells/PTest/tir.json"}, {"mana_multiplier", -1}},
            {{"id", "ulti"}, {"class", "kelsh"}, {"spell", "data://Spells/PTest/ulti.json"}},
            {{"id", "autre_classe"}, {"class", "brask"}, {"stats", {{"armor_bonus", 10}}}},
        });
        PassiveSystem::reload();
    }
};

TEST_F(PassiveTest, ReadingDropsBadEntriesWithTheirWarning) {
    // Must exist before standard(), whose reload writes the warnings checked below.
    LogCapture log;
    standard();
    std::vector<std::string> ids;
    for (const auto& e : PassiveSystem::passives()) ids.push_back(e.id);
    // The survivors keep the order of the table. An empty id, a capital, a space and an accent are
    // each refused, and for a repeated id the first entry stays.
    EXPECT_EQ(ids,
              (std::vector<std::string>{"robuste", "malus", "tir_plus", "tir_mul", "gratuit", "ulti", "autre_classe"}));
    EXPECT_TRUE(log.contains("passif ignoré (id manquant, invalide ou en double)"));
    EXPECT_TRUE(log.contains("stat ignorée dans robuste : armor_bonus"));
    EXPECT_TRUE(log.contains("stat ignorée dans robuste : damage_dealt_percent"));
    EXPECT_TRUE(log.contains("classe manquante ou sort introuvable) : sans_classe"));
    EXPECT_TRUE(log.contains("classe manquante ou sort introuvable) : sort_absent"));
    // An unknown field or a missing extra spell costs only that part: tir_plus itself is still in
    // the list above.
    EXPECT_TRUE(log.contains("champ de sort inconnu dans tir_plus : vitesse"));
    EXPECT_TRUE(log.contains("sort ajouté introuvable dans tir_plus"));
    // Of three stats only vitality_bonus is left, since a zero amount and an unaccepted stat are
    // dropped. The mana_bonus of the repeated entry was not merged in either.
    EXPECT_EQ(PassiveSystem::stats_of("robuste").size(), 1u);
    EXPECT_TRUE(PassiveSystem::stats_of("sans_classe").empty()) << "its stats went with it";
}

TEST_F(PassiveTest, AFailedReadIsRememberedUntilReload) {
    LogCapture log;
    // No table has been written to the fixture root yet, so this reading fails and logs its single
    // error.
    PassiveSystem::reload();
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(PassiveSystem::passives().empty());
        EXPECT_FALSE(PassiveSystem::is_available("robuste", "kelsh", 50));
    }
    EXPECT_EQ(log.count(LogLevel::Error), 1) << "no re-read, no new line at every query";
    // Ends with a reload, which forgets the failure and reads the table that now exists.
    standard();
    EXPECT_FALSE(PassiveSystem::passives().empty());
}

// The first slot opens at level 25 and the fourth at 100, with no more after that; level 74 still
// has two and 99 has three.
TEST_F(PassiveTest, SlotsLevelsAndAvailability) {
    standard();
    struct Case {
        int level;
        int slots;
    };
    for (Case c : {Case{0, 0}, Case{24, 0}, Case{25, 1}, Case{74, 2}, Case{99, 3}, Case{100, 4}, Case{500, 4}})
        EXPECT_EQ(PassiveSystem::unlocked_slots(c.level), c.slots) << c.level;
    EXPECT_EQ(PassiveSystem::required_level("robuste"), 0);
    // This passive names no level and takes the 10 its spell requires, whereas tir_mul states 30
    // itself. An unknown id gives 0, so the required level alone does not prove that a passive
    // exists.
    EXPECT_EQ(PassiveSystem::required_level("tir_plus"), 10);
    EXPECT_EQ(PassiveSystem::required_level("tir_mul"), 30);
    EXPECT_EQ(PassiveSystem::required_level("absent"), 0);
    EXPECT_TRUE(PassiveSystem::is_available("robuste", "brask", 1));
    EXPECT_TRUE(PassiveSystem::is_available("tir_mul", "kelsh", 30));
    EXPECT_FALSE(PassiveSystem::is_available("tir_mul", "kelsh", 29));
    // Without a level the level check is skipped, but the class still has to match.
    EXPECT_TRUE(PassiveSystem::is_available("tir_mul", "kelsh", std::nullopt));
    EXPECT_FALSE(PassiveSystem::is_available("tir_mul", "brask", 100));
    EXPECT_FALSE(PassiveSystem::is_available("ulti", "kelsh", 100)) << "an ultimate is never changed";
    // The list looks at the class and not at whether the passive can be used: it includes ulti,
    // which is_available refuses.
    EXPECT_EQ(PassiveSystem::available_for("kelsh"),
              (std::vector<std::string>{"robuste", "malus", "tir_plus", "tir_mul", "gratuit", "ulti"}));
    // Level 60 opens two slots. The second robuste is a duplicate and is blanked, and the last two
    // ids sit in closed slots. Nothing moves up to fill a gap, so an id keeps its slot or is lost.
    EXPECT_EQ(PassiveSystem::sanitized({"robuste", "robuste", "malus", "tir_plus"}, 60, "kelsh"),
              (std::array<std::string, 4>{"robuste", "", "", ""}));
    EXPECT_EQ(PassiveSystem::sanitized({"autre_classe", "malus"}, 100, "kelsh"),
              (std::array<std::string, 4>{"", "malus", "", ""}));
    // Blank and unknown ids add nothing. Classes are not compared here: the armour of autre_classe
    // counts, 50 + 10 = 60, so the ids should be sanitized beforehand.
    auto totals = PassiveSystem::totals({"robuste", "", "absent", "malus", "autre_classe"});
    EXPECT_EQ(totals, (velmora::game::StatAmounts{
                          {"vitality_bonus", 20.0}, {"movement_speed_percent", -5.0}, {"armor_bonus", 60.0}}));
    // A passive counts as a tradeoff when it has a negative stat, like malus, or raises the mana
    // cost, like the 1.5 of tir_mul.
    EXPECT_TRUE(PassiveSystem::is_tradeoff("malus"));
    EXPECT_TRUE(PassiveSystem::is_tradeoff("tir_mul"));
    EXPECT_FALSE(PassiveSystem::is_tradeoff("tir_plus"));
}

TEST_F(PassiveTest, VariantsAreBuiltFromTheBaseSpell) {
    standard();
    SpellRef base = SpellData::load("Spells/PTest/tir");
    ASSERT_TRUE(base);
    SpellRef plus = PassiveSystem::variant(base, "tir_plus");
    ASSERT_NE(plus, base);
    // A variant shares its path with the base spell; class_passive_id is what tells them apart.
    EXPECT_EQ(plus->resource_path, base->resource_path);
    EXPECT_EQ(plus->class_passive_id, "tir_plus");
    EXPECT_EQ(plus->damage_min, 25.0) << "set 10, then add 5 to the base 20: the later pass wins";
    // The base fires 3 projectiles and the passive adds 2.
    EXPECT_EQ(plus->projectile_count, 5);
    EXPECT_TRUE(plus->icon.empty()) << "a spell file is not an image";
    EXPECT_FALSE(plus->on_hit_spell) << "an item path is not a spell";
    EXPECT_EQ(plus->spell_name, "Tir") << "add takes numbers only";
    ASSERT_EQ(plus->passive_extra_casts.size(), 1u) << "the extra that leads back to the spell is refused";
    EXPECT_EQ(plus->passive_extra_casts[0]->resource_path, "Spells/PTest/extra");
    EXPECT_EQ(plus->also_cast, plus->passive_extra_casts);
    // The same object comes back for the same spell and passive, so pointers can be compared.
    EXPECT_EQ(PassiveSystem::variant(base, "tir_plus"), plus) << "cached";
    EXPECT_EQ(PassiveSystem::variant(base, "tir_mul")->projectile_count, 5) << "4.5 rounds away from zero";
    EXPECT_DOUBLE_EQ(PassiveSystem::variant(base, "tir_mul")->mana_cost, 60.0);
    // The multiplier of -1 is raised to 0: the spell becomes free and does not cost -40 mana.
    EXPECT_EQ(PassiveSystem::variant(base, "gratuit")->mana_cost, 0.0);
    // A passive that changes no spell returns the very pointer it was given, and so does an
    // ultimate below. Callers can therefore detect a change by comparing pointers.
    EXPECT_EQ(PassiveSystem::variant(base, "robuste"), base);
    SpellRef ultimate = SpellData::load("Spells/PTest/ulti");
    EXPECT_EQ(PassiveSystem::variant(ultimate, "ulti"), ultimate);
    // Both passives target this spell, but they do not add up: the first one that fits, in slot
    // order, is used and the blank slot is passed over.
    EXPECT_EQ(PassiveSystem::effective_spell(base, {"", "tir_mul", "tir_plus"})->class_passive_id, "tir_mul")
        << "the lower slot's passive applies";
    // A spell that is already a variant comes back as it is, so asking twice cannot stack changes.
    EXPECT_EQ(PassiveSystem::effective_spell(plus, {"tir_mul"}), plus);
    EXPECT_EQ(PassiveSystem::effective_spell(base, {}), base);
    EXPECT_EQ(PassiveSystem::effective_spell(nullptr, {"tir_plus"}), nullptr);
}

// The multiplied counts would be 12 × 1000 = 12,000 projectiles and 3 × 10 = 30 reels. The limits
// apply to the result of the change, and not only to what a spell file says.
TEST_F(PassiveTest, AVariantKeepsItsCountsWithinTheirBounds) {
    spell("Spells/PTest/gerbe", {{"projectile_count", 12}, {"tirage_rouleaux", 3}});
    table({{{"id", "deluge"},
            {"class", "kelsh"},
            {"spell", "data://Spells/PTest/gerbe.json"},
            {"mul", {{"projectile_count", 1000}, {"tirage_rouleaux", 10}}}}});
    PassiveSystem::reload();
    SpellRef base = SpellData::load("Spells/PTest/gerbe");
    ASSERT_TRUE(base);
    SpellRef deluge = PassiveSystem::variant(base, "deluge");
    ASSERT_NE(deluge, base);
    EXPECT_EQ(deluge->projectile_count, SpellData::MAX_PROJECTILE_COUNT);
    EXPECT_EQ(deluge->tirage_rouleaux, SpellData::MAX_REELS);
}

// Multipliers are shown with at most two decimals and no trailing zeros, so 0.333 reads 0,33 and
// 2.0 reads 2; the flag for English swaps the comma for a point.
TEST_F(PassiveTest, DisplayTexts) {
    standard();
    Vocabulary words;
    // The text uses the multiplier after it was raised to zero, so it agrees with the variant's
    // real cost.
    EXPECT_EQ(PassiveSystem::mana_cost_label("gratuit"), "Coût en mana : 40 → 0 (×0)");
    EXPECT_EQ(PassiveSystem::mana_cost_label("tir_mul"), "Coût en mana : 40 → 60 (×1,5)");
    // No spell is attached to this passive, so there is no cost to show.
    EXPECT_EQ(PassiveSystem::mana_cost_label("robuste"), "");
    // clang-format off
    struct Case { double m; bool en; const char* text; };
    // clang-format on
    for (Case c : {Case{1.5, false, "1,5"}, Case{1.5, true, "1.5"}, Case{1.25, false, "1,25"}, Case{2.0, false, "2"},
                   Case{0.333, false, "0,33"}})
        EXPECT_EQ(PassiveSystem::multiplier_text(c.m, c.en), c.text);
    // Without an icon of its own, the passive takes that of its stat.
    EXPECT_EQ(PassiveSystem::icon_of("robuste", words), "Art/ui/stats/vitality_bonus.png");
    EXPECT_EQ(PassiveSystem::icon_of("absent", words), "");
    // An id is only looked up in the table and never becomes part of a path, so this one is simply
    // unknown.
    EXPECT_EQ(PassiveSystem::icon_of("../../etc/passwd", words), "");
    auto lines = PassiveSystem::effect_lines("tir_plus", words);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Sort : Tir");
    EXPECT_EQ(lines[1].text, "Plus de tirs.");
    // The mana line is present although tir_plus sets no multiplier.
    EXPECT_EQ(lines[2].icon, "Art/ui/stats/mana.png");
    EXPECT_EQ(PassiveSystem::display_name("robuste"), "Robuste");
    EXPECT_EQ(PassiveSystem::display_name("malus"), "malus") << "the name defaults to the id";
    EXPECT_EQ(PassiveSystem::display_name("absent"), "");
}

// Runs without the fixture, on the packaged table, and requires a reading with no warning or
// error. Requiring each passive to be available at level 100 also means that none may target an
// ultimate, since is_available refuses those.
TEST(PackagedPassivesTest, EveryPassiveLoadsAndChangesItsSpell) {
    LogCapture log;
    PassiveSystem::reload();
    ASSERT_FALSE(PassiveSystem::passives().empty());
    EXPECT_EQ(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 0) << log.text();
    for (const auto& e : PassiveSystem::passives()) {
        SCOPED_TRACE(e.id);
        if (!e.class_id.empty()) {
            EXPECT_TRUE(velmora::game::ClassTable::is_class_id(e.class_id));
        }
        // A passive without a class is open to all of them, so one class is enough for the check.
        EXPECT_TRUE(PassiveSystem::is_available(e.id, e.class_id.empty() ? "brask" : e.class_id, 100));
        if (e.spell_mod) {
            SpellRef base = PassiveSystem::target_spell(e.id);
            ASSERT_TRUE(base);
            // Another pointer proves that a variant was really built, as a passive without effect
            // on the spell would return the base.
            EXPECT_NE(PassiveSystem::variant(base, e.id), base);
            EXPECT_FALSE(e.spell_mod->effect.empty());
        }
    }
}

}  // namespace
