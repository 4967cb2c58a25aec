#pragma once
// SpriteTargetingCheck: whether the click test on a monster's drawn body accepts points
// inside the drawn frame and refuses points just outside it, for the world boss's units
// and the peat-bog species, each in four poses (standing south-east and north-east,
// casting, standing mirrored). Nine points a pose, each marked green, blue or red; lines
// begin "[CIBLAGE]". `--auto` quits at the end; `--shot=` saves one picture to a file.
// Main thread.
#include <string>
#include <vector>

#include "engine/core/task.hpp"
#include "engine/math/rect.hpp"
#include "engine/math/vec2.hpp"
#include "game/sandbox/sandbox_scene.hpp"

namespace velmora::engine {
class AnimatedSpriteNode;
}

namespace velmora::game {

class SpriteTargetingCheck : public SandboxScene {
public:
    static constexpr const char* SCENES[] = {"abyssor",       "abyssor_tentacule",   "abyssor_encre",
                                             "tourbeux",      "crapaud_des_tourbes", "feu_des_marais",
                                             "sangsue_geante"};
    struct Variant {
        const char* animation;
        bool mirrored;
    };
    static constexpr Variant VARIANTS[] = {
        {"idle_se", false}, {"idle_ne", false}, {"cast_se", false}, {"idle_se", true}};

    SpriteTargetingCheck() : SandboxScene("SpriteTargetingCheck") {}

    // The five inside and four outside test points of a frame rectangle, in texture space.
    static std::vector<engine::Vec2> inside_points(const engine::Rect& r);
    static std::vector<engine::Vec2> outside_points(const engine::Rect& r);
    // A texture point of the sprite's current frame in the world.
    static engine::Vec2 to_world(const engine::AnimatedSpriteNode& sprite, engine::Vec2 texture_point);

protected:
    void on_ready() override;

private:
    static engine::Task run(SpriteTargetingCheck* self);
    engine::Signal<bool> _shot;
};

}  // namespace velmora::game
