#pragma once
// AuctionFile: the auction house's one file, hdv.json in the per-user folder, read once per
// run into the state the house keeps in memory ({next_id, listings, notices}). A file that
// exists but does not hold an auction state (not JSON, not an object, `listings` not a
// list) is moved aside before anything can be written over it, like a damaged bank; while
// it can be neither read nor moved the file is blocked, and the house refuses every change
// rather than replacing every seller's listings with its own empty state. Server, main
// thread.
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/variant.hpp"

namespace velmora::game {

class AuctionFile {
public:
    static constexpr const char* FILE_NAME = "hdv.json";

    // The file in the per-user folder (read when first asked for).
    AuctionFile();
    explicit AuctionFile(std::filesystem::path path) : _path(std::move(path)) {}

    const std::filesystem::path& path() const { return _path; }
    // Reads the file on the first call of a run (or the first after a blocked read); the
    // state from then on. Nothing while blocked.
    engine::Variant* state();
    bool blocked() const { return _blocked; }
    bool loaded() const { return _state.has_value(); }
    // The whole text of the state as it would be written; nothing for a NaN or infinity.
    std::optional<std::string> text() const;

private:
    std::filesystem::path _path;
    std::optional<engine::Variant> _state;
    bool _blocked = false;
};

}  // namespace velmora::game
