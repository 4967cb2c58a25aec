/*
 * Builds effect scenes from their ids, adds them as children and frees them when their animation
 * ends or their time is up. on_ready() frames the camera, writes the labels, plays a first round
 * and starts the timer that repeats it. `mode` must be set before the scene is ready, because the
 * camera, labels and replay are chosen there. Several callbacks may free the same effect, so each
 * reaches it through a node reference and does nothing if it is already gone.
 */
#include "game/sandbox/effect_gallery.hpp"

#include <algorithm>
#include <memory>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/timer.hpp"
#include "engine/core/tween.hpp"
#include "engine/scene/animated_sprite_node.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/scene/view_camera.hpp"
#include "game/sandbox/sandbox_marks.hpp"
#include "game/sandbox/sandbox_window.hpp"
#include "game/sandbox/screenshot_schedule.hpp"

namespace velmora::game {

using engine::Vec2;

namespace {
constexpr engine::Color LABEL{1.0, 1.0, 1.0, 0.75};
// Paired by index with AREAS, nine points for nine names; a name added there without a point here
// would be read past the end. LINE_POINTS and LINE_ANGLES follow LINES in the same way.
const Vec2 AREA_POINTS[] = {{170, 360}, {480, 360}, {790, 360}, {1100, 360}, {1420, 360},
                            {170, 600}, {420, 600}, {660, 600}, {900, 600}};
const Vec2 LINE_POINTS[] = {{60, 760}, {60, 860}};
const double LINE_ANGLES[] = {0.0, -0.25};
constexpr double FLIGHT_SECONDS = 1.2;
constexpr double FLIGHT_END_X = 1560.0;

// Searches direct children only and returns the first match; a null node simply gives null.
engine::AnimatedSpriteNode* sprite_in(engine::Node* node) {
    for (int i = 0; node && i < node->child_count(); ++i)
        if (auto* s = dynamic_cast<engine::AnimatedSpriteNode*>(node->child(i))) return s;
    return nullptr;
}
}  // namespace

// The returned node belongs to the scene and deletes itself later, so a caller that keeps it must
// wrap it in a node reference, as play_all() does.
engine::WorldNode* EffectGallery::play(const std::string& id, Vec2 at, double angle) {
    std::unique_ptr<engine::Node> built = engine::SceneFile::build_path(std::string(FOLDER) + PREFIX + id);
    auto* body = dynamic_cast<engine::WorldNode*>(built.get());
    // Covers both a scene that could not be built and one whose root is not a WorldNode; in the
    // second case `built` destroys it on return.
    if (!body) {
        report("scène d'effet introuvable : " + std::string(FOLDER) + PREFIX + id);
        return nullptr;
    }
    body->set_position(at);
    body->set_rotation(angle);
    // The static cast is sound because the dynamic cast above already established the root's type.
    auto* effect = static_cast<engine::WorldNode*>(add_child(std::move(built)));
    engine::NodeRef<engine::Node> ref(effect);
    if (auto* sprite = sprite_in(effect))
        sprite->animation_finished.connect(effect, [ref] {
            if (engine::Node* n = ref.get()) n->delete_later();
        });
    // A looping animation never finishes: no replay outlives this.
    if (tree())
        tree()->create_timer(MAX_LIFETIME)->timeout.connect(effect, [ref] {
            if (engine::Node* n = ref.get()) n->delete_later();
        });
    return effect;
}

void EffectGallery::play_all() {
    for (size_t i = 0; i < AREAS.size(); ++i) play("clovvit_" + AREAS[i], AREA_POINTS[i]);
    for (size_t i = 0; i < LINES.size(); ++i) play("clovvit_" + LINES[i], LINE_POINTS[i], LINE_ANGLES[i]);
    for (size_t i = 0; i < PROJECTILES.size(); ++i) {
        // Projectiles start 50 apart, at y 650 for the first and 850 for the fifth.
        const Vec2 start{1100.0, 650.0 + 50.0 * static_cast<double>(i)};
        engine::WorldNode* flying = play("clovvit_" + PROJECTILES[i], start);
        if (!flying || !tree()) continue;
        // Across the picture, then gone.
        engine::NodeRef<engine::WorldNode> ref(flying);
        // Bound to the gallery, which always processes; the effect itself may not.
        auto tween = tree()->create_tween(this);
        // Only x is animated, from 1100 to 1560 in 1.2 s. The effect may free itself before the
        // flight is over, hence the check on each update.
        tween->animate(
            [ref, start](double x) {
                if (engine::WorldNode* n = ref.get()) n->set_position({x, start.y});
            },
            start.x, FLIGHT_END_X, FLIGHT_SECONDS);
        tween->call([ref] {
            if (engine::WorldNode* n = ref.get()) n->delete_later();
        });
    }
}

void EffectGallery::play_fire() { play(FIRE, {}); }

// Returns true only when the click was used, so other input passes on. The click is converted from
// window to world coordinates, or taken as it is when there is no camera.
bool EffectGallery::on_input_after_ui(const engine::PlayerInput& event) {
    if (mode != "fire" || event.kind != engine::InputKind::MouseButton || !event.pressed ||
        event.button != engine::MouseButton::Left)
        return false;
    const auto* camera = dynamic_cast<const engine::ViewCamera*>(find_child("Camera"));
    const Vec2 view = SandboxWindow::size();
    const Vec2 world = camera ? camera->view_to_world(event.position, view) : event.position;
    play(FIRE, world);
    return true;
}

void EffectGallery::on_ready() {
    const bool fire = mode == "fire";
    auto* camera = add_child(std::make_unique<engine::ViewCamera>("Camera"));
    if (fire) {
        camera->set_position(Vec2{});
    } else {
        // The whole gallery in the window.
        const Vec2 view = SandboxWindow::size();
        // The smaller ratio makes both dimensions fit: a 1280 by 720 window gives min(0.78,
        // 1.125), so 0.78.
        const double zoom = std::min(view.x / GALLERY_SIZE.x, view.y / GALLERY_SIZE.y);
        camera->set_position(GALLERY_CENTRE);
        camera->set_zoom({zoom, zoom});
    }
    camera->make_current();
    if (!fire) {
        for (size_t i = 0; i < AREAS.size(); ++i)
            marks().label(AREA_POINTS[i] + Vec2{-60.0, 14.0}, AREAS[i], 11.0, LABEL);
        for (size_t i = 0; i < LINES.size(); ++i)
            marks().label(LINE_POINTS[i] + Vec2{0.0, 12.0}, LINES[i], 11.0, LABEL);
        for (size_t i = 0; i < PROJECTILES.size(); ++i)
            marks().label({1080.0, 650.0 + 50.0 * static_cast<double>(i) + 6.0}, PROJECTILES[i], 11.0, LABEL);
    }
    fire ? play_fire() : play_all();
    auto* again = add_child(std::make_unique<engine::Timer>("Again"));
    again->set_wait_time(fire ? 1.6 : 2.6);
    // `fire` is captured by value, so changing `mode` later does not alter what the timer replays.
    again->timeout.connect(this, [this, fire] { fire ? play_fire() : play_all(); });
    again->start();
    if (auto shots = options().value("shots")) {
        auto* schedule = add_child(std::make_unique<ScreenshotSchedule>());
        // Connected before start() so that the end of the schedule cannot be missed. The last
        // times, 0.9 and 1.85, come before the first replay at 1.6 and 2.6.
        schedule->finished.connect(this, [this] { quit(0); });
        if (fire)
            schedule->start(*shots, {0.13, 0.33, 0.6, 0.9}, "shot_%d.png", 100.0);
        else
            schedule->start(*shots, {0.25, 0.5, 0.8, 1.2, 1.6, 1.85}, "gallery_%d.png", 100.0);
    }
}

}  // namespace velmora::game
