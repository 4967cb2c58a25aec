// The server's crash reports: stored as received, in files that never overwrite each
// other, within each account's hourly allowance (reconnections included, over loopback
// through the real request) and the folder's cap; refused when too long or too deep; the
// console summary cleaned of what a client could put in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "game/net/crash_report_store.hpp"
#include "game/net/network_manager.hpp"
#include "support/loopback_world.hpp"
#include "support/temp_dir.hpp"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;
using game::CrashReportStore;

// Tests the crash report store alone in a temporary folder, then through a server and clients over
// loopback. store() receives the time as an argument, so the tests pass an hour by adding seconds
// to this constant; it returns the path of the new file, or nothing when the report is refused.
// Counting the files in the folder confirms what those results say. The summary functions are
// tested apart, since they only turn report data into a line of text.
constexpr int64_t NOW = 1'767'225'600;  // 2026-01-01 00:00:00 UTC

// A folder that does not exist counts as empty: the error code makes the iterator fail without
// throwing, and the loop ends at 0.
int files_in(const fs::path& folder) {
    int n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); ++it) ++n;
    return n;
}

TEST(CrashReportStore, KeepsTheTextAsReceivedInFilesThatNeverOverwriteEachOther) {
    test::TempDir dir;
    CrashReportStore store(dir.path / "crash_reports");
    // The double space after the version is deliberate: parsing the text and writing it out again
    // would lose it.
    const std::string text = R"({"version":"1.7.0",  "plateforme":"Linux","lignes":[1,2]})";
    auto first = store.store("bob/../x y", text, NOW);
    // Same account and same second as the first report, so the names would collide; the second
    // file gets "_2". Text that is not JSON is stored too.
    auto second = store.store("bob/../x y", "pas du json", NOW);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->parent_path(), fs::absolute(dir.path / "crash_reports"));
    // Slashes and the space in the account name become underscores, so "bob/../x y" stays a single
    // file name and cannot lead out of the folder.
    EXPECT_NE(first->filename().string().find("_bob_.._x_y.json"), std::string::npos) << *first;
    EXPECT_NE(second->filename().string().find("_bob_.._x_y_2.json"), std::string::npos) << *second;
    EXPECT_EQ(*engine::read_text(*first), text);  // never re-serialised
    EXPECT_EQ(*engine::read_text(*second), "pas du json");
}

TEST(CrashReportStore, EachAccountHasThreeReportsAnHour) {
    test::TempDir dir;
    CrashReportStore store(dir.path / "crash_reports");
    // The reports at seconds 0, 1 and 2 are stored; those at 3 and 4 are over the allowance.
    for (int i = 0; i < 5; ++i) store.store("alice", "{}", NOW + i);
    EXPECT_EQ(files_in(store.folder()), 3);
    EXPECT_TRUE(store.store("bruno", "{}", NOW + 5));
    // The edge of the hour: 3599 seconds after the first report alice is still refused, one second
    // later she is accepted. Bruno's report in between shows that accounts are counted separately.
    EXPECT_FALSE(store.store("alice", "{}", NOW + 3599));
    EXPECT_TRUE(store.store("alice", "{}", NOW + 3600));
    // Without an account name there is nobody to count the report against, so it is refused.
    EXPECT_FALSE(store.store("", "{}", NOW));
}

