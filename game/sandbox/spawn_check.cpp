/*
 * Loads a zone as a preview and tries each given point in it with a small probe body. `on_ready`
 * switches the steps on and starts `run`, which builds the zone, lets a few steps pass, then makes
 * four independent tests per point and prints them on one line. The tests work in world
 * coordinates, while the points are given and printed in the zone's own. The picture, when wanted,
 * is taken after all the tests.
 */
#include "game/sandbox/spawn_check.hpp"

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/character_body.hpp"
#include "engine/physics/physics_space.hpp"
#include "engine/physics/shape_node.hpp"
#include "engine/scene/tile_layer.hpp"
#include "engine/scene/view_camera.hpp"
#include "engine/scene/zone_map.hpp"
#include "game/sandbox/sandbox_marks.hpp"
#include "game/sandbox/sandbox_window.hpp"
#include "game/zone/collision_merge.hpp"
#include "game/zone/map_limit.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::game {

using engine::Vec2;

namespace {

// Searches depth first, without testing `node` itself: a child is tried before what lies below it,
// and its whole branch before the next sibling. `name` narrows the match as well as the type; null
// accepts every name.
template <class T>
T* first_below(engine::Node* node, const char* name = nullptr) {
    if (!node) return nullptr;
    for (int i = 0; i < node->child_count(); ++i) {
        engine::Node* c = node->child(i);
        if (auto* hit = dynamic_cast<T*>(c); hit && (!name || c->name() == name)) return hit;
        if (T* deeper = first_below<T>(c, name)) return deeper;
    }
    return nullptr;
}

const char* truth(bool v) { return v ? "true" : "false"; }

}  // namespace

bool SpawnCheck::encloses(const std::vector<Vec2>& polygon, Vec2 p) {
    if (polygon.size() < 3) return false;
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vec2 a = polygon[i];
        const Vec2 b = polygon[j];
        // Counts the edges crossed by a ray going right from the point. The first half keeps edges
        // whose ends lie on either side of `p.y`, so the division never meets a zero. In the
        // square (0, 0) to (10, 10), point (5, 5) crosses only the edge at x 10: one crossing,
        // inside.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

std::unique_ptr<engine::Node> SpawnCheck::build_zone(const std::string& path) {
    auto map = ZoneLoader::zone_exists(path) ? ZoneLoader::zone_cache().load<engine::ZoneMap>(path) : nullptr;
    std::unique_ptr<engine::Node> root = map ? map->build_tree() : nullptr;
    if (!root) {
        report("zone introuvable ou illisible : " + path);
        return nullptr;
    }
    // The hook sees the whole tree, before the three children below are destroyed.
    if (ZoneLoader::hooks().zone_built) ZoneLoader::hooks().zone_built(*root);
    // A preview shows the place, not the game played in it.
    for (const char* child : {"Player", "HUD", "PlayerSpawner"})
        if (engine::Node* c = root->find_child(child)) std::unique_ptr<engine::Node> gone = root->remove_child(c);
    return root;
}

void SpawnCheck::on_ready() {
    enable_steps();
    engine::start_task(this, run(this));
}

engine::Task SpawnCheck::run(SpawnCheck* self) {
    const auto zone_path = self->options().value("zone");
    if (!zone_path || zone_path->empty()) {
        report("--zone= (scène de zone) est obligatoire");
        self->quit(1);
        co_return;
    }
    std::unique_ptr<engine::Node> built = build_zone(*zone_path);
    if (!built) {
        self->quit(1);
        co_return;
    }
    engine::Node* zone = self->add_child(std::move(built));
    for (int i = 0; i < 3; ++i) co_await engine::until(self->stepped);

    auto* collision = first_below<engine::TileLayer>(zone, "Collision");
    const MapLimit* limit = first_below<MapLimit>(zone);
    auto probe = std::make_unique<engine::CharacterBody>("Sonde");
    probe->set_collision_layer(2);
    probe->set_collision_mask(1);
    probe->add_child(std::make_unique<engine::ShapeNode>("Shape", engine::PhysicsShape::circle(PROBE_RADIUS)));
    auto* body = self->add_child(std::move(probe));
    // The probe spends a step in the tree before its space and moves are used.
    co_await engine::until(self->stepped);

    std::vector<std::string> skipped;
    const std::vector<Vec2> points = SandboxOptions::points(self->options().value("points").value_or(""), &skipped);
    for (const std::string& bad : skipped) report("point ignoré (x,y attendu) : " + bad);
    auto* zone_body = dynamic_cast<engine::WorldNode*>(zone);
    for (const Vec2 p : points) {
        const Vec2 g = zone_body ? zone_body->to_global(p) : p;
        // In a zone without a `Collision` layer this test reports no wall for any point.
        const bool wall = collision && CollisionMerge::is_blocked(collision, collision->cell_at_global(g));
        int overlaps = 0;
        if (engine::PhysicsSpace* space = body->space())
            overlaps = static_cast<int>(space
                                            ->intersect_shape(engine::PhysicsShape::circle(PROBE_RADIUS),
                                                              engine::Transform::from_parts(g, 0.0, {1.0, 1.0}),
                                                              engine::QueryFilter{.mask = 1}, 32)
                                            .size());
        // A missing limit, or one with fewer than three corners, restricts nothing and counts as
        // inside.
        const bool inside = !limit || limit->get_world_polygon().size() < 3 || encloses(limit->get_world_polygon(), g);
        std::string free;
        for (int d = 0; d < 8; ++d) {
            // The angle grows in steps of 45° with y downward, in the order of DIRECTIONS: d = 2
            // gives (0, 40), which is S.
            const double a = d * std::numbers::pi / 4.0;
            // Each direction starts again from the point itself.
            body->set_global_position(g);
            if (!body->move_and_collide(Vec2{std::cos(a), std::sin(a)} * PROBE_STEP, true))
                free += (free.empty() ? "" : ",") + std::string(DIRECTIONS[d]);
        }
        report(engine::format_text(
            "POINT (%.1f, %.1f) : tuile_collision=%s chevauchement=%d dans_map_limit=%s directions_libres(%d px)=%s",
            p.x, p.y, truth(wall), overlaps, truth(inside), static_cast<int>(PROBE_STEP), free.c_str()));
    }

    if (auto shots = self->options().value("shots")) {
        if (collision) collision->set_modulate({1.0, 0.0, 0.0, 0.55});
        for (const Vec2 p : points) self->marks().square(zone_body ? zone_body->to_global(p) : p, 8.0, {0.0, 1.0, 1.0});
        auto* camera = self->add_child(std::make_unique<engine::ViewCamera>("Camera"));
        // The view centres on the first point, or on the origin when there is none.
        camera->set_position(points.empty() ? Vec2{} : (zone_body ? zone_body->to_global(points[0]) : points[0]));
        camera->set_zoom({2.0, 2.0});
        camera->make_current();
        for (int i = 0; i < 3; ++i) co_await engine::next_frame();
        engine::ensure_directory(*shots);
        SandboxWindow::screenshot(self, std::filesystem::path(*shots) / "spawn_check.png",
                                  [self](bool written) { self->_shot.emit(written); });
        co_await engine::until(self->_shot);
    }
    self->quit(0);
}

}  // namespace velmora::game
