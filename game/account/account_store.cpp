/*
 * Keeps the accounts table in memory and carries it to and from one JSON file. Loading replaces
 * the table and decides whether the file may be written at all; edits then set _dirty, and the
 * save calls clear it. A save either writes on the calling thread, after settling the queue, or
 * hands a copy to the background writer and files its callback in _waiting under the ticket.
 * collect_writes later matches outcomes to those tickets, sets _dirty again on failure and runs
 * the callbacks.
 */
#include "game/account/account_store.hpp"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "engine/core/background_file_writer.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/write_failure_log.hpp"

namespace velmora::game {

using engine::Variant;
namespace fs = std::filesystem;

AccountStore::AccountStore(fs::path file) : _file(std::move(file)) {}

// Defined here because the header only declares BackgroundFileWriter, and destroying the
// unique_ptr needs the complete type.
AccountStore::~AccountStore() = default;

AccountStore::LoadResult AccountStore::load_accounts() {
    if (_file.empty()) _file = engine::user_dir() / ACCOUNTS_FILE;
    // Reset before anything can fail, so every early return below leaves an empty table rather
    // than the previous one.
    _accounts = Variant::object();
    _dirty = false;
    _write_protected = false;
    LoadResult result;
    std::error_code ec;
    // symlink_status: a dangling link is a file we cannot read, not a missing one.
    const fs::file_status status = fs::symlink_status(_file, ec);
    // A missing file leaves _write_protected false, so the first save can create it.
    if (status.type() == fs::file_type::not_found) {
        result.status = LoadStatus::Missing;
        return result;
    }
    auto text = engine::read_text(_file);
    if (!text) {
        _write_protected = true;
        result.status = LoadStatus::Unreadable;
        result.error = engine::format_text("Fichier des comptes illisible : %s", _file.string().c_str());
        return result;
    }
    auto parsed = engine::parse_json(*text);
    if (!parsed) {
        _write_protected = true;
        result.status = LoadStatus::Unreadable;
        result.error =
            engine::format_text("Fichier des comptes invalide (JSON illisible) : %s", _file.string().c_str());
        return result;
    }
    if (!parsed->is_object()) {
        _write_protected = true;
        result.status = LoadStatus::NotAnObject;
        result.error = engine::format_text("Fichier des comptes invalide (un objet JSON est attendu) : %s",
                                           _file.string().c_str());
        return result;
    }
    _accounts = std::move(*parsed);
    result.status = LoadStatus::Loaded;
    return result;
}

bool AccountStore::save_accounts() {
    if (_file.empty()) _file = engine::user_dir() / ACCOUNTS_FILE;
    // A queued copy must not land over this newer one.
    settle_writes();
    // Set before the two ways out that fail, so both leave the change pending. It is cleared only
    // once the write has succeeded.
    _dirty = true;
    if (_write_protected) {
        engine::WriteFailureLog::shared().failed(
            _file,
            engine::format_text("Fichier des comptes non enregistré : le fichier existant n'a pas pu être lu (%s).",
                                _file.string().c_str()));
        return false;
    }
    // The table is turned into text after settle_writes, so changes made by callbacks that ran
    // there are part of this write.
    if (!note_written(engine::write_text_atomic(_file, engine::dump_json(_accounts)))) return false;
    _dirty = false;
    return true;
}

// Both kinds of write report here. A success is passed on too, so that the shared failure log
// hears that this file can be written again.
bool AccountStore::note_written(const engine::WriteResult& written) {
    if (!written) {
        // Tried again at every save tick: one line a minute says it still fails.
        engine::WriteFailureLog::shared().failed(
            _file, engine::format_text("Enregistrement des comptes impossible (%s, %s) : %s",
                                       engine::WriteFailureLog::step_name(written.failed_step),
                                       std::strerror(written.error_code), _file.string().c_str()));
        return false;
    }
    engine::WriteFailureLog::shared().succeeded(_file);
    return true;
}

bool AccountStore::save_if_dirty() {
    // Settling comes before the test because a queued write that failed sets _dirty again, and
    // this call must then retry it. False therefore means nothing was pending, the file is
    // protected, or the write failed.
    settle_writes();
    if (!_dirty || _write_protected) return false;
    return save_accounts();
}

void AccountStore::save_in_background(SaveDone done) {
    if (_file.empty()) _file = engine::user_dir() / ACCOUNTS_FILE;
    if (_write_protected) {
        _dirty = true;
        engine::log_error(
            engine::format_text("Fichier des comptes non enregistré : le fichier existant n'a pas pu être lu (%s).",
                                _file.string().c_str()));
        if (done) done(false);
        return;
    }
    if (!_writer) _writer = std::make_unique<engine::BackgroundFileWriter>();
    // Clean from here: a later change marks it again, a failed write below too.
    _dirty = false;
    // The table is passed as a copy, so edits made after this line are not in this write; they
    // mark the table dirty for the next one.
    _waiting.emplace_back(_writer->enqueue(_file, _accounts), std::move(done));
}

void AccountStore::save_in_background_if_dirty() {
    if (_dirty && !_write_protected) save_in_background();
}

void AccountStore::collect_writes() {
    if (!_writer || _waiting.empty()) return;
    for (auto& finished : _writer->take_done()) {
        const bool ok = note_written(finished.written);
        // The flag was cleared when the save was queued, so a failure has to restore it or the
        // change would wait for an unrelated edit.
        if (!ok) _dirty = true;
        auto it =
            std::find_if(_waiting.begin(), _waiting.end(), [&](const auto& w) { return w.first == finished.ticket; });
        if (it == _waiting.end()) continue;
        // The callback is moved out and its entry erased before it runs: a callback that saves
        // again changes _waiting, which would invalidate the iterator.
        SaveDone done = std::move(it->second);
        _waiting.erase(it);
        // Last: the handler may change the table and save again.
        if (done) done(ok);
    }
}

void AccountStore::settle_writes() {
    if (!_writer) return;
    // Waiting alone only finishes the writes. Collecting afterwards is what updates _dirty and
    // runs the callbacks, on the calling thread.
    _writer->wait_idle();
    collect_writes();
}

size_t AccountStore::writes_pending() const { return _writer ? _writer->pending() : 0; }

bool AccountStore::has_account(std::string_view name) const { return record(name) != nullptr; }

// The pointer leads into the table itself, so it must not be kept past the removal of that record
// or a new load.
const Variant* AccountStore::record(std::string_view name) const {
    auto it = _accounts.find(name);
    return it == _accounts.end() ? nullptr : &*it;
}

// Changes made through this pointer go unnoticed by the store: the caller has to call mark_dirty
// or save.
Variant* AccountStore::record(std::string_view name) {
    auto it = _accounts.find(name);
    return it == _accounts.end() ? nullptr : &*it;
}

void AccountStore::set_record(const std::string& name, Variant record) {
    _accounts[name] = std::move(record);
    _dirty = true;
}

void AccountStore::release_hold(std::string_view name) {
    // Looked up first and erased by iterator, since the set finds a string_view directly while
    // erasing by key would need a std::string.
    if (auto it = _held.find(name); it != _held.end()) _held.erase(it);
}

void AccountStore::erase_record(std::string_view name) {
    // The hold goes even when no record is found, so the name cannot stay held without an account.
    release_hold(name);
    auto it = _accounts.find(name);
    if (it == _accounts.end()) return;
    _accounts.erase(it);
    _dirty = true;
}

}  // namespace velmora::game
