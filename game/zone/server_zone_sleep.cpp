/*
 * Each fixed update groups the player positions by zone and joins the zone names into a key. A
 * changed key wakes or puts to sleep the hosted roots and runs a monster pass at once; otherwise
 * the pass waits for its interval. Sleep is recorded in the node's metadata, under one name for
 * roots and another for monsters, so a monster can sleep by itself inside a running zone. Zones
 * hosted later and newly spawned monsters are decided between passes with the same rules.
 */
#include "game/zone/server_zone_sleep.hpp"

#include <algorithm>
#include <unordered_set>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/physics/sensor_area.hpp"
#include "engine/scene/world_node.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_entity.hpp"

namespace velmora::game {

using engine::Node;
using engine::Vec2;

ServerZoneSleep::ServerZoneSleep() : Node(NODE_NAME) {}

bool ServerZoneSleep::is_asleep(const Node* node) {
    return node && (node->has_meta(META_MODE) || node->has_meta(META_ROOT_MODE));
}

void ServerZoneSleep::put_to_sleep(Node& node, const char* meta) {
    // Without this test a second call would store the switch as already off, and wake would then
    // leave the node off for good.
    if (node.has_meta(meta)) return;
    node.set_meta(meta, node.processing());
    node.set_processing(false);
}

void ServerZoneSleep::wake(Node& node, const char* meta) {
    if (!node.has_meta(meta)) return;
    const engine::Variant mode = node.get_meta(meta);
    // A stored value that is not a boolean counts as on, so the node cannot stay stuck asleep.
    node.set_processing(mode.is_boolean() ? mode.get<bool>() : true);
    node.remove_meta(meta);
}

NetworkManager* ServerZoneSleep::manager() const { return dynamic_cast<NetworkManager*>(get_parent()); }

void ServerZoneSleep::on_enter_tree() {
    set_fixed_update_priority(FIXED_PRIORITY);
    set_fixed_update_enabled(true);
    NetworkManager* nm = manager();
    if (!nm) return;
    if (nm->monster_spawner)
        nm->monster_spawner->spawned.connect(this,
                                             [this](Node* node, const engine::Variant&) { monster_arrived(node); });
    const int switched = nm->zones_root ? switch_off_areas(*nm->zones_root) : 0;
    engine::log_info(engine::format_text("Serveur dédié : %d aires de détection coupées dans les zones.", switched));
}

// Goes through the whole subtree, including what lies below an area, and returns how many areas it
// switched.
int ServerZoneSleep::switch_off_areas(Node& below) {
    int count = 0;
    for (int i = 0; i < below.child_count(); ++i) {
        Node* child = below.child(i);
        if (auto* area = dynamic_cast<engine::SensorArea*>(child)) {
            area->set_monitoring(false);
            area->set_monitorable(false);
            ++count;
        }
        count += switch_off_areas(*child);
    }
    return count;
}

bool ServerZoneSleep::is_zone_root_asleep(const std::string& base_zone) const {
    const NetworkManager* nm = manager();
    const Node* root = nm ? nm->zones().hosted_zone_root(base_zone) : nullptr;
    return root && root->has_meta(META_ROOT_MODE);
}

void ServerZoneSleep::zone_hosted(Node* zone_root) {
    if (!zone_root) return;
    switch_off_areas(*zone_root);
    NetworkManager* nm = manager();
    // Until the occupied zones first change, the roots all keep running, so a new one is left
    // running too. After that its base name is found by looking the root up among the hosted ones.
    if (!_roots_follow || !nm) return;
    for (const auto& [base, root] : nm->zones().hosted_zone_roots())
        if (root == zone_root) apply_zone_root(base, *root, occupied_bases());
}

void ServerZoneSleep::monster_arrived(Node* node) {
    if (!node || !tree()) return;
    // Both nodes are held by reference and checked again, since either may be freed before the
    // deferred call runs. The monster is judged without its pack; the next pass brings the pack
    // into line.
    tree()->call_deferred([self = engine::NodeRef<ServerZoneSleep>(this), ref = engine::NodeRef<Node>(node)] {
        ServerZoneSleep* sleeper = self.get();
        if (!sleeper) return;
        const std::optional<Candidate> monster = sleeper->candidate_of(ref.get());
        if (!monster) return;
        // The players as they stand now: the last pass may be older than this frame's
        // arrivals (a pack spawned for a player who entered the zone this very frame).
        if (sleeper->wants_awake(*monster, monster->node->has_meta(META_MODE), sleeper->player_positions()))
            wake(*monster->node, META_MODE);
        else
            put_to_sleep(*monster->node, META_MODE);
    });
}

ServerZoneSleep::PlayerPositions ServerZoneSleep::player_positions() const {
    PlayerPositions occupied;
    for (Node* node : tree()->nodes_in_group("player")) {
        const ZoneEntity* entity = ZoneEntity::of(node);
        if (!entity || entity->current_zone.empty() || node->is_queued_for_deletion()) continue;
        const auto* body = dynamic_cast<const engine::WorldNode*>(node);
        // A player that is no world node counts at the origin, so its zone is still occupied.
        occupied[entity->current_zone].push_back(body ? body->global_position() : Vec2{});
    }
    return occupied;
}

void ServerZoneSleep::fixed_update(double delta) {
    PlayerPositions occupied = player_positions();
    std::string key;
    // The map is sorted, so the same zones give the same key whatever the order of the players,
    // such as "a|b". Walking about inside a zone does not change it.
    for (const auto& [zone, positions] : occupied) {
        if (!key.empty()) key += "|";
        key += zone;
    }
    _since_pass += delta;
    const bool changed = key != _key;
    // With steps of 0.1 s and unchanged zones, the third step (0.3 against 0.25) runs the pass.
    // Time spent waiting does not refresh _occupied, so it holds the positions of the last pass.
    if (!changed && _since_pass < PASS_INTERVAL) return;
    _key = std::move(key);
    _occupied = std::move(occupied);
    _since_pass = 0.0;
    if (changed) {
        // The key starts empty, so a server without players sees no change and its roots run on
        // until the first player stands in a zone.
        _roots_follow = true;
        apply_zone_roots();
    }
    monster_pass();
}

std::vector<std::string> ServerZoneSleep::occupied_bases() const {
    std::vector<std::string> bases;
    // Several zone paths may give the same base; the repeats do no harm because the list is only
    // searched.
    for (const auto& [zone, positions] : _occupied) bases.push_back(ZoneHost::hosted_zone_key(zone));
    return bases;
}

void ServerZoneSleep::apply_zone_roots() {
    NetworkManager* nm = manager();
    if (!nm) return;
    const std::vector<std::string> bases = occupied_bases();
    for (const auto& [base, root] : nm->zones().hosted_zone_roots()) apply_zone_root(base, *root, bases);
}

void ServerZoneSleep::apply_zone_root(const std::string& base, Node& root, const std::vector<std::string>& bases) {
    if (std::find(bases.begin(), bases.end(), base) != bases.end())
        wake(root, META_ROOT_MODE);
    else
        put_to_sleep(root, META_ROOT_MODE);
}

std::optional<ServerZoneSleep::Candidate> ServerZoneSleep::candidate_of(Node* node) const {
    NetworkManager* nm = manager();
    // Without the sleeping_monster hook nothing can be named a monster, so no unit is put to
    // sleep.
    if (!node || !nm || !nm->zones().hooks().sleeping_monster || !node->is_inside_tree()) return std::nullopt;
    const ZoneEntity* entity = ZoneEntity::of(node);
    const auto* body = dynamic_cast<const engine::WorldNode*>(node);
    if (!entity || !body || entity->current_zone.empty()) return std::nullopt;
    std::optional<ZoneHost::SleepingMonster> facts = nm->zones().hooks().sleeping_monster(*node);
    if (!facts) return std::nullopt;
    Candidate monster;
    monster.node = node;
    monster.zone = entity->current_zone;
    monster.position = body->global_position();
    // The zone is part of the key, so packs with the same id in two zones do not wake each other.
    if (!facts->pack_id.empty()) monster.pack_key = monster.zone + "#" + facts->pack_id;
    monster.held_awake = facts->held_awake;
    return monster;
}

bool ServerZoneSleep::wants_awake(const Candidate& monster, bool asleep_now, const PlayerPositions& occupied) const {
    auto players = occupied.find(monster.zone);
    // An empty zone decides before everything else: even a monster held awake sleeps there.
    if (players == occupied.end()) return false;
    // In a dungeon or the arena one player anywhere in the zone keeps every monster awake,
    // whatever the distance.
    if (DungeonManager::is_dungeon_zone(monster.zone) ||
        DungeonManager::strip_instance_key(monster.zone) == DungeonManager::ARENA_ZONE)
        return true;
    if (monster.held_awake) return true;
    // The two radii keep a monster near the border from switching back and forth: at 1500 a
    // sleeping one stays asleep (1400) and a running one stays awake (1700).
    const double radius = asleep_now ? WAKE_RADIUS : SLEEP_RADIUS;
    for (const Vec2& player : players->second)
        if (monster.position.distance_squared_to(player) <= radius * radius) return true;
    return false;
}

void ServerZoneSleep::monster_pass() {
    std::vector<Candidate> candidates;
    std::unordered_set<const Node*> seen;
    for (const char* group : {"enemies", "allies"})
        for (Node* node : tree()->nodes_in_group(group)) {
            // A node in both groups is taken once.
            if (seen.count(node) > 0) continue;
            std::optional<Candidate> monster = candidate_of(node);
            if (!monster) continue;
            seen.insert(node);
            candidates.push_back(std::move(*monster));
        }
    std::vector<char> awake(candidates.size(), 0);
    std::unordered_set<std::string> awake_packs;
    // All decisions are made before any is applied, because a pack member late in the list can
    // wake one that comes earlier. If only the third of three wants to be awake, all three wake.
    for (size_t i = 0; i < candidates.size(); ++i) {
        awake[i] = wants_awake(candidates[i], candidates[i].node->has_meta(META_MODE), _occupied);
        if (awake[i] && !candidates[i].pack_key.empty()) awake_packs.insert(candidates[i].pack_key);
    }
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& monster = candidates[i];
        // Monsters outside a pack have an empty key, which is never inserted above, so they do not
        // wake each other.
        if (awake[i] || (!awake_packs.empty() && awake_packs.count(monster.pack_key) > 0))
            wake(*monster.node, META_MODE);
        else
            put_to_sleep(*monster.node, META_MODE);
    }
}

}  // namespace velmora::game
