#pragma once
// DungeonDifficulty: the levels a party leader (or a lone player) may choose for its next
// instance of a dungeon, and what a level does to the instance's monsters. Owns the server's
// stored choices, keyed by instance key ("g<group>" or "p<peer>") then by dungeon base zone
// path; a choice outlives the instances it opened and dies with its key (the release of the
// peer, the dissolution of the group). The three factors are the one set of functions that
// the monster spawn and the entry window both read. Pure rules; the dungeon manager owns it
// on every peer, but only the server stores choices. Main thread.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace velmora::game {

class DungeonDifficulty {
public:
    static constexpr int DIFFICULTY_MIN = -10;
    static constexpr int DIFFICULTY_MAX = 20;
    static constexpr double DIFFICULTY_HP_STEP = 0.25;
    static constexpr double DIFFICULTY_DAMAGE_STEP = 0.1;
    static constexpr double DIFFICULTY_REWARD_STEP = 0.1;
    static constexpr double DIFFICULTY_HP_EASY_STEP = 0.07;
    static constexpr double DIFFICULTY_DAMAGE_EASY_STEP = 0.06;
    static constexpr double DIFFICULTY_REWARD_EASY_STEP = 0.09;
    // Set requests of one peer closer than this are dropped: each one fans out to the party.
    static constexpr int64_t SET_MIN_INTERVAL_MSEC = 250;

    // Limited to -10..20, 0 turned into 1.
    static int clamp_difficulty(int64_t difficulty);
    static double difficulty_hp_multiplier(int difficulty);
    static double difficulty_damage_multiplier(int difficulty);
    static double difficulty_reward_multiplier(int difficulty);

    // The stored choice of the key for the dungeon, 1 when none.
    int choice(std::string_view instance_key, std::string_view dungeon) const;
    // Stores the clamped level and returns it.
    int set_choice(const std::string& instance_key, const std::string& dungeon, int64_t level);
    void forget(std::string_view instance_key);

private:
    std::map<std::string, std::map<std::string, int, std::less<>>, std::less<>> _choices;
};

}  // namespace velmora::game
