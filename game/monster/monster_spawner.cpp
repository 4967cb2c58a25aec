/*
 * Runs a timer that fills a zone area with packs of monsters, up to a limit. Each update first
 * settles whether this process may spawn, then counts the timer down, makes one attempt and draws
 * the next delay. An attempt goes from free room to pack size, scenes, a valid centre and ring
 * offsets, and stops with nothing made when one of the first four fails. Online, monsters are
 * recognised by the spawner key sent with their payload; offline, by the references held in
 * `_alive`.
 */
#include "game/monster/monster_spawner.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/replicated_spawner.hpp"
#include "engine/physics/physics_space.hpp"
#include "engine/physics/shape_node.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/scene_file.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/monster/spawn_area.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_host.hpp"
#include "game/zone/collision_merge.hpp"
#include "game/zone/map_limit.hpp"
#include "game/zone/zone_nav.hpp"

namespace velmora::game {

using engine::Node;
using engine::Variant;
using engine::Vec2;

// Shared by all spawners of the process, so two offline packs from different spawners get
// different names.
int64_t MonsterSpawner::_solo_pack_counter = 0;

MonsterSpawner::MonsterSpawner(std::string name) : engine::WorldNode(std::move(name)) {}

// Null when the spawner has no such child or the child is of another class; callers must test it.
SpawnArea* MonsterSpawner::area() const { return dynamic_cast<SpawnArea*>(find_child(SpawnArea::NODE_NAME)); }

void MonsterSpawner::receive_map_shape(const engine::MapShape& shape) {
    // The drawn rectangle (or ellipse) is the area, centred where the designer drew it.
    if (shape.kind != engine::MapShape::Kind::Rectangle && shape.kind != engine::MapShape::Kind::Ellipse) return;
    // Written as negations so that NaN sizes are refused along with zero and negative ones.
    if (!(shape.size.x > 0.0) || !(shape.size.y > 0.0)) return;
    auto zone = std::make_unique<SpawnArea>();
    // On an isometric map the drawn rectangle arrives as its four projected corners: the
    // area is their bounding box (the point test refuses what falls outside the zone).
    Vec2 size = shape.size;
    // Without corner points the shape starts at the spawner's origin, so its centre is half its
    // size.
    Vec2 centre = shape.size / 2.0;
    // Corners (0,0), (64,32), (0,64) and (-64,32) give low (-64,0) and high (64,64): a 128 by 64
    // box centred on (0,32).
    if (shape.points.size() >= 3) {
        Vec2 low = shape.points[0], high = shape.points[0];
        for (const Vec2& p : shape.points) {
            low = {std::min(low.x, p.x), std::min(low.y, p.y)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y)};
        }
        size = high - low;
        centre = (low + high) / 2.0;
    }
    // An ellipse becomes a circle on its shorter side, which stays within the drawn box: 200 by
    // 100 gives a radius of 50.
    engine::PhysicsShape outline = shape.kind == engine::MapShape::Kind::Rectangle
                                       ? engine::PhysicsShape::rectangle(size)
                                       : engine::PhysicsShape::circle(std::min(size.x, size.y) / 2.0);
    auto* node = zone->add_child(std::make_unique<engine::ShapeNode>("Shape", outline));
    node->set_position(centre);
    // With no layer and no mask the area takes no part in collisions; it serves to draw points
    // from.
    zone->set_collision_layer(0);
    zone->set_collision_mask(0);
    // The former area is removed first, so a second shape replaces the area instead of adding to
    // it.
    if (Node* old = find_child(SpawnArea::NODE_NAME)) remove_child(old);
    add_child(std::move(zone));
}

// Climbs to the top and keeps the last node that came from a scene file, so a spawner inside a
// nested scene still resolves to the outermost one. Null when no ancestor, nor the spawner itself,
// has a scene path.
Node* MonsterSpawner::zone_root() const {
    const Node* outer = nullptr;
    for (const Node* n = this; n; n = n->get_parent())
        if (engine::SceneFile::scene_path_of(*n)) outer = n;
    return const_cast<Node*>(outer);
}

std::string MonsterSpawner::zone_path() const {
    const Node* root = zone_root();
    const auto path = root ? engine::SceneFile::scene_path_of(*root) : std::nullopt;
    return path ? ZoneHost::hosted_zone_key(*path) : std::string();
}

