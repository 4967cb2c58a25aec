#pragma once
// BotBoss: the bot's watch on a world boss. Made by the bot's main from its flag; `frame` runs
// once a frame while the bot plays. Headless client only.
//
//   --boss   "boss en vue : NAME" once a living boss stands in its zone, "boss vaincu" once the
//            server announced its fall, then "expérience après le boss : +N" with what the avatar's total
//            experience grew by within BOSS_XP_WAIT seconds; the bot then leaves. With
//            --approach it fights the boss as its mechanics ask: it stands by the nearest of
//            the boss's other units (its tentacles, which never walk, before its inks), so its
//            casts cut them first, and by the boss itself once none is left
#include <cstdint>

#include "engine/core/command_line.hpp"

namespace velmora::game {

class Monster;
class NetworkManager;
class PlayerCharacter;

class BotBoss {
public:
    static constexpr double BOSS_XP_WAIT = 4.0;
    // The boss's own units stand within this of it; the bot stops this close to its target.
    static constexpr double UNIT_RANGE = 700.0;
    static constexpr double NEAR_ENOUGH = 90.0;
    // What the server's defeat announcement says.
    static constexpr const char* DEFEAT_WORDS = " a été vaincu en ";

    BotBoss(NetworkManager& network, const engine::CommandLine& args);

    void frame(double delta);
    bool active() const { return _on; }
    bool finished() const { return _done; }
    // Fighting a boss in view: the plain walk to the nearest monster (--approach) waits.
    bool holds_walk() const { return _fight && _in_view && !_fallen; }

private:
    int64_t total_xp() const;
    void walk_to_fight(PlayerCharacter& avatar, const Monster& boss);
    Monster* find_boss(const PlayerCharacter& avatar) const;

    NetworkManager& _network;
    bool _on = false;
    bool _fight = false;
    bool _seen = false;
    bool _in_view = false;
    bool _fallen = false;
    bool _done = false;
    double _since_fall = 0.0;
    int64_t _xp_before = 0;
};

}  // namespace velmora::game
