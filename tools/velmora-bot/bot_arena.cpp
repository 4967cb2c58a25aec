/*
 * Takes the avatar through one arena run as a chain of flags that frame sets and never clears:
 * _token_given, _inside, _start_asked, then _out, after which it does nothing. npc_of finds the
 * character to talk to, reach brings the avatar to it over several frames, and the request goes to
 * ArenaManager on the frame reach returns true. Entering and leaving are read from the avatar's
 * current_zone, not from a reply.
 */
#include "tools/velmora-bot/bot_arena.hpp"

#include "engine/core/node_tree.hpp"
#include "game/community/party_manager.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/player_character.hpp"
#include "game/world/arena_manager.hpp"
#include "game/world/arena_npc.hpp"
#include "game/zone/zone_loader.hpp"
#include "tools/velmora-bot/bot_say.hpp"

namespace velmora::game {

BotArena::BotArena(NetworkManager& network, const engine::CommandLine& args)
    : _network(network),
      _on(args.has("--arena")),
      _start(args.has("--arena-start")),
      _wait_party(args.has("--invite") || args.has("--accept-invites")) {}

// With entrance true, both the ENTRANCE mode and the name must match; with false, the first
// character of another mode is returned, whatever its name.
ArenaNpc* BotArena::npc_of(PlayerCharacter& avatar, bool entrance) const {
    for (engine::Node* node : avatar.tree()->nodes_in_group(ArenaNpc::GROUP))
        if (auto* npc = dynamic_cast<ArenaNpc*>(node);
            npc && (npc->mode == ArenaNpc::Mode::ENTRANCE) == entrance && (!entrance || npc->name() == ENTRANCE))
            return npc;
    return nullptr;
}

bool BotArena::reach(PlayerCharacter& avatar, ArenaNpc& npc) {
    AvatarWalker& walker = avatar.walker();
    if (avatar.global_position().distance_to(npc.global_position()) > TALK_DISTANCE) {
        if (!walker.moving) walker.walk_to(npc.global_position());
        return false;
    }
    walker.stop();
    return true;
}

// The tuple holds phase, wave and cleared: going from 3 to 4 cleared within wave 2 prints one
// line, and the next frames stay silent until a value changes.
void BotArena::watch_line(const ArenaManager& arena) {
    const auto info = arena.local_info();
    if (!info) return;
    const std::tuple<int, int, int> now{static_cast<int>(info->phase), info->wave, info->cleared};
    if (now == _shown) return;
    _shown = now;
    bot_say("arène : " + arena.hud_text());
}

void BotArena::frame() {
    if (!_on || _out) return;
    auto* avatar = dynamic_cast<PlayerCharacter*>(_network.local_player.get());
    if (!avatar || !avatar->tree() || ZoneLoader::running_screen()) return;
    DungeonManager* dungeons = DungeonManager::of(avatar);
    auto* arena = dungeons ? dynamic_cast<ArenaManager*>(dungeons->find_child(ArenaManager::NODE_NAME)) : nullptr;
    if (!arena) return;
    const bool in_arena = DungeonManager::is_arena_zone(avatar->current_zone);
    if (!_inside) {
        if (in_arena) {
            _inside = true;
            bot_say("entré : " + avatar->current_zone);
            return;
        }
        // A bot that forms a party goes in with it: the party's key names the arena.
        if (_wait_party)
            if (const PartyManager* parties = PartyManager::of(avatar); !parties || parties->my_group_id < 0) return;
        // Once the token is given the lookup is skipped, so the pass is not requested again while
        // the zone change is awaited.
        ArenaNpc* entrance = _token_given ? nullptr : npc_of(*avatar, true);
        if (entrance && reach(*avatar, *entrance)) {
            arena->request_pass(*entrance);
            _token_given = true;
            bot_say(std::string("jeton donné : ") + ENTRANCE);
        }
        return;
    }
    if (!in_arena) {
        _out = true;
        bot_say("sorti : " + avatar->current_zone);
        return;
    }
    watch_line(*arena);
    if (!_start || _start_asked) return;
    ArenaNpc* master = npc_of(*avatar, false);
    // The order of the tests matters: reach moves the avatar, so it comes last and the bot sets
    // out for the master only while the local phase is WAITING.
    if (master && arena->local_phase() == static_cast<int>(ArenaManager::Phase::WAITING) && reach(*avatar, *master)) {
        arena->request_start();
        _start_asked = true;
        bot_say("vagues demandées");
    }
}

}  // namespace velmora::game
