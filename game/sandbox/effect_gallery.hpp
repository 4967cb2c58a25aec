#pragma once
// EffectGallery: spell effect scenes replayed for a developer. The gallery form lays out the
// Clovvit family's sixteen effects (areas on two rows, two lines, five projectiles flown
// across) with their ids, and plays them all again every 2.6 s; the fire impact form plays
// one effect at the origin every 1.6 s and wherever the left button clicks. With `--shots=`
// each saves its timed pictures and quits; without it the scene stays open. Main thread.
#include <string>
#include <vector>

#include "engine/input/input_listener.hpp"
#include "engine/math/vec2.hpp"
#include "game/sandbox/sandbox_scene.hpp"

namespace velmora::game {

class EffectGallery : public SandboxScene, public engine::InputListener {
public:
    static constexpr const char* FOLDER = "Scenes/spell_effect/";
    static constexpr const char* PREFIX = "spell_effect_";
    static constexpr const char* FIRE = "demo_fire_impact";
    static constexpr double MAX_LIFETIME = 3.0;
    static constexpr engine::Vec2 GALLERY_CENTRE{810.0, 610.0};
    static constexpr engine::Vec2 GALLERY_SIZE{1640.0, 640.0};
    static inline const std::vector<std::string> AREAS{"eclat",   "soin",      "rage",   "appel", "coup_de_nabbet",
                                                       "terrier", "poussiere", "trefle", "bond"};
    static inline const std::vector<std::string> LINES{"ruee", "sillon"};
    static inline const std::vector<std::string> PROJECTILES{"trait", "eventail", "noyau", "carotte", "caillou"};

    EffectGallery() : SandboxScene("EffectGallery") {}

    // "gallery" or "fire".
    std::string mode = "gallery";

    // Plays the effect scene `Scenes/spell_effect/spell_effect_<id>` at a point, turned by
    // `angle`; it frees itself when its animation ends. Null (with the French line "scène
    // d'effet introuvable : ...") when there is no such scene.
    engine::WorldNode* play(const std::string& id, engine::Vec2 at, double angle = 0.0);

    bool on_input_after_ui(const engine::PlayerInput& event) override;

protected:
    void on_ready() override;

private:
    void play_all();
    void play_fire();
};

}  // namespace velmora::game
