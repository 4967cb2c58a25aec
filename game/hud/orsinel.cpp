/*
 * Runs the dungeon keeper, who either lets the player in against keys or lets them out once the
 * required monsters are beaten. `interact` picks the side from `mode`: the entrance opens a HUD
 * window, the exit asks its question in the dialogue box. Keys are found by `_find_keys` for both
 * the local path and the server functions, so the two agree on what a full set is. Offline the
 * keys are removed here and the dungeon is entered at once, while with an active network a request
 * is sent instead. The registered fields check most map values before storing them.
 */
#include "game/hud/orsinel.hpp"

#include <algorithm>

#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/scene_file.hpp"
#include "game/combat/character_stats.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/hud/hud.hpp"
#include "game/hud/service_npc.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_entity.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/shell/dialogue_manager.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Variant;

namespace {

bool set_text(std::string& field, std::string text, std::string& error) {
    // The limit counts bytes, not letters: an accented letter in UTF-8 takes two. A text of
    // exactly the limit passes, and a refused one leaves the field as it was.
    if (text.size() > Orsinel::MAX_TEXT_BYTES) {
        error = "texte du gardien trop long";
        return false;
    }
    field = std::move(text);
    return true;
}

Variant path_list(const std::vector<std::string>& paths) {
    Variant out = Variant::array();
    for (const std::string& path : paths) out.push_back(path);
    return out;
}

bool read_paths(std::vector<std::string>& field, const Variant& value, std::string& error) {
    auto list = ServiceNpc::list_field(value, error);
    if (!list) return false;
    if (list->size() > Orsinel::MAX_EXTRA_KEYS) {
        error = "liste trop longue";
        return false;
    }
    // Read into a separate list first, so a bad element halfway, such as a number after two good
    // paths, leaves the old list whole.
    std::vector<std::string> read;
    for (const Variant& path : *list) {
        if (!path.is_string() || path.get<std::string>().size() > Orsinel::MAX_TEXT_BYTES) {
            error = "un élément est un chemin";
            return false;
        }
        read.push_back(path.get<std::string>());
    }
    field = std::move(read);
    return true;
}

}  // namespace

Orsinel::Orsinel() {
    set_name(CLASS_NAME);
    set_texture(ServiceNpc::figure_path(CLASS_NAME));
    set_centred(true);
    // With the picture centred, a shift of half the figure's height puts its edge, not its middle,
    // at the node's position.
    set_offset({0, -ServiceNpc::FIGURE_SIZE.y / 2});
}

void Orsinel::on_enter_tree() { add_to_group(GROUP); }

void Orsinel::interact(PlayerCharacter& avatar) {
    if (mode == Mode::DUNGEON_EXIT) {
        exit_dialogue(avatar);
        return;
    }
    if (!tree()) return;
    if (HUD* hud = HUD::of(*tree())) hud->open_window(ENTRY_WINDOW, HUD::WindowRequest(&avatar, this));
}

// Lists the units that still keep the player in; an empty list means the way out is open. Without
// a required boss, every unit of the "enemies" group in the player's zone counts. With one, only
// living units made from the named scenes do, so ordinary monsters left behind do not hold the
// player.
std::vector<engine::Node*> Orsinel::blocking_units(const PlayerCharacter& player) const {
    std::vector<engine::Node*> out;
    if (!tree()) return out;
    std::vector<std::string> bosses;
    // The extra bosses count only when `required_boss_scene` is set; on their own they leave the
    // rule at "every enemy".
    if (!required_boss_scene.empty()) {
        bosses.push_back(required_boss_scene);
        bosses.insert(bosses.end(), extra_required_boss_scenes.begin(), extra_required_boss_scenes.end());
    }
    for (engine::Node* unit : tree()->nodes_in_group("enemies")) {
        const ZoneEntity* entity = ZoneEntity::of(unit);
        // The group covers the whole tree, so units of other zones are dropped here, as are those
        // already waiting to be deleted.
        if (!entity || entity->current_zone != player.current_zone || unit->is_queued_for_deletion()) continue;
        if (!bosses.empty()) {
            const auto path = engine::SceneFile::scene_path_of(*unit);
            // The unit's scene path is normalised but the keeper's are compared as stored, so the
            // map must give them in normalised form. A unit without a usable path never matches
            // and does not block.
            const auto normal = path ? engine::normalize_packaged_path(*path) : std::nullopt;
            if (!normal || std::find(bosses.begin(), bosses.end(), *normal) == bosses.end()) continue;
            const CharacterStats* stats = CharacterStats::of(unit);
            if (stats && stats->is_dead) continue;
        }
        out.push_back(unit);
    }
    return out;
}