TEST(CrashReportStore, RefusesTooLongAndTooDeepTextsBeforeCountingOrParsing) {
    test::TempDir dir;
    CrashReportStore store(dir.path / "crash_reports");
    EXPECT_FALSE(store.store("a", std::string(CrashReportStore::MAX_REPORT_CHARS + 1, 'x'), NOW));
    // Counted in characters: two-byte letters up to the limit pass.
    std::string accents;
    for (size_t i = 0; i < CrashReportStore::MAX_REPORT_CHARS; ++i) accents += "é";
    EXPECT_TRUE(store.store("b", accents, NOW));
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // Brackets inside a string do not count: "[[[[" adds nothing, and the outer object, the array
    // and the inner object make 3.
    EXPECT_EQ(CrashReportStore::nesting_depth(R"({"a":"[[[[","b":[{}]})"), 3);
    EXPECT_FALSE(store.store("c", nested(CrashReportStore::MAX_DEPTH + 1), NOW));
    // Nesting like this can exhaust the stack of a recursive parser, so the depth has to be known
    // before parsing.
    EXPECT_FALSE(store.store("c", nested(100000), NOW));
    EXPECT_TRUE(store.store("c", nested(CrashReportStore::MAX_DEPTH), NOW));
    // One file from "b" and one from "c"; none of the refused texts left anything on disk.
    EXPECT_EQ(files_in(store.folder()), 2);
}

TEST(CrashReportStore, AFullFolderDropsReportsWithOneLineAnHour) {
    test::TempDir dir;
    CrashReportStore store(dir.path / "crash_reports");
    // Created by hand because the old files go in before the store has written anything.
    fs::create_directories(store.folder());
    for (int i = 0; i < CrashReportStore::MAX_FILES; ++i)
        test::write_raw(store.folder() / ("old_" + std::to_string(i) + ".json"), "{}");
    engine::LogCapture log;
    EXPECT_FALSE(store.store("a", "{}", NOW));
    // Ten seconds later the report is dropped as well but adds no second warning; only the one at
    // 3600 does.
    EXPECT_FALSE(store.store("b", "{}", NOW + 10));
    EXPECT_EQ(log.count(engine::LogLevel::Warning), 1);
    EXPECT_FALSE(store.store("c", "{}", NOW + 3600));
    EXPECT_EQ(log.count(engine::LogLevel::Warning), 2);
    // Old reports are not deleted to make room: the count stays at the cap.
    EXPECT_EQ(files_in(store.folder()), CrashReportStore::MAX_FILES);
}

TEST(CrashReportStore, AFolderThatCannotBeWrittenStoresNothingAndSaysSo) {
    test::TempDir dir;
    // A plain file where the folder should be makes the write fail for every user, root included,
    // which permission bits would not.
    test::write_raw(dir.path / "crash_reports", "un fichier à la place du dossier");
    CrashReportStore store(dir.path / "crash_reports");
    engine::LogCapture log;
    EXPECT_FALSE(store.store("a", "{}", NOW));
    EXPECT_EQ(log.count(engine::LogLevel::Error), 1);
}

TEST(CrashReportStore, TheSummaryShowsNoControlCharacterAndCutsEveryClientField) {
    const std::string long_model(200, 'M');
    // The line break before "[CRASH]" tries to start a log line of its own, and the graphics card
    // name carries a terminal colour code.
    const engine::Variant report = {{"plateforme", "Linux\n[CRASH] faux rapport"},
                                    {"version", "1.7.0"},
                                    {"debut", "2026-01-01T10:00:00"},
                                    {"lignes", engine::Variant::array({"a", "b"})},
                                    {"log_vorn", "vorn.log"},
                                    {"appareil", {{"modele", long_model}, {"carte_graphique", "GPU\x1b[31m"}}},
                                    {"diagnostic", "arrêt brutal"},
                                    {"zone", "[ZONE] olvaris : arrivé] reste"}};
    const std::string summary = CrashReportStore::summary(report.dump());
    // The cast matters where char is signed: the bytes of "é" would be negative and count as below
    // 0x20.
    for (char c : summary) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << summary;
    // With the line break gone, the forged tag is just text in the middle of the line. The missing
    // last trace shows as "?", and "lignes" appears as its number of entries, 2.
    EXPECT_NE(summary.find("Linux[CRASH] faux rapport 1.7.0, session du 2026-01-01T10:00:00, dernière trace ?, 2 "
                           "lignes, log Vorn joint"),
              std::string::npos)
        << summary;
    EXPECT_EQ(summary.find(long_model), std::string::npos);
    // The leading "[ZONE] " is dropped and the text stops at the next closing bracket, so "reste"
    // does not appear.
    EXPECT_NE(summary.find(", arrêt brutal, olvaris : arrivé"), std::string::npos) << summary;
    EXPECT_EQ(CrashReportStore::summary("[1,2]"), "?");
    EXPECT_EQ(CrashReportStore::device_summary(
                  {{"web", {{"ua", "Mozilla/5.0 (iPhone) Version/17 Safari/604"}, {"ios", true}, {"appli", true}}}}),
              "iOS Safari, appli écran d'accueil");
    EXPECT_EQ(CrashReportStore::device_summary({{"modele", "Pixel"}}), "Pixel, ?");
}

// The road of the request: only a logged-in peer's report is kept, and ten reconnections
// of one guest account store no more than its allowance.
TEST(CrashReportRequest, TenReconnectionsOfOneAccountStoreAtMostItsAllowance) {
    test::TempDir user;
    // Must be set before the server is added, as its reports go into a folder under this one.
    engine::set_user_dir(user.path);
    LoopbackWorld world;
    GamePeer* server = world.add_peer({"--test-client", "--port=47961"});
    ASSERT_EQ(server->manager->host_dedicated_server(), 0);
    world.step();
    const fs::path folder = user.path / CrashReportStore::REPORT_DIR;

    // This client connects but never logs in, so its report must leave no file.
    GamePeer* stranger = world.connect_client(47961);
    stranger->manager->request_submit_crash_report("{}");
    world.step(3);
    EXPECT_EQ(files_in(folder), 0);

    // Empty for the first login only. The answer fills them in, and the nine later connections
    // present the same account.
    std::string id, token;
    for (int i = 0; i < 10; ++i) {
        GamePeer* c = world.connect_client(47961);
        // Connected before the request goes out so the answer is not missed. An answer without a
        // token leaves the known pair as it is.
        auto done = c->manager->guest_login_done.connect([&](std::string g, std::string t) {
            if (!t.empty()) id = g, token = t;
        });
        c->manager->request_guest_login(id, token);
        world.step(5);
        ASSERT_TRUE(c->manager->logged_in) << i;
        c->manager->request_submit_crash_report(R"({"version":"1.7.0"})");
        world.step(3);
        c->manager->leave_game();
        world.step(3);
    }
    // All ten reports were sent after a successful login, so the count shows that the allowance
    // follows the account and not the connection.
    EXPECT_EQ(files_in(folder), CrashReportStore::MAX_REPORTS_PER_HOUR);
}

}  // namespace
}  // namespace velmora::testing
