#pragma once
// A sound placed in the world: like AudioPlayer, but its loudness falls with the distance
// to the listener, as (1 - distance / max_distance) ^ attenuation, and it is silent (still
// playing) beyond max_distance. The listener is the AudioServer's listener position when
// one is set, else the centre of the current camera of the tree's main view (cameras of
// off-screen views do not count); with neither, nothing is attenuated. Spell sounds, hurt and death cries play through
// it. Main thread, clients.
#include <string>

#include "engine/audio/audio_playback.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/world_node.hpp"

namespace velmora::engine {

class PositionalAudioPlayer : public WorldNode {
public:
    static constexpr double DEFAULT_MAX_DISTANCE = 2000.0;

    explicit PositionalAudioPlayer(std::string name = "PositionalAudioPlayer",
                                   AudioServer& server = AudioServer::shared());

    void set_stream(std::string packaged_path) { _playback.set_stream(std::move(packaged_path)); }
    const std::string& stream() const { return _playback.stream(); }
    void set_volume_db(double db) { _playback.set_volume_db(db); }
    double volume_db() const { return _playback.volume_db(); }
    void set_bus(std::string bus) { _playback.set_bus(std::move(bus)); }
    const std::string& bus() const { return _playback.bus(); }
    void set_pitch_scale(double pitch) { _playback.set_pitch_scale(pitch); }
    double pitch_scale() const { return _playback.pitch_scale(); }
    void set_looping(bool on) { _playback.set_looping(on); }
    bool is_looping() const { return _playback.is_looping(); }
    void set_autoplay(bool on) { _autoplay = on; }
    bool autoplay() const { return _autoplay; }
    // Pixels; at least 1.
    void set_max_distance(double pixels);
    double max_distance() const { return _max_distance; }
    // The falloff curve's exponent (1 = linear); at least 0.
    void set_attenuation(double exponent);
    double attenuation() const { return _attenuation; }

    void play();
    void stop();
    bool is_playing() const { return _playback.is_playing(); }
    AudioServer::VoiceHandle voice() const { return _playback.voice(); }

    // The distance factor 0..1 for a listener that far away.
    static double falloff(double distance, double max_distance, double attenuation);
    // The factor for the current listener (1 when there is none).
    double current_falloff() const;

    Signal<> finished;

protected:
    void on_ready() override;
    void on_exit_tree() override;
    void update(double delta) override;

private:
    AudioServer& _server;
    AudioPlayback _playback;
    double _max_distance = DEFAULT_MAX_DISTANCE;
    double _attenuation = 1.0;
    bool _autoplay = false;
};

}  // namespace velmora::engine
