#include "tools/velmora-bot/bot_dungeon_entry.hpp"

#include <cstdio>
#include <filesystem>

#include "engine/core/node_tree.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/dungeon/keyed_entrance.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/interactable.hpp"
#include "game/player/player_character.hpp"
#include "game/zone/zone_loader.hpp"
#include "tools/velmora-bot/bot_say.hpp"

namespace velmora::game {

BotDungeonEntry::BotDungeonEntry(NetworkManager& network, const engine::CommandLine& args)
    : _network(network), _gatekeeper(args.last_value("--use-key")), _cue_file(args.last_value("--chat-when")) {}

bool BotDungeonEntry::chat_may_start() const {
    if (_gatekeeper && !_entered) return false;
    return !_cue_file || std::filesystem::exists(*_cue_file);
}

void BotDungeonEntry::frame() {
    if (!_gatekeeper || _entered) return;
    auto* avatar = dynamic_cast<PlayerCharacter*>(_network.local_player.get());
    if (!avatar || !avatar->tree() || ZoneLoader::running_screen()) return;
    if (_key_given) {
        if (!DungeonManager::is_dungeon_zone(avatar->current_zone)) return;
        _entered = true;
        bot_say("entré : " + avatar->current_zone);
        return;
    }
    engine::WorldNode* keeper = nullptr;
    for (engine::Node* npc : avatar->tree()->nodes_in_group(KeyedEntrance::GROUP))
        if (npc->name() == *_gatekeeper) keeper = dynamic_cast<engine::WorldNode*>(npc);
    auto* talk = dynamic_cast<Interactable*>(keeper);
    if (!keeper || !talk) return;
    const engine::Vec2 feet = keeper->global_position();
    AvatarWalker& walker = avatar->walker();
    if (avatar->global_position().distance_to(feet) > TALK_DISTANCE) {
        if (!walker.moving) walker.walk_to(feet);
        return;
    }
    walker.stop();
    talk->interact(*avatar);
    _key_given = true;
    bot_say("clé donnée : " + *_gatekeeper);
}

}  // namespace velmora::game
