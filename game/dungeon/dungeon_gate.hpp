#pragma once
// DungeonGate: what the dungeon rules ask of a dungeon's gatekeeper (a character of group
// "npcs" standing in a zone scene): whether it lets players in or out, and which dungeon it
// keeps. Gatekeeper classes implement it beside their node class; the server finds the one
// a leaving player comes out beside with dynamic_cast (DungeonManager::return_spot). Main
// thread, every peer.
#include <string>

#include "engine/math/vec2.hpp"

namespace velmora::game {

class DungeonGate {
public:
    enum class Mode { DUNGEON_ENTRANCE, DUNGEON_EXIT };
    // Where a player stands on coming out of the dungeon, from the entrance gatekeeper.
    static constexpr engine::Vec2 RETURN_OFFSET{0, 50};

    virtual ~DungeonGate() = default;
    virtual Mode gate_mode() const = 0;
    // The base zone path of the dungeon it keeps.
    virtual std::string gate_dungeon_scene() const = 0;
};

}  // namespace velmora::game
