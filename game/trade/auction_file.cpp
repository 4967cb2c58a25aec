// AuctionFile: reading the auction file once, and setting a damaged one aside.
#include "game/trade/auction_file.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "game/data/json_value.hpp"
#include "game/save/save_manager.hpp"

namespace velmora::game {

using engine::Variant;

AuctionFile::AuctionFile() : _path(engine::user_dir() / FILE_NAME) {}

Variant* AuctionFile::state() {
    if (_state) return &*_state;
    engine::JsonFile file = engine::read_json_file(_path);
    if (file.state == engine::JsonFileState::Unreadable) {
        if (!_blocked)
            engine::log_error(engine::format_text("HDV : lecture impossible de %s (%s), ventes suspendues",
                                                  _path.string().c_str(), std::strerror(file.error_code)));
        _blocked = true;
        return nullptr;
    }
    const bool damaged =
        file.state == engine::JsonFileState::Malformed ||
        (file.state == engine::JsonFileState::Read &&
         (!file.value->is_object() || (file.value->contains("listings") && !(*file.value)["listings"].is_array())));
    if (damaged && !SaveManager::set_aside(_path)) {
        // Written over, every seller's listings would be gone: nothing changes until an
        // operator moves the file.
        _blocked = true;
        return nullptr;
    }
    _blocked = false;
    Variant state = file.state == engine::JsonFileState::Read && !damaged ? *file.value : Variant::object();
    const Variant* next = JsonValue::member(state, "next_id");
    state["next_id"] = std::max<int64_t>(1, next ? JsonValue::to_int64(*next).value_or(1) : 1);
    if (!state.contains("listings") || !state["listings"].is_array()) state["listings"] = Variant::array();
    // An id is never given twice, even after the file was edited by hand.
    int64_t largest = 0;
    for (const Variant& listing : state["listings"])
        if (const Variant* id = listing.is_object() ? JsonValue::member(listing, "id") : nullptr)
            largest = std::max(largest, JsonValue::to_int64(*id).value_or(0));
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

}  // namespace velmora::game
