// The commit journal under crashes and failed writes: a process killed at any step of a
// commit, or a write refused by the disk, never leaves one file changed without the other.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/files.hpp"
#include "game/save/commit_journal.hpp"
#include "support/temp_dir.hpp"

namespace velmora::game {
namespace {

namespace fs = std::filesystem;
using engine::Variant;

// Two characters' files; a commit moves items and sivres between them.
struct Ledger {
    int64_t items = 0;
    int64_t sivres = 0;
};

Ledger read_ledger(const fs::path& file) {
    auto value = engine::read_json(file, true);
    if (!value) return {-1000, -1000};
    return {(*value)["items"].get<int64_t>(), (*value)["sivres"].get<int64_t>()};
}

std::string ledger_text(Ledger ledger) {
    Variant v = Variant::object();
    v["items"] = ledger.items;
    v["sivres"] = ledger.sivres;
    return engine::dump_json(v);
}

struct JournalFixture : ::testing::Test {
    test::TempDir dir;
    fs::path a = dir.path / "hosted_saves" / "a.json";
    fs::path b = dir.path / "hosted_saves" / "b.json";
    Ledger memory_a{10, 500};
    Ledger memory_b{3, 40};

    void SetUp() override {
        test::write_raw(a, ledger_text(memory_a));
        test::write_raw(b, ledger_text(memory_b));
    }
    // A gives 4 items and 120 sivres to B.
    CommitJournal::Outcome give(CommitJournal& journal) {
        Ledger new_a{memory_a.items - 4, memory_a.sivres - 120};
        Ledger new_b{memory_b.items + 4, memory_b.sivres + 120};
        Ledger old_a = memory_a, old_b = memory_b;
        return journal.commit(
            {{a, ledger_text(new_a)}, {b, ledger_text(new_b)}},
            [&] {
                memory_a = new_a;
                memory_b = new_b;
            },
            [&] {
                memory_a = old_a;
                memory_b = old_b;
            });
    }
    int64_t disk_items() { return read_ledger(a).items + read_ledger(b).items; }
    int64_t disk_sivres() { return read_ledger(a).sivres + read_ledger(b).sivres; }
};

TEST_F(JournalFixture, KillAtEveryStepKeepsTotalsAfterReplay) {
    // Steps of one commit of two files: journal, memory, file, file, synced, removed.
    for (int kill_at = 1; kill_at <= 6; ++kill_at) {
        SetUp();
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CommitJournal journal(dir.path);
            int steps = 0;
            journal.hooks().on_step = [&](CommitJournal::Step) {
                if (++steps == kill_at) ::kill(::getpid(), SIGKILL);
            };
            give(journal);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "step " << kill_at;

        CommitJournal restarted(dir.path);
        CommitJournal::Replay replay = restarted.replay();
        EXPECT_TRUE(replay.ok) << "step " << kill_at;
        EXPECT_FALSE(fs::exists(restarted.journal_path())) << "step " << kill_at;
        EXPECT_EQ(disk_items(), 13) << "step " << kill_at;
        EXPECT_EQ(disk_sivres(), 540) << "step " << kill_at;
        // Once the journal is down the change is decided: every later kill ends with it done.
        EXPECT_EQ(read_ledger(a).items, 6) << "step " << kill_at;
        // Replaying twice is harmless.
        EXPECT_FALSE(restarted.replay().found);
    }
}

TEST_F(JournalFixture, KillWhileTheJournalIsWrittenLeavesTheOldFiles) {
    // A crash inside the journal's own write leaves a temporary file or a cut journal.
    test::write_raw(dir.path / CommitJournal::FILE_NAME, R"({"version":1,"files":[{"path":"hosted_saves/a.json","te)");
    CommitJournal journal(dir.path);
    CommitJournal::Replay replay = journal.replay();
    EXPECT_TRUE(replay.found);
    EXPECT_FALSE(replay.parsed);
    EXPECT_FALSE(fs::exists(journal.journal_path()));
    EXPECT_EQ(read_ledger(a).items, 10);
    EXPECT_EQ(read_ledger(b).items, 3);
}

TEST_F(JournalFixture, FailedWritesUndoMemoryAndDisk) {
    struct Case {
        const char* name;
        int failing_write;  // 1: the journal, 2: the first file, 3: the second file
        CommitJournal::Outcome outcome;
    };
    const Case cases[] = {
        {"journal refused", 1, CommitJournal::Outcome::refused},
        {"first file refused", 2, CommitJournal::Outcome::undone},
        {"second file refused", 3, CommitJournal::Outcome::undone},
    };
    for (const Case& c : cases) {
        SetUp();
        memory_a = {10, 500};
        memory_b = {3, 40};
        CommitJournal journal(dir.path);
        int writes = 0;
        journal.hooks().write = [&](const fs::path& path, std::string_view text) {
            if (++writes == c.failing_write) return false;
            return static_cast<bool>(engine::write_text_atomic(path, text));
        };
        EXPECT_EQ(give(journal), c.outcome) << c.name;
        EXPECT_EQ(memory_a.items, 10) << c.name;
        EXPECT_EQ(memory_b.sivres, 40) << c.name;
        EXPECT_EQ(read_ledger(a).items, 10) << c.name;
        EXPECT_EQ(read_ledger(b).items, 3) << c.name;
        EXPECT_FALSE(fs::exists(journal.journal_path())) << c.name;
    }
}

TEST_F(JournalFixture, CommitWritesEveryFileAndLeavesNoJournal) {
    CommitJournal journal(dir.path);
    int settled = 0;
    journal.hooks().settle = [&] { ++settled; };
    EXPECT_EQ(give(journal), CommitJournal::Outcome::committed);
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(read_ledger(a).items, 6);
    EXPECT_EQ(read_ledger(b).sivres, 160);
    EXPECT_EQ(memory_b.items, 7);
    EXPECT_FALSE(fs::exists(journal.journal_path()));
}

TEST_F(JournalFixture, PathsOutsideTheFolderAreNeverWritten) {
    CommitJournal journal(dir.path / "inner");
    bool undone = false;
    EXPECT_EQ(journal.commit({{dir.path / "inner" / ".." / "escape.json", "{}"}}, {}, [&] { undone = true; }),
              CommitJournal::Outcome::refused);
    EXPECT_TRUE(undone);
    // A journal planted on disk that names a path outside is replayed without it.
    test::write_raw(journal.journal_path(),
                    R"({"version":1,"files":[{"path":"../escape.json","text":"x"},{"path":"ok.json","text":"{}"}]})");
    CommitJournal::Replay replay = journal.replay();
    EXPECT_EQ(replay.files, 1);
    EXPECT_FALSE(fs::exists(dir.path / "escape.json"));
    EXPECT_TRUE(fs::exists(dir.path / "inner" / "ok.json"));
}

}  // namespace
}  // namespace velmora::game
