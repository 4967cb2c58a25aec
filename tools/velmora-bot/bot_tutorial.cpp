/*
 * Plays the tutorial by reading the step from the avatar's state each frame and doing that step's
 * action until the state shows another one. `frame` tells each change and hands the step to
 * `play`, which keeps no progress of its own. Where a step needs a place, `walk_near` brings the
 * avatar there, and `may_ask` spaces the requests. A request that changes nothing is repeated at a
 * later turn.
 */
#include "tools/velmora-bot/bot_tutorial.hpp"

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "game/data/item_data.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/tutorial/tutorial_server.hpp"
#include "game/tutorial/tutorial_steps.hpp"
#include "game/world/garde_panda.hpp"
#include "game/world/ground_item.hpp"
#include "game/zone/zone_loader.hpp"
#include "tools/velmora-bot/bot_say.hpp"
#include "tools/velmora-bot/bot_targets.hpp"

namespace velmora::game {

namespace {

using Steps = TutorialSteps;

// The sword's path holds "_apprenti" too, so it is ruled out by name: "epee_apprenti" passes the
// first test and fails the second.
bool is_piece(const ItemData& item) {
    const std::string& path = item.record_path();
    return path.find("_apprenti") != std::string::npos && path.find("epee_apprenti") == std::string::npos;
}

}  // namespace

BotTutorial::BotTutorial(NetworkManager& network, const engine::CommandLine& args)
    : _network(network), _active(args.has("--tutorial")) {}

// One timer serves all the asks, and a true answer spends it. Call it last in a condition: ahead
// of the other tests, it would use up the turn with nothing sent. The timer starts full, so the
// first ask goes at once.
bool BotTutorial::may_ask() {
    if (_since_ask < ASK_EVERY) return false;
    _since_ask = 0.0;
    return true;
}

// Stops the avatar on arrival, so the caller can act in the same frame. The point may differ at
// each call, but a walk under way keeps its first goal; a moving monster is aimed at anew once
// that walk ends.
bool BotTutorial::walk_near(PlayerCharacter& avatar, engine::Vec2 point, double near) {
    AvatarWalker& walker = avatar.walker();
    if (avatar.global_position().distance_to(point) <= near) {
        if (walker.moving) walker.stop();
        return true;
    }
    if (!walker.moving) walker.walk_to(point);
    return false;
}

void BotTutorial::frame(double delta) {
    if (!_active || _finished) return;
    _since_ask += delta;
    auto* avatar = dynamic_cast<PlayerCharacter*>(_network.local_player.get());
    if (!avatar || !avatar->tree() || ZoneLoader::running_screen()) return;
    // The whole state is compared, not just the step, so a change in any field prints a line; "
    // fini" makes the end count as a change even if the state stays the same.
    const std::string shown = avatar->tutorial_state.dump() + (avatar->tutorial_done ? " fini" : "");
    if (shown != _shown) {
        _shown = shown;
        const engine::Variant& s = avatar->tutorial_state;
        bot_say(engine::format_text("tutoriel : étape %d, n %lld, visites %s", Steps::step_of(*avatar),
                                    static_cast<long long>(engine::variant_int(s, "n", 0)),
                                    s.is_object() && s.contains("visits") ? s["visits"].dump().c_str() : "[]"));
    }
    if (avatar->tutorial_done) {
        bot_say("tutoriel fini");
        _finished = true;
        return;
    }
    play(*avatar, Steps::step_of(*avatar));
}

void BotTutorial::play(PlayerCharacter& avatar, int step) {
    engine::NodeTree& tree = *avatar.tree();
    PlayerInventory& bag = avatar.inventory();
    switch (step) {
        case Steps::WELCOME:
            if (may_ask()) _network.request_tutorial("start");
            break;
        // Walking and talking share one body, so the request may already go out while the step
        // still reads GO_GUIDE.
        case Steps::GO_GUIDE:
        case Steps::TALK_GUIDE:
            if (auto* guide = dynamic_cast<engine::WorldNode*>(tree.first_in_group(TutorialServer::GUIDE_GROUP)))
                if (walk_near(avatar, guide->global_position()) && may_ask()) {
                    bot_say("parle au guide");
                    _network.request_tutorial("talk_guide");
                }
            break;
        case Steps::EQUIP_SWORD:
            for (const ItemData& item : bag.items)
                if (item.record_path().find("epee_apprenti") != std::string::npos && may_ask()) {
                    bot_say("épée équipée");
                    bag.equip_item("weapon", item.uid);
                    break;
                }
            break;
        case Steps::SPELLS: {
            const auto missing = TutorialServer::missing_spells(avatar);
            // One spell per ask: the first missing one goes to the first empty slot, and the list
            // is read afresh at the next turn.
            if (missing.empty() || !may_ask()) break;
            for (int slot = 0; slot < PlayerCharacter::ORDINARY_SPELL_SLOTS; ++slot)
                if (!avatar.spell_in_slot(slot)) {
                    bot_say("sort placé : " + std::to_string(slot) + " " + missing.front());
                    avatar.request_equip_spell(slot, missing.front());
                    break;
                }
            break;
        }
        case Steps::FIGHT:
        case Steps::HUNT: {
            // The training monster at the fight, any other one at the hunt.
            const bool fight = step == Steps::FIGHT;
            // Skips when the mark and the step disagree: at FIGHT a monster without the mark gives
            // false != true and is left out; at HUNT a marked one gives true != false.
            auto skip = [fight](const engine::WorldNode& m) { return m.has_meta(TutorialServer::OWNER_META) != fight; };
            if (auto* monster = nearest_monster(_network, avatar.current_zone, avatar.global_position(), 3000.0, skip))
                walk_near(avatar, monster->global_position(), 120.0);
            break;
        }
        case Steps::LOOT:
            for (engine::Node* node : tree.nodes_in_group(GroundItem::GROUP)) {
                auto* drop = dynamic_cast<GroundItem*>(node);
                if (!drop || !drop->item || !is_piece(*drop->item) || !drop->can_be_collected_by(&avatar)) continue;
                AvatarWalker& walker = avatar.walker();
                // A pickup still pending is left to finish. This check stands in for `may_ask`
                // here; without it the walk would be ordered anew each frame.
                if (!walker.pending_pickup_target.life_token()) {
                    bot_say("pièce au sol : " + drop->item->record_path());
                    walker.pending_pickup_target = engine::NodeRef<engine::Node>(drop);
                    walker.walk_to(drop->global_position());
                }
                break;
            }
            break;
        case Steps::EQUIP_PIECE:
            for (const ItemData& item : bag.items) {
                if (!is_piece(item)) continue;
                // The first slot of the piece's kind wins, cosmetic ones passed over; `may_ask`
                // comes last so that slots that do not match leave the turn unspent.
                for (const ItemData::SlotId& slot : ItemData::SLOT_IDS)
                    if (!slot.cosmetic && slot.kind == item.equip_slot && may_ask()) {
                        bot_say("pièce équipée : " + item.record_path() + " -> " + std::string(slot.id));
                        bag.equip_item(std::string(slot.id), item.uid);
                        break;
                    }
                break;
            }
            break;
        case Steps::POTION:
            if (may_ask()) {
                bot_say("potion bue");
                bag.use_potion(0);
            }
            break;
        case Steps::GO_MORBEL:
            for (engine::Node* npc : tree.nodes_in_group(GardePanda::GROUP))
                if (auto* exit = dynamic_cast<GardePanda*>(npc);
                    exit && exit->destination_zone() == TutorialServer::morbel_zone()) {
                    // Held to 90, closer than the NEAR default and equal to the distance BotTravel
                    // keeps for its own "boat" requests.
                    if (walk_near(avatar, exit->global_position(), 90.0) && may_ask()) {
                        bot_say("vers Morbel : " + exit->name());
                        avatar.request_travel("boat", exit->name());
                    }
                    break;
                }
            break;
        case Steps::MORBEL: {
            engine::Node* root = ZoneLoader::current_scene(&tree);
            for (const std::string& key : Steps::visit_keys()) {
                const engine::Variant& visits = avatar.tutorial_state["visits"];
                if (visits.is_array() && std::find(visits.begin(), visits.end(), engine::Variant(key)) != visits.end())
                    continue;
                // Only the first unvisited key counts: if its character is not found, the avatar
                // waits for a later frame rather than trying the next key.
                if (auto* npc = dynamic_cast<engine::WorldNode*>(
                        TutorialServer::find_visit_npc(root, key, avatar.global_position())))
                    walk_near(avatar, npc->global_position(), 90.0);
                break;
            }
            break;
        }
        default: break;
    }
}

}  // namespace velmora::game
