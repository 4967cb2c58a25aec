#pragma once
// DamageMeter: the "/dps" measure of one chat panel. Armed by the command, started by the
// player's first damage, it adds up every hit credited to the player (its heroes and
// summons too) and the heals after the start, and at the end of its length writes the
// report lines. Its timer is the panel's: the meter asks for one through `start_timer`
// with the measure's number, and the panel calls `finish` with that number when it ends,
// so the end of a replaced measure writes nothing. Lines come out French, already coloured,
// through `write`. Client main thread.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velmora::game {

class DamageMeter {
public:
    static constexpr int DPS_MIN_SECONDS = 1;
    static constexpr int DPS_MAX_SECONDS = 60;
    static constexpr int DPS_DEFAULT_SECONDS = 10;
    static constexpr const char* COLOR_SYSTEM = "#d8d0a0";
    static constexpr const char* COLOR_ERROR = "#e07a6a";
    static constexpr const char* COLOR_CRIT = "#ffd23f";

    struct Counters {
        int64_t total = 0;
        int64_t summons = 0;
        int64_t hits = 0;
        int64_t crits = 0;
        int64_t max_hit = 0;
        int64_t heal = 0;
    };

    // Runs the command with what followed "/dps", trimmed.
    void command(std::string_view argument);
    // A hit or heal credited to the player; `label` is empty for the player's own.
    void record(std::string_view kind, std::string_view label, int64_t amount);
    // The end of the timer of measure `run`.
    void finish(int run);

    int seconds() const { return _seconds; }
    bool started() const { return _started; }
    int run() const { return _run; }
    const Counters& counters() const { return _counters; }

    // Digits in groups of three separated by a space: 1234567 reads "1 234 567".
    static std::string group_digits(int64_t value);

    std::function<void(const std::string& line)> write;
    std::function<void(double seconds, int run)> start_timer;

private:
    void line(const char* color, const std::string& text);

    int _seconds = 0;
    bool _started = false;
    int _run = 0;
    Counters _counters;
};

}  // namespace velmora::game
