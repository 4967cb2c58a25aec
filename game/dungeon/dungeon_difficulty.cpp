/*
 * Turns a dungeon level into the multipliers for health, damage and reward, and remembers the
 * level chosen per instance key and dungeon. The multipliers take the level as given; set_choice
 * clamps before it stores, so what choice returns is always within range.
 */
#include "game/dungeon/dungeon_difficulty.hpp"

#include <algorithm>
#include <cstdint>

namespace velmora::game {

namespace {

// Linear on both sides of a neutral 1.0: level 5 with a step of 0.25 gives 2.0, level -10 with an
// easy step of 0.07 gives 0.3. The floor at 0 keeps a steeper easy step or an unclamped level from
// turning the factor negative.
double factor(int difficulty, double step, double easy_step) {
    if (difficulty >= 1) return 1.0 + step * (difficulty - 1);
    if (difficulty == 0) return 1.0;
    return std::max(0.0, 1.0 - easy_step * -difficulty);
}

}  // namespace

int DungeonDifficulty::clamp_difficulty(int64_t difficulty) {
    if (difficulty == 0) return 1;
    return static_cast<int>(std::clamp<int64_t>(difficulty, DIFFICULTY_MIN, DIFFICULTY_MAX));
}

double DungeonDifficulty::difficulty_hp_multiplier(int difficulty) {
    return factor(difficulty, DIFFICULTY_HP_STEP, DIFFICULTY_HP_EASY_STEP);
}

double DungeonDifficulty::difficulty_damage_multiplier(int difficulty) {
    return factor(difficulty, DIFFICULTY_DAMAGE_STEP, DIFFICULTY_DAMAGE_EASY_STEP);
}

double DungeonDifficulty::difficulty_reward_multiplier(int difficulty) {
    return factor(difficulty, DIFFICULTY_REWARD_STEP, DIFFICULTY_REWARD_EASY_STEP);
}

int DungeonDifficulty::choice(std::string_view instance_key, std::string_view dungeon) const {
    auto key = _choices.find(instance_key);
    if (key == _choices.end()) return 1;
    auto level = key->second.find(dungeon);
    return level == key->second.end() ? 1 : level->second;
}

int DungeonDifficulty::set_choice(const std::string& instance_key, const std::string& dungeon, int64_t level) {
    const int clamped = clamp_difficulty(level);
    _choices[instance_key][dungeon] = clamped;
    return clamped;
}

void DungeonDifficulty::forget(std::string_view instance_key) {
    if (auto it = _choices.find(instance_key); it != _choices.end()) _choices.erase(it);
}

}  // namespace velmora::game
