#pragma once
// DungeonRuns: what the rest of the game reads of the dungeon runs under way: on the
// server, how many characters an instance zone holds and one status row per run ({name,
// members, monsters_alive, monsters_total, elapsed_s, finished, final_ms}), the difficulty
// a zone path runs at; on a client,
// the timer line of the run its player is in, with the run's difficulty. The network
// manager holds the one the assembly installs; this neutral one knows no run. Main thread.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/variant.hpp"

namespace velmora::game {

class DungeonRuns {
public:
    // A run's timer line as the client shows it.
    struct TimerLine {
        bool waiting = false;
        bool finished = false;
        std::string run_label;
        std::string time_text;
        int64_t difficulty = 1;
    };

    virtual ~DungeonRuns() = default;
    // Server: the characters standing in that instance zone; 0 for a zone that is no instance.
    virtual int64_t instance_character_count(const std::string& zone) const {
        (void)zone;
        return 0;
    }
    // The difficulty of a zone path; 1 outside live dungeon instances.
    virtual int difficulty_of(const std::string& zone) const {
        (void)zone;
        return 1;
    }
    // Server: one row per running instance, for the status export.
    virtual engine::Variant rows() const { return engine::Variant::array(); }
    // Client: the timer line of the own player's run; nothing outside a run.
    virtual std::optional<TimerLine> own_timer() const { return std::nullopt; }
};

}  // namespace velmora::game
