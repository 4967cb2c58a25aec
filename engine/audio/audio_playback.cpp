#include "engine/audio/audio_playback.hpp"

#include <algorithm>
#include <cmath>

namespace velmora::engine {

void AudioPlayback::set_stream(std::string packaged_path) { _stream = std::move(packaged_path); }

void AudioPlayback::set_volume_db(double db) {
    if (std::isfinite(db)) _volume_db = std::clamp(db, AudioServer::MIN_DB, AudioServer::MAX_DB);
}

void AudioPlayback::set_pitch_scale(double pitch) {
    if (std::isfinite(pitch)) _pitch = std::clamp(pitch, 0.25, 4.0);
}

double AudioPlayback::gain(const AudioServer& server, double extra_gain) const {
    return AudioServer::db_to_linear(_volume_db) * server.bus_gain(_bus) * std::max(0.0, extra_gain);
}

void AudioPlayback::play(AudioServer& server, double extra_gain) {
    stop(server);
    if (_clip_path != _stream) {
        _clip = server.clip(_stream);
        _clip_path = _stream;
    }
    _voice = server.play(_clip, gain(server, extra_gain), _loop, _pitch);
    _playing = true;
}

void AudioPlayback::stop(AudioServer& server) {
    server.stop_voice(_voice);
    _voice = {};
    _playing = false;
}

bool AudioPlayback::tick(AudioServer& server, double extra_gain) {
    if (!_playing) return false;
    if (server.is_voice_playing(_voice)) {
        server.set_voice_gain(_voice, gain(server, extra_gain));
        return false;
    }
    // Nothing could be heard (inert server, missing clip): a loop keeps its state so that
    // it is not restarted in a tight cycle; a one-shot is over.
    if (_loop && !_voice.valid()) return false;
    _voice = {};
    _playing = false;
    return true;
}

}  // namespace velmora::engine
