/*
 * Takes the bot's avatar to a gatekeeper, through the entry window and into the dungeon, then
 * reports the monsters it sees there. `frame` is a chain of steps: each call does what the current
 * state allows and returns, and the flags remember what was already done, so a step that can't go
 * on is tried again next frame. The ranking request runs beside this chain and needs no
 * gatekeeper.
 */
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
#include "tools/velmora-bot/bot_targets.hpp"

namespace velmora::game {

BotDungeonEntry::BotDungeonEntry(NetworkManager& network, const engine::CommandLine& args)
    : _network(network), _gatekeeper(args.last_value("--use-key")), _cue_file(args.last_value("--chat-when")) {
    _wait_party = args.has("--invite") || args.has("--accept-invites");
    _charge = args.has("--charge");
    _records = args.has("--records");
    if (auto level = args.last_value("--difficulty")) {
        char* end = nullptr;
        const long value = std::strtol(level->c_str(), &end, 10);
        // The whole value must be a number: "3x" leaves `end` on the 'x' and is ignored, as is a
        // level out of range. `_difficulty` then stays empty and the window's own level is taken.
        if (end && *end == '\0' && value >= DungeonDifficulty::DIFFICULTY_MIN &&
            value <= DungeonDifficulty::DIFFICULTY_MAX)
            _difficulty = DungeonDifficulty::clamp_difficulty(value);
    }
}

// Both conditions must hold when both flags are given: the avatar has entered the dungeon and the
// cue file exists. `_entered` stays set after the avatar leaves, so going out does not hold the
// chat back again.
bool BotDungeonEntry::chat_may_start() const {
    if (_gatekeeper && !_entered) return false;
    return !_cue_file || std::filesystem::exists(*_cue_file);
}

void BotDungeonEntry::watch_inside(PlayerCharacter& avatar) {
    // The monsters this client is shown in its zone: only its own instance's.
    int seen = 0;
    for (engine::Node* unit : avatar.tree()->nodes_in_group("enemies"))
        if (const ZoneEntity* e = ZoneEntity::of(unit); e && e->current_zone == avatar.current_zone) ++seen;
    // `_seen` starts at -1, so the first count is printed even when it is 0.
    if (seen != _seen) {
        _seen = seen;
        bot_say("monstres : " + std::to_string(seen) + " dans " + avatar.current_zone);
    }
}

void BotDungeonEntry::charge(PlayerCharacter& avatar) {
    engine::WorldNode* prey = nearest_monster(_network, avatar.current_zone, avatar.global_position());
    AvatarWalker& walker = avatar.walker();
    if (!prey) return walker.stop();
    // Close enough for a spell's reach, and for the prey's own blows.
    constexpr double CLOSE = 80.0;
    const engine::Vec2 at = prey->global_position();
    if (avatar.global_position().distance_to(at) <= CLOSE) return walker.stop();
    // A new walk is ordered only when the avatar stands still or the prey is more than 40 from the
    // point it walks to. Small moves of the prey therefore don't restart the walk each frame.
    if (!walker.moving || walker.target_position.distance_to(at) > CLOSE / 2) walker.walk_to(at);
}

void BotDungeonEntry::ask_records(PlayerCharacter& avatar) {
    // Without a manager yet, `_records_asked` stays false and the next frame tries again.
    DungeonManager* dungeons = DungeonManager::of(&avatar);
    if (!dungeons) return;
    _records_asked = true;
    // Connected before the request goes out, so the answer finds its handler.
    dungeons->records_received.connect(&_network, [](engine::Variant payload) {
        int count = 0;
        const engine::Variant rows = payload.value("dungeons", engine::Variant::array());
        for (const engine::Variant& row : rows) {
            const std::string key = engine::variant_string(row, "scene");
            const engine::Variant categories = row.value("categories", engine::Variant::object());
            for (const auto& [category, entries] : categories.items())
                for (const engine::Variant& e : entries) {
                    // The players of one entry are joined with commas and no space, as in
                    // "Ana,Bob", with "?" for a missing name.
                    std::string names;
                    const engine::Variant players = e.value("players", engine::Variant::array());
                    for (const engine::Variant& p : players)
                        names += (names.empty() ? "" : ",") + engine::variant_string(p, "name", "?");
                    bot_say("record : " + key + " " + category + " " + std::to_string(e.value("ms", int64_t{0})) + " " +
                            names);
                    ++count;
                }
        }
        bot_say("records : " + std::to_string(count));
    });
    dungeons->request_records();
}

void BotDungeonEntry::frame() {
    if (!_gatekeeper && !_records) return;
    auto* avatar = dynamic_cast<PlayerCharacter*>(_network.local_player.get());
    // Nothing is done without an avatar in the tree or while a zone's loading screen runs.
    if (!avatar || !avatar->tree() || ZoneLoader::running_screen()) return;
    if (_records && !_records_asked) ask_records(*avatar);
    if (!_gatekeeper) return;
    // Once inside, the entry steps below are never taken again, even after the avatar has left the
    // dungeon.
    if (_entered) {
        if (DungeonManager::is_dungeon_zone(avatar->current_zone)) {
            watch_inside(*avatar);
            if (_charge) charge(*avatar);
        } else if (!_left_told) {
            _left_told = true;
            bot_say("sorti : " + avatar->current_zone);
        }
        return;
    }
    // A bot that forms a party goes in with it: the party's key names the instance.
    if (_wait_party && !_key_given) {
        // A negative group id means no party yet. The bot then stays where it is and looks again
        // next frame.
        const PartyManager* parties = PartyManager::of(avatar);
        if (!parties || parties->my_group_id < 0) return;
    }
    // Pressing the button is not yet entering: the bot waits until the avatar's zone is a dungeon
    // zone, and only then sets `_entered`.
    if (_key_given) {
        if (!DungeonManager::is_dungeon_zone(avatar->current_zone)) return;
        _entered = true;
        bot_say("entré : " + avatar->current_zone);
        return;
    }
    engine::WorldNode* keeper = nullptr;
    // Found by node name among the keyed entrances. The node must also have a place in the world
    // and be interactable, or this frame ends here.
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
    // The interaction is repeated each frame until the window is found open.
    if (!menu || !menu->is_open()) {
        talk->interact(*avatar);
        return;
    }
    if (!menu->state_known()) return;
    if (_difficulty && menu->shown_difficulty() != *_difficulty) {
        if (!menu->can_choose() || _asked_level) return;
        // The level is pressed only once. Later frames return above until the window shows the
        // asked level, so the bot does not enter at another one.
        _asked_level = true;
        const std::vector<int> levels = DungeonEntryMenu::levels();
        // `levels()` and `level_buttons()` are read by the same index to find the button of the
        // asked level.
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
    // A disabled button is looked at again next frame. After the press, `_key_given` keeps the bot
    // from pressing twice.
    if (!enter || enter->is_disabled()) return;
    enter->pressed.emit();
    _key_given = true;
    bot_say("clé donnée : " + *_gatekeeper);
}

}  // namespace velmora::game
