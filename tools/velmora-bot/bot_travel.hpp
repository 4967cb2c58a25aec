#pragma once
// BotTravel: the bot's walk over the world's zone graph. Made by the bot's main from its
// flags; `frame` runs once a frame while the bot plays. Headless client only; it walks to
// each exit and asks for the journey as the exit's "board" answer would.
//
//   --walk-world   from the zone it stands in, takes every exit of every zone it reaches,
//                  depth first, each way once, and comes back the way it came; prints
//                  "sortie : ZONE -> DESTINATION (EXIT)" when it asks, then
//                  "zone : ZONE, arrivée (X, Y) dans le contour" (or "HORS DU CONTOUR"),
//                  "refusé : EXIT" for a refused journey, and at the end
//                  "monde parcouru : N zones, M sorties"
//   --travik=KEY,KEY...  walks to the nearest teleport totem and asks for each Travik journey
//                  in turn ("travik : KEY"), 3 s apart; prints "zone : ZONE" after each change
//   --ferry=NAME   walks to the ferryman NAME and asks for its first crossing ("passeur : NAME")
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/command_line.hpp"

namespace velmora::game {

class NetworkManager;
class PlayerCharacter;

class BotTravel {
public:
    // How close the avatar walks to the exit's keeper before it asks.
    static constexpr double ASK_DISTANCE = 90.0;
    // A journey not done in this time counts as refused.
    static constexpr double ARRIVAL_WAIT = 20.0;

    BotTravel(NetworkManager& network, const engine::CommandLine& args);

    void frame(double delta);
    bool active() const { return _active || !_travik.empty() || _ferry; }
    bool finished() const { return _finished; }

private:
    struct Stop {
        std::string zone;
        std::vector<std::string> exits;  // node names still to take
        std::string back;                // the exit back to the zone before (empty at the start)
    };
    // The exits of the scene shown: node name and full destination zone path.
    std::vector<std::pair<std::string, std::string>> exits_here(PlayerCharacter& avatar) const;
    void arrived(PlayerCharacter& avatar);
    void take(PlayerCharacter& avatar, const std::string& exit);

    // The Travik journeys and the ferry crossing asked for by the flags.
    void ask_journeys(PlayerCharacter& avatar, double delta);

    NetworkManager& _network;
    bool _active = false;
    std::vector<std::string> _travik;
    std::optional<std::string> _ferry;
    std::string _last_zone;
    double _since_journey = 0.0;
    bool _finished = false;
    std::vector<Stop> _stack;
    std::set<std::string> _visited;
    std::string _walking_to;  // exit node name, while walking
    std::string _expected;    // destination zone, while waiting for the journey
    std::string _came_from;
    // The journey under way goes back to the zone on top of the stack.
    bool _returning = false;
    double _waited = 0.0;
    int _legs = 0;
};

}  // namespace velmora::game
