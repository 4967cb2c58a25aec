// The client's session journal and the report of a session that ended abruptly: what a
// killed run leaves becomes one report, sent after the next login and stored by the server;
// a clean end leaves none; the ring keeps whole characters and its last lines.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/platform/inert_browser_bridge.hpp"
#include "engine/platform/platform.hpp"
#include "game/menu/start_screen_world.hpp"
#include "game/net/crash_report_store.hpp"
#include "game/shell/crash_reporter.hpp"
#include "support/temp_dir.hpp"

namespace velmora::testing {
namespace {

using engine::Variant;
using game::CrashReporter;

// Each run of the client is modelled by a NodeTree with its own reporter, while the user folder
// stays the same, so what one reporter writes is what the next one finds. The clock is declared
// before the tree because the tree is initialised with it.
class Journal : public ::testing::Test {
protected:
    void SetUp() override { engine::set_user_dir(user.path); }
    std::unique_ptr<CrashReporter> reporter() {
        return std::make_unique<CrashReporter>(CrashReporter::Session{"1.7.0", "Linux"});
    }
    // A missing journal is read as empty text, so a test compares a value instead of dereferencing
    // an empty optional.
    Variant journal() const {
        return Variant::parse(engine::read_text(user.path / CrashReporter::JOURNAL_FILE).value_or(""), nullptr, false);
    }
    test::TempDir user;
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
};

TEST_F(Journal, AKilledSessionBecomesOneReportAndACleanOneNone) {
    {
        // The tree owns the reporter and belongs to the fixture, so the closing brace ends only
        // this pointer's scope. The reporter never leaves its tree before the next run reads the
        // journal, which is how the kill is simulated.
        CrashReporter* first = tree.root()->add_child(reporter());
        EXPECT_FALSE(first->has_pending_report());
        engine::log_info("avant le plantage");
        // Written after the log line so that the line is in the journal; the false argument comes
        // back below as "propre".
        EXPECT_TRUE(first->write_journal(false));
        // Killed here: nothing more is written, the journal stays unclean.
        EXPECT_EQ(journal()["propre"], false);
        EXPECT_EQ(journal()["version"], "1.7.0");
        // Detached so that this ring stops collecting what the next run logs in the same process.
        first->ring().detach();
    }
    engine::NodeTree next_run{clock};
    auto second = reporter();
    CrashReporter* reading = next_run.root()->add_child(std::move(second));
    ASSERT_TRUE(reading->has_pending_report());
    const auto report = reading->take_pending_report();
    ASSERT_TRUE(report);
    const Variant sent = Variant::parse(*report);
    EXPECT_EQ(sent["diagnostic"], CrashReporter::ABRUPT_END);
    // Searched in the whole dumped text, so the check does not depend on which field holds the log
    // lines.
    EXPECT_NE(sent.dump().find("avant le plantage"), std::string::npos);
    EXPECT_FALSE(reading->take_pending_report());  // once per run

    // A normal end marks the journal clean: the run after reports nothing.
    next_run.root()->remove_child(reading);
    // The test makes no write_journal call here: taking the reporter out of its tree is what sets
    // the mark.
    EXPECT_EQ(journal()["propre"], true);
    engine::NodeTree third_run{clock};
    EXPECT_FALSE(third_run.root()->add_child(reporter())->has_pending_report());
}

TEST_F(Journal, AnUnreadableOrForeignJournalIsNoReport) {
    // Broken JSON, an array instead of an object, "propre" as a string, and no "propre" at all:
    // none of them holds the boolean false that marks a killed run.
    for (const char* text : {"{pas du json", "[]", R"({"propre":"non"})", R"({"version":"1.7.0"})"}) {
        test::write_raw(user.path / CrashReporter::JOURNAL_FILE, text);
        engine::NodeTree run{clock};
        EXPECT_FALSE(run.root()->add_child(reporter())->has_pending_report()) << text;
    }
}

// A page whose local storage the test reads and fills.
class StoragePage final : public engine::BrowserBridge {
public:
    // Not owned. The map belongs to the fixture and must outlive the page's use by the shared
    // platform. std::less<> allows lookups by string_view without building a string.
    std::map<std::string, std::string, std::less<>>* storage;
    explicit StoragePage(std::map<std::string, std::string, std::less<>>* s) : storage(s) {}
    bool is_available() const override { return true; }
    std::optional<Variant> evaluate(std::string_view) override { return std::nullopt; }
    void register_callback(const std::string&, Callback) override {}
    std::string page_url() const override { return {}; }
    // An absent key gives nullopt, which stays distinct from a key stored with an empty value.
    std::optional<std::string> local_storage_get(std::string_view key) const override {
        auto it = storage->find(key);
        return it == storage->end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    void local_storage_set(std::string_view key, std::string_view value) override {
        (*storage)[std::string(key)] = std::string(value);
    }
    void local_storage_remove(std::string_view key) override {
        if (auto it = storage->find(key); it != storage->end()) storage->erase(it);
    }
};

// Runs the same fixture as a web page. The feature and the bridge are set before a test builds its
// reporter.
class PageJournal : public Journal {
protected:
    void SetUp() override {
        Journal::SetUp();
        engine::Platform::shared().set_feature(engine::FEATURE_WEB, true);
        engine::Platform::shared().set_browser_bridge(std::make_unique<StoragePage>(&storage));
    }
    // The platform is shared by the whole process, so both settings are put back for later tests.
    // The bridge must also go before the map does: the base fixture's tree is destroyed after
    // storage, and a reporter still in it must not reach a dead map.
    void TearDown() override {
        engine::Platform::shared().set_feature(engine::FEATURE_WEB, false);
        engine::Platform::shared().set_browser_bridge(std::make_unique<engine::InertBrowserBridge>());
    }
    std::map<std::string, std::string, std::less<>> storage;
};

TEST_F(PageJournal, APageSaysHowItEndedAndMarksItsOwnStart) {
    using Keys = std::map<std::string, std::string, std::less<>>;
    const std::string alive(CrashReporter::WEB_ALIVE_KEY), hidden(CrashReporter::WEB_HIDDEN_KEY),
        clean(CrashReporter::WEB_CLEAN_KEY);
    struct Case {
        Keys left;
        const char* diagnostic;  // null: no report
        // Whether the report must carry "cachee_depuis", expected only when the page left a hidden
        // mark.
        bool hidden_time;
    };
    // All three pages left the same alive mark. A clean mark beside it means no report, a hidden
    // mark gives the hidden diagnostic, and the alive mark alone gives the foreground one.
    const Case cases[] = {
        {Keys{{alive, "1767222000000"}, {clean, "1767222005000"}}, nullptr, false},
        {Keys{{alive, "1767222000000"}, {hidden, "1767221990000"}}, CrashReporter::WEB_HIDDEN_DIAGNOSTIC, true},
        {Keys{{alive, "1767222000000"}}, CrashReporter::WEB_FOREGROUND_DIAGNOSTIC, false},
    };
    for (const Case& c : cases) {
        engine::NodeTree run{clock};
        {
            CrashReporter* first = run.root()->add_child(reporter());
            first->ring().detach();
        }
        // Assigned after the first reporter has started, so its own marks are wiped and the next
        // start sees only the case's keys. The map object stays the same, so the page's pointer
        // remains valid.
        storage = c.left;
        engine::NodeTree next{clock};
        CrashReporter* reading = next.root()->add_child(reporter());
        reading->ring().detach();
        ASSERT_EQ(reading->has_pending_report(), c.diagnostic != nullptr) << (c.diagnostic ? c.diagnostic : "none");
        if (c.diagnostic) {
            const Variant report = Variant::parse(*reading->take_pending_report(), nullptr, false);
            EXPECT_EQ(report["diagnostic"], c.diagnostic);
            EXPECT_TRUE(report.contains("vivant"));
            EXPECT_EQ(report.contains("cachee_depuis"), c.hidden_time);
        }
        // The new run starts afresh: no close, not hidden, alive now.
        EXPECT_FALSE(storage.contains(clean));
        EXPECT_FALSE(storage.contains(hidden));
        // Asserted before the lookup below, since operator[] would insert a missing key and the
        // comparison would then pass on an empty string.
        ASSERT_TRUE(storage.contains(alive));
        EXPECT_NE(storage[alive], "1767222000000");
        EXPECT_EQ(reading->watchdog(), nullptr) << "no thread watches a page";
    }
}

TEST_F(PageJournal, TheHeartbeatMarksThePageAliveEveryTenSeconds) {
    tree.root()->add_child(reporter())->ring().detach();
    // The start itself marks the page alive, so the key is removed to leave the heartbeat as the
    // one that can bring it back.
    storage.erase(std::string(CrashReporter::WEB_ALIVE_KEY));
    // 95 frames of 0.1 s make 9.5 s, short of the beat; ten more make 10.5 s, past it. The half
    // second on either side absorbs the rounding of the summed steps.
    for (int i = 0; i < 95; ++i) tree.process_frame(0.1);
    EXPECT_FALSE(storage.contains(std::string(CrashReporter::WEB_ALIVE_KEY)));
    for (int i = 0; i < 10; ++i) tree.process_frame(0.1);
    EXPECT_TRUE(storage.contains(std::string(CrashReporter::WEB_ALIVE_KEY)));
}

TEST(RingLogger, KeepsItsLastLinesFromEveryThreadCutOnWholeCharacters) {
    game::RingLogger ring;
    std::string accents;
    for (int i = 0; i < 500; ++i) accents += "é";
    ring.add(accents);
    ASSERT_EQ(ring.snapshot().size(), 1u);
    // "é" takes two bytes in UTF-8, so a limit counted in characters leaves twice that many bytes.
    // A cut counted in bytes would leave half as much and could split a character.
    EXPECT_EQ(ring.snapshot()[0].size(), static_cast<size_t>(game::RingLogger::MAX_LINE_CHARS) * 2);

    ring.attach();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i) engine::log_debug("ligne");
        });
    // Joined before the numbered lines are logged, so none of the threads' lines can land among
    // them and the last line is certain.
    for (auto& t : threads) t.join();
    engine::set_log_console(false);
    // Ten lines more than the ring holds, numbered from 0 to CAPACITY + 9, push out everything
    // before them, the threads' lines included.
    for (size_t i = 0; i < game::RingLogger::CAPACITY + 10; ++i) engine::log_info("fin " + std::to_string(i));
    engine::set_log_console(true);
    ring.detach();
    const auto lines = ring.snapshot();
    ASSERT_EQ(lines.size(), game::RingLogger::CAPACITY);
    EXPECT_EQ(lines.back(), "fin " + std::to_string(game::RingLogger::CAPACITY + 9));
}

