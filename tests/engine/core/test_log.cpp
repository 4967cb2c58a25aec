// What an operator reads: the time and level of each line, the log file across restarts
// and rotation, the once-a-minute report of a file that cannot be written, and the check
// that a folder takes writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "engine/core/folder_probe.hpp"
#include "engine/core/log.hpp"
#include "engine/core/log_file.hpp"
#include "engine/core/write_failure_log.hpp"
#include "support/temp_dir.hpp"

using namespace velmora::engine;
using velmora::test::TempDir;
using velmora::test::write_raw;
namespace fs = std::filesystem;

TEST(LogLines, StartWithIsoTimeInMillisecondsAndTheFrenchLevel) {
    // The odd 7 milliseconds show that the fraction is padded to three digits. The other digits
    // are only checked for their shape, so the test passes in any time zone.
    const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'767'225'600'007));
    // 'd' a digit, 's' the offset's sign; every other character stands for itself.
    const std::string shape = "dddd-dd-ddTdd:dd:dd.007sdd:dd ";
    auto has_shape = [&shape](std::string_view text) {
        if (text.size() != shape.size()) return false;
        for (size_t i = 0; i < shape.size(); ++i) {
            const char c = text[i];
            // isdigit is undefined for negative values, hence the cast to unsigned char.
            if (shape[i] == 'd'   ? !std::isdigit(static_cast<unsigned char>(c))
                : shape[i] == 's' ? c != '+' && c != '-'
                                  : c != shape[i])
                return false;
        }
        return true;
    };
    struct Case {
        LogLevel level;
        const char* name;
    } cases[] = {{LogLevel::Info, "INFO"}, {LogLevel::Warning, "AVERT"}, {LogLevel::Error, "ERREUR"}};
    for (const Case& c : cases) {
        const std::string prefix = log_line_prefix(c.level, when);
        // The time, its offset and the space that follows take 30 characters, and the level begins
        // right after them. The fatal check guards the substr calls below, which throw when they
        // start past the end.
        ASSERT_GT(prefix.size(), 30u);
        EXPECT_TRUE(has_shape(std::string_view(prefix).substr(0, 30))) << prefix;
        EXPECT_EQ(prefix.substr(30), std::string(c.name) + " ");
    }
}

// The file is appended to, never truncated, and a rotation (the file moved away, then the
// reopen that SIGHUP asks for) goes on in a new file at the same path.
TEST(LogFile, AppendsAcrossOpeningsAndFollowsARotation) {
    TempDir dir;
    const fs::path file = dir.path / "velmora.log";
    // Written before the log is opened, so a file that was truncated on opening would lose this
    // line.
    write_raw(file, "ligne d'un lancement précédent\n");
    std::string error;
    ASSERT_TRUE(open_log_file(file, error)) << error;
    log_info("première ligne");
    // An open file follows its rename, so without the reopen the next lines would keep going to
    // the moved file.
    fs::rename(file, dir.path / "velmora.log.1");
    reopen_log_file();
    log_warn("après la rotation");
    close_log_file();
    log_info("plus dans le fichier");

    const std::string old_text = read_text(dir.path / "velmora.log.1").value_or("");
    // rfind from position 0 tells whether the text starts with the line, so the new lines must
    // come after it.
    EXPECT_EQ(old_text.rfind("ligne d'un lancement précédent\n", 0), 0u);
    EXPECT_NE(old_text.find(" INFO première ligne\n"), std::string::npos);
    const std::string new_text = read_text(file).value_or("");
    // Reopening announces itself in the new file, before anything else is logged there.
    EXPECT_NE(new_text.find(" INFO Journal rouvert : " + file.string()), std::string::npos);
    EXPECT_NE(new_text.find(" AVERT après la rotation\n"), std::string::npos);
    EXPECT_EQ(new_text.find("plus dans le fichier"), std::string::npos);
    EXPECT_EQ(old_text.find("après la rotation"), std::string::npos);

    // The parent folder does not exist; opening must fail and fill the error text.
    EXPECT_FALSE(open_log_file(dir.path / "absent" / "x.log", error));
    EXPECT_FALSE(error.empty());
}

