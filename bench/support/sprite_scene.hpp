#pragma once
// The renderer benchmark's scene, drawn alike by the desktop benchmark (bench_render) and the
// browser one (bench/web/render_bench.cpp): `sprites` animated 32 x 48 sprites spread over a
// 1280 x 720 view and `labels` text labels in a layer above. The sprite art is written into
// the temporary art folder `art`, which must outlive the scene.
#include <memory>
#include <string>

#include "engine/core/node_tree.hpp"
#include "engine/scene/animated_sprite_node.hpp"
#include "engine/scene/draw_layer.hpp"
#include "engine/scene/sprite_frame_set.hpp"
#include "tests/engine/render/render_fixture.hpp"

namespace velmora::engine::bench {

inline constexpr int SCENE_SPRITES = 2000;
inline constexpr int SCENE_LABELS = 200;

inline void build_sprite_scene(NodeTree& tree, test::TempArt& art, int sprites, int labels) {
    auto frames = std::make_shared<SpriteFrameSet>();
    SpriteFrameSet::Animation walk;
    walk.name = "walk_se";
    walk.fps = 8;
    for (int f = 0; f < 4; ++f) {
        const std::string path = "Art/bench/walk_" + std::to_string(f);
        Image image(32, 48, Color(0, 0, 0, 0));
        for (int y = 4 + f; y < 44; ++y)
            for (int x = 6; x < 26; ++x) image.set_pixel(x, y, Color(0.2 + 0.2 * f, 0.5, 0.8, 1));
        art.add(path, image);
        walk.frames.push_back({path, std::nullopt, 1.0});
    }
    frames->put(walk);
    for (int i = 0; i < sprites; ++i) {
        auto* body = tree.root()->add_child(std::make_unique<AnimatedSpriteNode>("Body"));
        body->set_frames(frames);
        body->set_position({static_cast<double>((i * 37) % 1280), static_cast<double>((i * 53) % 720)});
        body->play("walk_se");
        body->set_frame(i % 4);
    }
    auto* hud = tree.root()->add_child(std::make_unique<DrawLayer>("HUD"));
    for (int i = 0; i < labels; ++i) {
        TextStyle style;
        style.size = 14;
        style.outline_size = i % 2;
        auto* label =
            hud->add_child(std::make_unique<test::TextNode>("Niveau " + std::to_string(i) + " — épée", style));
        label->set_position({static_cast<double>((i % 10) * 128), static_cast<double>((i / 10) * 36)});
    }
}

}  // namespace velmora::engine::bench
