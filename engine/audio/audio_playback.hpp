#pragma once
// The playing state shared by the two player nodes (AudioPlayer, PositionalAudioPlayer):
// which clip, on which bus, how loud, at which pitch, looping or not, and the voice it
// holds on the AudioServer. The nodes call it from their per-frame update with the extra
// gain they compute (distance falloff for positional players); it keeps the voice's gain
// in step with the bus volumes and says when a one-shot has ended. On an inert server a
// one-shot ends at the next frame (nothing was heard), a looping one stays playing.
// Main thread, clients.
#include <memory>
#include <string>

#include "engine/audio/audio_server.hpp"

namespace velmora::engine {

class AudioPlayback {
public:
    void set_stream(std::string packaged_path);
    const std::string& stream() const { return _stream; }
    // Clamped to AudioServer::MIN_DB..MAX_DB; non-finite values are refused.
    void set_volume_db(double db);
    double volume_db() const { return _volume_db; }
    void set_bus(std::string bus) { _bus = std::move(bus); }
    const std::string& bus() const { return _bus; }
    // Clamped to 0.25..4.
    void set_pitch_scale(double pitch);
    double pitch_scale() const { return _pitch; }
    void set_looping(bool on) { _loop = on; }
    bool is_looping() const { return _loop; }

    // Starts (again, from the start) with the extra gain given.
    void play(AudioServer& server, double extra_gain);
    void stop(AudioServer& server);
    bool is_playing() const { return _playing; }
    // Once per frame while playing: refreshes the gain; true when a one-shot just ended.
    bool tick(AudioServer& server, double extra_gain);
    // The gain the voice is given: volume x bus chain x extra.
    double gain(const AudioServer& server, double extra_gain) const;
    AudioServer::VoiceHandle voice() const { return _voice; }

private:
    std::string _stream;
    std::string _bus = std::string(BUS_MASTER);
    std::shared_ptr<const AudioClip> _clip;
    std::string _clip_path;
    AudioServer::VoiceHandle _voice;
    double _volume_db = 0.0;
    double _pitch = 1.0;
    bool _loop = false;
    bool _playing = false;
};

}  // namespace velmora::engine