// A reported warning or error names its kind and the code that raised it, so a crash report
// points at a source line; information lines stay as they were printed.
TEST(RingLogger, WarningsAndErrorsCarryTheirKindAndTheCallersPlace) {
    game::RingLogger ring;
    ring.attach();
    engine::set_log_console(false);
    // The expected number is that of the very next line, and the warning is expected one further.
    // The three statements must stay on consecutive lines.
    const uint32_t line = engine::SourceLocation::current().line() + 1;
    engine::log_error("texture absente");
    engine::log_warn("zone lente");
    engine::log_info("[ZONE] olvaris");
    engine::set_log_console(true);
    ring.detach();
    const auto lines = ring.snapshot();
    ASSERT_EQ(lines.size(), 3u);
    const std::string place = "tests/game/shell/test_crash_reporter.cpp:";
    // GoogleTest builds the class name from the suite and test names, so renaming either one
    // changes this text.
    const std::string test_function =
        " velmora::testing::{anonymous}::RingLogger_WarningsAndErrorsCarryTheirKindAndTheCallersPlace_Test::TestBody)";
    EXPECT_EQ(lines[0], "ERREUR: texture absente (" + place + std::to_string(line) + test_function);
    EXPECT_EQ(lines[1], "AVERTISSEMENT: zone lente (" + place + std::to_string(line + 1) + test_function);
    EXPECT_EQ(lines[2], "[ZONE] olvaris");
}

