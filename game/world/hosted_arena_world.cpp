/*
 * Answers the arena's questions and carries out its orders on the live server world. It keeps no
 * state beyond two references, so each call looks things up afresh. Calls about a peer's avatar go
 * through avatar(), which filters out missing, dying and, on request, still loading ones. Calls
 * about a zone start from its hosted root or its map limits, and monster scenes come from both
 * live spawners and dungeon layouts. Something not found gives a plain answer such as false, an
 * empty list or level 1 instead of an error.
 */
#include "game/world/hosted_arena_world.hpp"

#include <algorithm>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/scene/world_node.hpp"
#include "game/account/hosted_characters.hpp"
#include "game/combat/character_stats.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/monster/monster_spawner.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/player/player_spawner.hpp"
#include "game/world/arena_manager.hpp"
#include "game/world/arena_npc.hpp"
#include "game/zone/collision_merge.hpp"
#include "game/zone/map_limit.hpp"

namespace velmora::game {

using engine::Variant;
using engine::Vec2;

namespace {

// Searches depth first and returns the first match, testing a child before its descendants; the
// starting node's own name is not tested. Null is accepted, so a zone root that was not found can
// be passed straight in.
engine::Node* find_below(engine::Node* node, std::string_view name) {
    if (!node) return nullptr;
    for (int i = 0; i < node->child_count(); ++i) {
        engine::Node* child = node->child(i);
        if (child->name() == name) return child;
        if (engine::Node* found = find_below(child, name)) return found;
    }
    return nullptr;
}

// Visits the node and its whole subtree. Repeats are kept: a scene listed by two spawners appears
// twice in the result.
void spawner_scenes(engine::Node* node, const std::string& zone, std::vector<ArenaWorld::PoolSource>& out) {
    if (!node) return;
    if (const auto* spawner = dynamic_cast<const MonsterSpawner*>(node))
        for (const MonsterSpawnEntry& entry : spawner->monster_pool)
            if (!entry.monster_scene.empty()) out.push_back({zone, entry.monster_scene});
    for (int i = 0; i < node->child_count(); ++i) spawner_scenes(node->child(i), zone, out);
}

}  // namespace

// An avatar queued for deletion counts as absent. With `ready` true, one whose saved state is not
// loaded yet is refused too; with false it is accepted.
PlayerCharacter* HostedArenaWorld::avatar(int peer, bool ready) const {
    auto* a = dynamic_cast<PlayerCharacter*>(_network.player_of(peer));
    if (!a || a->is_queued_for_deletion() || (ready && !a->server_state_ready)) return nullptr;
    return a;
}

bool HostedArenaWorld::has_avatar(int peer, bool ready) const { return avatar(peer, ready) != nullptr; }

// No avatar gives nullopt and not (0, 0), which is a valid position.
std::optional<Vec2> HostedArenaWorld::avatar_position(int peer) const {
    PlayerCharacter* a = avatar(peer, false);
    if (!a) return std::nullopt;
    return a->global_position();
}

bool HostedArenaWorld::npc_near(int peer, const std::string& npc_name, bool entrance) const {
    PlayerCharacter* a = avatar(peer, true);
    if (!a) return false;
    auto* npc = dynamic_cast<ArenaNpc*>(_network.server_find_npc(a, ArenaNpc::CLASS_NAME, npc_name, ArenaNpc::GROUP));
    // With `entrance` true, a character found in another mode is refused; with false the mode does
    // not matter.
    return npc && (!entrance || npc->mode == ArenaNpc::Mode::ENTRANCE);
}

// False means the bag was left untouched, so the result tells whether the token was really spent.
// A bag holding several tokens loses from the first match only.
bool HostedArenaWorld::take_token(int peer) {
    PlayerCharacter* a = avatar(peer, true);
    if (!a) return false;
    PlayerInventory& bag = a->inventory();
    // Either path may identify the token, so an item carrying it in just one of the two fields is
    // still found.
    auto token = std::find_if(bag.items.begin(), bag.items.end(), [](const ItemData& item) {
        return item.template_path == ArenaManager::TOKEN_PATH || item.resource_path == ArenaManager::TOKEN_PATH;
    });
    if (token == bag.items.end()) return false;
    bag.remove_one(token->uid);
    return true;
}

// The returned names cover only the items handed over, not the sivres. An empty list can therefore
// mean no avatar, no templates or none that loaded.
std::vector<std::string> HostedArenaWorld::give(int peer, int64_t sivres, const std::vector<std::string>& templates) {
    std::vector<std::string> names;
    PlayerCharacter* a = avatar(peer, false);
    if (!a) return names;
    PlayerInventory& bag = a->inventory();
    bag.add_sivres(sivres);
    for (const std::string& path : templates) {
        auto item = ItemData::load_template(path);
        if (!item) {
            engine::log_error(engine::format_text("[ARENE] récompense %s introuvable : ignorée", path.c_str()));
            // A template that fails to load is logged and skipped, so the remaining rewards are
            // still given.
            continue;
        }
        // Each entry gets its own instance, so a path listed twice gives two separate items.
        bag.add_or_bank(item->create_instance());
        names.push_back(item->item_name);
    }
    return names;
}

void HostedArenaWorld::save_character(int peer) { _network.characters().save_replica(peer); }

void HostedArenaWorld::tell(int peer, const std::string& text) {
    if (avatar(peer, false)) _network.deliver_chat(peer, "system", "", text);
}

bool HostedArenaWorld::send_to_zone(int peer, const std::string& zone) {
    PlayerCharacter* a = avatar(peer, true);
    // The result says only that a ready avatar was found and the call was made, not how the
    // journey ended.
    if (a) a->server_send_to_zone(zone);
    return a != nullptr;
}

// Live spawners cover the hosted zones and the layouts cover the dungeon table. A dungeon without
// a layout adds nothing, and a scene found in several places is listed each time.
std::vector<ArenaWorld::PoolSource> HostedArenaWorld::pool_sources() const {
    std::vector<PoolSource> out;
    for (const auto& [zone, root] : _network.zones().hosted_zone_roots()) spawner_scenes(root, zone, out);
    for (const DungeonRow& row : DungeonManager::DUNGEONS)
        if (auto layout = _dungeons.monster_layout(row.zone))
            for (const DungeonMonsterEntry& entry : layout->monsters)
                if (!entry.monster_scene.empty()) out.push_back({row.zone, entry.monster_scene});
    return out;
}

// Reads the level from the scene's file without building the monster. Only direct children of the
// root are searched, and each value's type is tested before its fields are read, so a malformed
// file ends in level 1.
int HostedArenaWorld::scene_level(const std::string& scene) const {
    const auto file = engine::packaged_file(scene);
    const std::optional<Variant> data = file ? engine::read_json(*file, true) : std::nullopt;
    if (!data || !data->is_object()) return 1;
    const Variant root = data->value("root", Variant::object());
    const Variant children = root.is_object() ? root.value("children", Variant::array()) : Variant::array();
    if (!children.is_array()) return 1;
    for (const Variant& child : children) {
        if (!child.is_object() || engine::variant_string(child, "name") != "CharacterStats") continue;
        const Variant fields = child.value("fields", Variant::object());
        const Variant level = fields.is_object() ? fields.value("level", Variant()) : Variant();
        // Clamped as a 64-bit number before narrowing: 0 gives 1 and 5000 gives 1000. A level that
        // is not an integer lets the search go on to the next child.
        if (level.is_number_integer()) return static_cast<int>(std::clamp<int64_t>(level.get<int64_t>(), 1, 1000));
    }
    return 1;
}

std::vector<Vec2> HostedArenaWorld::zone_outline(const std::string& zone) const {
    return MapLimit::get_polygon(_network.tree(), zone);
}

Vec2 HostedArenaWorld::zone_spawn(const std::string& zone) const {
    const auto* spawner = dynamic_cast<const engine::WorldNode*>(
        find_below(_network.zones().hosted_zone_root(zone), PlayerSpawner::NODE_NAME));
    // A zone without a spawner gives (0, 0), which the caller cannot tell from a spawner standing
    // there.
    return spawner ? spawner->global_position() : Vec2{};
}

bool HostedArenaWorld::is_open_ground(const std::string& zone, Vec2 point, double clearance) const {
    engine::Node* root = _network.zones().hosted_zone_root(zone);
    // A zone that is not hosted has no ground or walls to test here, so its points count as open.
    if (!root) return true;
    const engine::Node* walls = root->find_child(MapLimit::COLLISION_LAYER);
    const engine::Node* ground = root->find_child("Ground");
    // Ground is required at the point itself, while walls are tested with the clearance around it.
    return CollisionMerge::has_ground(ground, point) && !CollisionMerge::is_area_blocked(walls, point, clearance);
}

engine::Node* HostedArenaWorld::spawn_monster(Variant payload) {
    if (!_network.monster_spawner) return nullptr;
    // The payload is taken by value so that the id can be written into it, replacing one already
    // there. The spawner is checked first, so a failed call uses up no id.
    payload["monster_id"] = _network.next_monster_id();
    return _network.monster_spawner->spawn(payload);
}

bool HostedArenaWorld::is_dead(engine::Node& unit) const {
    const CharacterStats* stats = CharacterStats::of(&unit);
    // A unit without stats counts as not dead.
    return stats && stats->is_dead;
}

void HostedArenaWorld::engage(engine::Node& monster) {
    // Nodes that are not monsters, and monsters without a brain, are ignored.
    if (auto* m = dynamic_cast<Monster*>(&monster))
        if (MonsterAI* brain = m->ai()) brain->engage();
}

}  // namespace velmora::game
