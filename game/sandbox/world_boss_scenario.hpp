#pragma once
// WorldBossScenario: a whole world boss fight offline in a few minutes. The Abyssor's
// controller rises with short test settings, six fake players around it (dummies counted as
// players) cut the tentacles and strike the boss through its phases until it enrages and
// dies; the loot falls, the boss rises again fresh, and a second fight is abandoned to see
// the reset. One line per check, "[WB] OK     " or "[WB] ÉCHEC  ", then
// "[WB] DONE failures=%d". `--auto` quits at the end (status 0 without failures);
// `--shots=` saves four pictures "wb_<tag>.png". Main thread.
#include <array>
#include <string>

#include "engine/core/node_ref.hpp"
#include "engine/core/task.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/vec2.hpp"
#include "game/sandbox/sandbox_scene.hpp"

namespace velmora::game {

class Monster;
class WorldBoss;

class WorldBossScenario : public SandboxScene {
public:
    static constexpr const char* CONTROLLER_SCENE = "Scenes/monstre/abyssor_world_boss";
    static constexpr int FAKE_PLAYERS = 6;
    static constexpr double RAID_DPS = 9000.0;
    static constexpr double RAID_PERIOD = 0.5;
    static constexpr double POLL = 0.25;
    static constexpr double FAKE_ARMOR = 3000.0;
    // The fight runs this much faster than the wall clock.
    static constexpr double TIME_SCALE = 2.0;

    WorldBossScenario() : SandboxScene("WorldBossScenario") {}

    // Where fake player `i` stands: on an ellipse around the boss.
    static engine::Vec2 fake_player_spot(int i);

protected:
    void on_ready() override;
    void fixed_update(double delta) override;

private:
    static engine::Task run(WorldBossScenario* self);
    void check(bool ok, const std::string& text);
    void raid(double delta);
    void shot(const char* tag);
    engine::Variant state() const;
    int ground_items();
    void move_fakes(engine::Vec2 by);

    engine::NodeRef<WorldBoss> _controller;
    std::array<engine::NodeRef<Monster>, FAKE_PLAYERS> _fakes;
    std::array<double, FAKE_PLAYERS> _taken{};
    bool _hitting = false;
    double _raid_accum = 0.0;
    double _clock = 0.0;
    int _failures = 0;
};

}  // namespace velmora::game
