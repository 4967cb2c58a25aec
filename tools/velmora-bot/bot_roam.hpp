#pragma once
// BotRoam: the bot keeps walking while it plays, from one point to another drawn at random
// within a radius of where its avatar appeared, as players spread over a zone do; a load
// driver uses it for a crowded zone where everyone moves (with --cast it casts as it goes).
// Made by the bot's main from its flag; `frame` runs once a frame while the bot plays.
// Headless client only.
//
//   --roam=RADIUS   walks on, within RADIUS pixels of the arrival point
#include "engine/core/command_line.hpp"
#include "engine/core/random.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::game {

class NetworkManager;

class BotRoam {
public:
    BotRoam(NetworkManager& network, const engine::CommandLine& args);

    // `arrival`: where the avatar appeared in its zone.
    void frame(engine::Vec2 arrival);

private:
    NetworkManager& _network;
    double _radius = 0.0;
    engine::Random _random;
    bool _seeded = false;
};

}  // namespace velmora::game
