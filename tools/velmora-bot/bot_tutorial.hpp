#pragma once
// BotTutorial: the bot plays a new character's tutorial as a player would. Made by the bot's
// main from its flags; `frame` runs once a frame while the bot plays. Headless client only;
// it sends the tutorial's actions through the network manager's road, walks, wears and drinks
// through the avatar's and the inventory's own requests, and reads only the state the server
// pushes. The killing is the bot's --cast (give --cast=0 with it).
//
//   --tutorial   "start", then to the guide and "talk_guide", the sword worn, the spells on
//                the bar, to the training monster and then to the piece it dropped, the
//                piece worn, a potion drunk, three monsters hunted, the road to Morbel, and
//                the five places of Morbel; prints "tutoriel : étape S, n N, visites [...]"
//                at each change the server pushes and "tutoriel fini" at the end
#include <cstdint>
#include <string>

#include "engine/core/command_line.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::game {

class NetworkManager;
class PlayerCharacter;

class BotTutorial {
public:
    static constexpr double NEAR = 110.0;
    // Seconds between two asks of the same kind (the server's answer comes first).
    static constexpr double ASK_EVERY = 1.5;

    BotTutorial(NetworkManager& network, const engine::CommandLine& args);

    void frame(double delta);
    bool active() const { return _active; }
    bool finished() const { return _finished; }

private:
    // Walks toward a point; true once within NEAR of it.
    bool walk_near(PlayerCharacter& avatar, engine::Vec2 point, double near = NEAR);
    bool may_ask();
    void play(PlayerCharacter& avatar, int step);

    NetworkManager& _network;
    bool _active = false;
    bool _finished = false;
    std::string _shown;
    double _since_ask = ASK_EVERY;
};

}  // namespace velmora::game
