/*
 * Runs a dialogue that trades one key for a move to a marker, and registers the guardian's data
 * fields with the class registry. interact() only reads the bag and picks one of three dialogues;
 * accepting the offer leads to accept(), which sends a request while the network is active and
 * otherwise calls pass_player() directly. pass_player() repeats the tests made before the offer,
 * because the bag can change while the question is open. Required items are tested by path but the
 * key is removed by uid, and find_key() turns the one into the other.
 */
#include "game/hud/passeur_donjon.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/world_node.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/hud/orsinel.hpp"
#include "game/hud/service_npc.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/shell/dialogue_manager.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Variant;

PasseurDonjon::PasseurDonjon() {
    set_name(CLASS_NAME);
    set_texture(ServiceNpc::figure_path(CLASS_NAME));
    // The picture is centred on the node, then shifted by half the figure height, so the node's
    // position marks an edge of the figure and not its middle.
    set_centred(true);
    set_offset({0, -ServiceNpc::FIGURE_SIZE.y / 2});
}

void PasseurDonjon::on_enter_tree() { add_to_group(ServiceNpc::GROUP); }

// An empty result means the item condition is met. Each path is tested on its own for at least one
// copy, so a path listed twice is satisfied by a single item, and is reported twice when absent.
std::vector<std::string> PasseurDonjon::missing_items(const PlayerCharacter& player) const {
    std::vector<std::string> out;
    const PlayerInventory* bag = PlayerInventory::of(&player);
    // Empty paths are skipped and ask for nothing. Without a bag, every non-empty path counts as
    // missing.
    for (const std::string& path : required_item_paths)
        if (!path.empty() && (!bag || bag->count_of(path) <= 0)) out.push_back(path);
    return out;
}

// Matches an item by either of its two paths and returns the first hit in bag order. Zero stands
// for no bag, no configured key or no match, so callers test the result as a boolean.
int64_t PasseurDonjon::find_key(const PlayerCharacter& player) const {
    const PlayerInventory* bag = PlayerInventory::of(&player);
    if (!bag || key_template_path.empty()) return 0;
    for (const ItemData& item : bag->items)
        if (item.template_path == key_template_path || item.resource_path == key_template_path) return item.uid;
    return 0;
}

std::optional<engine::Vec2> PasseurDonjon::destination_position() const {
    if (destination.empty() || !get_parent()) return std::nullopt;
    // The path is resolved from the parent, so a sibling marker is reached by its name. The cast
    // gives null both for a node that was not found and for one that is not a WorldNode, which has
    // no position to offer.
    const auto* marker = dynamic_cast<const engine::WorldNode*>(get_parent()->find(destination));
    if (!marker) return std::nullopt;
    return marker->global_position();
}

// Every condition is tested before the first change, so a refusal leaves both the bag and the
// player as they were. Keep new checks above remove_one(), or a player could lose the key without
// passing.
bool PasseurDonjon::pass_player(PlayerCharacter& player) {
    if (!missing_items(player).empty()) return false;
    const int64_t key = find_key(player);
    if (!key) return false;
    const std::optional<engine::Vec2> arrival = destination_position();
    if (!arrival) {
        engine::log_error(
            engine::format_text("[DUNGEON] %s : passage sans destination, aucune clé prise", name().c_str()));
        return false;
    }
    PlayerInventory* bag = PlayerInventory::of(&player);
    if (!bag) return false;
    bag->remove_one(key);
    const NetworkManager* network = NetworkManager::of(this);
    // With an active network the move goes through server_force_position() and the local fields
    // below are left alone.
    if (network && network->is_active()) {
        player.server_force_position(*arrival);
        return true;
    }
    // The walk is stopped and its target set to the arrival point along with the position; a
    // target left on the old side would still name a place the player has just been moved away
    // from.
    player.moving = false;
    player.set_position(*arrival);
    player.target_position = *arrival;
    return true;
}

// A path whose template cannot be loaded still gets a generic word, so the sentences built from it
// have no gap.
std::string PasseurDonjon::item_display_name(const std::string& path) const {
    if (auto item = ItemData::load_template(path)) return Loc::t(item->item_name);
    return Loc::t("objet");
}

