#pragma once
// A node that plays one sound heard the same everywhere: music, interface sounds, the
// global one-shots. It owns its playback settings (clip by packaged path, volume in
// decibels, bus, pitch, looping, autoplay) and its voice; while playing it updates each
// frame so bus volume changes are heard at once and the end of a one-shot emits
// `finished` (on a headless or soundless process, at the next frame). Leaving the tree
// stops the sound without `finished`. Main thread, clients (the server never plays).
#include <string>

#include "engine/audio/audio_playback.hpp"
#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"

namespace velmora::engine {

class AudioPlayer : public Node {
public:
    explicit AudioPlayer(std::string name = "AudioPlayer", AudioServer& server = AudioServer::shared());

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
    // Starts playing when the node is ready.
    void set_autoplay(bool on) { _autoplay = on; }
    bool autoplay() const { return _autoplay; }

    void play();
    void stop();
    bool is_playing() const { return _playback.is_playing(); }
    AudioServer::VoiceHandle voice() const { return _playback.voice(); }

    Signal<> finished;

protected:
    void on_ready() override;
    void on_exit_tree() override;
    void update(double delta) override;

private:
    AudioServer& _server;
    AudioPlayback _playback;
    bool _autoplay = false;
};

}  // namespace velmora::engine
