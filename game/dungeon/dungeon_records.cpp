/*
 * Keeps the best times and wave counts per key and player category, in memory and in one JSON
 * file. The file is read on the first list or insertion, and each accepted result is written back
 * at once. Lists stay ordered best first and limited to RECORDS_KEPT, which insertion relies on to
 * find a rank. Three flags guard the file: one blocks writing after a failed read, one has a
 * damaged file moved away first, and one remembers a write still to be done.
 */
#include "game/dungeon/dungeon_records.hpp"

#include <cstring>
#include <ctime>
#include <system_error>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/write_failure_log.hpp"
#include "game/save/save_manager.hpp"

namespace velmora::game {

namespace fs = std::filesystem;
using engine::Variant;

namespace {

// A whole number of a file entry, only when it is one (no fraction, no overflow).
std::optional<int64_t> whole(const Variant& entry, const char* key) {
    auto it = entry.find(key);
    if (it == entry.end()) return std::nullopt;
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_number_float()) {
        const double v = it->get<double>();
        // 12.0 is accepted as 12 and 12.5 is refused. The range is tested before the cast, and
        // below 9.0e15 a double still holds every whole number exactly.
        if (std::isfinite(v) && v >= 0 && v < 9.0e15 && v == static_cast<double>(static_cast<int64_t>(v)))
            return static_cast<int64_t>(v);
    }
    return std::nullopt;
}

bool valid_players(const Variant& entry) {
    auto it = entry.find("players");
    if (it == entry.end() || !it->is_array()) return false;
    for (const Variant& p : *it)
        if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) return false;
    return true;
}

// The list as the file held it: entries of the right shape, at most RECORDS_KEPT.
Variant checked_list(const Variant& list, const char* field) {
    Variant out = Variant::array();
    if (!list.is_array()) return out;
    for (const Variant& entry : list) {
        // The limit counts kept entries, so a malformed one does not use up a place.
        if (static_cast<int>(out.size()) >= DungeonRecords::RECORDS_KEPT) break;
        if (!entry.is_object() || !valid_players(entry)) continue;
        const auto value = whole(entry, field);
        if (!value || *value < 0) continue;
        Variant kept = entry;
        // The value is stored again as an integer, because insert() reads it as int64_t.
        kept[field] = *value;
        out.push_back(std::move(kept));
    }
    return out;
}

}  // namespace

std::string DungeonRecords::category_for_size(size_t player_count) {
    // An empty group falls under "solo" too, and four or more are all "team".
    if (player_count <= 1) return "solo";
    if (player_count == 2) return "duo";
    if (player_count == 3) return "trio";
    return "team";
}

std::string DungeonRecords::category_label(std::string_view category) {
    for (size_t i = 0; i < CATEGORY_ORDER.size(); ++i)
        if (category == CATEGORY_ORDER[i]) return CATEGORY_LABELS[i];
    return std::string(category);
}

std::string DungeonRecords::format_time(int64_t ms) {
    // Hundredths are cut, not rounded: 83456 ms becomes 8345 hundredths, shown as 1:23.45. Minutes
    // are not folded into hours, and a negative time shows as 0:00.00.
    const int64_t cs = std::max<int64_t>(0, ms) / 10;
    return engine::format_text("%lld:%02lld.%02lld", static_cast<long long>(cs / 6000),
                               static_cast<long long>((cs / 100) % 60), static_cast<long long>(cs % 100));
}

std::string DungeonRecords::run_record_key(std::string_view scene, std::string_view run_id) {
    std::string out(scene);
    out += '#';
    out.append(run_id);
    return out;
}

DungeonRecords::DungeonRecords(fs::path file, const engine::Clock* clock)
    : _file(file.empty() ? engine::user_dir() / RECORDS_FILE : std::move(file)), _clock(clock) {}

int64_t DungeonRecords::unix_now() const {
    if (_clock) return _clock->unix_time();
    static const engine::SystemClock system_clock;
    return system_clock.unix_time();
}

