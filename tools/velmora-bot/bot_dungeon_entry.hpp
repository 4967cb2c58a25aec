#pragma once
// BotDungeonEntry: the bot's way into a dungeon and the cue of its chat lines. Made by the
// bot's main from its flags; `frame` runs once a frame while the bot plays. Headless client
// only; it drives the gatekeeper as a player's click would.
//
//   --use-key=NPC   walks up to the gatekeeper of that node name and hands it its keys
//                   ("clé donnée : NPC"); once the server let it into the dungeon, prints
//                   "entré : ZONE" with the instance zone path, then "monstres : N dans ZONE"
//                   whenever the number of monsters it is shown in its zone changes
//                   (with --invite or --accept-invites, once its party has formed)
//   --difficulty=N  before entering, chooses level N in the gatekeeper's entry window
//                   ("difficulté : N" once the window shows the level it will enter at)
//   --chat-when=FILE  the chat lines wait until FILE exists (a test's cue)
//   --charge        once inside, walks up to the nearest living monster, then the next
//                   (with --cast it fights its way through; alone it only draws them);
//                   "sorti : ZONE" once the avatar stands outside the dungeon again
//   --records       asks the server's dungeon ranking once the avatar is in the world and
//                   prints "record : KEY CATEGORY MS NAMES" per ranked entry, then
//                   "records : N"
#include <optional>
#include <string>

#include "engine/core/command_line.hpp"

namespace velmora::game {

class NetworkManager;
class PlayerCharacter;

class BotDungeonEntry {
public:
    // How close the avatar walks to the gatekeeper's feet before it talks.
    static constexpr double TALK_DISTANCE = 90.0;

    BotDungeonEntry(NetworkManager& network, const engine::CommandLine& args);

    void frame();
    // The chat lines may go: inside the dungeon when one was asked, and after the cue.
    bool chat_may_start() const;

private:
    void watch_inside(PlayerCharacter& avatar);
    void charge(PlayerCharacter& avatar);
    void ask_records(PlayerCharacter& avatar);

    NetworkManager& _network;
    int _seen = -1;
    std::optional<std::string> _gatekeeper;
    std::optional<std::string> _cue_file;
    std::optional<int> _difficulty;
    bool _asked_level = false;
    bool _wait_party = false;
    bool _told_level = false;
    bool _key_given = false;
    bool _entered = false;
    bool _charge = false;
    bool _left_told = false;
    bool _records = false;
    bool _records_asked = false;
};

}  // namespace velmora::game
