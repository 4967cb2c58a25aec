// AuctionFile: reading the auction file once, and setting a damaged one aside.
#include "game/trade/auction_file.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "game/data/json_value.hpp"
#include "game/save/save_manager.hpp"

namespace velmora::game {

namespace fs = std::filesystem;
using engine::Variant;

AuctionFile::AuctionFile() : _path(engine::user_dir() / FILE_NAME) {}

namespace {

// A listing that is no object, or whose id is absent or not a whole number, counts as id 0.
// part_of puts it in part 0 beside ids 1 to 500, so it is carried along and written back instead
// of being dropped.
int64_t id_of(const Variant& listing) {
    const Variant* id = listing.is_object() ? JsonValue::member(listing, "id") : nullptr;
    return id ? JsonValue::to_int64(*id).value_or(0) : 0;
}

// A missing "listings" key is accepted because hdv.json loses that key once split: changes()
// writes only next_id and notices there. A key that is present but no array makes the file count
// as damaged.
bool holds_listings(const engine::JsonFile& file) {
    return file.state == engine::JsonFileState::Read && file.value->is_object() &&
           (!file.value->contains("listings") || (*file.value)["listings"].is_array());
}

}  // namespace

// The parts folder is derived from the path of the main file, so an AuctionFile opened on another
// path keeps its parts beside that file. With 500 ids per part, id 500 lives in part_0.json and id
// 501 in part_1.json.
fs::path AuctionFile::part_path(int64_t part) const {
    return _path.parent_path() / PARTS_DIR / ("part_" + std::to_string(part) + ".json");
}

// False means that some listings could not be read and could not be moved aside either; state()
// then blocks the house. A damaged part that was moved aside is skipped and the others still load.
bool AuctionFile::_read_parts(std::vector<Variant>& listings) {
    const fs::path folder = _path.parent_path() / PARTS_DIR;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return true;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("part_") || entry.path().extension() != ".json") continue;
        int64_t part = -1;
        try {
            // The number starts after the five characters of "part_" and parsing stops at the dot:
            // part_12.json gives 12. A name without digits there, or with too large a number,
            // throws and the file is skipped.
            part = std::stoll(name.substr(5));
        } catch (...) {
            continue;
        }
        engine::JsonFile file = engine::read_json_file(entry.path());
        if (file.state == engine::JsonFileState::Unreadable) return false;
        if (!holds_listings(file)) {
            if (!SaveManager::set_aside(entry.path())) return false;
            continue;
        }
        // Remembered even when the part is empty, so that a write of every part replaces this file
        // too.
        _known_parts.insert(part);
        if (file.value->contains("listings"))
            for (Variant& listing : (*file.value)["listings"]) listings.push_back(std::move(listing));
    }
    // A folder that exists but could not be opened leaves the error set, which must not pass for a
    // house without listings.
    return !ec;
}

