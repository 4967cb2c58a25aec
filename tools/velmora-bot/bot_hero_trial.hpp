#pragma once
// BotHeroTrial: an administrator's bot puts its hero team through a knock-out, a revive and a
// zone change with the server's own administration commands. Made by the bot's main from its
// flags; `frame` runs once a frame while the bot plays. Headless client only; BotHeroes tells
// what the mirrors and the replicas show ("héros K.O.", "héros relevé", "zone des héros").
//
//   --hero-trial=MONSTER,ZONE  once the heroes stand, "/spawn MONSTER 6" beside the leader;
//                  when a hero's mirror shows it knocked out, "/killall"; when every hero is
//                  up again, "/tpzone ZONE"; when the heroes' replicas stand in the leader's
//                  new zone, "épreuve des héros faite" and the bot leaves. Each step prints
//                  "épreuve : COMMAND"; a step not reached in time prints "épreuve arrêtée : STEP".
#include <string>

#include "engine/core/command_line.hpp"

namespace velmora::game {

class NetworkManager;

class BotHeroTrial {
public:
    // The fight, the revive (ten seconds out of combat) and the journey each get this long.
    static constexpr double STEP_WAIT = 60.0;
    static constexpr int MONSTERS = 6;

    BotHeroTrial(NetworkManager& network, const engine::CommandLine& args);

    bool active() const { return !_monster.empty(); }
    void frame(double delta);
    bool finished() const { return _step >= DONE; }

private:
    enum Step { START, FIGHT, DOWN, JOURNEY, DONE };
    void send(const std::string& line);
    void give_up(const char* step);

    NetworkManager& _network;
    std::string _monster;
    std::string _zone;
    int _step = START;
    double _waited = 0.0;
    std::string _leader_zone;
};

}  // namespace velmora::game
