#pragma once
// AccountStore: the accounts file (`accounts.json`, one JSON object from account name to
// account record) and its table in memory, which is the authority once loaded. The network
// manager owns one on every peer and loads it at start; only the dedicated server has such
// a file and writes it. The records' fields belong to the account workers, moderation and
// paragon storage: this class reads and writes the object whole.
//
// A file that exists but cannot be read back as an object is never replaced: the store
// remembers the failure, refuses every later write, and the server refuses to start. A
// write that fails leaves the table dirty; the save tick writes it again, and the failure
// is logged once a minute while it lasts. While the server runs, writes go to a
// BackgroundFileWriter thread (a copy of the table taken here, the write and its flush
// there) and their outcomes come back through collect_writes, every frame; a write on the
// calling thread first waits for the queued ones, so the order holds.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/variant.hpp"

namespace velmora::engine {
class BackgroundFileWriter;
}

namespace velmora::game {

class AccountStore {
public:
    using SaveDone = std::function<void(bool written)>;

    static constexpr std::string_view ACCOUNTS_FILE = "accounts.json";

    enum class LoadStatus { Loaded, Missing, Unreadable, NotAnObject };
    struct LoadResult {
        LoadStatus status = LoadStatus::Missing;
        std::string error;  // French, for the operator; empty when usable
        bool usable() const { return status == LoadStatus::Loaded || status == LoadStatus::Missing; }
    };

    // An empty path means ACCOUNTS_FILE in the per-user folder (resolved at load time).
    explicit AccountStore(std::filesystem::path file = {});
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    const std::filesystem::path& file() const { return _file; }

    // Reads the file into the table (at start only). Missing: an empty table. Unreadable
    // or not an object: an empty table, the error, and no write will ever touch the file.
    LoadResult load_accounts();
    // Writes the whole table, compact, atomically. False when nothing was written (the
    // table stays dirty) or when the file is protected after a failed load.
    bool save_accounts();
    // Writes now only when an earlier save failed or a change is pending (the exit).
    bool save_if_dirty();
    // Hands a copy of the table to the writer thread; `done` (if any) runs on the main
    // thread from collect_writes with the outcome. On a protected file nothing is queued
    // and `done(false)` runs at once.
    void save_in_background(SaveDone done = {});
    // The save tick: a background save when an earlier save failed or a change is pending.
    void save_in_background_if_dirty();
    // Main thread, once a frame: the outcomes of finished background saves, in order.
    void collect_writes();
    // Waits for every queued background save, then collects them.
    void settle_writes();
    size_t writes_pending() const;
    void mark_dirty() { _dirty = true; }
    bool dirty() const { return _dirty; }
    // True after a load that found a file it could not use.
    bool write_protected() const { return _write_protected; }

    bool has_account(std::string_view name) const;
    // The record, or nullptr; names compare exactly (letter case included).
    const engine::Variant* record(std::string_view name) const;
    engine::Variant* record(std::string_view name);
    // Replaces (or adds) a record and marks the table dirty; callers save right after.
    void set_record(const std::string& name, engine::Variant record);
    // Removes a record (a rename, or a creation whose save failed) and marks the table dirty.
    void erase_record(std::string_view name);
    // A new account whose first write is under way: it holds its name, but nobody logs into
    // it until the file has it (the write may still fail and take the record back).
    void hold_until_written(const std::string& name) { _held.insert(name); }
    void release_hold(std::string_view name);
    bool awaiting_write(std::string_view name) const { return _held.find(name) != _held.end(); }
    // The whole table, for changes that touch every record (an account's renaming).
    engine::Variant& mutable_table() { return _accounts; }
    size_t size() const { return _accounts.size(); }
    const engine::Variant& table() const { return _accounts; }

private:
    bool note_written(const engine::WriteResult& written);

    std::filesystem::path _file;
    std::unique_ptr<engine::BackgroundFileWriter> _writer;
    // Background saves not collected yet, by ticket, in order.
    std::vector<std::pair<uint64_t, SaveDone>> _waiting;
    engine::Variant _accounts = engine::Variant::object();
    bool _dirty = false;
    std::set<std::string, std::less<>> _held;
    bool _write_protected = false;
};

}  // namespace velmora::game