TEST(WriteFailures, TheSameFailureIsToldOnceAMinuteNewsAtOnceAndTheRecoveryOnce) {
    ManualClock clock;
    WriteFailureLog failures(clock);
    LogCapture log;
    EXPECT_TRUE(failures.failed("/srv/a.json", "a impossible"));
    clock.advance_msec(1000);
    EXPECT_FALSE(failures.failed("/srv/a.json", "a impossible"));
    EXPECT_FALSE(failures.failed("/srv/a.json", "a impossible"));
    // Silence is kept per file and per message: neither another file nor another message for the
    // same file waits for the minute to end. With the first failure that makes three errors.
    EXPECT_TRUE(failures.failed("/srv/b.json", "b impossible"));            // another file
    EXPECT_TRUE(failures.failed("/srv/a.json", "a impossible autrement"));  // another failure
    EXPECT_EQ(log.count(LogLevel::Error), 3);
    // The minute runs from the last message told, the one at 1000 ms, not from the first failure
    // at 0.
    clock.advance_msec(WriteFailureLog::REPEAT_MS - 1);
    EXPECT_FALSE(failures.failed("/srv/a.json", "a impossible autrement"));
    clock.advance_msec(1);
    EXPECT_TRUE(failures.failed("/srv/a.json", "a impossible autrement"));
    // Only the failure one millisecond earlier was held back since the last message. The two
    // silenced before it belonged to the old message, so the count is 1 and not 3.
    EXPECT_TRUE(log.contains("a impossible autrement (1 échec de plus depuis le dernier message)")) << log.text();

    // True only when the success ends a failure: the second call has nothing left to end, and the
    // third file never failed.
    EXPECT_TRUE(failures.succeeded("/srv/a.json"));
    EXPECT_FALSE(failures.succeeded("/srv/a.json"));
    EXPECT_FALSE(failures.succeeded("/srv/c.json"));
    EXPECT_TRUE(log.contains("Fichier de nouveau enregistré : /srv/a.json"));
    EXPECT_TRUE(failures.failed("/srv/a.json", "a impossible autrement"));  // failing again is news
}

TEST(WriteFailures, WriteKeepsTheOldFileAndNamesTheStep) {
    TempDir dir;
    ManualClock clock;
    WriteFailureLog failures(clock);
    const fs::path file = dir.path / "server_status.json";
    ASSERT_TRUE(failures.write(file, "ancien"));
    // A folder at the temporary path makes the opening fail for every user, root included, before
    // the real file is touched.
    fs::create_directory(file.string() + ".tmp");
    LogCapture log;
    EXPECT_FALSE(failures.write(file, "nouveau"));
    EXPECT_TRUE(log.contains("Écriture impossible (ouverture, ")) << log.text();
    EXPECT_TRUE(log.contains(file.string() + " ; nouvel essai plus tard."));
    EXPECT_EQ(read_text(file).value_or(""), "ancien");
    // Clearing the way lets the next write through, and that success must announce the recovery.
    fs::remove(file.string() + ".tmp");
    EXPECT_TRUE(failures.write(file, "nouveau"));
    EXPECT_TRUE(log.contains("Fichier de nouveau enregistré : " + file.string()));
}

TEST(ProbeWritableDirectory, MakesTheFolderLeavesNothingAndRefusesWhatCannotTakeAFile) {
    TempDir dir;
    std::string error;
    EXPECT_TRUE(probe_writable_directory(dir.path / "a" / "b", error)) << error;
    // The probe made both missing folders, and whatever it used to test them is gone again.
    EXPECT_TRUE(fs::is_empty(dir.path / "a" / "b"));

    write_raw(dir.path / "fichier", "x");
    // A regular file cannot hold a folder, so the path cannot be made; further down the file
    // itself is offered as the folder.
    EXPECT_FALSE(probe_writable_directory(dir.path / "fichier" / "sous", error));
    EXPECT_FALSE(error.empty());
    // Emptied so that the next check proves this call wrote its own reason.
    error.clear();
    EXPECT_FALSE(probe_writable_directory(dir.path / "fichier", error));
    EXPECT_FALSE(error.empty());

    // Permissions do not bind root, so that case is only checked for other users.
    if (::geteuid() != 0) {
        fs::create_directory(dir.path / "lecture");
        // The folder stays empty, so it can be deleted later without its write permission, which
        // only matters for changing its entries.
        fs::permissions(dir.path / "lecture", fs::perms::owner_read | fs::perms::owner_exec);
        error.clear();
        EXPECT_FALSE(probe_writable_directory(dir.path / "lecture", error));
        EXPECT_FALSE(error.empty());
    }
}

