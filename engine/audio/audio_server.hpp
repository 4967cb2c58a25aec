#pragma once
// The sound of the process: the mixer device, the buses and the voices. Buses form a chain
// towards "Master": "Music" and "SFX" exist from the start and send to it, others can be
// added by name. Each bus has a volume in decibels and a mute switch; what a voice sends
// is its own gain times the gain of every bus on its way to Master. Voices are the
// mixer's channels, handed out by play() and answered by handle (a channel is reused once
// its sound ends, and an old handle then reports it stopped). Clips are decoded once per
// packaged path (".ogg" by default, ".wav" next). Without a device (a headless process,
// or no sound card) the server is inert: buses still keep their settings, clips do not
// load and nothing plays. With SDL's dummy driver (CI) the device opens and mixes into
// nothing. One per process (shared()), created by app; players reach it. Main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::engine {

inline constexpr std::string_view BUS_MASTER = "Master";
inline constexpr std::string_view BUS_MUSIC = "Music";
inline constexpr std::string_view BUS_SFX = "SFX";

class AudioServer {
public:
    struct VoiceHandle {
        int channel = -1;
        uint64_t serial = 0;
        bool valid() const { return channel >= 0; }
    };

    static constexpr int CHANNEL_COUNT = 64;
    static constexpr double MIN_DB = -80.0;
    static constexpr double MAX_DB = 24.0;

    AudioServer();
    ~AudioServer();
    AudioServer(const AudioServer&) = delete;
    AudioServer& operator=(const AudioServer&) = delete;

    static AudioServer& shared();

    // Opens the device unless the platform is headless; false (inert, logged once) when
    // it cannot. Idempotent.
    bool start();
    // Stops every voice, forgets the clips and closes the device.
    void stop();
    bool is_active() const { return _active; }

    // --- buses ---------------------------------------------------------------------
    // -1 when no bus has that name.
    int bus_index(std::string_view name) const;
    // Appends a bus that sends to `send` (Master when unknown); returns its index. An
    // existing name returns its index unchanged.
    int add_bus(std::string_view name, std::string_view send = BUS_MASTER);
    int bus_count() const { return static_cast<int>(_buses.size()); }
    std::string bus_name(int index) const;
    // Unknown buses are ignored; volumes are clamped to MIN_DB..MAX_DB.
    void set_bus_volume_db(std::string_view bus, double db);
    double bus_volume_db(std::string_view bus) const;
    void set_bus_mute(std::string_view bus, bool mute);
    bool is_bus_muted(std::string_view bus) const;
    // The linear gain of a bus with every bus it sends to (0 when one of them is muted);
    // an unknown bus sends straight to Master.
    double bus_gain(std::string_view bus) const;

    static double db_to_linear(double db);
    static double linear_to_db(double linear);

    // --- clips and voices ----------------------------------------------------------
    // The clip at a packaged path, decoded once; nullptr when inert or unreadable (one
    // French error per path).
    std::shared_ptr<const AudioClip> clip(std::string_view packaged_path);
    // Starts a clip on a free channel; an invalid handle when inert, without clip, or
    // with every channel busy.
    VoiceHandle play(const std::shared_ptr<const AudioClip>& clip, double gain, bool loop, double pitch = 1.0);
    void stop_voice(VoiceHandle voice);
    bool is_voice_playing(VoiceHandle voice) const;
    // Linear gain 0..1 (what the player computed from its volume, bus and distance).
    void set_voice_gain(VoiceHandle voice, double gain);
    // The gain last given to a voice (tests, diagnostics); -1 for a stopped voice.
    double voice_gain(VoiceHandle voice) const;
    int playing_voice_count() const;

    // Where positional players are heard from when set (otherwise from the current
    // camera of their tree).
    void set_listener_position(Vec2 p) {
        _listener = p;
        _has_listener = true;
    }
    void clear_listener_position() { _has_listener = false; }
    bool has_listener_position() const { return _has_listener; }
    Vec2 listener_position() const { return _listener; }

private:
    struct Bus {
        std::string name;
        std::string send;
        double volume_db = 0.0;
        bool mute = false;
    };
    struct Channel {
        uint64_t serial = 0;
        double gain = -1.0;
    };
    Bus* find_bus(std::string_view name);
    const Bus* find_bus(std::string_view name) const;
    bool owns(VoiceHandle voice) const;

    std::vector<Bus> _buses;
    std::unordered_map<std::string, std::shared_ptr<const AudioClip>> _clips;
    std::unordered_map<std::string, bool> _failed_clips;
    std::vector<Channel> _channels;
    uint64_t _next_serial = 1;
    Vec2 _listener;
    bool _has_listener = false;
    bool _active = false;
    bool _start_failed_logged = false;
};

}  // namespace velmora::engine
