/*
 * Builds a row of still figures, measures the opaque pixels of each one's pose and places them by
 * that measure on a common baseline. `on_ready` defers to `run`, which reads the options, collects
 * the player and the monsters as `Entry` values, then poses, measures, places and labels them in
 * one pass. The running `x` of that pass is the next free slot and, at the end, the row's width
 * for the camera or the baseline. The capture comes last, and the task waits for its answer
 * through `_shot` before quitting.
 */
#include "game/sandbox/size_lineup.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/physics/shape_node.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animated_sprite_node.hpp"
#include "engine/scene/sprite_frame_set.hpp"
#include "engine/scene/view_camera.hpp"
#include "game/data/class_table.hpp"
#include "game/monster/monster.hpp"
#include "game/sandbox/sandbox_marks.hpp"
#include "game/sandbox/sandbox_window.hpp"

namespace velmora::game {

using engine::Rect;
using engine::Vec2;

namespace {
constexpr engine::Color CLEAR{0.36, 0.44, 0.28};
constexpr engine::Color BASELINE{1.0, 0.2, 0.2};

// One figure of the row. `unit` is the node that gets moved, `sprite` the one that gets measured;
// both are owned by the scene tree. `root_scale` is the unit's own scale, multiplied into the
// sprite's to get drawn sizes.
struct Entry {
    std::string label;
    engine::WorldNode* unit = nullptr;
    engine::AnimatedSpriteNode* sprite = nullptr;
    Vec2 root_scale{1.0, 1.0};
    double radius = 0.0;
};

engine::AnimatedSpriteNode* sprite_of(engine::Node* unit) {
    for (int i = 0; unit && i < unit->child_count(); ++i)
        if (auto* s = dynamic_cast<engine::AnimatedSpriteNode*>(unit->child(i))) return s;
    return nullptr;
}

// The standing pose facing south-east when the frames have it, else the first one.
void pose(engine::AnimatedSpriteNode& sprite) {
    const auto& frames = sprite.frames();
    if (!frames || frames->animations().empty()) return;
    sprite.play(frames->has_animation("idle_se") ? std::string("idle_se") : frames->animations().front().name);
    sprite.pause();
    sprite.set_frame(0);
}
}  // namespace

std::map<std::string, std::string> SizeLineup::table_of(const std::vector<std::string>& words) {
    std::map<std::string, std::string> out;
    for (const std::string& w : words) {
        // `--zoom=0.5` gives key `zoom` and value `0.5`; a word without `=` is left out, and a
        // repeated key keeps its last value.
        if (!w.starts_with("--")) continue;
        const size_t eq = w.find('=');
        if (eq == std::string::npos) continue;
        out[w.substr(2, eq - 2)] = w.substr(eq + 1);
    }
    return out;
}

Rect SizeLineup::visible_rect(const engine::AnimatedSpriteNode& sprite) {
    const Vec2 size = sprite.frame_size();
    const engine::SpriteFrameSet::Frame* frame = sprite.current_frame();
    if (!frame || frame->texture.empty()) return Rect(Vec2{}, size);
    auto texture = engine::ResourceCache::shared().load<engine::Texture>(frame->texture);
    const engine::Image* image = texture ? texture->image() : nullptr;
    if (!image) return Rect(Vec2{}, size);
    // An atlas frame reads only its region, clamped to the image so that no pixel outside it is
    // asked for.
    const Rect cut = frame->region.value_or(Rect(0, 0, image->width(), image->height()));
    const int x0 = std::max(0, static_cast<int>(cut.position.x));
    const int y0 = std::max(0, static_cast<int>(cut.position.y));
    const int x1 = std::min(image->width(), static_cast<int>(cut.position.x + cut.size.x));
    const int y1 = std::min(image->height(), static_cast<int>(cut.position.y + cut.size.y));
    // The bounds start inverted, so the first opaque pixel sets all four; `max_x` still at -1
    // afterwards means that none was found.
    int min_x = x1, min_y = y1, max_x = -1, max_y = -1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if ((image->pixel_rgba8(x, y) & 0xFFu) != 0) {
                min_x = std::min(min_x, x);
                max_x = std::max(max_x, x);
                min_y = std::min(min_y, y);
                max_y = std::max(max_y, y);
            }
    if (max_x < 0) return Rect();
    // Both ends are inclusive, hence the + 1: opaque columns 10 to 19 of a region starting at 4
    // give x 6 and width 10.
    return Rect(Vec2(min_x - x0, min_y - y0), Vec2(max_x - min_x + 1, max_y - min_y + 1));
}

void SizeLineup::on_ready() {
    SandboxWindow::set_clear_color(CLEAR);
    // The line-up is made once the scene stands, at the end of the frame it entered in.
    engine::NodeRef<SizeLineup> self(this);
    if (tree())
        tree()->call_deferred([self] {
            // The reference yields null if the scene is gone by then, and no task is started.
            if (SizeLineup* s = self.get()) engine::start_task(s, run(s));
        });
}

engine::Task SizeLineup::run(SizeLineup* self) {
    const bool printed = self->mode != "picture";
    const auto table = table_of(self->options().words());
    // An absent key gives the fallback silently; a value that `SandboxOptions::number` turns down
    // is reported first.
    auto number = [&](const char* key, double fallback) {
        const auto it = table.find(key);
        if (it == table.end()) return fallback;
        const auto v = SandboxOptions::number(it->second, 0.01, 100.0);
        if (!v) report(engine::format_text("zoom illisible : %s", it->second.c_str()));
        return v.value_or(fallback);
    };
    const double zoom = number("zoom", printed ? 1.0 : 0.8);
    const auto out = table.find("out");
    if (!printed && out == table.end()) {
        report("tourbiere_tailles : --out= (fichier PNG) est obligatoire");
        self->quit(1);
        co_return;
    }
    std::vector<std::string> names;
    if (const auto s = table.find("scenes"); s != table.end())
        names = SandboxOptions::split(s->second, ',');
    else if (!printed)
        names = DEFAULT_PICTURE_LIST;

    std::vector<Entry> entries;
    {
        // The player is a bare holder with a sprite inside: placing the holder later leaves the
        // sprite's own PLAYER_AT shift intact.
        auto holder = std::make_unique<engine::WorldNode>("Joueur");
        auto sprite = std::make_unique<engine::AnimatedSpriteNode>("AnimatedSprite");
        sprite->set_frames_path(PLAYER_FRAMES);
        sprite->set_scale(PLAYER_SCALE);
        sprite->set_position(PLAYER_AT);
        // Standing as the avatar stands: the class table's offset of the pose.
        const engine::Variant visuals = ClassTable::get_class_visuals("brask", "male");
        if (visuals.contains("anim_offsets") && visuals["anim_offsets"].contains("idle_se")) {
            const engine::Variant& o = visuals["anim_offsets"]["idle_se"];
            // Anything but a pair of numbers leaves the sprite's offset as it was.
            if (o.is_array() && o.size() == 2 && o[0].is_number() && o[1].is_number())
                sprite->set_offset({o[0].get<double>(), o[1].get<double>()});
        }
        auto* s = holder->add_child(std::move(sprite));
        auto* h = self->add_child(std::move(holder));
        entries.push_back({printed ? "BRASK (joueur)" : "personnage", h, s, {1.0, 1.0}, PLAYER_RADIUS});
    }
    for (const std::string& name : names) {
        std::string stem = name;
        // The five characters of `.json`: `grulk.json` and `grulk` build the same monster.
        if (stem.ends_with(".json")) stem.resize(stem.size() - 5);
        std::unique_ptr<Monster> built = build_monster(stem);
        if (!built) continue;
        // The brain is taken out and destroyed before the unit enters the tree, so it cannot move
        // the figure.
        if (engine::Node* brain = built->find_child("AI"))
            std::unique_ptr<engine::Node> gone = built->remove_child(brain);
        Entry e{stem, nullptr, nullptr, built->scale(), 0.0};
        // A circle of radius 8 under a root scale of 1.5 and a shape scale of 1 reports 12. With
        // several circles the last one counts.
        for (int i = 0; i < built->child_count(); ++i)
            if (auto* shape = dynamic_cast<engine::ShapeNode*>(built->child(i));
                shape && shape->shape().kind() == engine::PhysicsShape::Kind::Circle)
                e.radius = shape->shape().radius() * std::max(e.root_scale.x, e.root_scale.y) *
                           std::max(shape->scale().x, shape->scale().y);
        Monster* unit = self->add_unit(std::move(built), {});
        unit->set_processing(false);
        e.unit = unit;
        e.sprite = sprite_of(unit);
        entries.push_back(e);
    }

    // Dividing by the zoom holds the line at the same screen height: at zoom 0.5 it lies at y 1120
    // and is drawn at 560.
    const double baseline = printed ? 560.0 / zoom : 0.0;
    double x = printed ? 40.0 : 0.0;
    for (Entry& e : entries) {
        if (!e.sprite) continue;
        // The pose comes first, since the measure reads the sprite's current frame.
        pose(*e.sprite);
        const Rect r = visible_rect(*e.sprite);
        const Vec2 s{e.sprite->scale().x * e.root_scale.x, e.sprite->scale().y * e.root_scale.y};
        const double h = r.size.y * std::abs(s.y);
        const double w = r.size.x * std::abs(s.x);
        if (printed) {
            report(engine::format_text("[TAILLE] %-22s hauteur %4.0f px  largeur %4.0f px  corps %.1f px",
                                       e.label.c_str(), h, w, e.radius));
            e.unit->set_position({x + w / 2.0, baseline});
            self->marks().label({x, baseline + 12.0},
                                engine::format_text("%s\n%d px", e.label.c_str(), static_cast<int>(h)), 12.0);
            // A body 50 px wide still takes 70 + 24 = 94, which leaves room for its label.
            x += std::max(w, 70.0) + PAS;
        } else {
            // The visible body, not the texture, is centred on its slot.
            const double centre = r.position.x + r.size.x / 2.0 - e.sprite->frame_size().x / 2.0;
            // In a frame 200 wide with the body from 120 to 160, `centre` is 40. At scale 0.5 the
            // body is 20 wide, so the unit goes to x + 10 - 20 and the body's middle lands on x +
            // 10.
            const double at = x + w / 2.0 - centre * s.x;
            e.unit->set_position({at, 0.0});
            self->marks().label({at - 60.0, 14.0},
                                engine::format_text("%s\n%d px", e.label.c_str(), static_cast<int>(std::lround(h))),
                                15.0);
            x += std::max(w, 130.0) + 20.0;
        }
    }
    auto* camera = self->add_child(std::make_unique<engine::ViewCamera>("Camera"));
    camera->set_zoom({zoom, zoom});
    if (printed) {
        self->marks().polyline({{0.0, baseline + 6.0}, {x, baseline + 6.0}}, BASELINE, 1.0);
        camera->set_anchor(engine::ViewCamera::Anchor::TopLeft);
    } else {
        self->marks().polyline({{-50.0, 6.0}, {6000.0, 6.0}}, BASELINE, 1.0);
        camera->set_position({x / 2.0, -200.0});
    }
    camera->make_current();
    for (int i = 0; i < (printed ? 3 : 6); ++i) co_await engine::next_frame();
    if (out != table.end()) {
        const std::filesystem::path path(out->second);
        if (path.has_parent_path()) engine::ensure_directory(path.parent_path());
        SandboxWindow::screenshot(self, path, [self](bool written) { self->_shot.emit(written); });
        // Quitting before the answer could end the program ahead of the frame to be saved.
        co_await engine::until(self->_shot);
    }
    self->quit(0);
}

}  // namespace velmora::game
