#include "tools/velmora-bot/bot_dungeon_entry.hpp"

#include <cstdio>
#include <filesystem>

#include "engine/core/node_tree.hpp"
#include "engine/ui/ui_button.hpp"
#include "game/community/party_manager.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/dungeon/keyed_entrance.hpp"
#include "game/hud/dungeon_entry_menu.hpp"
#include "game/hud/hud.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_entity.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/interactable.hpp"
#include "game/player/player_character.hpp"
#include "game/zone/zone_loader.hpp"
#include "tools/velmora-bot/bot_say.hpp"

namespace velmora::game {

BotDungeonEntry::BotDungeonEntry(NetworkManager& network, const engine::CommandLine& args)
    : _network(network), _gatekeeper(args.last_value("--use-key")), _cue_file(args.last_value("--chat-when")) {
    _wait_party = args.has("--invite") || args.has("--accept-invites");
    if (auto level = args.last_value("--difficulty")) {
        char* end = nullptr;
        const long value = std::strtol(level->c_str(), &end, 10);
        if (end && *end == '\0' && value >= DungeonDifficulty::DIFFICULTY_MIN &&
            value <= DungeonDifficulty::DIFFICULTY_MAX)
            _difficulty = DungeonDifficulty::clamp_difficulty(value);
    }
}

bool BotDungeonEntry::chat_may_start() const {
    if (_gatekeeper && !_entered) return false;
    return !_cue_file || std::filesystem::exists(*_cue_file);
}

void BotDungeonEntry::watch_inside(PlayerCharacter& avatar) {
    // The monsters this client is shown in its zone: only its own instance's.
    int seen = 0;
    for (engine::Node* unit : avatar.tree()->nodes_in_group("enemies"))
        if (const ZoneEntity* e = ZoneEntity::of(unit); e && e->current_zone == avatar.current_zone) ++seen;
    if (seen != _seen) {
        _seen = seen;
        bot_say("monstres : " + std::to_string(seen) + " dans " + avatar.current_zone);
    }
}

void BotDungeonEntry::frame() {
    if (!_gatekeeper) return;
    auto* avatar = dynamic_cast<PlayerCharacter*>(_network.local_player.get());
    if (!avatar || !avatar->tree() || ZoneLoader::running_screen()) return;
    if (_entered) {
        if (DungeonManager::is_dungeon_zone(avatar->current_zone)) watch_inside(*avatar);
        return;
    }
    // A bot that forms a party goes in with it: the party's key names the instance.
    if (_wait_party && !_key_given) {
        const PartyManager* parties = PartyManager::of(avatar);
        if (!parties || parties->my_group_id < 0) return;
    }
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
    // The gatekeeper opens its entry window: the bot reads it as a player would, picks its
    // level once the server's state came, and presses "Entrer" when it is enabled.
    HUD* hud = HUD::of(*avatar->tree());
    auto* menu = hud ? dynamic_cast<DungeonEntryMenu*>(hud->find_child(DungeonEntryMenu::NODE_NAME)) : nullptr;
    if (!menu || !menu->is_open()) {
        talk->interact(*avatar);
        return;
    }
    if (!menu->state_known()) return;
    if (_difficulty && menu->shown_difficulty() != *_difficulty) {
        if (!menu->can_choose() || _asked_level) return;
        _asked_level = true;
        const std::vector<int> levels = DungeonEntryMenu::levels();
        for (size_t i = 0; i < levels.size(); ++i)
            if (levels[i] == *_difficulty) menu->level_buttons()[i]->pressed.emit();
        return;
    }
    if (!_told_level) {
        _told_level = true;
        bot_say("difficulté : " + std::to_string(menu->shown_difficulty()) +
                (menu->locked() ? " (instance en cours)" : ""));
    }
    engine::UiButton* enter = menu->enter_button();
    if (!enter || enter->is_disabled()) return;
    enter->pressed.emit();
    _key_given = true;
    bot_say("clé donnée : " + *_gatekeeper);
}

}  // namespace velmora::game
