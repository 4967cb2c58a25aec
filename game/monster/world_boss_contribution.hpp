#pragma once
// WorldBossContribution: what each peer did in the current world boss fight. Damage
// counts once, healing twice; a peer whose score reaches a share of the boss's maximum
// vitality is a winner at the kill. Owned by WorldBoss on the authority, main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velmora::game {

class WorldBossContribution {
public:
    static constexpr double MIN_FRACTION = 0.005;
    static constexpr double HEAL_WEIGHT = 2.0;

    // Adds a credited deed; true when it was damage (engagement counts damage only).
    bool add(int64_t peer, const std::string& kind, double amount);
    static bool is_heal(const std::string& kind) { return kind.rfind("heal", 0) == 0; }

    static double threshold(double boss_max_vitality) { return MIN_FRACTION * boss_max_vitality; }
    // Peers at or above the threshold that `eligible` accepts, in rising peer order.
    std::vector<int64_t> winners(double boss_max_vitality, const std::function<bool(int64_t)>& eligible) const;

    double score(int64_t peer) const;
    int count() const { return static_cast<int>(_scores.size()); }
    // Drops the peers that `gone` names (a released character).
    void forget_if(const std::function<bool(int64_t)>& gone);
    void clear() { _scores.clear(); }

private:
    std::map<int64_t, double> _scores;
};

}  // namespace velmora::game
