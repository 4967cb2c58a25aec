#pragma once
// AuctionFile: the auction house's files, read once per run into the state the house keeps
// in memory ({next_id, listings, notices}). hdv.json in the per-user folder holds next_id and
// the notices; the listings live in parts beside it (hdv/part_N.json, PART_SIZE ids each),
// so that a change rewrites its own part and not twenty thousand listings. A hdv.json that
// still lists its listings itself is read as well, and split at its first change. A file
// that exists but does not hold what it should (not JSON, not an object, `listings` not a
// list) is moved aside before anything can be written over it, like a damaged bank; while
// one can be neither read nor moved the house is blocked and refuses every change rather
// than replacing every seller's listings with its own empty state. Server, main thread.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/variant.hpp"
#include "game/save/commit_journal.hpp"

namespace velmora::game {

class AuctionFile {
public:
    static constexpr const char* FILE_NAME = "hdv.json";
    static constexpr const char* PARTS_DIR = "hdv";
    // Listing ids per part file.
    static constexpr int64_t PART_SIZE = 500;

    // The file in the per-user folder (read when first asked for).
    AuctionFile();
    explicit AuctionFile(std::filesystem::path path) : _path(std::move(path)) {}

    const std::filesystem::path& path() const { return _path; }
    // Reads the file on the first call of a run (or the first after a blocked read); the
    // state from then on. Nothing while blocked.
    engine::Variant* state();
    bool blocked() const { return _blocked; }
    bool loaded() const { return _state.has_value(); }
    // An unsplit file was read: the next change writes every part.
    bool needs_split() const { return _all_dirty; }
    // The whole state as one text (operators' tools, tests); nothing for a NaN or infinity.
    std::optional<std::string> text() const;
    // The files a change of the listings with these ids writes: hdv.json and their parts
    // (every part the first time after an unsplit file was read). Nothing for a NaN.
    std::optional<std::vector<CommitJournal::FileChange>> changes(const std::vector<int64_t>& ids) const;
    // The changes went to disk.
    void written();
    std::filesystem::path part_path(int64_t part) const;
    static int64_t part_of(int64_t id) { return id > 0 ? (id - 1) / PART_SIZE : 0; }

private:
    bool _read_parts(std::vector<engine::Variant>& listings);

    std::filesystem::path _path;
    std::optional<engine::Variant> _state;
    bool _blocked = false;
    // Everything is written at the next change (an unsplit file was read).
    bool _all_dirty = false;
    std::set<int64_t> _known_parts;
};

}  // namespace velmora::game
