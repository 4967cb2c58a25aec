#pragma once
// One entry of a unit's active buff table. On the authority it holds what the buff added
// ("amounts", taken back when it ends) and when its last change was reported; on a client
// it is a mirror for display ("amounts" empty, "display_amounts" and "malus" filled from
// the owner's private state or a boss status). Owned by CharacterStats, every peer.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/data/spell_data.hpp"

namespace velmora::game {

using StatAmounts = std::vector<std::pair<std::string, double>>;

struct ActiveBuff {
    SpellRef spell;
    double remaining = 0.0;
    StatAmounts amounts;
    int64_t synced_msec = 0;
    StatAmounts display_amounts;
    bool malus = false;
};

}  // namespace velmora::game
