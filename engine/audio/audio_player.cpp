/*
 * Plays a sound at a fixed extra gain of 1, with per-frame updates switched on by play() and off
 * once playback ends.
 */
#include "engine/audio/audio_player.hpp"

namespace velmora::engine {

AudioPlayer::AudioPlayer(std::string name, AudioServer& server) : Node(std::move(name)), _server(server) {}

void AudioPlayer::play() {
    _playback.play(_server, 1.0);
    set_update_enabled(true);
}

void AudioPlayer::stop() {
    _playback.stop(_server);
    set_update_enabled(false);
}

void AudioPlayer::on_ready() {
    if (_autoplay) play();
}

void AudioPlayer::on_exit_tree() { stop(); }

void AudioPlayer::update(double) {
    if (_playback.tick(_server, 1.0)) {
        // Updates go off before the signal, so a handler that calls play() again keeps them on.
        set_update_enabled(false);
        finished.emit();
        return;
    }
    if (!_playback.is_playing()) set_update_enabled(false);
}

}  // namespace velmora::engine
