#pragma once
// SizeLineup: a player figure and a row of monsters side by side on one baseline, each
// with its drawn height under it, saved as one picture, so that monster art can be judged
// against the player. The "printed" line-up also prints each unit's drawn height, width
// and body radius ("[TAILLE]" lines) and saves only when `--out=` names a file; the
// "picture" line-up has a default list and needs `--out=`. Options are read as a table of
// `--key=value` words: `zoom`, `scenes`, `out`. Main thread.
#include <map>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/core/task.hpp"
#include "engine/math/rect.hpp"
#include "game/sandbox/sandbox_scene.hpp"

namespace velmora::engine {
class AnimatedSpriteNode;
class Node;
}  // namespace velmora::engine

namespace velmora::game {

class SizeLineup : public SandboxScene {
public:
    static constexpr const char* PLAYER_FRAMES = "Art/Player/Brask/BraskSpriteFrames_M";
    static constexpr engine::Vec2 PLAYER_SCALE{0.302174, 0.299083};
    static constexpr engine::Vec2 PLAYER_AT{0.0, 22.1};
    static constexpr double PLAYER_RADIUS = 5.0;
    static constexpr double PAS = 24.0;
    static inline const std::vector<std::string> DEFAULT_PICTURE_LIST{
        "fellox.json",         "fellox_royal.json",   "boneko.json",        "grulk.json",
        "grulk_brute.json",    "fungus.json",         "tourbeux.json",      "crapaud_des_tourbes.json",
        "feu_des_marais.json", "sangsue_geante.json", "abyssor_encre.json", "abyssor_tentacule.json",
        "abyssor.json"};

    SizeLineup() : SandboxScene("SizeLineup") {}

    // "printed" or "picture".
    std::string mode = "printed";

    // Every "--key=value" word into a table (the text up to the first "=" is the key).
    static std::map<std::string, std::string> table_of(const std::vector<std::string>& words);
    // The rectangle of the non-transparent pixels of a frame, in the frame's own pixels;
    // the whole frame when its image cannot be read.
    static engine::Rect visible_rect(const engine::AnimatedSpriteNode& sprite);

protected:
    void on_ready() override;

private:
    static engine::Task run(SizeLineup* self);
    engine::Signal<bool> _shot;
};

}  // namespace velmora::game
