/*
 * Mirrors a folder of character files as small summaries held in memory. _index holds the entries
 * and _order their sequence; both must contain the same ids, so every addition and removal touches
 * the two together. roster_summaries first calls refresh, which skips the listing when the
 * folder's time is unchanged, and otherwise loads files with new ids and drops entries whose file
 * has gone.
 */
#include "game/account/character_roster_index.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <unordered_set>

#include "engine/core/files.hpp"
#include "engine/core/paths.hpp"
#include "game/save/save_manager.hpp"

namespace velmora::game {

using engine::Variant;
namespace fs = std::filesystem;

CharacterRosterIndex::CharacterRosterIndex() : Node("CharacterRoster") {}

fs::path CharacterRosterIndex::folder() const { return _folder.empty() ? SaveManager::hosted_save_dir() : _folder; }

Variant CharacterRosterIndex::roster_entry(const std::string& id, const Variant& record) {
    Variant e = Variant::object();
    e["id"] = id;
    e["owner"] = engine::variant_string(record, "owner");
    e["character_name"] = engine::variant_string(record, "character_name");
    e["class_id"] = engine::variant_string(record, "class_id");
    e["level"] = engine::variant_int(record, "level", 1);
    e["xp"] = engine::variant_int(record, "xp", 0);
    auto lp = record.is_object() ? record.find("last_played") : record.end();
    // A number is copied as it stands, whether whole or fractional; a missing or non-numeric value
    // becomes 0.
    e["last_played"] = (lp != record.end() && lp->is_number()) ? *lp : Variant(0);
    return e;
}

void CharacterRosterIndex::roster_note(const std::string& id, const Variant& record) {
    // An id already known keeps its place in the order; only its entry is replaced.
    if (!_index.count(id)) _order.push_back(id);
    _index[id] = roster_entry(id, record);
}

void CharacterRosterIndex::note_entry(const std::string& id, Variant entry) {
    if (!_index.count(id)) _order.push_back(id);
    _index[id] = std::move(entry);
}

void CharacterRosterIndex::roster_forget(const std::string& id) {
    if (_index.erase(id)) _order.erase(std::remove(_order.begin(), _order.end(), id), _order.end());
}

const Variant* CharacterRosterIndex::entry(const std::string& id) const {
    auto it = _index.find(id);
    return it == _index.end() ? nullptr : &it->second;
}

void CharacterRosterIndex::clear() {
    _order.clear();
    _index.clear();
    // Without this the next refresh could find the folder's time unchanged and leave the index
    // empty.
    _listed_stamp.reset();
}

void CharacterRosterIndex::refresh() {
    const fs::path dir = folder();
    std::error_code ec;
    const fs::file_time_type stamp = fs::last_write_time(dir, ec);
    if (!ec && _listed_stamp && *_listed_stamp == stamp && !_stamp_racy) return;
    // A time within the file system's tick of the listing could hide a change made in that
    // same tick: such a stamp is checked by one more listing.
    _listed_stamp = ec ? std::nullopt : std::optional<fs::file_time_type>(stamp);
    // A folder changed at 10.0 s and listed at 10.4 s is marked, so the next refresh lists it even
    // with the same time. If that happens at 12.0 s the mark clears.
    _stamp_racy = !ec && fs::file_time_type::clock::now() - stamp < std::chrono::seconds(1);
    ++_listings;
    std::unordered_set<std::string> present;
    for (const fs::path& file : engine::list_directory(dir, ".json")) {
        std::string id = file.stem().string();
        // Only names that are character ids can be records: anything else is never offered.
        if (!SaveManager::is_character_id(id)) continue;
        present.insert(id);
        // Known ids are not read again, so new contents under an existing name reach the index
        // only through roster_note or note_entry.
        if (_index.count(id)) continue;
        Variant record = SaveManager::load_character(id, dir);
        // A record that fails this test gets no entry, so a later listing tries its file again.
        if (record.is_object() && !record.empty()) roster_note(id, record);
    }
    // Rebuilt in one pass, which keeps the order of the survivors and removes the others from both
    // containers.
    std::vector<std::string> kept;
    for (const std::string& id : _order) {
        if (present.count(id))
            kept.push_back(id);
        else
            _index.erase(id);
    }
    _order = std::move(kept);
}

std::vector<Variant> CharacterRosterIndex::roster_summaries(const std::string& owner_name) {
    refresh();
    std::vector<Variant> out;
    for (const std::string& id : _order) {
        // at cannot throw here as long as _order and _index hold the same ids.
        const Variant& e = _index.at(id);
        if (owner_name.empty() || engine::variant_string(e, "owner") == owner_name) out.push_back(e);
    }
    return out;
}

}  // namespace velmora::game
