/*
 * Keeps a short ordered list of characters in memory and mirrors it to a JSON file, where position
 * in the array is the place. Reads and claims first go through `load`, which settles once whether
 * the file was missing, damaged or usable, and retries while it can't be read. A new place is
 * appended in memory, marked pending, then handed to `flush`, which clears the mark only after a
 * successful write. A damaged file must be moved away before that write may happen.
 */
#include "game/net/level_podium.hpp"

#include <cstring>
#include <system_error>
#include <unordered_set>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "game/data/json_value.hpp"
#include "game/save/save_manager.hpp"

namespace velmora::game {

namespace fs = std::filesystem;
using engine::Variant;

// Only chooses the path and touches no file; reading waits for the first use.
LevelPodium::LevelPodium(fs::path file, const engine::Clock* clock)
    : _file(file.empty() ? engine::user_dir() / PODIUM_FILE : std::move(file)), _clock(clock) {}

int64_t LevelPodium::unix_now() const {
    if (_clock) return _clock->unix_time();
    static const engine::SystemClock system_clock;
    return system_clock.unix_time();
}

// `_loaded` is set only once the file's state is known. Resetting the entries on a repeated
// attempt loses nothing, since `take_place` adds none before that.
void LevelPodium::load() {
    if (_loaded) return;
    _entries = Variant::array();
    engine::JsonFile file = engine::read_json_file(_file);
    if (file.state == engine::JsonFileState::Unreadable) {
        // The places on disk are unknown, not gone: nothing is given or written until the
        // file can be read (the next use tries again).
        engine::log_error(engine::format_text("[PODIUM] Lecture impossible de %s (%s) : fichier laissé tel quel",
                                              _file.string().c_str(), std::strerror(file.error_code)));
        return;
    }
    _loaded = true;
    if (file.state == engine::JsonFileState::Missing) return;
    std::optional<Variant>& content = file.value;
    // Covers content that doesn't parse as well as valid JSON of another shape, such as an object
    // at the top level.
    if (!content || !content->is_array()) {
        // Read as empty, the next place would be written over whatever is left of the old
        // podium: it is moved aside first, so the operator can still get it back.
        _damaged = true;
        engine::log_error(engine::format_text(
            "[PODIUM] Fichier %s illisible : podium vide, le fichier sera mis de côté avant la prochaine écriture",
            _file.string().c_str()));
        return;
    }
    std::unordered_set<std::string> seen;
    for (const Variant& entry : *content) {
        if (!entry.is_object()) continue;
        const std::string id = engine::variant_string(entry, "id");
        // The first entry with an id keeps its place and later ones close up: ids a, a, b load as
        // a first, b second. Entries without an id are kept and still occupy a place.
        if (!id.empty() && !seen.insert(id).second) continue;
        _entries.push_back(entry);
        if (static_cast<int>(_entries.size()) == PODIUM_SIZE) break;
    }
}

// `_damaged` is cleared only when the file is gone or has been moved, so a failed move keeps
// blocking writes and is tried again at the next flush.
bool LevelPodium::set_aside() {
    std::error_code ec;
    if (fs::exists(_file, ec) && !SaveManager::set_aside(_file, unix_now())) return false;
    _damaged = false;
    return true;
}

const Variant& LevelPodium::entries() {
    load();
    return _entries;
}

// Copies field by field, so a key added to the stored entries stays private until it is listed
// here.
Variant LevelPodium::public_entries() {
    Variant out = Variant::array();
    for (const Variant& e : entries()) {
        const Variant* equipped = JsonValue::member(e, "equipped");
        out.push_back(Variant{
            {"name", engine::variant_string(e, "name", "?")},
            {"class_id", engine::variant_string(e, "class_id")},
            {"gender", engine::variant_string(e, "gender", "male")},
            {"equipped", equipped && equipped->is_object() ? *equipped : Variant::object()},
        });
    }
    return out;
}

bool LevelPodium::holds(std::string_view id) {
    for (const Variant& e : entries())
        if (engine::variant_string(e, "id") == id) return true;
    return false;
}

// Loading comes first because both the duplicate test and the free place depend on the recorded
// entries.
int LevelPodium::take_place(const Contender& contender, double date) {
    load();
    if (!_loaded) return 0;
    // The empty id is tested before `holds`, which would match it against a stored entry that has
    // no id.
    if (contender.id.empty() || holds(contender.id) || static_cast<int>(_entries.size()) >= PODIUM_SIZE) {
        // Nothing changes, but an earlier place may still wait for its file.
        if (_pending) flush();
        return 0;
    }
    _entries.push_back(Variant{
        {"id", contender.id},
        {"name", contender.name},
        {"class_id", contender.class_id},
        {"gender", contender.gender},
        {"equipped", contender.equipped.is_object() ? contender.equipped : Variant::object()},
        {"date", date},
    });
    // Must be set before `flush`, which otherwise returns at once without writing.
    _pending = true;
    flush();
    // The new entry is last, so the size is its place: with two entries stored, the third returns
    // 3.
    return static_cast<int>(_entries.size());
}

bool LevelPodium::flush() {
    if (!_pending) return true;
    if (write()) {
        _pending = false;
        _failure_told = false;
        return true;
    }
    // Retried on every save tick: the write's own failure line is rate-limited, this one is
    // told once until the file is written.
    if (!_failure_told)
        engine::log_error(engine::format_text(
            "[PODIUM] Écriture de %s impossible : le podium reste en mémoire et sera réécrit dès que possible",
            _file.string().c_str()));
    // Cleared by the next successful write, so a later series of failures is reported again.
    _failure_told = true;
    return false;
}

// The order matters: when the damaged file can't be moved, this stops before `write_json` could
// replace it.
bool LevelPodium::write() {
    if (_damaged && !set_aside()) return false;
    engine::ensure_directory(_file.parent_path());
    return SaveManager::write_json(_file, _entries, SaveManager::JsonLayout::Tabs);
}

// Walks the podium's slots rather than the map, so equipment in other slots is left out, as are
// items with an empty record path.
Variant LevelPodium::equipped_of(const std::map<std::string, ItemData>& equipped) {
    Variant out = Variant::object();
    for (std::string_view slot : PODIUM_SLOTS) {
        auto it = equipped.find(std::string(slot));
        if (it != equipped.end() && !it->second.record_path().empty())
            out[std::string(slot)] = it->second.record_path();
    }
    return out;
}

}  // namespace velmora::game
