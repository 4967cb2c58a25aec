#pragma once
// CommitJournal: the one road of every change that touches more than one lasting file (a
// trade saving both characters; later the auction's moves and the bank beside a character).
// The caller hands the full new text of every file; the journal settles the ordered save
// writer, writes all of them together as one journal file, changes memory, writes each file
// atomically and deletes the journal. A crash at any moment leaves either the old files
// (no journal, or one that does not parse) or a journal whose replay at the next start
// writes every file again, so a change is never half on disk. The server calls `commit`
// on the main thread; `replay` runs once at start, before any account, bank, auction or
// character file is read.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/variant.hpp"

namespace velmora::game {

class CommitJournal {
public:
    // The journal's file name inside the folder it guards (the per-user folder).
    static constexpr std::string_view FILE_NAME = "commit_journal.json";
    static constexpr int FORMAT_VERSION = 1;

    struct FileChange {
        std::filesystem::path path;  // inside the guarded folder
        std::string text;            // the whole new content
    };

    // What a commit did: nothing at all (refused, nothing on disk or in memory changed),
    // everything, or a failed file write after the journal was down (memory undone; the
    // files already written were put back, or the journal stays to finish at the next start).
    enum class Outcome { refused, committed, undone };

    // Where a commit stands, for the fault tests that stop the process there.
    enum class Step { journal_written, memory_changed, file_written, files_synced, journal_removed };

    struct Hooks {
        // Waits for the background save writer, so that no older save lands after ours.
        std::function<void()> settle;
        // The atomic write of one file (SaveManager::write_text_atomic unless a test sets one).
        std::function<bool(const std::filesystem::path&, std::string_view)> write;
        // After each step of a commit (tests).
        std::function<void(Step)> on_step;
    };

    explicit CommitJournal(std::filesystem::path folder);
    Hooks& hooks() { return _hooks; }
    const std::filesystem::path& folder() const { return _folder; }
    std::filesystem::path journal_path() const { return _folder / FILE_NAME; }

    // `apply` changes memory once the journal is down; `undo` takes that change back (it
    // runs only when a file write fails afterwards, before the caller replies). A caller
    // that had to change memory to build the texts passes an empty `apply` and an `undo`
    // that restores what it changed; a refused commit then also runs `undo`.
    Outcome commit(const std::vector<FileChange>& changes, const std::function<void()>& apply,
                   const std::function<void()>& undo);

    // The start-up replay: a journal that parses is written out (again: every file whole)
    // and deleted; one that does not parse means no file was touched and is deleted too.
    // A path that leaves the folder is skipped. True when no journal is left behind.
    struct Replay {
        bool found = false;
        bool parsed = false;
        int files = 0;
        bool ok = true;
    };
    Replay replay();

    // Flushes a folder's entries (renames, removals) to disk.
    static bool sync_folder(const std::filesystem::path& folder);

private:
    bool _write(const std::filesystem::path& path, std::string_view text);
    void _step(Step step);
    // The path relative to the folder, or nothing when it lies outside it.
    std::optional<std::string> _relative(const std::filesystem::path& path) const;
    bool _remove_journal();

    std::filesystem::path _folder;
    Hooks _hooks;
};

}  // namespace velmora::game