// Node names are prepended on the way up, the zone root left out. A spawner "S" under "Packs"
// builds "/Packs/S", and the leading slash is cut to give "<zone>|Packs/S". living_count compares
// this text with the one stored on each monster, so renaming or moving the spawner while its
// monsters live would make it lose count of them.
std::string MonsterSpawner::spawner_key() const {
    std::string path;
    const Node* root = zone_root();
    for (const Node* n = this; n && n != root; n = n->get_parent()) path = "/" + n->name() + path;
    return zone_path() + "|" + (path.empty() ? std::string() : path.substr(1));
}

void MonsterSpawner::draw_timer() {
    // A minimum above the maximum wins: 30 and 10 give a delay of exactly 30.
    _timer = _random.range_real(spawn_interval_min, std::max(spawn_interval_min, spawn_interval_max));
}

void MonsterSpawner::on_enter_tree() {
    // Entering the tree starts a full delay, so the first pack does not appear at once.
    draw_timer();
    set_update_enabled(true);
}

// True at once except on a dedicated server that is still waiting for a player. Activation is
// kept: nothing here sets `_activated` back to false when the zone empties.
bool MonsterSpawner::check_activation() {
    NetworkManager* nm = NetworkManager::of(this);
    if (!nm || !nm->is_dedicated_server || _activated) return true;
    // update counts this delay down. It starts at 0, so the first update already searches, and
    // later searches are spaced by ACTIVATION_CHECK_SECONDS.
    if (_activation_check > 0.0) return false;
    _activation_check = ACTIVATION_CHECK_SECONDS;
    const std::string zone = zone_path();
    if (nm->players_root)
        for (int i = 0; i < nm->players_root->child_count(); ++i) {
            const ZoneEntity* avatar = ZoneEntity::of(nm->players_root->child(i));
            // The instance part is stripped and both sides use the hosted key, so a player in an
            // instance of the zone wakes the spawner too.
            if (avatar && !avatar->current_zone.empty() &&
                ZoneHost::hosted_zone_key(DungeonManager::strip_instance_key(avatar->current_zone)) == zone) {
                _activated = true;
                return true;
            }
        }
    return false;
}

void MonsterSpawner::update(double delta) {
    NetworkManager* nm = NetworkManager::of(this);
    // A connected peer that is not the host stops here, before its timer moves; it must not spawn
    // copies of its own.
    if (nm && nm->is_active() && !nm->is_host()) return;
    if (nm && nm->is_dedicated_server && !_activated) {
        _activation_check -= delta;
        if (!check_activation()) return;
    }
    // Only the offline branch of attempt_spawn fills this list; online it stays empty.
    std::erase_if(_alive, [](const engine::NodeRef<Node>& ref) { return !ref.alive(); });
    _timer -= delta;
    if (_timer > 0.0) return;
    // The delay is redrawn whatever the attempt gave, so a full zone or a blocked area waits for
    // the next interval instead of retrying every frame.
    attempt_spawn();
    draw_timer();
}

// A monster marked dead frees its place even while its node is still in the tree.
int MonsterSpawner::living_count() const {
    NetworkManager* nm = NetworkManager::of(this);
    if (!(nm && nm->is_active())) {
        int n = 0;
        for (const auto& ref : _alive)
            if (const auto* m = dynamic_cast<const Monster*>(ref.get()); m && !m->is_dead) ++n;
        return n;
    }
    if (!nm->monsters_root) return 0;
    const std::string key = spawner_key();
    int n = 0;
    for (int i = 0; i < nm->monsters_root->child_count(); ++i) {
        const auto* m = dynamic_cast<const Monster*>(nm->monsters_root->child(i));
        if (m && !m->is_dead && !m->is_queued_for_deletion() && m->get_meta("spawner_key") == Variant(key)) ++n;
    }
    return n;
}

