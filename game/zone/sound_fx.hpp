#pragma once
// SoundFX: the program's one-shot sound player. Spells, party signals, the tutorial and the
// avatars' hurt and death sounds fire a sound with it and forget it: it makes a player node
// on the "SFX" bus in the scene given, positional (heard up to MAX_DISTANCE) or heard
// everywhere, and counts what plays so that at most MAX_CONCURRENT sounds play at once. A
// player leaves the count once, at the sound's end or when its scene is freed first.
// Nothing is made where no sound can be heard (the dedicated server). Main thread, clients.
#include <functional>
#include <string>

#include "engine/core/node.hpp"
#include "engine/core/random.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::game {

class SoundFX {
public:
    static constexpr int MAX_CONCURRENT = 24;
    static constexpr double MAX_DISTANCE = 1600.0;
    static constexpr const char* BUS = "SFX";

    // The player made, or null when nothing plays (no sound, no scene, nothing audible
    // here, or MAX_CONCURRENT sounds already playing).
    static engine::Node* play_global(engine::Node* scene, const std::string& sound, double volume_db = 0.0);
    static engine::Node* play_at(engine::Node* scene, const std::string& sound, engine::Vec2 point,
                                 double volume_db = 0.0, double pitch_variation = 0.0);
    static int playing_count();
    // Whether sounds can be heard on this process: the audio device is running unless a
    // test or a tool says otherwise.
    static std::function<bool()>& audible();
    // The pitch spread draws from this generator (the process-wide one unless set).
    static void set_random(engine::Random* rng);

private:
    static bool may_play(const engine::Node* scene, const std::string& sound);
    static void count_until_gone(engine::Node& player, engine::Signal<>& finished);
};

}  // namespace velmora::game
