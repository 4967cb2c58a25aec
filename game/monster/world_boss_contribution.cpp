/*
 * Sums a weighted score per peer as deeds come in, then compares each sum with a share of the
 * boss's vitality.
 */
#include "game/monster/world_boss_contribution.hpp"

#include <cmath>

namespace velmora::game {

bool WorldBossContribution::add(int64_t peer, const std::string& kind, double amount) {
    // A NaN let into a sum would stay there and make every later comparison with the threshold
    // false.
    if (!std::isfinite(amount) || amount <= 0.0) return false;
    const bool heal = is_heal(kind);
    _scores[peer] += heal ? amount * HEAL_WEIGHT : amount;
    return !heal;
}

std::vector<int64_t> WorldBossContribution::winners(double boss_max_vitality,
                                                    const std::function<bool(int64_t)>& eligible) const {
    const double needed = threshold(boss_max_vitality);
    std::vector<int64_t> out;
    // With 1,000,000 vitality the threshold is 5,000, which 2,500 points of healing reach exactly.
    for (const auto& [peer, score] : _scores)
        if (score >= needed && (!eligible || eligible(peer))) out.push_back(peer);
    return out;
}

double WorldBossContribution::score(int64_t peer) const {
    const auto it = _scores.find(peer);
    return it == _scores.end() ? 0.0 : it->second;
}

void WorldBossContribution::forget_if(const std::function<bool(int64_t)>& gone) {
    std::erase_if(_scores, [&](const auto& entry) { return gone(entry.first); });
}

}  // namespace velmora::game
