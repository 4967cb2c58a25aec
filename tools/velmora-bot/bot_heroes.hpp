#pragma once
// BotHeroes: the bot's hero team. Made by the bot's main from its flags; `frame` runs once a
// frame while the bot plays. Headless client only; it commands the heroes as the order
// keys would, through the hero manager's requests, and tells what the owner's mirrors and
// the heroes' replicas show.
//
//   --heroes=ID[,ID]  the hero ids the claim of --claim brings along (the team picker's choice)
//   --hero-orders     once the heroes stand, gives in turn a hold order at a point beside the
//                     leader, a follow order, the next stance for hero 0 and an assist order,
//                     telling each one as the mirror confirms it ("ordre : SLOT ORDER",
//                     "posture : SLOT STANCE"), then "ordres faits"
//   Whenever heroes are asked: "héros : SLOT NAME STANCE" once per hero, "formation : SLOT
//   D px" every 2 s (distance to the leader), "héros K.O. : SLOT" and "héros relevé : SLOT",
//   "zone des héros : ZONE" when the replicas follow the leader into another zone.
#include <map>
#include <string>
#include <vector>

#include "engine/core/command_line.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::game {

class NetworkManager;

class BotHeroes {
public:
    static constexpr double STEP_SECONDS = 2.0;
    static constexpr double FORMATION_REPORT_SECONDS = 2.0;

    BotHeroes(NetworkManager& network, const engine::CommandLine& args);

    // The ids of --heroes, at most a few.
    const std::vector<std::string>& hero_ids() const { return _ids; }
    void frame(double delta);
    bool finished() const { return _orders && _step >= 5; }

private:
    void report();
    void give_orders();

    NetworkManager& _network;
    std::vector<std::string> _ids;
    bool _orders = false;
    int _step = 0;
    double _since_step = 0.0;
    double _since_report = 0.0;
    std::string _waiting_for;
    int _waiting_slot = -1;
    std::string _waiting_key;
    std::map<int, bool> _told;
    std::map<int, bool> _ko;
    std::map<int, std::string> _order;
    std::string _hero_zone;
};

}  // namespace velmora::game
