#pragma once
// BotServices: a playing bot's round of the town's service characters (--services=STEPS).
// For each step in turn it walks its avatar up to the nearest character of the step's class
// in its zone, asks for the service through the avatar's inventory as the service window
// would, and tells the server's answer once the bag shows it:
//
//   "service demandé : STEP"             the request is sent
//   "service fait : STEP"                the owner's bag or purse changed
//   "service refusé : STEP (LINE)"       a system or error chat line answered instead
//   "service impossible : STEP"          nothing in the bag fits the step, or no character
//
// Steps (comma-separated): buy:INDEX, craft:INDEX:QUANTITY, smelt:TEMPLATE (every bag item
// of the template), upgrade:GEM, socket:TEMPLATE:GEM, unsocket:TEMPLATE, sacrifice:TEMPLATE
// (the first such item raised by up to five of its copies), reroll:TEMPLATE (its first
// rerollable line), recolor. It is done after the last step. Made by the bot's main from its
// flags; `frame` runs once a frame while the bot plays. Headless client only.
#include <string>
#include <vector>

#include "engine/core/command_line.hpp"

namespace velmora::engine {
class Node;
}

namespace velmora::game {

class NetworkManager;
class PlayerCharacter;

class BotServices {
public:
    // How close the avatar walks to the character's feet before it asks.
    static constexpr double TALK_DISTANCE = 90.0;
    // Seconds an answer may take before the step counts as unanswered.
    static constexpr double ANSWER_WAIT = 4.0;

    BotServices(NetworkManager& network, const engine::CommandLine& args);

    bool active() const { return !_steps.empty(); }
    bool finished() const { return active() && _next >= _steps.size(); }
    void frame(PlayerCharacter& avatar, double delta);

private:
    // Sends the step's request; false when nothing in the bag fits it.
    bool send(PlayerCharacter& avatar, const std::vector<std::string>& parts, engine::Node* npc);
    void end_step(const std::string& line);

    NetworkManager& _network;
    std::vector<std::string> _steps;
    size_t _next = 0;
    bool _waiting = false;
    double _waited = 0.0;
    std::string _before;
    std::string _refusal;
};

}  // namespace velmora::game
