/*
 * Checks file handling against real temporary folders: text replaced whole through a `.tmp`
 * neighbour, JSON read with a state that tells why it failed, UTF-8 validation and directory
 * listing. Failures are provoked with what the system itself refuses, such as a folder in the
 * place of a file, `/dev/full`, removed permissions or no descriptors left. The limiter of
 * repeated failure messages runs on a manual clock, so its delay is tested to the millisecond.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/write_failure_log.hpp"
#include "support/no_descriptors_left.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace velmora::engine;
using velmora::test::TempDir;
using velmora::test::write_raw;

TEST(WriteTextAtomic, WritesAndReplacesWholeFile) {
    TempDir dir;
    fs::path file = dir.path / "a.json";
    ASSERT_TRUE(write_text_atomic(file, "first"));
    ASSERT_TRUE(write_text_atomic(file, "second, longer"));
    EXPECT_EQ(read_text(file).value(), "second, longer");
    // The temporary file was renamed onto the target, so nothing of it is left after a success.
    EXPECT_FALSE(fs::exists(dir.path / "a.json.tmp"));
}

TEST(WriteTextAtomic, FailedOpenKeepsOldFileAndReportsStep) {
    if (geteuid() == 0) {
        // root ignores folder permissions; a missing folder fails the open step the same way.
        TempDir dir;
        WriteResult r = write_text_atomic(dir.path / "missing" / "a.json", "x");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failed_step, WriteStep::Open);
        EXPECT_NE(r.error_code, 0);
        return;
    }
    TempDir dir;
    fs::path file = dir.path / "a.json";
    ASSERT_TRUE(write_text_atomic(file, "old complete"));
    // Without write permission the folder takes no new entry, so the temporary file cannot be
    // created, while the old file stays readable.
    fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
    WriteResult r = write_text_atomic(file, "new");
    // Given back before the checks, because the folder's entries cannot be deleted without it.
    fs::permissions(dir.path, fs::perms::owner_all);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failed_step, WriteStep::Open);
    EXPECT_EQ(read_text(file).value(), "old complete");
}

TEST(WriteTextAtomic, FailedRenameKeepsOldFileAndLeavesCompleteTemporary) {
    TempDir dir;
    // A folder where the file should be makes the rename fail, even for root.
    fs::path target = dir.path / "bank.json";
    fs::create_directory(target);
    fs::path inside = target / "keep";
    write_raw(inside, "old");
    // The text is fully written next to the target before the rename is tried, which is why the
    // new content survives in the `.tmp` file while the folder and what it holds stay untouched.
    WriteResult r = write_text_atomic(target, "new complete text");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failed_step, WriteStep::Rename);
    EXPECT_EQ(read_text(inside).value(), "old");
    EXPECT_EQ(read_text(dir.path / "bank.json.tmp").value(), "new complete text");
}

TEST(WriteTextAtomic, FullDiskFailsTheWriteStep) {
    if (!fs::exists("/dev/full")) GTEST_SKIP();
    // /dev/full accepts the open and fails every write, like a full disk.
    TempDir dir;
    // The link sits where the temporary file will be opened, so the writing goes through it to the
    // device.
    fs::create_symlink("/dev/full", dir.path / "x.tmp");
    WriteResult r = write_text_atomic(dir.path / "x", "some text");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failed_step, WriteStep::Write);
    // The half-written temporary file does not stay behind to take what space is left.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path / "x.tmp")));
}

TEST(WriteFailureLog, OneLinePerFilePerMinuteUntilItWritesAgain) {
    ManualClock clock;
    WriteFailureLog limiter(clock);
    EXPECT_TRUE(limiter.failed("a.json", "a"));
    EXPECT_FALSE(limiter.failed("a.json", "a"));
    EXPECT_TRUE(limiter.failed("b.json", "b"));
    // Both sides of the limit are tried: one millisecond before REPEAT_MS has passed the failure
    // stays silent, and at REPEAT_MS it is told again.
    clock.advance_msec(WriteFailureLog::REPEAT_MS - 1);
    EXPECT_FALSE(limiter.failed("a.json", "a"));
    clock.advance_msec(1);
    EXPECT_TRUE(limiter.failed("a.json", "a"));
    // A success forgets the failure, so the next one is told at once although the clock has not
    // moved.
    limiter.succeeded("a.json");
    EXPECT_TRUE(limiter.failed("a.json", "a"));
}

TEST(ReadJson, BadFilesGiveNothingAndNameTheFile) {
    TempDir dir;
    // In the Latin-1 case the byte 0xE9 stands alone before a quote; in UTF-8 it would open a
    // three-byte sequence, so the text is invalid although its JSON structure is complete.
    struct Case {
        const char* name;
        std::string bytes;
        bool logged;
    } cases[] = {
        {"empty.json", "", true},
        {"truncated.json", "{\"items\": [1, 2", true},
        {"latin1.json", std::string("{\"nom\": \"caf\xe9\"}"), true},
        {"garbage.json", "\x01\x02\xff", true},
    };
    for (auto& c : cases) {
        write_raw(dir.path / c.name, c.bytes);
        // A new capture for each case, so a name logged for an earlier file cannot satisfy the
        // check. The console is off only around the call, to keep expected errors out of the test
        // output.
        LogCapture log;
        set_log_console(false);
        EXPECT_FALSE(read_json(dir.path / c.name).has_value()) << c.name;
        set_log_console(true);
        EXPECT_TRUE(log.contains(c.name)) << c.name;
    }
    LogCapture log;
    // A missing file is an ordinary answer, not an error, so nothing is logged at that level.
    EXPECT_FALSE(read_json(dir.path / "missing.json").has_value());
    EXPECT_EQ(log.count(LogLevel::Error), 0);
}

TEST(ReadJson, AFileThatWasReadIsToldFromOneThatCouldNotBe) {
    TempDir dir;
    write_raw(dir.path / "good.json", "{\"sivres\": 5}");
    write_raw(dir.path / "bad.json", "{\"sivres\": ");
    // A folder exists but cannot be read as a file, which must come out as Unreadable with the
    // system's code and not as Missing.
    fs::create_directory(dir.path / "folder.json");
    EXPECT_EQ(read_json_file(dir.path / "missing.json").state, JsonFileState::Missing);
    EXPECT_EQ(read_json_file(dir.path / "nowhere" / "x.json").state, JsonFileState::Missing);
    EXPECT_EQ(read_json_file(dir.path / "bad.json").state, JsonFileState::Malformed);
    JsonFile good = read_json_file(dir.path / "good.json");
    ASSERT_EQ(good.state, JsonFileState::Read);
    EXPECT_EQ(good.value.value()["sivres"], 5);
    JsonFile folder = read_json_file(dir.path / "folder.json");
    EXPECT_EQ(folder.state, JsonFileState::Unreadable);
    EXPECT_EQ(folder.error_code, EISDIR);
    EXPECT_FALSE(folder.value);
    {
        // Holds the descriptors only within this block. The same file was read just above, so the
        // lack of a descriptor is the only difference.
        velmora::test::NoDescriptorsLeft exhausted;
        JsonFile busy = read_json_file(dir.path / "good.json");
        EXPECT_EQ(busy.state, JsonFileState::Unreadable);
        EXPECT_EQ(busy.error_code, EMFILE);
    }
}

TEST(ReadJson, ReadsAnyJsonValueKeepingKeyOrder) {
    TempDir dir;
    write_raw(dir.path / "list.json", "[3, 1, 2]");
    write_raw(dir.path / "obj.json", "{\"z\": 1, \"a\": \"é\"}");
    EXPECT_EQ(read_json(dir.path / "list.json").value(), Variant::parse("[3,1,2]"));
    Variant obj = read_json(dir.path / "obj.json").value();
    // "z" is written first and must come first; a container sorted by key would begin with "a".
    EXPECT_EQ(obj.begin().key(), "z");
    EXPECT_EQ(obj["a"], "é");
}

TEST(DumpJson, InvalidUtf8NeverThrows) {
    // The byte 0xFF never occurs in valid UTF-8.
    Variant v = std::string("bad \xff byte");
    EXPECT_NO_THROW(dump_json(v));
    EXPECT_EQ(dump_json(Variant{{"a", 1}}, 1, '\t'), "{\n\t\"a\": 1\n}");
}

TEST(Utf8, ValidatesSequences) {
    // The refused sequences below would decode to "/" written in two bytes instead of one, to
    // U+D800, to nothing complete, and to U+110000, just past the last code point.
    EXPECT_TRUE(is_valid_utf8("Épée à deux mains"));
    EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));          // overlong
    EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));      // surrogate
    EXPECT_FALSE(is_valid_utf8("\xe2\x82"));          // truncated
    EXPECT_FALSE(is_valid_utf8("\xf4\x90\x80\x80"));  // above U+10FFFF
}

TEST(ListDirectory, SortedAndFilteredByExtension) {
    TempDir dir;
    // Created out of order, so the sorted result cannot come from the order of creation. The
    // folder `d.json` has the right extension but is not a file, and is left out.
    for (const char* n : {"b.json", "a.json", "c.txt"}) write_raw(dir.path / n, "{}");
    fs::create_directory(dir.path / "d.json");
    auto files = list_directory(dir.path, ".json");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].filename(), "a.json");
    EXPECT_EQ(files[1].filename(), "b.json");
    EXPECT_TRUE(list_directory(dir.path / "nope").empty());
}
