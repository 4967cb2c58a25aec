/*
 * Makes a change to several files whole or absent, even across a crash. commit first writes the
 * full new texts into a journal, then changes memory, then the files, and removes the journal
 * last. A journal found at start therefore means a commit that may be half done, and replay writes
 * its files again. Because it holds whole texts and not differences, writing them a second time
 * does no harm. The folder syncs between the stages keep this order on the disk as well.
 */
#include "game/save/commit_journal.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "game/data/json_value.hpp"
#include "game/save/save_manager.hpp"

namespace velmora::game {

namespace fs = std::filesystem;
using engine::Variant;

CommitJournal::CommitJournal(fs::path folder) : _folder(std::move(folder)) {}

// On POSIX systems, syncing a file does not by itself secure its name in the folder; the folder
// needs its own fsync for created, renamed and removed entries to outlast a power cut.
bool CommitJournal::sync_folder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool CommitJournal::_write(const fs::path& path, std::string_view text) {
    if (_hooks.write) return _hooks.write(path, text);
    return SaveManager::write_text_atomic(path, text);
}

void CommitJournal::_step(Step step) {
    if (_hooks.on_step) _hooks.on_step(step);
}

// Works on the text of the path alone, so the file need not exist yet. With the folder "save",
// "save/a/../b.json" gives "b.json", while "save/../x" and the folder itself give nothing.
std::optional<std::string> CommitJournal::_relative(const fs::path& path) const {
    fs::path relative = path.lexically_normal().lexically_relative(_folder.lexically_normal());
    if (relative.empty() || relative.is_absolute()) return std::nullopt;
    for (const fs::path& part : relative)
        if (part == ".." || part == ".") return std::nullopt;
    return relative.generic_string();
}

bool CommitJournal::_remove_journal() {
    std::error_code ec;
    // A journal that is already gone is no error for fs::remove, so this then still succeeds.
    fs::remove(journal_path(), ec);
    if (ec) {
        engine::log_error(engine::format_text("Journal %s : suppression impossible (%s)", journal_path().c_str(),
                                              ec.message().c_str()));
        return false;
    }
    // Without this sync a crash could bring the old journal back, and replay would put its texts
    // over newer saves.
    sync_folder(_folder);
    return true;
}

// Either callback may be empty. undo also runs on the refused paths, before apply has been called,
// so it must cope with a change that was never applied.
CommitJournal::Outcome CommitJournal::commit(const std::vector<FileChange>& changes, const std::function<void()>& apply,
                                             const std::function<void()>& undo) {
    Variant files = Variant::array();
    std::vector<std::optional<std::string>> previous;
    for (const FileChange& change : changes) {
        // Every path is checked before anything is written, so one bad path refuses the whole set
        // with the disk untouched.
        std::optional<std::string> relative = _relative(change.path);
        if (!relative) {
            engine::log_error(
                engine::format_text("Journal : fichier hors du dossier refusé (%s)", change.path.c_str()));
            if (undo) undo();
            return Outcome::refused;
        }
        Variant entry = Variant::object();
        entry["path"] = *relative;
        entry["text"] = change.text;
        files.push_back(std::move(entry));
    }
    // Runs before the old texts are read, so whatever it writes to these files is what a rollback
    // puts back.
    if (_hooks.settle) _hooks.settle();
    // The old texts, to put back should a later write fail while the process lives on.
    for (const FileChange& change : changes) previous.push_back(engine::read_text(change.path));

    Variant journal = Variant::object();
    journal["version"] = FORMAT_VERSION;
    journal["files"] = std::move(files);
    if (!engine::ensure_directory(_folder) || !_write(journal_path(), engine::dump_json(journal))) {
        if (undo) undo();
        return Outcome::refused;
    }
    // The journal's name must be on disk before the first file changes; otherwise a crash could
    // leave some files new and nothing to finish the rest.
    sync_folder(_folder);
    _step(Step::journal_written);

    if (apply) apply();
    _step(Step::memory_changed);

    for (size_t i = 0; i < changes.size(); ++i) {
        fs::create_directories(changes[i].path.parent_path());
        if (_write(changes[i].path, changes[i].text)) {
            _step(Step::file_written);
            continue;
        }
        if (undo) undo();
        // The files written so far go back to what they were; the one that failed was never
        // touched. Should that fail too, the journal stays and finishes the change at start.
        bool restored = true;
        // Only the files before the failed one are put back: if the second of three fails, i is 1
        // and just changes[0] is restored.
        for (size_t k = 0; k < i; ++k) {
            if (previous[k]) {
                // The write stands first in the condition so that an earlier failure does not skip
                // the remaining files.
                restored = _write(changes[k].path, *previous[k]) && restored;
            } else {
                // No old text was read for this file, so going back means removing it.
                std::error_code ec;
                fs::remove(changes[k].path, ec);
                restored = !ec && restored;
            }
        }
        sync_folder(_folder);
        if (restored) _remove_journal();
        return Outcome::undone;
    }
    // The new files' folder entries are secured before the journal goes, as after that nothing
    // could repeat a lost write.
    for (const FileChange& change : changes)
        if (change.path.parent_path() != _folder) sync_folder(change.path.parent_path());
    sync_folder(_folder);
    _step(Step::files_synced);
    _remove_journal();
    _step(Step::journal_removed);
    return Outcome::committed;
}

CommitJournal::Replay CommitJournal::replay() {
    Replay result;
    std::optional<std::string> text = engine::read_text(journal_path());
    if (!text) {
        std::error_code ec;
        // Tells a missing journal, the normal start with ok true, from one that exists but cannot
        // be read, which is reported as not ok and left in place.
        result.found = fs::exists(journal_path(), ec);
        result.ok = !result.found;
        if (result.found) engine::log_error(engine::format_text("Journal illisible : %s", journal_path().c_str()));
        return result;
    }
    result.found = true;
    std::optional<Variant> journal = engine::parse_json(*text);
    const Variant* files = journal && journal->is_object() ? JsonValue::member(*journal, "files") : nullptr;
    if (!files || !files->is_array()) {
        // Cut short by a crash while it was written: the commit never started.
        engine::log_info(engine::format_text("Journal incomplet ignoré : %s", journal_path().c_str()));
        result.ok = _remove_journal();
        return result;
    }
    result.parsed = true;
    for (const Variant& entry : *files) {
        if (!entry.is_object()) continue;
        const Variant* path = JsonValue::member(entry, "path");
        const Variant* content = JsonValue::member(entry, "text");
        if (!path || !path->is_string() || !content || !content->is_string()) continue;
        fs::path target = _folder / path->get<std::string>();
        // The path comes from the file on disk, so it is checked anew after the join: an entry
        // "../x.json" leads out of the folder and is passed over.
        if (!_relative(target)) {
            engine::log_error(engine::format_text("Journal : fichier hors du dossier ignoré (%s)", target.c_str()));
            continue;
        }
        fs::create_directories(target.parent_path());
        if (!_write(target, content->get<std::string>())) {
            // The other files are still written, but the journal is kept, so the next replay goes
            // through the whole list again.
            result.ok = false;
            continue;
        }
        ++result.files;
    }
    if (!result.ok) {
        engine::log_error(engine::format_text("Journal %s : reprise incomplète, il est gardé", journal_path().c_str()));
        return result;
    }
    sync_folder(_folder);
    engine::log_info(engine::format_text("Journal repris : %d fichier(s)", result.files));
    result.ok = _remove_journal();
    return result;
}

}  // namespace velmora::game