// A record hook learns where each line was logged: the caller's own file, line and function,
// not the logging helpers'; a plain hook keeps getting the text, and either kind comes off.
TEST(LogRecords, NameTheCallersPlaceAndComeOffLikePlainHooks) {
    std::vector<LogRecord> seen;
    std::vector<std::string> texts, files, functions;
    // Text, file and function are copied into strings during the call, and only the level and the
    // line are read from `seen` afterwards, so nothing depends on a record's text outliving its
    // hook.
    const int record_hook = add_log_record_hook([&](const LogRecord& r) {
        seen.push_back(r);
        texts.emplace_back(r.text);
        files.emplace_back(r.file);
        functions.emplace_back(r.function);
    });
    std::vector<std::string> plain;
    const int plain_hook = add_log_hook([&](LogLevel, std::string_view text) { plain.emplace_back(text); });
    set_log_console(false);
    // The three logging calls must stay on the lines directly below, one per line with nothing
    // between them: the loop expects call i at `first_line + i`.
    const uint32_t first_line = SourceLocation::current().line() + 1;
    log_error("panne");
    log_warn("attention");
    log_message(LogLevel::Info, "direct");
    remove_log_hook(record_hook);
    remove_log_hook(plain_hook);
    // Logged after both hooks are off; if either were still listening, the counts below would be
    // too high.
    log_error("plus entendu");
    set_log_console(true);

    ASSERT_EQ(seen.size(), 3u);
    const LogLevel levels[] = {LogLevel::Error, LogLevel::Warning, LogLevel::Info};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].level, levels[i]);
        EXPECT_EQ(seen[i].line, first_line + i);
        EXPECT_EQ(files[i], "tests/engine/core/test_log.cpp");
        // `TestBody` is the method GoogleTest generates around each test. The name must come
        // without its parameter list, hence no opening parenthesis.
        EXPECT_NE(functions[i].find("TestBody"), std::string::npos) << functions[i];
        EXPECT_EQ(functions[i].find('('), std::string::npos) << functions[i];
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"panne", "attention", "direct"}));
    EXPECT_EQ(plain, texts);
}

TEST(LogRecords, ShortenThePlaceToTheTreeAndTheQualifiedName) {
    // The path the compiler recorded, less this file's place in the tree, leaves the prefix of the
    // source tree: `/src/` for `/src/tests/engine/core/test_log.cpp`, and nothing when the path
    // was already relative.
    const std::string root = [] {
        std::string self = SourceLocation::current().file_name();
        return self.substr(0, self.size() - std::string_view("tests/engine/core/test_log.cpp").size());
    }();
    const std::pair<std::string, std::string_view> files[] = {
        {root + "game/shell/crash_reporter.cpp", "game/shell/crash_reporter.cpp"},
        {"../engine/core/node.hpp", "engine/core/node.hpp"},
        {"./app/main.cpp", "app/main.cpp"},
        {"/usr/include/c++/12/bits/stl_vector.h", "/usr/include/c++/12/bits/stl_vector.h"},
    };
    // The tree's prefix and leading `./` or `../` are dropped, while a system header outside the
    // tree keeps its full path.
    for (const auto& [compiled, shown] : files) EXPECT_EQ(log_source_file(compiled), shown) << compiled;

    // The return type, the parameters and a trailing const are dropped, and the namespaces and
    // class stay. A pointer or reference sign in the return type must not stick to the name, and
    // an empty signature stays empty.
    const std::pair<std::string_view, std::string_view> functions[] = {
        {"void velmora::game::CrashReporter::mark(const std::string&)", "velmora::game::CrashReporter::mark"},
        {"int main(int, char**)", "main"},
        {"static velmora::engine::Platform& velmora::engine::Platform::shared()", "velmora::engine::Platform::shared"},
        {"const char* velmora::f() const", "velmora::f"},
        {"velmora::game::X::X()", "velmora::game::X::X"},
        {"", ""},
    };
    for (const auto& [signature, shown] : functions) EXPECT_EQ(log_function_name(signature), shown) << signature;
}
