// The records file: ranks and ties, the top ten, the categories, the time format, and the
// file read back after a restart, damaged or unreadable.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "game/dungeon/dungeon_records.hpp"

namespace fs = std::filesystem;
using velmora::engine::Variant;
using velmora::game::DungeonRecords;

namespace {

// Runs DungeonRecords on real files, each test in a temporary folder named from the process id and
// the test name. Results go in through insert_time and insert_waves and come back through list;
// persistence is judged by building a second DungeonRecords on the same path, so nothing the first
// one holds in memory can answer for the file. The manual clock is shared by both objects. The
// text test touches no file and does without the folder.
struct RecordsFolder : ::testing::Test {
    fs::path dir;
    velmora::engine::ManualClock clock;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("velmora_records_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        // The write-failure test can skip while the folder is still read-only, so the rights come
        // back before the removal. With ec passed, a failure here does not throw.
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    fs::path file() const { return dir / DungeonRecords::RECORDS_FILE; }
    static Variant players(int n) {
        Variant out = Variant::array();
        for (int i = 0; i < n; ++i)
            out.push_back(Variant{{"name", "P" + std::to_string(i)}, {"class", "brask"}, {"level", 3}});
        return out;
    }
};

}  // namespace

TEST(DungeonRecordsText, TimeFormatAndCategories) {
    // Milliseconds are cut to hundredths, not rounded: 59999 stays 0:59.99 and 83456 gives
    // 1:23.45. Minutes never roll over into hours, hence 75:00.00.
    const std::pair<int64_t, const char*> times[] = {
        {0, "0:00.00"}, {59999, "0:59.99"}, {60000, "1:00.00"}, {83456, "1:23.45"}, {4500000, "75:00.00"}};
    for (auto [ms, text] : times) EXPECT_EQ(DungeonRecords::format_time(ms), text);
    const std::pair<size_t, const char*> sizes[] = {{0, "solo"}, {1, "solo"}, {2, "duo"},
                                                    {3, "trio"}, {4, "team"}, {6, "team"}};
    for (auto [n, category] : sizes) EXPECT_EQ(DungeonRecords::category_for_size(n), category);
    EXPECT_EQ(DungeonRecords::category_label("team"), "Équipe (4 à 6)");
    EXPECT_EQ(DungeonRecords::run_record_key("x", "r"), "x#r");
}

TEST_F(RecordsFolder, TiesStandBehindAndTheEleventhIsNotWritten) {
    DungeonRecords records(file(), &clock);
    EXPECT_EQ(records.insert_time("d", "solo", 5000, players(1)).rank, 1);
    // The equal time goes behind the older one, and previous_best is the best time before this
    // insertion.
    const DungeonRecords::Ranked tie = records.insert_time("d", "solo", 5000, players(1));
    EXPECT_EQ(tie.rank, 2);
    EXPECT_EQ(tie.previous_best, 5000);
    // Eight faster times, 1000 to 1007, join the two of 5000 and fill the list to exactly ten. The
    // 9000 below would be eleventh, which is reported as rank 0.
    for (int i = 0; i < 8; ++i) records.insert_time("d", "solo", 1000 + i, players(1));
    EXPECT_EQ(records.list("d", "solo").size(), 10u);
    // Equal text alone could not tell a skipped write from a rewrite of the same content, so the
    // modification time is compared too.
    const auto before = fs::last_write_time(file());
    const std::string text = *velmora::engine::read_text(file());
    EXPECT_EQ(records.insert_time("d", "solo", 9000, players(1)).rank, 0);
    EXPECT_EQ(*velmora::engine::read_text(file()), text);
    EXPECT_EQ(fs::last_write_time(file()), before);
    // Arena waves: most first, equal ones behind.
    EXPECT_EQ(records.insert_waves("a", "duo", 4, players(2)).rank, 1);
    const DungeonRecords::Ranked more = records.insert_waves("a", "duo", 6, players(2));
    EXPECT_EQ(more.rank, 1);
    EXPECT_EQ(more.previous_best, 4);
    EXPECT_EQ(records.insert_waves("a", "duo", 4, players(2)).rank, 3);
}

TEST_F(RecordsFolder, TheFileSurvivesARestartAndIsCheckedAsItIsRead) {
    {
        DungeonRecords records(file(), &clock);
        records.insert_time("d", "duo", 7000, players(2));
    }
    DungeonRecords again(file(), &clock);
    ASSERT_EQ(again.list("d", "duo").size(), 1u);
    EXPECT_EQ(again.list("d", "duo")[0]["ms"], 7000);
    EXPECT_EQ(again.list("d", "duo")[0]["date"].get<std::string>().size(), 10u);

    // Entries of the wrong shape are dropped and a list is cut to ten when read.
    Variant hand = Variant::object();
    Variant list = Variant::array();
    list.push_back(Variant{{"ms", "fast"}, {"players", players(1)}});
    list.push_back(Variant{{"ms", -5}, {"players", players(1)}});
    list.push_back(Variant{{"ms", 12.5}, {"players", players(1)}});
    // Fourteen good entries, 100 to 113, follow three bad ones. Cutting to ten before dropping
    // would leave only seven, so the size of ten checks the order of the two steps.
    for (int i = 0; i < 14; ++i) list.push_back(Variant{{"ms", 100 + i}, {"players", players(1)}});
    hand["d"] = Variant{{"solo", list}};
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next object reads it.
    std::ofstream(file()) << hand.dump();
    DungeonRecords checked(file(), &clock);
    const Variant read = checked.list("d", "solo");
    ASSERT_EQ(read.size(), 10u);
    EXPECT_EQ(read[0]["ms"], 100);
}

TEST_F(RecordsFolder, ADamagedFileIsSetAsideOnceAndAWriteFailureIsRetried) {
    std::ofstream(file()) << "{ not json";
    DungeonRecords records(file(), &clock);
    EXPECT_TRUE(records.list("d", "solo").empty());
    EXPECT_EQ(records.insert_time("d", "solo", 3000, players(1)).rank, 1);
    // Counted after a read and an insertion, so neither may set aside a second copy.
    int aside = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrompu_") != std::string::npos) ++aside;
    EXPECT_EQ(aside, 1);
    EXPECT_FALSE(records.write_pending());

    // The folder turns read-only: the rank holds in memory and the write waits.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    // An account that ignores permission bits could still create the probe, and the write failure
    // expected below would not occur.
    if (std::ofstream(dir / "probe").good()) GTEST_SKIP() << "running with rights that ignore permissions";
    EXPECT_EQ(records.insert_time("d", "solo", 2000, players(1)).rank, 1);
    EXPECT_TRUE(records.write_pending());
    EXPECT_FALSE(records.flush());
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_TRUE(records.flush());
    DungeonRecords again(file(), &clock);
    // The 3000 was written before the folder was locked, the 2000 only by the successful flush;
    // both must be in the file.
    EXPECT_EQ(again.list("d", "solo").size(), 2u);
}
