#pragma once
// BotParty: a bot in a party group. It finds a player by name in the social list and
// invites it, accepts the invitations it gets, marks a member and sends a point signal once
// grouped, and tells what its group view receives: the group states, notices, members'
// vitality, marks, signals (with the sound the client plays and the glyph the minimap draws).
// Made by the bot's main from its flags; `frame` runs once a frame while the bot plays.
// Headless client only.
//
//   --invite=NAME        invite the player NAME, found in the social list
//   --accept-invites     accept every invitation
//   --mark=MARK:NAME     once grouped, put MARK on the member NAME
//   --signal=ID          once grouped, send the signal ID 100 px to the right of the avatar
#include <map>
#include <optional>
#include <string>

#include "engine/core/command_line.hpp"
#include "engine/core/variant.hpp"

namespace velmora::game {

class NetworkManager;
class PartyManager;
class PlayerCharacter;

class BotParty {
public:
    BotParty(NetworkManager& network, const engine::CommandLine& args);
    // `seconds`: the time the bot has played.
    void frame(PlayerCharacter& avatar, double seconds);

private:
    std::string name_of(int peer) const;

    NetworkManager& _network;
    PartyManager* _parties = nullptr;
    std::optional<std::string> _invite;
    std::optional<std::string> _mark;
    std::optional<std::string> _signal;
    bool _accept = false;
    double _next_ask = 1.5;
    bool _marked = false;
    bool _signalled = false;
    double _grouped_at = -1.0;
    std::map<int, long> _vitality_told;
    std::map<int, std::string> _marks_told;
    size_t _glyphs_told = 0;
};

}  // namespace velmora::game