// The point must pass each test whose data exists: zone outline, merged walls beside the spawner,
// physics world, then navigation. A missing source skips its own test, but without a tree no point
// is valid.
bool MonsterSpawner::is_valid_spawn_point(Vec2 p) const {
    engine::NodeTree* t = tree();
    if (!t) return false;
    const std::string zone = zone_path();
    const std::vector<Vec2> outline = MapLimit::get_polygon(t, zone);
    // Fewer than three corners enclose nothing, so such an outline sets no limit.
    if (outline.size() >= 3 &&
        (!MapLimit::is_inside(outline, p) || MapLimit::edge_distance(outline, p) < SPAWN_EDGE_MARGIN))
        return false;
    if (const Node* parent = get_parent())
        if (const Node* walls = parent->find_child(MapLimit::COLLISION_LAYER);
            walls && CollisionMerge::is_area_blocked(walls, p, SPAWN_CLEARANCE))
            return false;
    if (const SpawnArea* a = area(); a && a->space()) {
        const engine::Transform at = engine::Transform::from_parts(p, 0.0, {1.0, 1.0});
        if (a->space()->overlaps_any(engine::PhysicsShape::circle(SPAWN_CLEARANCE), at,
                                     engine::QueryFilter{.mask = ZoneNav::WORLD_LAYER_MASK}))
            return false;
    }
    if (const ZoneNav* nav = ZoneNav::for_zone(t, zone); nav && !nav->is_spawn_point(p)) return false;
    return true;
}

// Followers are spread evenly around the first member from a random base angle, then jittered. For
// n = 4 the three followers stand about 120 degrees apart, each shifted by at most 0.4 radian.
std::vector<Vec2> MonsterSpawner::pack_offsets(int n, Vec2 centre) {
    std::vector<Vec2> out;
    if (n <= 0) return out;
    out.push_back({});
    const double base = _random.range_real(0.0, 2.0 * M_PI);
    for (int i = 1; i < n; ++i) {
        const double angle = base + 2.0 * M_PI * (i - 1) / std::max(n - 1, 1) +
                             _random.range_real(-PACK_ANGLE_JITTER, PACK_ANGLE_JITTER);
        const Vec2 dir{std::cos(angle), std::sin(angle)};
        Vec2 chosen;
        // Tries a random distance first, then the shorter fallback. If both points are refused,
        // the offset stays zero and the member shares the centre, which attempt_spawn has already
        // found valid.
        for (double distance : {_random.range_real(PACK_SPACING_MIN, PACK_SPACING_MAX), PACK_SPACING_FALLBACK})
            if (is_valid_spawn_point(centre + dir * distance)) {
                chosen = dir * distance;
                break;
            }
        out.push_back(chosen);
    }
    return out;
}