void Orsinel::exit_dialogue(PlayerCharacter& player) {
    DialogueManager* box = DialogueManager::current();
    if (!box) return;
    const std::string title = Loc::t(npc_name);
    if (!blocking_units(player).empty()) {
        const std::string text =
            required_boss_scene.empty()
                ? Loc::t("Il reste des monstres à combattre avant de pouvoir repartir.")
                : Loc::fill(Loc::t("Je ne te ferai sortir qu'une fois %s vaincu."),
                            {required_boss_name.empty() ? Loc::t("le maître des lieux") : Loc::t(required_boss_name)});
        box->ask(title, text, {Loc::t("Fermer")});
        return;
    }
    // The box answers later, when the keeper may be gone with its zone, hence the NodeRef instead
    // of `this`. Choice 0 is "Sortir", the first label; the order of the labels and this test must
    // change together.
    box->ask(title, Loc::t("Bien joué, aventurier ! Le donjon est nettoyé. Veux-tu ressortir ?"),
             {Loc::t("Sortir"), Loc::t("Rester")}, [self = engine::NodeRef<Orsinel>(this)](int choice) {
                 Orsinel* keeper = self.get();
                 if (choice != 0 || !keeper) return;
                 if (DungeonManager* dungeons = DungeonManager::of(keeper)) dungeons->exit_dungeon();
             });
}

std::string Orsinel::_key_display_name(const std::string& path) const {
    // An empty path stands for the main key. When no template loads, the translated word for a key
    // is shown instead of a raw path.
    const std::string& key = path.empty() ? key_template_path : path;
    if (auto item = ItemData::load_template(key)) return Loc::t(item->item_name);
    return Loc::t("clé");
}

std::string Orsinel::_join_names(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    std::string out = names.front();
    // The last name is joined by " et ", the others by a comma: A, B and C give "A, B et C", while
    // a single name comes back alone.
    for (size_t i = 1; i < names.size(); ++i) out += (i + 1 == names.size() ? Loc::t(" et ") : ", ") + names[i];
    return out;
}

