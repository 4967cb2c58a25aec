/*
 * Both play functions pass the same gate, set up a player node, add it to the scene, count it and
 * start it. The count g_playing is shared by both kinds; it rises in count_until_gone and falls
 * through signals of the player node itself.
 */
#include "game/zone/sound_fx.hpp"

#include <memory>

#include "engine/audio/audio_player.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/audio/positional_audio_player.hpp"

namespace velmora::game {

namespace {

int g_playing = 0;
// Borrowed, not owned: the generator must outlive its use here or be taken back with null.
engine::Random* g_rng = nullptr;

}  // namespace

// Returned by reference so that the test can be replaced; an empty function makes may_play refuse
// every sound.
std::function<bool()>& SoundFX::audible() {
    static std::function<bool()> test = [] { return engine::AudioServer::shared().is_active(); };
    return test;
}

void SoundFX::set_random(engine::Random* rng) { g_rng = rng; }

int SoundFX::playing_count() { return g_playing; }

bool SoundFX::may_play(const engine::Node* scene, const std::string& sound) {
    if (sound.empty() || !scene || !scene->is_inside_tree()) return false;
    if (g_playing >= MAX_CONCURRENT) return false;
    const auto& test = audible();
    return test && test();
}

void SoundFX::count_until_gone(engine::Node& player, engine::Signal<>& finished) {
    ++g_playing;
    // The end of the sound and the freeing of its scene may both come: one leaves the count.
    auto counted = std::make_shared<bool>(true);
    auto leave = [counted] {
        if (!*counted) return;
        *counted = false;
        --g_playing;
    };
    // Normally this comes first, and the tree_exiting that follows the deletion finds the flag
    // already cleared: a count of 5 becomes 4, not 3.
    finished.connect([leave, &player] {
        leave();
        player.delete_later();
    });
    player.tree_exiting.connect(leave);
}

engine::Node* SoundFX::play_global(engine::Node* scene, const std::string& sound, double volume_db) {
    if (!may_play(scene, sound)) return nullptr;
    auto made = std::make_unique<engine::AudioPlayer>("SoundFX");
    made->set_stream(sound);
    made->set_bus(BUS);
    made->set_volume_db(volume_db);
    engine::AudioPlayer* player = scene->add_child(std::move(made));
    // Connected before play, so even an end signalled during play is counted.
    count_until_gone(*player, player->finished);
    player->play();
    return player;
}

engine::Node* SoundFX::play_at(engine::Node* scene, const std::string& sound, engine::Vec2 point, double volume_db,
                               double pitch_variation) {
    if (!may_play(scene, sound)) return nullptr;
    auto made = std::make_unique<engine::PositionalAudioPlayer>("SoundFX");
    made->set_stream(sound);
    made->set_bus(BUS);
    made->set_volume_db(volume_db);
    made->set_max_distance(MAX_DISTANCE);
    made->set_position(point);
    // A variation of 0.1 draws a pitch scale between 0.9 and 1.1; zero or less leaves the pitch
    // alone and draws no number.
    if (pitch_variation > 0.0) {
        static engine::Random own;
        engine::Random& rng = g_rng ? *g_rng : own;
        made->set_pitch_scale(rng.range_real(1.0 - pitch_variation, 1.0 + pitch_variation));
    }
    engine::PositionalAudioPlayer* player = scene->add_child(std::move(made));
    count_until_gone(*player, player->finished);
    player->play();
    return player;
}

}  // namespace velmora::game