// The whole road: the killed run's journal, the next run's login through its start screen,
// and the file in the server's folder.
class CrashRoad : public StartScreenWorld {};

TEST_F(CrashRoad, TheReportOfAKilledRunReachesTheServerAfterTheNextLogin) {
    // In place before the client opens, with "propre" false, so its start finds a killed run.
    // "debut" is checked again in the stored report.
    test::write_raw(user.path / CrashReporter::JOURNAL_FILE,
                    R"({"debut":"2026-01-01T10:00:00","lignes":["[ZONE] olvaris"],"propre":false,"version":"1.7.0"})");
    start_mailing_server();
    GamePeer* c = open_screen();
    const std::filesystem::path folder = user.path / game::CrashReportStore::REPORT_DIR;
    // Opening the screen alone sends nothing; the folder appears only after the sign-up.
    EXPECT_FALSE(std::filesystem::exists(folder));
    sign_up(c, "ines", "ines@example.org");
    // The folder can exist before its file does, so both are awaited. The existence test comes
    // first because is_empty throws on a missing path.
    ASSERT_TRUE(step_until([&] { return std::filesystem::exists(folder) && !std::filesystem::is_empty(folder); }));
    const auto stored = *std::filesystem::directory_iterator(folder);
    const Variant report = Variant::parse(*engine::read_text(stored.path()));
    EXPECT_EQ(report["debut"], "2026-01-01T10:00:00");
    EXPECT_EQ(report["diagnostic"], CrashReporter::ABRUPT_END);
    // The file name ends with the account that logged in, which the journal itself does not
    // contain.
    EXPECT_NE(stored.path().filename().string().find("_ines.json"), std::string::npos);
}

}  // namespace
}  // namespace velmora::testing