std::string DungeonRecords::today() const {
    const std::time_t now = static_cast<std::time_t>(unix_now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

void DungeonRecords::load() {
    if (_loaded) return;
    // Set before reading, so a failed read is not tried again by this object.
    _loaded = true;
    _records = Variant::object();
    engine::JsonFile file = engine::read_json_file(_file);
    if (file.state == engine::JsonFileState::Missing) return;
    if (file.state == engine::JsonFileState::Unreadable) {
        // The file may still hold good records that could not be read, so this flag makes write()
        // refuse for the life of the object.
        _unreadable = true;
        engine::log_error(engine::format_text(
            "[DUNGEON] Lecture impossible de %s (%s) : records vides, le fichier ne sera pas écrasé avant le "
            "redémarrage",
            _file.string().c_str(), std::strerror(file.error_code)));
        return;
    }
    if (!file.value || !file.value->is_object()) {
        _damaged = true;
        engine::log_error(engine::format_text(
            "[DUNGEON] Fichier %s illisible : records vides, le fichier sera mis de côté avant la prochaine écriture",
            _file.string().c_str()));
        return;
    }
    for (const auto& [key, categories] : file.value->items()) {
        if (!categories.is_object()) continue;
        Variant kept = Variant::object();
        for (const auto& [category, list] : categories.items()) {
            if (!list.is_array() || list.empty()) continue;
            // The first entry decides whether the whole list is read as waves or as times.
            const bool arena = list.front().is_object() && list.front().contains("waves");
            kept[category] = checked_list(list, arena ? "waves" : "ms");
        }
        _records[key] = std::move(kept);
    }
}

bool DungeonRecords::set_aside() {
    std::error_code ec;
    // A file that no longer exists needs no moving. If the move fails, the damaged flag stays and
    // the next write tries again.
    if (fs::exists(_file, ec) && !SaveManager::set_aside(_file, unix_now())) return false;
    _damaged = false;
    return true;
}

bool DungeonRecords::write() {
    // Set first, so each early return leaves the write pending for flush() to try again.
    _pending = true;
    if (_unreadable) return false;
    if (_damaged && !set_aside()) return false;
    if (!engine::WriteFailureLog::shared().write(_file, engine::dump_json(_records))) return false;
    _pending = false;
    return true;
}

bool DungeonRecords::flush() { return !_pending || write(); }

Variant DungeonRecords::list(const std::string& key, const std::string& category) {
    load();
    auto k = _records.find(key);
    // An unknown key or category gives an empty array, so callers can loop without a check.
    if (k == _records.end() || !k->is_object()) return Variant::array();
    auto c = k->find(category);
    return c == k->end() || !c->is_array() ? Variant::array() : *c;
}

DungeonRecords::Ranked DungeonRecords::insert(const std::string& key, const std::string& category, const char* field,
                                              int64_t value, bool ascending, const Variant& players) {
    load();
    Ranked out;
    Variant& categories = _records[key];
    if (!categories.is_object()) categories = Variant::object();
    Variant& list = categories[category];
    if (!list.is_array()) list = Variant::array();
    // Read before the insertion, while the front is still the old best. An empty list gives -1 for
    // times and 0 for waves.
    out.previous_best = list.empty() ? (ascending ? -1 : 0) : list.front()[field].get<int64_t>();
    size_t index = 0;
    while (index < list.size()) {
        const int64_t other = list[index][field].get<int64_t>();
        // Only a strictly worse entry is passed, so a tie ranks after the earlier result: a new
        // 60000 ms against 60000 and 70000 takes rank 2.
        if (ascending ? other > value : other < value) break;
        ++index;
    }
    // Too slow or too low for a full list: rank stays 0 and nothing is written.
    if (index >= static_cast<size_t>(RECORDS_KEPT)) return out;
    Variant entry = Variant::object();
    entry[field] = value;
    entry["players"] = players.is_array() ? players : Variant::array();
    entry["date"] = today();
    // The index is below the limit, so trimming the end afterwards can never remove the new entry.
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(entry));
    while (list.size() > static_cast<size_t>(RECORDS_KEPT)) list.erase(list.end() - 1);
    // If this write fails, the entry stays in memory, its rank is still returned and flush() can
    // write it later.
    write();
    out.rank = static_cast<int>(index) + 1;
    return out;
}

DungeonRecords::Ranked DungeonRecords::insert_time(const std::string& key, const std::string& category, int64_t ms,
                                                   const Variant& players) {
    return insert(key, category, "ms", ms, true, players);
}

DungeonRecords::Ranked DungeonRecords::insert_waves(const std::string& key, const std::string& category, int64_t waves,
                                                    const Variant& players) {
    return insert(key, category, "waves", waves, false, players);
}

}  // namespace velmora::game
