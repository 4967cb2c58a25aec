#pragma once
// BotLoot: the hunt-and-gather of a playing bot (--loot=N). It walks its avatar up to the
// nearest living monster of its zone (the bot's --cast does the killing) and, whenever a
// drop it may take lies in its zone, walks to it and picks it up the way a click on it
// would (the avatar's walk collects on arrival, through the real request). Each pick-up is
// told once the owner's bag or purse shows it, so a test can compare uids and quantities:
//
//   "au sol : TEMPLATE uid=U"            a drop it goes for ("sivres N" for a pile)
//   "ramassé : TEMPLATE uid=U quantité=Q nouveau|empilé"   the bag entry that took it
//   "ramassé : sivres +N"                the purse that took a pile
//   "refusé : TEMPLATE"                  the drop is still there after the server's answer
//   "replacé : X,Y"                      the server put the avatar back (a walk it did not
//                                        believe): the monster or drop gone for is given up
//
// It is done after N items (piles do not count) or a refusal. Made by the bot's main from
// its flags; `frame` runs once a frame while the bot plays. Headless client only.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "engine/core/command_line.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::game {

class GroundItem;
class NetworkManager;
class PlayerCharacter;

class BotLoot {
public:
    // How close to a monster the avatar walks before it stops (its spell then reaches).
    static constexpr double MONSTER_APPROACH = 90.0;
    // Seconds a pick-up may take to show in the bag before the drop counts as refused.
    static constexpr double ANSWER_WAIT = 4.0;
    // A move this long in one frame is no step of the avatar's own walk.
    static constexpr double PUT_BACK_DISTANCE = 100.0;

    BotLoot(NetworkManager& network, const engine::CommandLine& args);

    bool active() const { return _wanted > 0; }
    bool finished() const { return active() && (_picked >= _wanted || _refused); }
    void frame(PlayerCharacter& avatar, double delta);

private:
    struct Held {
        std::string template_path;
        int64_t quantity = 0;
    };
    GroundItem* nearest_drop(PlayerCharacter& avatar) const;
    void approach_monster(PlayerCharacter& avatar);
    // The pick-up in progress shows in the bag or purse: told, and true.
    bool tell_pick_up(PlayerCharacter& avatar);

    NetworkManager& _network;
    int _wanted = 0;
    int _picked = 0;
    bool _refused = false;
    // The drop gone for, what it holds, and the bag and purse as they were then.
    engine::NodeRef<GroundItem> _drop;
    std::string _drop_template;
    int64_t _drop_sivres = 0;
    std::map<int64_t, Held> _bag_before;
    int64_t _sivres_before = 0;
    // The monster walked to, and those given up after the server put the avatar back.
    std::string _prey;
    std::set<std::string> _given_up;
    std::optional<engine::Vec2> _last_position;
    // Drops already gone for: a taken drop may linger here until the server's removal arrives.
    std::set<std::string> _handled;
    bool _going = false;
    double _waited = 0.0;
};

}  // namespace velmora::game
