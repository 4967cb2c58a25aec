#pragma once
// BotApproach: the bot walks up to the nearest living monster of its zone and stays by it,
// so that its casts (--cast) reach. Made by the bot's main from its flag; `frame` runs once a
// frame while the bot plays. Headless client only.
//
//   --approach      "approche : NAME" each time it heads for another monster
#include <string>

#include "engine/core/command_line.hpp"

namespace velmora::game {

class NetworkManager;

class BotApproach {
public:
    // Close enough for every spell of the class books.
    static constexpr double NEAR_ENOUGH = 120.0;

    BotApproach(NetworkManager& network, const engine::CommandLine& args);

    void frame();

private:
    NetworkManager& _network;
    bool _on = false;
    std::string _prey;
};

}  // namespace velmora::game
