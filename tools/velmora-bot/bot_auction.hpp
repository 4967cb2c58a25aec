#pragma once
// BotAuction: a playing bot at the auction house (--auction=STEPS). It walks its avatar up
// to the nearest auction-house character of its zone and runs each step once the answer to
// the previous one has come, telling what the server answers:
//
//   "hdv recherche : TEXT -> N modèles (T1 T2 ...)"   a summary for a search text
//   "hdv offres : TEMPLATE -> N"                      a browse of one template
//   "hdv mes ventes : N"                              the account's own listings
//   "hdv ok : TEXT" / "hdv refus : TEXT"              the result of a sale, purchase, withdrawal
//   "hdv impossible : STEP" / "hdv sans réponse : STEP"
//
// Steps (comma-separated): sell:TEMPLATE:QUANTITY:PRICE, search:TEXT, buy:TEMPLATE (the
// cheapest offer of another account), cancel:TEMPLATE (an own listing of it), mine. It is
// done after the last step's answer. Made by the bot's main from its flags; `frame` runs once
// a frame while the bot plays. Headless client.
#include <string>
#include <vector>

#include "engine/core/command_line.hpp"
#include "engine/core/variant.hpp"

namespace velmora::game {

class AuctionHouse;
class NetworkManager;
class PlayerCharacter;

class BotAuction {
public:
    static constexpr double ANSWER_WAIT = 4.0;
    // Past the server's interval between two queries.
    static constexpr double STEP_GAP = 1.2;

    BotAuction(NetworkManager& network, const engine::CommandLine& args);

    bool active() const { return _on; }
    bool finished() const { return _on && _done; }
    void frame(PlayerCharacter& avatar, double delta);

private:
    bool send(PlayerCharacter& avatar, const std::string& step);
    void answered();

    NetworkManager& _network;
    AuctionHouse* _house = nullptr;
    std::vector<std::string> _steps;
    size_t _next = 0;
    std::string _step;
    bool _on = false;
    bool _arrived = false;
    bool _waiting = false;
    bool _done = false;
    double _waited = 0.0;
    double _gap = 0.0;
};

}  // namespace velmora::game