std::vector<std::string> Orsinel::_required_key_paths() const {
    std::vector<std::string> out;
    auto add = [&out](const std::string& path) {
        // Empty paths and repeats are dropped, so a key named both as main and as extra is asked
        // for once.
        if (!path.empty() && std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
    };
    add(key_template_path);
    for (const std::string& path : extra_key_template_paths) add(path);
    return out;
}

// Returns one uid for each distinct key path, or nothing at all: with keys A and B wanted and only
// A in the bag, the result is empty. It is also empty when the keeper names no key, so callers
// read empty as "no entry".
std::vector<int64_t> Orsinel::_find_keys(const PlayerCharacter& player) const {
    const PlayerInventory* bag = PlayerInventory::of(&player);
    const std::vector<std::string> wanted = _required_key_paths();
    std::vector<int64_t> found;
    if (!bag || wanted.empty()) return found;
    for (const std::string& path : wanted) {
        auto item = std::find_if(bag->items.begin(), bag->items.end(), [&path](const ItemData& i) {
            // An item matches by the template it was made from or by its own resource path.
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
    // With an active network the bag is left alone here; only a request carrying this node's name
    // goes out.
    if (network && network->is_active()) {
        if (dungeons) dungeons->request_use_key(name());
        return;
    }
    // The full set of uids was gathered beforehand, so removing one key cannot disturb the search
    // for the next.
    if (PlayerInventory* bag = PlayerInventory::of(player))
        for (int64_t uid : keys) bag->remove_one(uid);
    enter_after_key();
}

void Orsinel::enter_after_key() {
    DungeonManager* dungeons = DungeonManager::of(this);
    if (!dungeons || dungeon_scene.empty()) return;
    // Set before entering, while the keeper's own position in the current zone can still be read;
    // the offset places the return point beside it.
    dungeons->set_return_position(global_position() + RETURN_OFFSET);
    dungeons->enter_dungeon(dungeon_scene);
}

PlayerCharacter* Orsinel::local_player() const {
    if (!tree()) return nullptr;
    const NetworkManager* network = NetworkManager::of(this);
    // With an active network the "player" group could hold other people's avatars, so the
    // manager's own reference is used. Callers must expect null.
    engine::Node* found =
        network && network->is_active() ? network->local_player.get() : tree()->first_in_group("player");
    return dynamic_cast<PlayerCharacter*>(found);
}

void Orsinel::register_class(engine::ClassRegistry& registry) {
    registry.add_class<Orsinel>(CLASS_NAME, "SpriteNode")
        .field(
            "mode", [](const Orsinel& o) { return static_cast<int64_t>(o.mode); },
            [](Orsinel& o, int64_t value, std::string& error) {
                // Checked before the conversion below, which would otherwise turn any value but 0
                // into the exit mode.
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
                // An empty scene is accepted and leaves the keeper without a dungeon, in which
                // case the entry methods do nothing. An unknown one is refused and the earlier
                // value stays.
                if (!zone.empty() && !DungeonManager::dungeon_row(zone)) {
                    error = "donjon inconnu : " + scene;
                    return false;
                }
                o.dungeon_scene = zone;
                return true;
            })
        .field(
            "npc_name", [](const Orsinel& o) { return o.npc_name; },
            [](Orsinel& o, std::string text, std::string& error) {
                return set_text(o.npc_name, std::move(text), error);
            })
        .field(
            "required_boss_scene", [](const Orsinel& o) { return o.required_boss_scene; },
            [](Orsinel& o, std::string text, std::string& error) {
                return set_text(o.required_boss_scene, std::move(text), error);
            })
        .field(
            "required_boss_name", [](const Orsinel& o) { return o.required_boss_name; },
            [](Orsinel& o, std::string text, std::string& error) {
                return set_text(o.required_boss_name, std::move(text), error);
            })
        .field(
            "extra_required_boss_scenes", [](const Orsinel& o) { return path_list(o.extra_required_boss_scenes); },
            [](Orsinel& o, Variant value, std::string& error) {
                return read_paths(o.extra_required_boss_scenes, value, error);
            })
        .field(
            "interact_offset", [](const Orsinel& o) { return engine::vec2_to_variant(o.interact_offset); },
            [](Orsinel& o, Variant value, std::string& error) {
                auto list = ServiceNpc::list_field(value, error);
                if (!list) return false;
                const engine::Vec2 offset = engine::variant_to_vec2(*list, INTERACT_OFFSET);
                // The finite test is needed because comparisons with NaN are false and would let
                // it through. Both limits are included: (500, -500) passes, 501 on either axis
                // does not.
                if (!offset.is_finite() || std::abs(offset.x) > 500 || std::abs(offset.y) > 500) {
                    error = "décalage hors limites";
                    return false;
                }
                o.interact_offset = offset;
                return true;
            })
        .field(
            "key_template_path", [](const Orsinel& o) { return o.key_template_path; },
            [](Orsinel& o, std::string path) { o.key_template_path = std::move(path); })
        .field(
            "extra_key_template_paths", [](const Orsinel& o) { return path_list(o.extra_key_template_paths); },
            [](Orsinel& o, Variant value, std::string& error) {
                return read_paths(o.extra_key_template_paths, value, error);
            });
}

std::string Orsinel::server_gate_dungeon(NetworkManager& network, PlayerCharacter& avatar,
                                         const std::string& npc_name) {
    // Finds the dungeon behind a named keeper without touching the bag. An empty string is the
    // refusal: no such keeper, an exit keeper, or a dungeon that is not in the table.
    auto* keeper = dynamic_cast<Orsinel*>(network.server_find_npc(&avatar, CLASS_NAME, npc_name));
    if (!keeper || keeper->mode != Mode::DUNGEON_ENTRANCE || !DungeonManager::dungeon_row(keeper->dungeon_scene))
        return {};
    return keeper->dungeon_scene;
}

std::string Orsinel::server_take_keys(NetworkManager& network, PlayerCharacter& avatar, const std::string& npc_name) {
    auto* keeper = dynamic_cast<Orsinel*>(network.server_find_npc(&avatar, CLASS_NAME, npc_name));
    if (!keeper || keeper->mode != Mode::DUNGEON_ENTRANCE) return {};
    // A keeper naming no dungeon of the table must not take keys for a pass it cannot give.
    if (!DungeonManager::dungeon_row(keeper->dungeon_scene)) return {};
    const std::vector<int64_t> keys = keeper->_find_keys(avatar);
    if (keys.empty()) return {};
    // Reached only with the complete set in hand, so a player lacking one key loses none. The
    // returned path tells the caller that the keys were taken and for which dungeon.
    for (int64_t uid : keys) avatar.inventory().remove_one(uid);
    return keeper->dungeon_scene;
}

}  // namespace velmora::game