Variant* AuctionFile::state() {
    // The loaded state stays in place, so the pointer handed out earlier remains good and the disk
    // is not read again.
    if (_state) return &*_state;
    engine::JsonFile file = engine::read_json_file(_path);
    if (file.state == engine::JsonFileState::Unreadable) {
        // Logged on the first failure only: every request calls state() again while the house is
        // blocked.
        if (!_blocked)
            engine::log_error(engine::format_text("HDV : lecture impossible de %s (%s), ventes suspendues",
                                                  _path.string().c_str(), std::strerror(file.error_code)));
        _blocked = true;
        return nullptr;
    }
    const bool damaged = file.state != engine::JsonFileState::Missing && !holds_listings(file);
    // Written over, every seller's listings would be gone: nothing changes until an
    // operator moves the file.
    if (damaged && !SaveManager::set_aside(_path)) {
        _blocked = true;
        return nullptr;
    }
    // A blocked attempt may have noted some parts before it failed; this one starts from nothing.
    _known_parts.clear();
    std::vector<Variant> listings;
    if (!_read_parts(listings)) {
        if (!_blocked) engine::log_error("HDV : une partie des ventes est illisible, ventes suspendues");
        _blocked = true;
        return nullptr;
    }
    _blocked = false;
    Variant state = file.state == engine::JsonFileState::Read && !damaged ? *file.value : Variant::object();
    // Listings still held by hdv.json itself: read, and split at the next change.
    if (state.contains("listings") && state["listings"].is_array() && !state["listings"].empty()) {
        _all_dirty = true;
        std::set<int64_t> held;
        for (const Variant& listing : state["listings"]) held.insert(id_of(listing));
        // When hdv.json and a part hold the same id, the one in hdv.json wins. If it lists ids 3
        // and 4 and a part holds 4 and 5, the result is 3, 4 and 5, without a second 4.
        std::erase_if(listings, [&held](const Variant& l) { return held.count(id_of(l)) > 0; });
        for (Variant& listing : state["listings"]) listings.push_back(std::move(listing));
    }
    // The folder gives its files in no set order. Sorting by id puts the listings in the same
    // order at each start.
    std::stable_sort(listings.begin(), listings.end(),
                     [](const Variant& a, const Variant& b) { return id_of(a) < id_of(b); });
    state["listings"] = Variant::array();
    for (Variant& listing : listings) state["listings"].push_back(std::move(listing));
    const Variant* next = JsonValue::member(state, "next_id");
    state["next_id"] = std::max<int64_t>(1, next ? JsonValue::to_int64(*next).value_or(1) : 1);
    // An id is never given twice, even after the file was edited by hand.
    int64_t largest = 0;
    for (const Variant& listing : state["listings"]) largest = std::max(largest, id_of(listing));
    // With a largest id of 1200 and a stored next_id of 900, the next id becomes 1201. At the
    // largest 64-bit value there is no number after it, so next_id is left alone.
    if (largest < std::numeric_limits<int64_t>::max() && state["next_id"].get<int64_t>() <= largest)
        state["next_id"] = largest + 1;
    if (!state.contains("notices") || !state["notices"].is_object()) state["notices"] = Variant::object();
    _state = std::move(state);
    return &*_state;
}

std::optional<std::string> AuctionFile::text() const {
    if (!_state || !JsonValue::all_finite(*_state)) return std::nullopt;
    return engine::dump_json(*_state, 1, '\t');
}

std::optional<std::vector<CommitJournal::FileChange>> AuctionFile::changes(const std::vector<int64_t>& ids) const {
    if (!_state) return std::nullopt;
    // hdv.json goes into every change, whatever the ids: a sale moves next_id and most other
    // changes can touch the notices.
    const Variant head{{"next_id", (*_state)["next_id"]}, {"notices", (*_state)["notices"]}};
    if (!JsonValue::all_finite(head)) return std::nullopt;
    std::vector<CommitJournal::FileChange> out;
    out.push_back({_path, engine::dump_json(head, 1, '\t')});
    std::set<int64_t> parts;
    for (int64_t id : ids) parts.insert(part_of(id));
    std::map<int64_t, Variant> content;
    if (_all_dirty) parts.insert(_known_parts.begin(), _known_parts.end());
    // Each part starts as an empty list before the listings are sorted into it. A part whose last
    // listing was just removed is therefore written empty, and the removed listing does not come
    // back at the next start.
    for (int64_t part : parts) content[part] = Variant::array();
    for (const Variant& listing : (*_state)["listings"]) {
        const int64_t part = part_of(id_of(listing));
        if (_all_dirty && !content.count(part)) content[part] = Variant::array();
        auto it = content.find(part);
        if (it != content.end()) it->second.push_back(listing);
    }
    for (auto& [part, listings] : content) {
        if (!JsonValue::all_finite(listings)) return std::nullopt;
        out.push_back({part_path(part), engine::dump_json(Variant{{"listings", listings}}, 1, '\t')});
    }
    return out;
}

void AuctionFile::written() {
    _all_dirty = false;
    if (!_state) return;
    // Parts created by this change join the known ones. Parts that became empty stay known, as
    // their files still exist.
    for (const Variant& listing : (*_state)["listings"]) _known_parts.insert(part_of(id_of(listing)));
}

}  // namespace velmora::game
