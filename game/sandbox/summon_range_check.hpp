#pragma once
// SummonRangeCheck: how far and how fast the tree family's summoner and elder call their
// summons on a dummy 400 px away, second by second: distance, the dummy's lost vitality
// and the living summons by summoner; then the damage taken and the monster's collision
// exceptions. `--auto` quits after both cases. Main thread.
#include <string>
#include <vector>

#include "engine/core/task.hpp"
#include "engine/math/vec2.hpp"
#include "game/sandbox/sandbox_scene.hpp"

namespace velmora::game {

class SummonRangeCheck : public SandboxScene {
public:
    static constexpr double DISTANCE = 400.0;
    struct Case {
        const char* letter;
        const char* monster;
        engine::Vec2 at;
        int seconds;
    };
    static constexpr Case CASES[] = {{"A", "sylvorn_racine", {300.0, 300.0}, 12},
                                     {"B", "sylvorn_doyen", {300.0, 900.0}, 20}};

    SummonRangeCheck() : SandboxScene("SummonRangeCheck") {}

protected:
    void on_ready() override;

private:
    static engine::Task run(SummonRangeCheck* self);
};

}  // namespace velmora::game
