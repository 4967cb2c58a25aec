#pragma once
// BotStateWatch: what a playing bot tells of the avatars' state, one line per change, so a
// test run against the real server can compare what the owner holds with what another
// client sees. Made by the bot's main from its flags; `frame` runs once a frame while the
// bot plays. Headless client only.
//
//   --watch-state   "moi : ..." for the own avatar (bag uids, sivres, titles, paragon level,
//                   emblem tier) and "vu : NAME ..." for every other avatar in sight (title,
//                   plate emblem tier, what of its bag and equipment this client holds);
//                   "mort : NAME à X,Y" when an avatar it shows dies and "réapparu : NAME à
//                   X,Y après S s" when the server's word brings it back, its own or another
//   --until-respawn  with --watch-state: done once an avatar it shows came back from death
//   --equip=SLOT:TEMPLATE  once the bag holds an item of that template, asks to wear it in
//                   SLOT; "équipé : SLOT UID" when the server's answer shows it worn
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "engine/core/command_line.hpp"

namespace velmora::game {

class NetworkManager;
class PlayerCharacter;

class BotStateWatch {
public:
    BotStateWatch(NetworkManager& network, const engine::CommandLine& args);

    bool active() const { return _watch || _equip_slot; }
    void frame();
    // Asked to stop at a respawn, and one was seen.
    bool finished() const { return _until_respawn && _respawn_seen; }

private:
    std::string own_line(const PlayerCharacter& avatar) const;
    std::string seen_line(const PlayerCharacter& avatar) const;
    void try_equip(PlayerCharacter& avatar);
    // The death and respawn lines of one avatar shown here.
    void watch_life(const PlayerCharacter& avatar);

    NetworkManager& _network;
    bool _watch = false;
    bool _until_respawn = false;
    bool _respawn_seen = false;
    std::optional<std::string> _equip_slot;
    std::string _equip_template;
    bool _equip_asked = false;
    bool _equip_told = false;
    std::string _own_said;
    std::map<std::string, std::string> _seen_said;
    // Node name to when it was seen dying.
    std::map<std::string, std::chrono::steady_clock::time_point> _dead_since;
};

}  // namespace velmora::game
