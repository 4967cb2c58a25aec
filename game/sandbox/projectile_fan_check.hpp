#pragma once
// ProjectileFanCheck: how the rabbit king's fan of projectiles spreads over four dummies
// around its aim: volleys fired in 8 s, then hits and damage per dummy. Without a spell of
// several projectiles it says so and ends with status 1. `--auto` quits after the report;
// `--shots=` saves fan_42, fan_55 and fan_70. Main thread.
#include "engine/core/task.hpp"
#include "engine/math/vec2.hpp"
#include "game/sandbox/sandbox_scene.hpp"

namespace velmora::game {

class ProjectileFanCheck : public SandboxScene {
public:
    static constexpr double WATCH = 8.0;
    static constexpr engine::Vec2 ORIGIN{400.0, 360.0};
    static constexpr const char* BOSS = "clovvit_roi";
    struct Target {
        const char* label;
        engine::Vec2 offset;
    };
    static constexpr Target TARGETS[] = {{"proche (40 px)", {40.0, 0.0}},
                                         {"gauche", {170.0, -110.0}},
                                         {"centre", {200.0, 0.0}},
                                         {"droite", {170.0, 110.0}}};

    ProjectileFanCheck() : SandboxScene("ProjectileFanCheck") {}

protected:
    void on_ready() override;

private:
    static engine::Task run(ProjectileFanCheck* self);
};

}  // namespace velmora::game
