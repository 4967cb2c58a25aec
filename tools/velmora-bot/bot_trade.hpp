#pragma once
// BotTrade: a bot trading with another player. It finds the player by name in the social
// list and asks for a trade, or accepts the requests it gets; once the trade is open it
// offers what its flags name, declares itself ready a second after its offer went out (and
// again after any reset), may change its offer once the partner is ready, or leave the game
// in the middle; it tells every message of the trade and, at the end, its bag. Made by the
// bot's main from its flags; `frame` runs once a frame while the bot plays. Headless client.
//
//   --trade-with=NAME       ask NAME for a trade
//   --accept-trades         accept every trade request
//   --offer=TEMPLATE:N      offer N of a bag entry of TEMPLATE
//   --offer-sivres=N        offer N sivres
//   --change-offer          once the partner is ready, offer one sivre more (both must agree anew)
//   --quit-in-trade         leave the game 2 s after the trade opened
#include <optional>
#include <string>

#include "engine/core/command_line.hpp"

namespace velmora::game {

class NetworkManager;
class PlayerCharacter;
class TradeManager;

class BotTrade {
public:
    BotTrade(NetworkManager& network, const engine::CommandLine& args);
    void frame(PlayerCharacter& avatar, double seconds);
    // The bot asked to leave in the middle of a trade, or its trade is over and it asked one.
    bool finished() const { return _finished; }

private:
    void send_offer(PlayerCharacter& avatar);
    void tell_bag(PlayerCharacter& avatar) const;

    NetworkManager& _network;
    TradeManager* _trades = nullptr;
    std::optional<std::string> _with;
    std::optional<std::string> _offer;
    int64_t _sivres = 0;
    bool _accept = false;
    bool _change = false;
    bool _quit = false;
    bool _changed = false;
    bool _finished = false;
    bool _ended = false;
    bool _started = false;
    bool _own_ready = false;
    bool _partner_ready = false;
    bool _offer_due = false;
    double _now = 0.0;
    double _next_ask = 2.0;
    double _opened_at = -1.0;
    double _ready_at = -1.0;
    int _partner = -1;
};

}  // namespace velmora::game
