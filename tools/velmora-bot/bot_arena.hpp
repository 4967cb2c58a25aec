#pragma once
// BotArena: the bot's road through the arena. Made by the bot's main from its flags; `frame`
// runs once a frame while the bot plays. Headless client only; it asks what the arena
// characters' dialogues ask (the pass, the start), as a player's choice would.
//
//   --arena         walks up to the arena entrance of Morbel and hands it a token ("jeton
//                   donné : NPC"); once in, prints "entré : ZONE", then "arène : TEXT" with
//                   the HUD's arena line whenever its phase, wave or count changes, and
//                   "sorti : ZONE" once the run sent it back to town (the bot then leaves)
//                   (with --invite or --accept-invites, once its party has formed)
//   --arena-start   with --arena, walks up to the arena master and asks it to start the waves
//                   ("vagues demandées")
#include <string>
#include <tuple>

#include "engine/core/command_line.hpp"

namespace velmora::game {

class ArenaManager;
class ArenaNpc;
class NetworkManager;
class PlayerCharacter;

class BotArena {
public:
    static constexpr double TALK_DISTANCE = 90.0;
    static constexpr const char* ENTRANCE = "Orsinel_arene";

    BotArena(NetworkManager& network, const engine::CommandLine& args);

    void frame();
    bool active() const { return _on; }
    bool finished() const { return _out; }
    // Walking to an arena character: the other walks (--approach) wait.
    bool holds_walk() const { return _on && !_out && (!_inside || (_start && !_start_asked)); }

private:
    ArenaNpc* npc_of(PlayerCharacter& avatar, bool entrance) const;
    // Walks toward the character; true once close enough to talk.
    bool reach(PlayerCharacter& avatar, ArenaNpc& npc);
    void watch_line(const ArenaManager& arena);

    NetworkManager& _network;
    bool _on = false;
    bool _start = false;
    bool _wait_party = false;
    bool _token_given = false;
    bool _inside = false;
    bool _start_asked = false;
    bool _out = false;
    std::tuple<int, int, int> _shown{-2, -1, -1};
};

}  // namespace velmora::game
