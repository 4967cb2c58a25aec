/*
 * Puts known points of a posed sprite through `AvatarInput::sprite_body_contains` and compares
 * each answer with the expected one. For each species and pose `run` builds a fresh monster, holds
 * it on one frame and places it in a row; `to_world` carries the points of `inside_points` and
 * `outside_points` from the frame into the world, where they are tested and marked. The monster
 * must stand in its final place first, because the points are computed from its sprite's global
 * transform.
 */
#include "game/sandbox/sprite_targeting_check.hpp"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/animated_sprite_node.hpp"
#include "engine/scene/sprite_frame_set.hpp"
#include "engine/scene/view_camera.hpp"
#include "game/monster/monster.hpp"
#include "game/player/avatar_input.hpp"
#include "game/player/player_character.hpp"
#include "game/sandbox/sandbox_marks.hpp"
#include "game/sandbox/sandbox_window.hpp"

namespace velmora::game {

using engine::Rect;
using engine::Vec2;

namespace {
constexpr engine::Color CLEAR{0.3, 0.36, 0.26};
// Green is an inside point accepted, blue an outside point refused; red is a wrong answer of
// either kind.
constexpr engine::Color PASS_IN{0.2, 1.0, 0.2};
constexpr engine::Color PASS_OUT{0.2, 0.6, 1.0};
constexpr engine::Color FAILED{1.0, 0.1, 0.1};
}  // namespace

// A frame of 100 × 200 gives (50, 100), (15, 100), (85, 100), (50, 30) and (50, 170).
std::vector<Vec2> SpriteTargetingCheck::inside_points(const Rect& r) {
    const Vec2 p = r.position;
    const Vec2 s = r.size;
    return {p + s * 0.5, p + Vec2{s.x * 0.15, s.y * 0.5}, p + Vec2{s.x * 0.85, s.y * 0.5},
            p + Vec2{s.x * 0.5, s.y * 0.15}, p + Vec2{s.x * 0.5, s.y * 0.85}};
}

// Each point lies 6 texture pixels beyond the middle of one side: for 100 × 200, (-6, 100), (106,
// 100), (50, -6) and (50, 206).
std::vector<Vec2> SpriteTargetingCheck::outside_points(const Rect& r) {
    const Vec2 p = r.position;
    const Vec2 s = r.size;
    return {{p.x - 6.0, p.y + s.y / 2.0},
            {p.x + s.x + 6.0, p.y + s.y / 2.0},
            {p.x + s.x / 2.0, p.y - 6.0},
            {p.x + s.x / 2.0, p.y + s.y + 6.0}};
}

Vec2 SpriteTargetingCheck::to_world(const engine::AnimatedSpriteNode& sprite, Vec2 texture_point) {
    Vec2 local = texture_point - sprite.frame_size() * 0.5;
    // Mirroring turns about the frame's centre: x 15 of a frame 100 wide is -35 from it, and 35
    // when flipped. The offset is added after, unmirrored.
    if (sprite.flip_h()) local.x = -local.x;
    return sprite.global_transform().apply(local + sprite.offset());
}

void SpriteTargetingCheck::on_ready() {
    SandboxWindow::set_clear_color(CLEAR);
    engine::start_task(this, run(this));
}

engine::Task SpriteTargetingCheck::run(SpriteTargetingCheck* self) {
    double x = 0.0;
    int checks = 0;
    int failures = 0;
    for (const char* scene : SCENES)
        for (const Variant& variant : VARIANTS) {
            std::unique_ptr<Monster> built = build_monster(scene);
            // The name is the same for each pose, so a failed build moves on to the next species.
            if (!built) break;
            if (engine::Node* brain = built->find_child("AI"))
                std::unique_ptr<engine::Node> gone = built->remove_child(brain);
            Monster* monster = self->add_unit(std::move(built), {0.0, 600.0});
            monster->set_fixed_update_enabled(false);
            engine::AnimatedSpriteNode* sprite = monster->sprite();
            const std::string label =
                std::string(scene) + " " + variant.animation + (variant.mirrored ? " retourné" : "");
            if (!sprite || !sprite->frames() || !sprite->frames()->has_animation(variant.animation)) {
                report(engine::format_text("[CIBLAGE] %-40s animation absente", label.c_str()));
                // A missing pose takes no room in the row and counts as neither check nor failure.
                monster->delete_later();
                continue;
            }
            sprite->play(variant.animation);
            sprite->pause();
            sprite->set_frame(sprite->frame_count() / 2);
            sprite->set_flip_h(variant.mirrored);
            const Rect r(Vec2{}, sprite->frame_size());
            const Vec2 scale = sprite->global_transform().scale();
            const double w = r.size.x * std::abs(scale.x);
            // With x 0 and w 100 the monster goes to 70, so a centred frame spans 20 to 120 and
            // the next slot starts at 150.
            monster->set_position({x + w / 2.0 + 20.0, 600.0});
            x += w + 50.0;
            std::string failed;
            auto test = [&](Vec2 p, bool inside) {
                const Vec2 world = to_world(*sprite, p);
                const bool hit = AvatarInput::sprite_body_contains(monster, world);
                const bool ok = hit == inside;
                ++checks;
                if (!ok) {
                    ++failures;
                    failed += engine::format_text(" %s (%.0f, %.0f)", inside ? "dedans" : "dehors", p.x, p.y);
                }
                self->marks().square(world, 6.0, ok ? (inside ? PASS_IN : PASS_OUT) : FAILED);
            };
            for (Vec2 p : inside_points(r)) test(p, true);
            for (Vec2 p : outside_points(r)) test(p, false);
            const Vec2 centre = to_world(*sprite, r.position + r.size * 0.5);
            // y grows downward, so feet minus centre is positive for a body above its feet.
            report(
                engine::format_text("[CIBLAGE] %-40s corps %3.0f x %3.0f px, centre %.0f px au-dessus des pieds : %s",
                                    label.c_str(), w, r.size.y * std::abs(scale.y), monster->position().y - centre.y,
                                    failed.empty() ? "OK" : ("ÉCHEC" + failed).c_str()));
        }
    auto* camera = self->add_child(std::make_unique<engine::ViewCamera>("Camera"));
    camera->set_position({x / 2.0, 450.0});
    // A row 3100 wide gets zoom 0.5; one under 1550 is not enlarged, and an empty row avoids the
    // division.
    const double zoom = x > 0.0 ? std::min(1.0, 1550.0 / x) : 1.0;
    camera->set_zoom({zoom, zoom});
    camera->make_current();
    report(engine::format_text("[CIBLAGE] DONE checks=%d failures=%d", checks, failures));
    if (auto file = self->options().value("shot")) {
        for (int i = 0; i < 4; ++i) co_await engine::next_frame();
        const std::filesystem::path path(*file);
        if (path.has_parent_path()) engine::ensure_directory(path.parent_path());
        SandboxWindow::screenshot(self, path, [self](bool written) { self->_shot.emit(written); });
        co_await engine::until(self->_shot);
    }
    if (self->options().flag("--auto")) self->quit(0);
}

}  // namespace velmora::game
