#pragma once
// DungeonRecords: the server's ranking of dungeon times, timed-run times and arena waves,
// kept in RECORDS_FILE (one compact JSON object, record key -> category -> entries best
// first, at most RECORDS_KEPT each, written whole and atomically). The file is read once, on
// first need; entries that do not read back as records are dropped and every list is cut to
// RECORDS_KEPT as it is read. A file that does not parse is moved aside once, before
// anything is written over it; one the system would not hand over is never overwritten in
// this run. From then on the copy in memory decides the ranks: a write that fails is logged
// and tried again at the next insertion and on `flush`. Owned by the dungeon manager; server
// only, main thread.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/clock.hpp"
#include "engine/core/variant.hpp"

namespace velmora::game {

class DungeonRecords {
public:
    static constexpr std::string_view RECORDS_FILE = "dungeon_records.json";
    static constexpr int RECORDS_KEPT = 10;
    static constexpr int RECORDS_SHOWN = 3;
    static constexpr std::array<const char*, 4> CATEGORY_ORDER = {"solo", "duo", "trio", "team"};
    static constexpr std::array<const char*, 4> CATEGORY_LABELS = {"Solo", "Duo", "Trio", "Équipe (4 à 6)"};

    // 1 or fewer "solo", 2 "duo", 3 "trio", more "team".
    static std::string category_for_size(size_t player_count);
    static std::string category_label(std::string_view category);
    // Minutes, ":", two-digit seconds, ".", two-digit centiseconds (83456 -> "1:23.45").
    static std::string format_time(int64_t ms);
    static std::string run_record_key(std::string_view scene, std::string_view run_id);

    // `file` empty: RECORDS_FILE in the user folder. `clock` stamps dates and the names of
    // set-aside copies (the system clock when null).
    explicit DungeonRecords(std::filesystem::path file = {}, const engine::Clock* clock = nullptr);
    const std::filesystem::path& file() const { return _file; }

    struct Ranked {
        int rank = 0;                // 1..RECORDS_KEPT, 0 when it did not reach the list
        int64_t previous_best = -1;  // ms of the best before (-1 none); waves for the arena (0 none)
    };
    // A time: placed after the times it equals.
    Ranked insert_time(const std::string& key, const std::string& category, int64_t ms, const engine::Variant& players);
    // Arena waves, most first, placed after the entries it equals.
    Ranked insert_waves(const std::string& key, const std::string& category, int64_t waves,
                        const engine::Variant& players);
    // The entries of a key and category, best first (an empty list when none).
    engine::Variant list(const std::string& key, const std::string& category);
    // Writes the records when a change still waits for its file; true when nothing waits.
    bool flush();
    bool write_pending() const { return _pending; }
    // Today in the server's local time, "YYYY-MM-DD".
    std::string today() const;

private:
    void load();
    bool write();
    bool set_aside();
    int64_t unix_now() const;
    Ranked insert(const std::string& key, const std::string& category, const char* field, int64_t value, bool ascending,
                  const engine::Variant& players);

    std::filesystem::path _file;
    const engine::Clock* _clock = nullptr;
    engine::Variant _records = engine::Variant::object();
    bool _loaded = false;
    bool _pending = false;
    bool _damaged = false;
    // The file could not be read in this run: what it holds is unknown, so it is never
    // written over before the server restarts.
    bool _unreadable = false;
};

}  // namespace velmora::game