// With max_monsters 5 and three alive, room is 2, so a drawn pack of 3 is cut to 2 and the limit
// holds.
int MonsterSpawner::attempt_spawn() {
    const int room = max_monsters - living_count();
    if (room <= 0) return 0;
    const int low = std::clamp(pack_size_min, 1, PACK_SIZE_LIMIT);
    // Clamping the upper bound from `low` keeps the range ordered: a minimum of 4 with a maximum
    // of 2 gives 4 to 4.
    const int high = std::clamp(std::max(pack_size_min, pack_size_max), low, PACK_SIZE_LIMIT);
    const int size = std::min(static_cast<int>(_random.range_int(low, high)), room);
    std::vector<std::string> scenes;
    // Each member is drawn on its own, so a pack may mix kinds. An undrawable pool leaves the list
    // empty.
    for (int i = 0; i < size; ++i)
        if (const int drawn = MonsterSpawnEntry::draw(monster_pool, _random.unit()); drawn >= 0)
            scenes.push_back(monster_pool[static_cast<size_t>(drawn)].monster_scene);
    if (scenes.empty()) return 0;
    const SpawnArea* a = area();
    if (!a) return 0;
    std::optional<Vec2> centre;
    // Stops at the first valid point; after SPAWN_POINT_ATTEMPTS refusals the attempt is given up.
    for (int i = 0; i < SPAWN_POINT_ATTEMPTS && !centre; ++i)
        if (auto p = a->random_point(_random); p && is_valid_spawn_point(*p)) centre = p;
    if (!centre) return 0;
    const std::vector<Vec2> offsets = pack_offsets(static_cast<int>(scenes.size()), *centre);
    const bool pack = scenes.size() >= 2;
    NetworkManager* nm = NetworkManager::of(this);
    const bool online = nm && nm->is_active();
    const std::string zone = zone_path();
    std::string pack_name;
    int made = 0;
    for (size_t i = 0; i < scenes.size(); ++i) {
        const Vec2 at = *centre + offsets[i];
        if (online) {
            if (!nm->monster_spawner) return made;
            const int id = nm->next_monster_id();
            // The pack takes its name from the first member's id, so that member must be handled
            // before the followers that carry the name.
            if (pack && i == 0) pack_name = engine::format_text("spawn_%d", id);
            Variant data = {{"scene_path", scenes[i]},
                            {"position", Variant::array({at.x, at.y})},
                            {"monster_id", id},
                            {"zone", zone},
                            {"spawner_key", spawner_key()}};
            // These overrides reach the AI child through the payload; the offline branch sets the
            // same three fields directly.
            if (pack)
                data["child_overrides"] = {{"AI",
                                            {{"pack_follow", true},
                                             {"pack_offset", Variant::array({offsets[i].x, offsets[i].y})},
                                             {"pack_id", pack_name}}}};
            if (nm->monster_spawner->spawn(data)) ++made;
            continue;
        }
        if (pack && i == 0)
            pack_name = engine::format_text("spawn_solo_%lld", static_cast<long long>(++_solo_pack_counter));
        std::unique_ptr<Node> built = engine::SceneFile::build_path(scenes[i]);
        auto* monster = dynamic_cast<Monster*>(built.get());
        // A scene whose root is not a Monster is dropped and not counted.
        if (!monster || !get_parent()) continue;
        // Position, zone and pack fields are set before add_child, so the monster enters the tree
        // already configured.
        monster->set_position(at);
        monster->current_zone = zone;
        if (MonsterAI* brain = monster->ai(); brain && pack) {
            brain->pack_id = pack_name;
            brain->pack_follow = true;
            brain->pack_offset = offsets[i];
        }
        _alive.emplace_back(monster);
        get_parent()->add_child(std::move(built));
        ++made;
    }
    return made;
}

// Setters refuse out-of-range values and leave the field as it was. Minimum and maximum are not
// compared here; draw_timer and attempt_spawn cope with a reversed pair.
void MonsterSpawner::register_class(engine::ClassRegistry& registry) {
    auto whole = [](int MonsterSpawner::*field, int low, int high) {
        return std::make_pair([field](const MonsterSpawner& s) { return s.*field; },
                              [field, low, high](MonsterSpawner& s, int v) {
                                  if (v < low || v > high) return false;
                                  s.*field = v;
                                  return true;
                              });
    };
    auto seconds = [](double MonsterSpawner::*field) {
        return std::make_pair([field](const MonsterSpawner& s) { return s.*field; },
                              [field](MonsterSpawner& s, double v) {
                                  if (!std::isfinite(v) || v < 0.0) return false;
                                  s.*field = v;
                                  return true;
                              });
    };
    auto cls = registry.add_class<MonsterSpawner>("MonsterSpawner", "WorldNode");
    for (auto [name, field, low, high] :
         {std::tuple{"max_monsters", &MonsterSpawner::max_monsters, 0, 1000},
          std::tuple{"pack_size_min", &MonsterSpawner::pack_size_min, 1, PACK_SIZE_LIMIT},
          std::tuple{"pack_size_max", &MonsterSpawner::pack_size_max, 1, PACK_SIZE_LIMIT}}) {
        auto [get, set] = whole(field, low, high);
        cls.field(name, get, set);
    }
    for (auto [name, field] : {std::pair{"spawn_interval_min", &MonsterSpawner::spawn_interval_min},
                               std::pair{"spawn_interval_max", &MonsterSpawner::spawn_interval_max}}) {
        auto [get, set] = seconds(field);
        cls.field(name, get, set);
    }
    cls.field(
        "monster_pool", [](const MonsterSpawner& s) { return MonsterSpawnEntry::pool_record(s.monster_pool); },
        [](MonsterSpawner& s, Variant v, std::string& error) {
            auto pool = MonsterSpawnEntry::pool_from(v, error);
            if (!pool) return false;
            // Replaced only once the whole record has parsed, so a refused record keeps the former
            // pool.
            s.monster_pool = std::move(*pool);
            return true;
        });
    registry.add_class<SpawnArea>("SpawnArea", "SensorArea");
}

}  // namespace velmora::game