// Missing items are reported before a missing key, so the key is mentioned only once the item
// condition holds. The two refusals offer a single closing choice and pass no callback.
void PasseurDonjon::interact(PlayerCharacter& player) {
    DialogueManager* box = DialogueManager::current();
    if (!box) return;
    const std::string title = Loc::t(npc_name);
    const std::vector<std::string> missing = missing_items(player);
    if (!missing.empty()) {
        // The text has two slots, filled in order: the whole request, then what is lacking. With A
        // and B required and only A in the bag, all holds A and B while lacking holds B.
        std::vector<std::string> all;
        std::vector<std::string> lacking;
        for (const std::string& p : required_item_paths)
            if (!p.empty()) all.push_back(item_display_name(p));
        for (const std::string& p : missing) lacking.push_back(item_display_name(p));
        box->ask(title,
                 Loc::fill(Loc::t(text_missing_items), {Orsinel::_join_names(all), Orsinel::_join_names(lacking)}),
                 {Loc::t("Fermer")});
        return;
    }
    const std::string key_name = item_display_name(key_template_path);
    if (!find_key(player)) {
        box->ask(title, Loc::fill(Loc::t(text_missing_key), {key_name}), {Loc::t("Fermer")});
        return;
    }
    // Choice 0 is the accept label and 1 is "Annuler", so reordering the labels would change what
    // the callback does. It holds a NodeRef instead of a bare this, because the guardian may be
    // gone by the time the player answers.
    box->ask(title, Loc::fill(Loc::t(text_offer), {key_name}), {Loc::t(accept_label), Loc::t("Annuler")},
             [self = engine::NodeRef<PasseurDonjon>(this)](int choice) {
                 if (PasseurDonjon* guardian = self.get(); guardian && choice == 0) guardian->accept();
             });
}

// The player who spoke is not carried over from interact(): online only the guardian's name is
// sent, and offline the first node of the "player" group is the one moved.
void PasseurDonjon::accept() {
    const NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_active()) {
        if (DungeonManager* dungeons = DungeonManager::of(this)) dungeons->request_passage(name());
        return;
    }
    if (!tree()) return;
    if (auto* player = dynamic_cast<PlayerCharacter*>(tree()->first_in_group("player"))) pass_player(*player);
}

void PasseurDonjon::register_class(engine::ClassRegistry& registry) {
    // Builds a setter for one string member, captured as a member pointer. The limit counts bytes,
    // not characters: 512 is accepted, 513 is refused and the old value stays.
    auto text = [](std::string PasseurDonjon::*field) {
        return [field](PasseurDonjon& p, std::string value, std::string& error) {
            if (value.size() > MAX_TEXT_BYTES) {
                error = "texte du gardien trop long";
                return false;
            }
            p.*field = std::move(value);
            return true;
        };
    };
    // Builds a setter for one list member. Elements are gathered in a local vector and moved into
    // the field only after the last one has passed, so a bad third entry leaves the previous list
    // whole. Eight entries are accepted, nine are refused.
    auto list = [](std::vector<std::string> PasseurDonjon::*field) {
        return [field](PasseurDonjon& p, Variant value, std::string& error) {
            auto read = ServiceNpc::list_field(value, error);
            if (!read) return false;
            if (read->size() > MAX_LIST) {
                error = "liste trop longue";
                return false;
            }
            std::vector<std::string> out;
            for (const Variant& v : *read) {
                if (!v.is_string() || v.get<std::string>().size() > MAX_TEXT_BYTES) {
                    error = "un élément est un chemin";
                    return false;
                }
                out.push_back(v.get<std::string>());
            }
            p.*field = std::move(out);
            return true;
        };
    };
    // The matching getter: it copies the strings into a Variant array, the form in which the list
    // is exposed to the registry.
    auto shown = [](std::vector<std::string> PasseurDonjon::*field) {
        return [field](const PasseurDonjon& p) {
            Variant out = Variant::array();
            for (const std::string& s : p.*field) out.push_back(s);
            return out;
        };
    };
    registry.add_class<PasseurDonjon>(CLASS_NAME, "SpriteNode")
        .field(
            "npc_name", [](const PasseurDonjon& p) { return p.npc_name; }, text(&PasseurDonjon::npc_name))
        .field(
            "key_template_path", [](const PasseurDonjon& p) { return p.key_template_path; },
            text(&PasseurDonjon::key_template_path))
        .field(
            "destination", [](const PasseurDonjon& p) { return p.destination; }, text(&PasseurDonjon::destination))
        .field(
            "text_missing_items", [](const PasseurDonjon& p) { return p.text_missing_items; },
            text(&PasseurDonjon::text_missing_items))
        .field(
            "text_missing_key", [](const PasseurDonjon& p) { return p.text_missing_key; },
            text(&PasseurDonjon::text_missing_key))
        .field(
            "text_offer", [](const PasseurDonjon& p) { return p.text_offer; }, text(&PasseurDonjon::text_offer))
        .field(
            "accept_label", [](const PasseurDonjon& p) { return p.accept_label; }, text(&PasseurDonjon::accept_label))
        .field("required_item_paths", shown(&PasseurDonjon::required_item_paths),
               list(&PasseurDonjon::required_item_paths))
        .field("shortcut_boss_scenes", shown(&PasseurDonjon::shortcut_boss_scenes),
               list(&PasseurDonjon::shortcut_boss_scenes));
}

}  // namespace velmora::game
