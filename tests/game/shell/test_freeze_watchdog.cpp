// The freeze watchdog driven by a hand-moved clock: a stall under the threshold leaves no
// record, a long one writes it from 5 s on and again at least 2 s apart, the next frame
// deletes it and reports the whole stall; the background never counts; the thread itself
// writes the record of a real stall and then stops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/variant.hpp"
#include "game/shell/crash_reporter.hpp"
#include "game/shell/freeze_watchdog.hpp"
#include "support/temp_dir.hpp"

using namespace velmora;
using game::FreezeWatchdog;
using Kind = FreezeWatchdog::Frame::Kind;

namespace {

// Fixture whose watchdog sees only what the test hands it. `dog` is declared last because its
// initialiser needs dir.path, and so that it is destroyed before the `now` and `ring` its
// callbacks read.
struct Watchdog : ::testing::Test {
    test::TempDir dir;
    std::atomic<int64_t> now{1'000'000};
    std::vector<std::string> ring;
    FreezeWatchdog dog{dir.path / "gel_en_cours.json", sources()};

    // The callbacks hold `this`, not values, so a test can move `now` or fill `ring` after `dog`
    // was built and the next check sees it.
    FreezeWatchdog::Sources sources() {
        FreezeWatchdog::Sources s;
        s.now_ms = [this] { return now.load(); };
        s.local_time = [] { return std::string("2026-12-31T21:00:00"); };
        s.lines = [this] { return ring; };
        return s;
    }
    // A missing file is read as empty text and parsed with exceptions turned off.
    engine::Variant record() const {
        return engine::Variant::parse(engine::read_text(dog.file()).value_or(""), nullptr, false);
    }
    // The thread's turns over `ms`, every 500 ms; how many wrote the record.
    int stall(int64_t ms) {
        int writes = 0;
        // Whole steps only: stall(1999) would move the clock by 1500, so a caller adds the rest
        // itself. The clock moves before each check, so stall(4500) checks at 0.5 s up to 4.5 s
        // and not at 0.
        for (int64_t t = 500; t <= ms; t += 500) {
            now += 500;
            writes += dog.check() ? 1 : 0;
        }
        return writes;
    }
};

TEST_F(Watchdog, FramesUnderTheThresholdAreLoggedAsLongAtMostAndLeaveNoRecord) {
    struct Case {
        int64_t ms;
        Kind kind;
    };
    const Case cases[] = {{16, Kind::Normal}, {1999, Kind::Normal}, {3000, Kind::Long}, {4999, Kind::Long}};
    for (const Case& c : cases) {
        // Restarts the measure at the present clock, so each case counts from here and not from
        // the one before.
        dog.frame();
        // For 4999 this makes nine checks up to 4500, then the line below adds 499 with no check.
        // For 16 it makes none.
        EXPECT_EQ(stall(c.ms - c.ms % 500), 0) << c.ms;
        now += c.ms % 500;
        const FreezeWatchdog::Frame f = dog.frame();
        EXPECT_EQ(f.kind, c.kind) << c.ms;
        EXPECT_EQ(f.frame_ms, c.ms);
        EXPECT_FALSE(std::filesystem::exists(dog.file()));
    }
}

TEST_F(Watchdog, ANineSecondStallIsRecordedFromFiveSecondsAndReportedByTheNextFrame) {
    for (int i = 0; i < 50; ++i) ring.push_back("ligne " + std::to_string(i));
    dog.set_zone("21:00:00 [ZONE] arrivée");
    dog.frame();
    EXPECT_EQ(stall(4500), 0);
    EXPECT_FALSE(std::filesystem::exists(dog.file()));
    now += 500;
    ASSERT_TRUE(dog.check());  // 5.0 s
    engine::Variant first = record();
    EXPECT_EQ(first["gel_ms"], 5000);
    EXPECT_EQ(first["zone"], "21:00:00 [ZONE] arrivée");
    ASSERT_EQ(first["lignes"].size(), 40u);
    EXPECT_EQ(first["lignes"][0], "ligne 10");
    EXPECT_EQ(first["lignes"][39], "ligne 49");
    // Keys in alphabetical order, compact.
    EXPECT_EQ(engine::read_text(dog.file())->rfind("{\"gel_ms\":5000,\"lignes\":[", 0), 0u);
    // Rewritten with a growing length, never sooner than 2 s after the last write.
    EXPECT_EQ(stall(1500), 0);
    // The three checks above fell at 5.5, 6.0 and 6.5 s. This one is exactly 2 s after the first
    // write, so the gap is inclusive.
    now += 500;
    EXPECT_TRUE(dog.check());
    EXPECT_EQ(record()["gel_ms"], 7000);
    // Of the four checks from 7.5 to 9.0 s only the last is 2 s away from the write at 7.0 s.
    EXPECT_EQ(stall(2000), 1);  // at 9.0 s
    EXPECT_EQ(record()["gel_ms"], 9000);

    // The length runs from the last frame, not from the last write of the record.
    const FreezeWatchdog::Frame back = dog.frame();
    EXPECT_EQ(back.kind, Kind::AfterFreeze);
    EXPECT_EQ(back.frame_ms, 9000);
    EXPECT_FALSE(std::filesystem::exists(dog.file()));
    // The clock has not moved since, so a freeze is reported by one frame only.
    EXPECT_EQ(dog.frame().kind, Kind::Normal);
}

TEST_F(Watchdog, TimeInTheBackgroundIsNeitherAFreezeNorALongFrame) {
    dog.frame();
    dog.set_paused(true);
    EXPECT_EQ(stall(9000), 0);
    EXPECT_FALSE(std::filesystem::exists(dog.file()));
    // The measure starts again on leaving the pause: 9016 ms have passed since the last frame, but
    // only the last 16 may count.
    dog.set_paused(false);
    now += 16;
    EXPECT_EQ(dog.frame().kind, Kind::Normal);
}

TEST_F(Watchdog, TheThreadRecordsARealStallAndStops) {
    FreezeWatchdog::Sources real = sources();
    // The thread needs a clock that runs by itself. With the hand-moved one no time would pass and
    // the loop below would wait in vain.
    real.now_ms = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    // A record left by a run that was killed goes at start.
    test::write_raw(dir.path / "vieux.json", "{}");
    FreezeWatchdog real_dog(dir.path / "vieux.json", real);
    real_dog.start();
    // With the old record gone, the file the loop waits for can only come from this run's thread.
    EXPECT_FALSE(std::filesystem::exists(real_dog.file()));
    ASSERT_TRUE(real_dog.running());
    // The 20 s limit turns a record that never comes into a failed assertion, not a test that
    // hangs.
    const auto started = std::chrono::steady_clock::now();
    while (!std::filesystem::exists(real_dog.file()) &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(std::filesystem::exists(real_dog.file()));
    real_dog.stop();
    EXPECT_FALSE(real_dog.running());
    // No frame was given before this one, so the stall is measured without a first frame, and it
    // is still reported once the thread has stopped.
    EXPECT_EQ(real_dog.frame().kind, Kind::AfterFreeze);
}

TEST(CrashReporterWatch, TheReporterWatchesWhileInTheTreeAndRefreshesItsJournalWhenDue) {
    test::TempDir user;
    // Set before the reporter exists, since its record and its journal are both expected in this
    // folder.
    engine::set_user_dir(user.path);
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    auto* reporter =
        tree.root()->add_child(std::make_unique<game::CrashReporter>(game::CrashReporter::Session{"1.7.0", "Linux"}));
    ASSERT_NE(reporter->watchdog(), nullptr);
    EXPECT_TRUE(reporter->watchdog()->running());
    EXPECT_EQ(reporter->watchdog()->file(), user.path / FreezeWatchdog::FREEZE_FILE);
    engine::log_info("après le départ");
    engine::log_info("[ZONE] arrivée dans olvaris");
    // The zone is picked out of the log itself. Only the end is compared because other text comes
    // before the tag.
    EXPECT_TRUE(reporter->watchdog()->zone().ends_with(" [ZONE] arrivée dans olvaris"));
    // Reads the file afresh at each call. The array is dumped to text so that a plain substring
    // search works on it.
    auto journal_lines = [&] {
        return engine::Variant::parse(engine::read_text(user.path / game::CrashReporter::JOURNAL_FILE).value_or(""),
                                      nullptr, false)["lignes"]
            .dump();
    };
    EXPECT_EQ(journal_lines().find("après le départ"), std::string::npos);
    // A single frame longer than the period makes the refresh due. Until then a logged line is not
    // in the file.
    tree.process_frame(game::CrashReporter::JOURNAL_PERIOD + 0.1);
    EXPECT_NE(journal_lines().find("après le départ"), std::string::npos);
    // The node is handed to `gone` and stays alive, so it is leaving the tree that stops the
    // thread, not the destructor.
    std::unique_ptr<engine::Node> gone = tree.root()->remove_child(reporter);
    EXPECT_FALSE(static_cast<game::CrashReporter*>(gone.get())->watchdog()->running());
}

}  // namespace
