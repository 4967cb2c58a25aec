#include "game/zone/server_zone_sleep.hpp"

#include <algorithm>
#include <unordered_set>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/physics/sensor_area.hpp"
#include "engine/scene/world_node.hpp"
#include "game/net/network_manager.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"

namespace velmora::game {

using engine::Node;
using engine::Vec2;

namespace {

const MonsterAI* ai_of(const Monster& monster) { return dynamic_cast<const MonsterAI*>(monster.find_child("AI")); }

}  // namespace

ServerZoneSleep::ServerZoneSleep() : Node(NODE_NAME) {}

bool ServerZoneSleep::is_asleep(const Node* node) {
    return node && (node->has_meta(META_MODE) || node->has_meta(META_ROOT_MODE));
}

void ServerZoneSleep::put_to_sleep(Node& node, const char* meta) {
    if (node.has_meta(meta)) return;
    node.set_meta(meta, node.processing());
    node.set_processing(false);
}

void ServerZoneSleep::wake(Node& node, const char* meta) {
    if (!node.has_meta(meta)) return;
    const engine::Variant mode = node.get_meta(meta);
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
        nm->monster_spawner->spawned.connect(this, [this](Node* node, const engine::Variant&) { monster_arrived(node); });
    const int switched = nm->zones_root ? switch_off_areas(*nm->zones_root) : 0;
    engine::log_info(engine::format_text("Serveur dédié : %d aires de détection coupées dans les zones.", switched));
}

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
    if (!_roots_follow || !nm) return;
    for (const auto& [base, root] : nm->zones().hosted_zone_roots())
        if (root == zone_root) apply_zone_root(base, *root, occupied_bases());
}

void ServerZoneSleep::monster_arrived(Node* node) {
    if (!node || !tree()) return;
    tree()->call_deferred([self = engine::NodeRef<ServerZoneSleep>(this), ref = engine::NodeRef<Node>(node)] {
        ServerZoneSleep* sleeper = self.get();
        auto* monster = dynamic_cast<Monster*>(ref.get());
        if (!sleeper || !monster || !monster->is_inside_tree() || monster->current_zone.empty()) return;
        if (sleeper->wants_awake(*monster, monster->has_meta(META_MODE))) wake(*monster, META_MODE);
        else put_to_sleep(*monster, META_MODE);
    });
}

void ServerZoneSleep::fixed_update(double delta) {
    std::map<std::string, std::vector<Vec2>> occupied;
    for (Node* node : tree()->nodes_in_group("player")) {
        const ZoneEntity* entity = ZoneEntity::of(node);
        if (!entity || entity->current_zone.empty() || node->is_queued_for_deletion()) continue;
        const auto* body = dynamic_cast<const engine::WorldNode*>(node);
        occupied[entity->current_zone].push_back(body ? body->global_position() : Vec2{});
    }
    std::string key;
    for (const auto& [zone, positions] : occupied) {
        if (!key.empty()) key += "|";
        key += zone;
    }
    _since_pass += delta;
    const bool changed = key != _key;
    if (!changed && _since_pass < PASS_INTERVAL) return;
    _key = std::move(key);
    _occupied = std::move(occupied);
    _since_pass = 0.0;
    if (changed) {
        _roots_follow = true;
        apply_zone_roots();
    }
    monster_pass();
}

std::vector<std::string> ServerZoneSleep::occupied_bases() const {
    std::vector<std::string> bases;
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
    if (std::find(bases.begin(), bases.end(), base) != bases.end()) wake(root, META_ROOT_MODE);
    else put_to_sleep(root, META_ROOT_MODE);
}

std::string ServerZoneSleep::pack_key(const Monster& monster) {
    const MonsterAI* ai = ai_of(monster);
    if (!ai || ai->pack_id.empty()) return {};
    return monster.current_zone + "#" + ai->pack_id;
}

bool ServerZoneSleep::wants_awake(const Monster& monster, bool asleep_now) const {
    auto players = _occupied.find(monster.current_zone);
    if (players == _occupied.end()) return false;
    if (DungeonManager::is_dungeon_zone(monster.current_zone) ||
        DungeonManager::strip_instance_key(monster.current_zone) == DungeonManager::ARENA_ZONE)
        return true;
    if (const MonsterAI* ai = ai_of(monster); ai && (ai->summoner.valid() || ai->_forced_aggro || ai->_returning_home))
        return true;
    const double radius = asleep_now ? WAKE_RADIUS : SLEEP_RADIUS;
    const Vec2 at = monster.global_position();
    for (const Vec2& player : players->second)
        if (at.distance_squared_to(player) <= radius * radius) return true;
    return false;
}

void ServerZoneSleep::monster_pass() {
    std::vector<Monster*> candidates;
    std::unordered_set<const Node*> seen;
    for (const char* group : {"enemies", "allies"})
        for (Node* node : tree()->nodes_in_group(group)) {
            auto* monster = dynamic_cast<Monster*>(node);
            if (!monster || !monster->is_inside_tree() || monster->current_zone.empty()) continue;
            if (seen.insert(monster).second) candidates.push_back(monster);
        }
    std::vector<char> awake(candidates.size(), 0);
    std::unordered_set<std::string> awake_packs;
    for (size_t i = 0; i < candidates.size(); ++i) {
        awake[i] = wants_awake(*candidates[i], candidates[i]->has_meta(META_MODE));
        if (awake[i])
            if (std::string pack = pack_key(*candidates[i]); !pack.empty()) awake_packs.insert(std::move(pack));
    }
    for (size_t i = 0; i < candidates.size(); ++i) {
        Monster& monster = *candidates[i];
        if (awake[i] || (!awake_packs.empty() && awake_packs.count(pack_key(monster)) > 0)) wake(monster, META_MODE);
        else put_to_sleep(monster, META_MODE);
    }
}

}  // namespace velmora::game
