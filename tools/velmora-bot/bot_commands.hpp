#pragma once
// BotCommands: a bot that types chat commands, as a player, a moderator or an administrator
// would, and counts the help it is given. The lines go out through the bot's chat queue, a
// little apart, once the avatar is in the world; every answer is printed like any chat line
// ("chat system : ..."), and once the help stops arriving the bot tells how many help lines
// it got ("aide reçue : N lignes"). Made by the bot's main from its flags; headless client.
//
//   --commands=LINE;LINE   the command lines to type, in order ("/aide;/mute Bob 1 spam")
#include <string>
#include <vector>

#include "engine/core/command_line.hpp"

namespace velmora::game {

class NetworkManager;

class BotCommands {
public:
    BotCommands(NetworkManager& network, const engine::CommandLine& args);
    // The command lines, in the order they are typed.
    const std::vector<std::string>& lines() const { return _lines; }
    // `seconds`: the time the bot has played.
    void frame(double seconds);

private:
    std::vector<std::string> _lines;
    int _help_lines = 0;
    double _last_help = -1.0;
    double _now = 0.0;
    bool _help_told = false;
};

}  // namespace velmora::game
