/*
 * Plays a sound whose loudness follows the distance between the node and the listener. play()
 * starts the playback with the current falloff and enables per-frame updates; update() then passes
 * a fresh falloff each frame until the sound ends or is stopped.
 */
#include "engine/audio/positional_audio_player.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/node_tree.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/scene_drawer.hpp"
#include "engine/scene/view_camera.hpp"

namespace velmora::engine {

PositionalAudioPlayer::PositionalAudioPlayer(std::string name, AudioServer& server)
    : WorldNode(std::move(name)), _server(server) {}

void PositionalAudioPlayer::set_max_distance(double pixels) {
    if (std::isfinite(pixels)) _max_distance = std::max(1.0, pixels);
}

void PositionalAudioPlayer::set_attenuation(double exponent) {
    if (std::isfinite(exponent)) _attenuation = std::max(0.0, exponent);
}

double PositionalAudioPlayer::falloff(double distance, double max_distance, double attenuation) {
    if (!std::isfinite(distance) || max_distance <= 0) return 0.0;
    // This cut-off is also needed for an exponent of 0, where pow(0, 0) would give full loudness
    // at the edge. Inside it, 500 of 2000 pixels with exponent 2 gives 0.75 squared, about 0.56.
    if (distance >= max_distance) return 0.0;
    return std::pow(1.0 - std::max(0.0, distance) / max_distance, attenuation);
}

double PositionalAudioPlayer::current_falloff() const {
    Vec2 listener;
    if (_server.has_listener_position()) {
        listener = _server.listener_position();
    } else if (ViewCamera* camera = tree() ? SceneDrawer::find_camera(tree()->root()) : nullptr) {
        // The main view's camera: a minimap's or a preview's camera is no listener.
        listener = camera->view_centre(Platform::shared().screen_size());
    } else {
        return 1.0;
    }
    return falloff(global_position().distance_to(listener), _max_distance, _attenuation);
}

void PositionalAudioPlayer::play() {
    _playback.play(_server, current_falloff());
    set_update_enabled(true);
}

void PositionalAudioPlayer::stop() {
    _playback.stop(_server);
    set_update_enabled(false);
}

void PositionalAudioPlayer::on_ready() {
    if (_autoplay) play();
}

void PositionalAudioPlayer::on_exit_tree() { stop(); }

void PositionalAudioPlayer::update(double) {
    if (_playback.tick(_server, current_falloff())) {
        // Updates go off before the signal, so a handler that calls play() again keeps the updates
        // it just enabled.
        set_update_enabled(false);
        finished.emit();
        return;
    }
    if (!_playback.is_playing()) set_update_enabled(false);
}

}  // namespace velmora::engine
