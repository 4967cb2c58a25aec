// The rule data check: clean on the packaged data, and on broken files it names each file
// with its unknown field, wrong type or dangling path.
#include <gtest/gtest.h>

#include "engine/core/paths.hpp"
#include "game/data/data_check.hpp"
#include "support/item_test_data.hpp"

using velmora::engine::Variant;
using velmora::game::DataCheck;
using velmora::game::DataIssue;
using velmora::test::TempDir;
using velmora::test::write_raw;

namespace {

// Both conditions must hold for the same issue. The file name must match exactly, while the word
// may stand anywhere in the message, so rewording a message does not break the tests as long as it
// still names the culprit.
bool has_issue(const std::vector<DataIssue>& issues, const std::string& file, const std::string& word) {
    for (const auto& i : issues)
        if (i.file == file && i.message.find(word) != std::string::npos) return true;
    return false;
}

TEST(SpellDataCheckTest, PackagedRuleDataIsClean) {
    auto issues = DataCheck::check_tree(velmora::engine::data_root());
    // On failure the full report is printed, so the faulty data file can be found from the test
    // output alone.
    EXPECT_TRUE(issues.empty()) << DataCheck::report(issues);
}

TEST(SpellDataCheckTest, BrokenFilesAreReportedWithTheirFile) {
    TempDir dir;
    // Writes one well formed record below the temporary root. Paths inside the records, such as
    // Spells/absent, are looked up in that same tree, since check_tree is given this directory.
    auto put = [&](const std::string& rel, const Variant& v) { write_raw(dir.path / rel, v.dump()); };
    // The control file: valid, and also referred to by the book and by a passive below, so it
    // shows that a good file is not blamed for the faults of those that use it.
    put("Spells/ok.json", {{"resource_type", "SpellData"}, {"spell_name", "Bien"}});
    put("Spells/unknown.json", {{"resource_type", "SpellData"}, {"degats", 3}});
    put("Spells/type.json", {{"resource_type", "SpellData"}, {"mana_cost", "beaucoup"}});
    put("Spells/dangling.json", {{"resource_type", "SpellData"}, {"also_cast", {"Spells/absent"}}});
    put("Spells/loop_a.json", {{"resource_type", "SpellData"}, {"also_cast", {"Spells/loop_b"}}});
    put("Spells/loop_b.json", {{"resource_type", "SpellData"}, {"also_cast", {"Spells/loop_a"}}});
    put("Spells/Book.json", {{"resource_type", "ClassSpellbook"}, {"spells", {"Spells/ok", "Spells/nulle_part"}}});
    put("Spells/what.json", {{"spell_name", "sans type"}});
    // Written as raw text because a Variant can only be dumped as valid JSON, and this file has to
    // break off in the middle of an object.
    write_raw(dir.path / "Spells/broken.json", "{\"resource_type\": ");
    // The first passive is correct. The others carry a malformed id, a missing spell with an
    // unknown field, and an unknown class with an unknown multiplier, so one file must give
    // several separate issues.
    put("Resources/passifs.json",
        {{"passives",
          {{{"id", "bon"}, {"stats", {{"vitality_bonus", 5}}}},
           {{"id", "Mauvais id"}},
           {{"id", "sort"}, {"class", "brask"}, {"spell", "Spells/absent"}, {"couleur", 1}},
           {{"id", "champ"}, {"class", "nulle"}, {"spell", "Spells/ok"}, {"mul", {{"vitesse", 2}}}}}}});
    auto issues = DataCheck::check_tree(dir.path);
    EXPECT_TRUE(has_issue(issues, "Spells/unknown.json", "degats"));
    EXPECT_TRUE(has_issue(issues, "Spells/type.json", "mana_cost"));
    EXPECT_TRUE(has_issue(issues, "Spells/dangling.json", "Spells/absent"));
    // Either file of the loop may be blamed, because the closing reference is found in whichever
    // spell is reached second.
    EXPECT_TRUE(has_issue(issues, "Spells/loop_a.json", "circulaire") ||
                has_issue(issues, "Spells/loop_b.json", "circulaire"));
    EXPECT_TRUE(has_issue(issues, "Spells/Book.json", "Spells/nulle_part"));
    EXPECT_TRUE(has_issue(issues, "Spells/what.json", "resource_type"));
    EXPECT_TRUE(has_issue(issues, "Spells/broken.json", "JSON"));
    EXPECT_TRUE(has_issue(issues, "Resources/passifs.json", "Mauvais id") ||
                has_issue(issues, "Resources/passifs.json", "invalide"));
    EXPECT_TRUE(has_issue(issues, "Resources/passifs.json", "Spells/absent"));
    EXPECT_TRUE(has_issue(issues, "Resources/passifs.json", "couleur"));
    EXPECT_TRUE(has_issue(issues, "Resources/passifs.json", "nulle"));
    EXPECT_TRUE(has_issue(issues, "Resources/passifs.json", "vitesse"));
    for (const auto& i : issues) EXPECT_NE(i.file, "Spells/ok.json") << i.message;
    // The check ran on another directory, and the tests that follow in the same process still need
    // the packaged data.
    EXPECT_NE(velmora::engine::data_root(), dir.path) << "the data root is put back";
}

// A negative number has the right type, so a type check alone would let it through. The two bad
// amounts sit in one file, an integer and a decimal, and each must be reported. The positive
// amount in the other file must raise nothing.
TEST(SpellDataCheckTest, NegativeDesignerAmountsAreReported) {
    TempDir dir;
    auto put = [&](const std::string& rel, const Variant& v) { write_raw(dir.path / rel, v.dump()); };
    put("Items/bonne.json",
        {{"resource_type", "ItemData"}, {"item_name", "Bonne"}, {"category", 1}, {"craft_powder_amount", 2}});
    put("Items/mauvaise.json", {{"resource_type", "ItemData"},
                                {"category", 1},
                                {"craft_powder_amount", -3},
                                {"potion_instant_amount", -40.0}});
    auto issues = DataCheck::check_tree(dir.path);
    EXPECT_TRUE(has_issue(issues, "Items/mauvaise.json", "craft_powder_amount"));
    EXPECT_TRUE(has_issue(issues, "Items/mauvaise.json", "potion_instant_amount"));
    for (const auto& i : issues) EXPECT_NE(i.file, "Items/bonne.json") << i.message;
}

}  // namespace
