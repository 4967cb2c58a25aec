#pragma once
// BotDamageMeter: "/dps" in a bot. The chat panel's own damage meter, fed by the combat
// reports the server sends this client, armed once the avatar stands in its zone; every line
// it writes is printed without its colour tags. Made by the bot's main from its flags;
// `frame` runs once a frame while the bot plays. Headless client only.
//
//   --dps=SECONDS   "dps : LINE" for each line of the meter (the arming line, the report)
#include <optional>
#include <string>

#include "engine/core/command_line.hpp"
#include "game/community/damage_meter.hpp"

namespace velmora::game {

class NetworkManager;

class BotDamageMeter {
public:
    BotDamageMeter(NetworkManager& network, const engine::CommandLine& args);

    // `seconds` is the time the bot has played.
    void frame(double seconds);

private:
    std::optional<std::string> _length;
    DamageMeter _meter;
    bool _armed = false;
    double _now = 0.0;
    // The pending end of the meter's timer: when, and for which measure.
    std::optional<std::pair<double, int>> _timer;
};

}  // namespace velmora::game
