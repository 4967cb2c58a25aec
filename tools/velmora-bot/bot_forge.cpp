/*
 * Moves the bot's avatar to a point it never walked to and reports whether the server puts it
 * back. The stages run in one direction, from waiting through held to done, so a run makes a
 * single jump and prints a single verdict.
 */
#include "tools/velmora-bot/bot_forge.hpp"

#include <cstdio>
#include <string>

#include "engine/core/log.hpp"
#include "game/player/player_character.hpp"
#include "tools/velmora-bot/bot_say.hpp"

namespace velmora::game {

namespace {

std::string point_text(engine::Vec2 p) { return engine::format_text("(%.0f, %.0f)", p.x, p.y); }

}  // namespace

// The flag is only stored here; `frame` does not test it.
BotForge::BotForge(const engine::CommandLine& args) : _active(args.has("--forge-jump")) {}

void BotForge::frame(PlayerCharacter& avatar, double played) {
    switch (_stage) {
        case Stage::waiting:
            if (played < JUMP_AFTER) return;
            _from = avatar.position();
            _forged = _from + engine::Vec2{-FORGE_DISTANCE, 0.0};
            // The avatar's own transform report says it from the next step on.
            avatar.set_position(_forged);
            // Both the delay printed below and the limit on the wait are counted from this moment.
            _jumped_at = played;
            bot_say("saut forgé : " + point_text(_from) + " -> " + point_text(_forged));
            _stage = Stage::held;
            return;
        case Stage::held:
            // Only the server's forced move takes the avatar off the forged point.
            if (avatar.position().distance_to(_forged) > LANDED) {
                // Landing near the start means the jump was refused; anywhere else is told apart
                // as a different move.
                const bool back = avatar.position().distance_to(_from) <= LANDED;
                bot_say(back ? "saut refusé, replacé en " + point_text(avatar.position()) +
                                   engine::format_text(" après %.1f s", played - _jumped_at)
                             : "saut déplacé ailleurs : " + point_text(avatar.position()));
                _stage = Stage::done;
            } else if (played - _jumped_at > CORRECTION_WAIT) {
                // The avatar still stood at the forged point when the wait ran out.
                bot_say("saut non corrigé");
                _stage = Stage::done;
            }
            return;
        case Stage::done: return;
    }
}

}  // namespace velmora::game
