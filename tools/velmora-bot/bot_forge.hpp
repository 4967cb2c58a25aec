#pragma once
// BotForge: the bot playing a modified client that jumps its own avatar far away at once,
// to show what the server does about it. With --forge-jump, once the avatar has stood a
// moment, it puts its own avatar FORGE_DISTANCE px west in the same zone, as a cheat would,
// so that its next transform reports name a point no walk reaches; it holds it there and
// waits for the server to put it back ("saut forgé : FROM -> TO", then "saut refusé,
// replacé en POINT" or, past the wait, "saut non corrigé"). Made by the bot's main from its
// flags; `frame` runs once a frame while the bot plays. Headless client only.
#include <optional>

#include "engine/core/command_line.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::game {

class PlayerCharacter;

class BotForge {
public:
    static constexpr double FORGE_DISTANCE = 600.0;
    // Seconds after the arrival when the jump is made (the bot's first steps are over).
    static constexpr double JUMP_AFTER = 2.0;
    // How long the forged point is held before the bot gives up on a correction.
    static constexpr double CORRECTION_WAIT = 6.0;
    // A correction lands on the last accepted point, sent as float32: within this of it.
    static constexpr double LANDED = 1.0;

    explicit BotForge(const engine::CommandLine& args);

    bool active() const { return _active; }
    bool finished() const { return _stage == Stage::done; }
    // `played`: seconds since the avatar appeared.
    void frame(PlayerCharacter& avatar, double played);

private:
    enum class Stage { waiting, held, done };
    bool _active = false;
    Stage _stage = Stage::waiting;
    engine::Vec2 _from;
    engine::Vec2 _forged;
    double _jumped_at = 0.0;
};

}  // namespace velmora::game
