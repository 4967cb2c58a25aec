/*
 * Checks how banks come through a round trip to disk, damaged content, unreadable files and failed
 * writes, and how currency sums are bounded. A bank is one JSON file in the banks folder of the
 * user folder. Damage and unreadability take separate paths: a damaged file is renamed aside so
 * that a new bank can be written, while one that cannot be read stays put and blocks saving.
 * load_bank answers a damaged file with an empty bank, so the tests also look at the disk and the
 * log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "game/data/currency.hpp"
#include "game/save/save_manager.hpp"
#include "rename_fault.hpp"
#include "support/item_test_data.hpp"
#include "support/no_descriptors_left.hpp"

namespace fs = std::filesystem;
using velmora::engine::LogCapture;
using velmora::engine::read_text;
using velmora::engine::Variant;
using velmora::game::Currency;
using velmora::game::SaveManager;
using velmora::test::write_raw;

namespace {

// A user folder of its own and a clock at a known second for set-aside names.
class BankFileTest : public ::testing::Test {
protected:
    // SaveManager takes the file clock through a static call, so the pointer would outlast the
    // fixture. The destructor body clears it before the clock member is destroyed.
    BankFileTest() : clock(0, 1'800'000'000) { SaveManager::set_file_clock(&clock); }
    ~BankFileTest() override { SaveManager::set_file_clock(nullptr); }

    fs::path bank(const std::string& name) { return SaveManager::bank_path(name); }
    // Matches on the name prefix, so copies are found whatever follows it, and returns them in the
    // order list_directory gives.
    std::vector<fs::path> set_aside_copies(const std::string& name) {
        std::vector<fs::path> out;
        for (const auto& p : velmora::engine::list_directory(SaveManager::bank_dir()))
            if (p.filename().string().starts_with(name + ".json.corrompu_")) out.push_back(p);
        return out;
    }
    // A uid of 0 leaves the key out, so the same call without a uid builds the form expected after
    // loading.
    static Variant record(const char* path, int quantity, int uid = 0) {
        Variant r{{"template_path", path}, {"quantity", quantity}, {"stats_v", 4}};
        if (uid) r["uid"] = uid;
        return r;
    }

    velmora::test::FixtureUserDir user;
    velmora::engine::ManualClock clock;
};

}  // namespace

TEST_F(BankFileTest, SaveThenLoadGivesTheSameItemsInOrderWithoutUids) {
    Variant data{{"items",
                  {record("Items/epee_apprenti", 1, 77), record("Items/poudres/poudre_mineure", 40),
                   record("Items/Gems/gemme_rubis_07", 2, 3)}},
                 {"sivres", 123456789012LL}};
    ASSERT_TRUE(SaveManager::save_bank("alice", data));
    EXPECT_EQ(bank("alice"), user.path() / "banks" / "alice.json");
    // The brace, newline, tab, quoted key and colon make exactly 11 characters, so this pins the
    // tab layout and items as the first key.
    EXPECT_EQ(read_text(bank("alice")).value().substr(0, 11), "{\n\t\"items\":");

    Variant loaded = SaveManager::load_bank("alice");
    ASSERT_EQ(loaded["items"].size(), 3u);
    EXPECT_EQ(loaded["items"][0], record("Items/epee_apprenti", 1));
    EXPECT_EQ(loaded["items"][1], record("Items/poudres/poudre_mineure", 40));
    EXPECT_EQ(loaded["items"][2], record("Items/Gems/gemme_rubis_07", 2));
    EXPECT_EQ(loaded["sivres"].get<int64_t>(), 123456789012LL);
}

TEST_F(BankFileTest, ContentThatReadsBackAsABank) {
    struct Case {
        const char* text;
        size_t items;
        int64_t sivres;
    };
    // A purse of 12.0 passes because its value is whole; 12.9 counts as damage in the next test.
    const Case cases[] = {
        {R"({"items": []})", 0, 0},
        {R"({"sivres": 12.0})", 0, 12},
        {R"({"items": [{"template_path": "Items/jeton_arene"}], "sivres": 5, "autre": 1})", 1, 5},
        {R"({"items": [], "sivres": 9223372036854775807})", 0, std::numeric_limits<int64_t>::max()},
        // Entries that cannot be items are left out; the rest of the bank stays.
        {R"({"items": [3, {"template_path": "Items/jeton_arene"}, "x", null], "sivres": 2})", 1, 2},
    };
    for (const Case& c : cases) {
        write_raw(bank("bob"), c.text);
        Variant loaded = SaveManager::load_bank("bob");
        // Two keys remain whatever the file held: an absent one is filled in and an unknown one
        // such as autre is dropped.
        EXPECT_EQ(loaded.size(), 2u) << c.text;
        EXPECT_EQ(loaded["items"].size(), c.items) << c.text;
        EXPECT_EQ(loaded["sivres"].get<int64_t>(), c.sivres) << c.text;
        EXPECT_TRUE(fs::exists(bank("bob"))) << c.text;
        EXPECT_TRUE(set_aside_copies("bob").empty()) << c.text;
    }
    EXPECT_EQ(SaveManager::load_bank("nobody"), Variant::parse(R"({"items": [], "sivres": 0})"));
}

TEST_F(BankFileTest, DamagedFilesAreMovedAsideBeforeAnythingIsWritten) {
    // A purse that is no whole number would be written back as 0 at the next deposit.
    const char* damaged[] = {"[1, 2]",
                             "42",
                             "{\"items\": [",
                             "",
                             "{\"items\": 5, \"sivres\": 900}",
                             "\"texte\"",
                             "{\"sivres\": 12.9}",
                             "{\"items\": [], \"sivres\": 1e300}",
                             "{\"items\": [], \"sivres\": \"beaucoup\"}"};
    for (const char* text : damaged) {
        write_raw(bank("carol"), text);
        LogCapture log;
        Variant loaded = SaveManager::load_bank("carol");
        EXPECT_TRUE(loaded["items"].empty()) << text;
        // Damage to one key condemns the whole file: with items 5 and sivres 900 the purse reads 0
        // here, and the 900 survives in the copy.
        EXPECT_EQ(loaded["sivres"], 0) << text;
        EXPECT_FALSE(fs::exists(bank("carol"))) << text;
        EXPECT_TRUE(log.contains("Fichier endommagé")) << text << "\n" << log.text();

        // A deposit then writes a new bank beside the kept copy, never over it.
        ASSERT_TRUE(
            SaveManager::save_bank("carol", Variant{{"items", {record("Items/jeton_arene", 1)}}, {"sivres", 1}}))
            << text;
        auto copies = set_aside_copies("carol");
        ASSERT_EQ(copies.size(), 1u) << text;
        EXPECT_EQ(copies[0].filename().string(), "carol.json.corrompu_1800000000");
        EXPECT_EQ(read_text(copies[0]).value(), text);
        // The clock stands still, so the next round needs this name free again to get the same
        // suffix and a count of one.
        fs::remove(copies[0]);
    }
}

TEST_F(BankFileTest, SetAsideCopiesOfOneSecondDoNotReplaceEachOther) {
    write_raw(bank("dave"), "premier dégât");
    SaveManager::load_bank("dave");
    write_raw(bank("dave"), "second dégât");
    SaveManager::load_bank("dave");
    auto copies = set_aside_copies("dave");
    // Both copies carry the same second, so the second move has to find another name. The checks
    // below also expect the older copy to be listed first.
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(read_text(copies[0]).value(), "premier dégât");
    EXPECT_EQ(read_text(copies[1]).value(), "second dégât");
}

TEST_F(BankFileTest, ADamagedFileThatCannotBeMovedIsNeverWrittenOver) {
    write_raw(bank("erin"), "[\"objet précieux\"]");
    // The content is valid JSON but no bank, so loading tries to move it aside and fails. Saving
    // over it then would destroy the sole copy.
    velmora::test::FailingRenames failing;
    LogCapture log;
    EXPECT_TRUE(SaveManager::load_bank("erin")["items"].empty());
    EXPECT_FALSE(SaveManager::save_bank("erin", Variant{{"items", Variant::array()}, {"sivres", 0}}));
    EXPECT_EQ(read_text(bank("erin")).value(), "[\"objet précieux\"]");
    EXPECT_TRUE(log.contains("il ne sera pas écrasé")) << log.text();
}

TEST_F(BankFileTest, ABankThatCannotBeReadIsReportedAndLeftAlone) {
    ASSERT_TRUE(SaveManager::save_bank("gina", Variant{{"items", {record("Items/jeton_arene", 2)}}, {"sivres", 700}}));
    const std::string before = read_text(bank("gina")).value();
    // A folder where the file should be: it opens, but reading it fails.
    fs::create_directories(bank("hugo"));
    for (const char* name : {"gina", "hugo"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        {
            // Exhaustion applies to gina alone, as hugo already fails by being a folder. The
            // optional ends with this block, before set_aside_copies has to open a directory.
            std::optional<velmora::test::NoDescriptorsLeft> exhausted;
            if (name == std::string("gina")) exhausted.emplace();
            // read_bank gives no value here, which a caller can tell apart from an empty bank.
            EXPECT_FALSE(SaveManager::read_bank(name));
            // Nothing may be written over a bank nobody could read.
            EXPECT_FALSE(SaveManager::save_bank(name, Variant{{"items", Variant::array()}, {"sivres", 1}}));
        }
        EXPECT_TRUE(log.contains("laissé tel quel")) << log.text();
        EXPECT_FALSE(log.contains("Fichier endommagé")) << log.text();
        EXPECT_TRUE(set_aside_copies(name).empty());
    }
    EXPECT_FALSE(SaveManager::read_bank("hugo"));
    EXPECT_TRUE(fs::is_directory(bank("hugo")));
    EXPECT_EQ(read_text(bank("gina")).value(), before);
    // The same file loads once descriptors are free again, so the earlier refusal left no lasting
    // block.
    EXPECT_EQ(SaveManager::load_bank("gina")["sivres"].get<int64_t>(), 700);
}

TEST_F(BankFileTest, FailedSavesReportFalseAndKeepTheOldBank) {
    ASSERT_TRUE(SaveManager::save_bank("fay", Variant{{"items", {record("Items/jeton_arene", 3)}}, {"sivres", 50}}));
    const std::string before = read_text(bank("fay")).value();
    const Variant after{{"items", {record("Items/jeton_arene", 3), record("Items/epee_apprenti", 1)}}, {"sivres", 10}};
    {
        velmora::test::FailingRenames failing;
        EXPECT_FALSE(SaveManager::save_bank("fay", after));
        EXPECT_EQ(read_text(bank("fay")).value(), before);
        // The temporary file beside it is complete.
        auto tmp = SaveManager::read_json(bank("fay").string() + ".tmp");
        ASSERT_TRUE(tmp);
        EXPECT_EQ((*tmp)["items"].size(), 2u);
    }
    // Works on a copy, since after must stay valid for the last save. Entry 1 is the sword, so the
    // bad number is nested inside the list.
    Variant with_nan = after;
    with_nan["items"][1]["vitality_bonus"] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(SaveManager::save_bank("fay", with_nan));
    EXPECT_FALSE(SaveManager::save_bank("fay", Variant{{"items", Variant::array()}, {"sivres", "mille"}}));
    EXPECT_EQ(read_text(bank("fay")).value(), before);

    ASSERT_TRUE(SaveManager::save_bank("fay", after));
    EXPECT_EQ(SaveManager::load_bank("fay")["items"].size(), 2u);
    // The failed rename above left this temporary file; the successful save reuses the path and
    // clears it.
    EXPECT_FALSE(fs::exists(bank("fay").string() + ".tmp"));
}

TEST_F(BankFileTest, AccountNamesThatCannotNameAFileAreRefused) {
    for (const char* name : {"", "../alice", "a/b", "bob.json", "é", "nul\n", ".", ".."}) {
        EXPECT_FALSE(SaveManager::is_safe_file_name(name)) << name;
        EXPECT_FALSE(SaveManager::save_bank(name, Variant{{"items", Variant::array()}, {"sivres", 1}})) << name;
        EXPECT_TRUE(SaveManager::load_bank(name)["items"].empty()) << name;
    }
    EXPECT_TRUE(SaveManager::is_safe_file_name("Guest_1234-x"));
    // From the banks folder, ../alice would land on this path.
    EXPECT_FALSE(fs::exists(user.path() / "alice.json"));
}

TEST(CurrencySums, SaturateInsteadOfWrapping) {
    const int64_t max = Currency::MAX_AMOUNT;
    struct Case {
        int64_t held, amount, expected;
    };
    // A negative purse counts as empty before the sum, so -20 and 5 give 5 and not 0. Results stay
    // between 0 and MAX_AMOUNT: max - 1 plus 5 gives max, and 5 plus the lowest int64_t gives 0.
    for (const Case& c : {Case{10, 5, 15}, Case{10, -15, 0}, Case{max - 1, 5, max}, Case{max, max, max},
                          Case{5, std::numeric_limits<int64_t>::min(), 0}, Case{-20, 5, 5}, Case{0, 0, 0}})
        EXPECT_EQ(Currency::add(c.held, c.amount), c.expected) << c.held << " + " << c.amount;
    EXPECT_EQ(Currency::times(25, 4), 100);
    // The true product is about one and a half times max, so it is capped.
    EXPECT_EQ(Currency::times(max / 2, 3), max);
    EXPECT_EQ(Currency::times(-3, 2), 0);
    EXPECT_EQ(Currency::times(3, 0), 0);
}
