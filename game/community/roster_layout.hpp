#pragma once
// RosterLayout: where the party roster and the hero roster stand at the top left of the HUD.
// They stack in one column under the top margin while they fit above the chat panel; a roster
// that would reach down into the chat starts a column of its own right of the chat instead, so
// that long rosters never cover the chat log. Pure: the rosters feed it their sizes each frame.
#include <optional>

#include "engine/math/rect.hpp"

namespace velmora::engine {
class Node;
}

namespace velmora::game {

class RosterLayout {
public:
    static constexpr double LEFT = 16.0;
    static constexpr double TOP = 40.0;
    static constexpr double GAP = 8.0;
    // The hero roster's node name (the HUD's column of hero cards).
    static constexpr const char* HERO_ROSTER = "HeroRoster";

    struct Places {
        engine::Vec2 party;
        engine::Vec2 heroes;
    };

    // Sizes of the shown rosters (nullopt: hidden); the chat's rectangle in the same parent,
    // or nullopt when there is no chat to keep clear of.
    static Places place(std::optional<engine::Vec2> party, std::optional<engine::Vec2> heroes,
                        std::optional<engine::Rect> chat);

    // Reads the rosters and the chat panel among `hud`'s children.
    static Places place_in(const engine::Node& hud);
};

}  // namespace velmora::game
