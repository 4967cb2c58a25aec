#include "game/hud/orsinel.hpp"

#include <algorithm>

#include "engine/core/node_tree.hpp"
#include "engine/scene/class_registry.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/hud/service_npc.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"

namespace velmora::game {

using engine::Variant;

Orsinel::Orsinel() {
    set_name(CLASS_NAME);
    set_texture(ServiceNpc::figure_path(CLASS_NAME));
    set_centred(true);
    set_offset({0, -ServiceNpc::FIGURE_SIZE.y / 2});
}

void Orsinel::on_enter_tree() { add_to_group(GROUP); }

void Orsinel::interact(PlayerCharacter&) {
    if (mode == Mode::DUNGEON_ENTRANCE) _consume_key_for_local_player();
}

std::vector<std::string> Orsinel::_required_key_paths() const {
    std::vector<std::string> out;
    auto add = [&out](const std::string& path) {
        if (!path.empty() && std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
    };
    add(key_template_path);
    for (const std::string& path : extra_key_template_paths) add(path);
    return out;
}

std::vector<int64_t> Orsinel::_find_keys(const PlayerCharacter& player) const {
    const PlayerInventory* bag = PlayerInventory::of(&player);
    const std::vector<std::string> wanted = _required_key_paths();
    std::vector<int64_t> found;
    if (!bag || wanted.empty()) return found;
    for (const std::string& path : wanted) {
        auto item = std::find_if(bag->items.begin(), bag->items.end(), [&path](const ItemData& i) {
            return i.template_path == path || i.resource_path == path;
        });
        if (item == bag->items.end()) return {};
        found.push_back(item->uid);
    }
    return found;
}

void Orsinel::_consume_key_for_local_player() {
    PlayerCharacter* player = local_player();
    if (!player || dungeon_scene.empty()) return;
    const std::vector<int64_t> keys = _find_keys(*player);
    if (keys.empty()) return;
    const NetworkManager* network = NetworkManager::of(this);
    DungeonManager* dungeons = DungeonManager::of(this);
    if (network && network->is_active()) {
        if (dungeons) dungeons->request_use_key(name());
        return;
    }
    if (PlayerInventory* bag = PlayerInventory::of(player))
        for (int64_t uid : keys) bag->remove_one(uid);
    enter_after_key();
}

void Orsinel::enter_after_key() {
    DungeonManager* dungeons = DungeonManager::of(this);
    if (!dungeons || dungeon_scene.empty()) return;
    dungeons->set_return_position(global_position() + RETURN_OFFSET);
    dungeons->enter_dungeon(dungeon_scene);
}

PlayerCharacter* Orsinel::local_player() const {
    if (!tree()) return nullptr;
    const NetworkManager* network = NetworkManager::of(this);
    engine::Node* found =
        network && network->is_active() ? network->local_player.get() : tree()->first_in_group("player");
    return dynamic_cast<PlayerCharacter*>(found);
}

void Orsinel::register_class(engine::ClassRegistry& registry) {
    registry.add_class<Orsinel>(CLASS_NAME, "SpriteNode")
        .field(
            "mode", [](const Orsinel& o) { return static_cast<int64_t>(o.mode); },
            [](Orsinel& o, int64_t value, std::string& error) {
                if (value != 0 && value != 1) {
                    error = "mode du gardien inconnu";
                    return false;
                }
                o.mode = value == 0 ? Mode::DUNGEON_ENTRANCE : Mode::DUNGEON_EXIT;
                return true;
            })
        .field(
            "dungeon_scene", [](const Orsinel& o) { return o.dungeon_scene; },
            [](Orsinel& o, std::string scene, std::string& error) {
                // Written as packaged data ("Scenes/zone/x"); kept as the full zone path.
                const std::string zone = scene.empty() ? std::string() : DungeonManager::zone_path(scene);
                if (!zone.empty() && !DungeonManager::dungeon_row(zone)) {
                    error = "donjon inconnu : " + scene;
                    return false;
                }
                o.dungeon_scene = zone;
                return true;
            })
        .field(
            "key_template_path", [](const Orsinel& o) { return o.key_template_path; },
            [](Orsinel& o, std::string path) { o.key_template_path = std::move(path); })
        .field(
            "extra_key_template_paths",
            [](const Orsinel& o) {
                Variant out = Variant::array();
                for (const std::string& path : o.extra_key_template_paths) out.push_back(path);
                return out;
            },
            [](Orsinel& o, Variant value, std::string& error) {
                auto list = ServiceNpc::list_field(value, error);
                if (!list) return false;
                if (list->size() > MAX_EXTRA_KEYS) {
                    error = "trop de clés";
                    return false;
                }
                std::vector<std::string> read;
                for (const Variant& path : *list) {
                    if (!path.is_string()) {
                        error = "une clé est un chemin";
                        return false;
                    }
                    read.push_back(path.get<std::string>());
                }
                o.extra_key_template_paths = std::move(read);
                return true;
            });
}

std::string Orsinel::server_take_keys(NetworkManager& network, PlayerCharacter& avatar, const std::string& npc_name) {
    auto* keeper = dynamic_cast<Orsinel*>(network.server_find_npc(&avatar, CLASS_NAME, npc_name));
    if (!keeper || keeper->mode != Mode::DUNGEON_ENTRANCE) return {};
    // A keeper naming no dungeon of the table must not take keys for a pass it cannot give.
    if (!DungeonManager::dungeon_row(keeper->dungeon_scene)) return {};
    const std::vector<int64_t> keys = keeper->_find_keys(avatar);
    if (keys.empty()) return {};
    for (int64_t uid : keys) avatar.inventory().remove_one(uid);
    return keeper->dungeon_scene;
}

}  // namespace velmora::game
