/*
 * Drives SDL_mixer for the process and keeps the bus table that turns decibel settings into linear
 * gains. start() opens the device and sizes the channel table; until it succeeds, clip() and
 * play() return empty results while the bus calls keep working. A sound goes from clip(), which
 * caches what it decodes, to play(), which stamps the mixer channel it got with a fresh serial.
 * Later calls on that voice go through owns(), which compares serials, so a handle whose channel
 * has been reused does nothing.
 */
#include "engine/audio/audio_server.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/platform/platform.hpp"
#include "engine/platform/system_library_allocations.hpp"

namespace velmora::engine {

AudioServer::AudioServer() {
    // Master's empty send is what ends the walk in bus_gain().
    _buses.push_back({std::string(BUS_MASTER), "", 0.0, false});
    _buses.push_back({std::string(BUS_MUSIC), std::string(BUS_MASTER), 0.0, false});
    _buses.push_back({std::string(BUS_SFX), std::string(BUS_MASTER), 0.0, false});
}

AudioServer::~AudioServer() { stop(); }

AudioServer& AudioServer::shared() {
    static AudioServer server;
    return server;
}

bool AudioServer::start() {
    if (_active) return true;
    // The flag is never cleared, so repeated start() calls try the device again but log only the
    // first failure.
    auto fail = [&](const std::string& why) {
        if (!_start_failed_logged) log_warn("Son désactivé : " + why);
        _start_failed_logged = true;
        return false;
    };
    if (Platform::shared().is_headless()) return fail("processus sans écran.");
    SystemLibraryAllocations system_allocations;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(SDL_GetError());
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        // The message is copied before the cleanup calls, which could replace the mixer's error
        // text.
        std::string why = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail(why);
    }
    Mix_AllocateChannels(CHANNEL_COUNT);
    _channels.assign(CHANNEL_COUNT, Channel{});
    _active = true;
    return true;
}

void AudioServer::stop() {
    if (!_active) return;
    // Channels halt before the clips are dropped, because a playing channel still reads its
    // chunk's samples. Clearing the failed paths as well lets them be tried again after the next
    // start().
    Mix_HaltChannel(-1);
    _clips.clear();
    _failed_clips.clear();
    _channels.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    _active = false;
}

AudioServer::Bus* AudioServer::find_bus(std::string_view name) {
    for (auto& b : _buses)
        if (b.name == name) return &b;
    return nullptr;
}

const AudioServer::Bus* AudioServer::find_bus(std::string_view name) const {
    for (const auto& b : _buses)
        if (b.name == name) return &b;
    return nullptr;
}

int AudioServer::bus_index(std::string_view name) const {
    for (size_t i = 0; i < _buses.size(); ++i)
        if (_buses[i].name == name) return static_cast<int>(i);
    return -1;
}

int AudioServer::add_bus(std::string_view name, std::string_view send) {
    if (int i = bus_index(name); i >= 0) return i;
    if (name.empty()) return -1;
    std::string target = find_bus(send) ? std::string(send) : std::string(BUS_MASTER);
    if (name == BUS_MASTER) target.clear();
    _buses.push_back({std::string(name), target, 0.0, false});
    return static_cast<int>(_buses.size()) - 1;
}

std::string AudioServer::bus_name(int index) const {
    if (index < 0 || index >= bus_count()) return {};
    return _buses[static_cast<size_t>(index)].name;
}

void AudioServer::set_bus_volume_db(std::string_view bus, double db) {
    // std::clamp would let a NaN through, and it would then spread to every gain computed through
    // this bus.
    if (!std::isfinite(db)) return;
    if (Bus* b = find_bus(bus)) b->volume_db = std::clamp(db, MIN_DB, MAX_DB);
}

double AudioServer::bus_volume_db(std::string_view bus) const {
    const Bus* b = find_bus(bus);
    return b ? b->volume_db : 0.0;
}

void AudioServer::set_bus_mute(std::string_view bus, bool mute) {
    if (Bus* b = find_bus(bus)) b->mute = mute;
}

bool AudioServer::is_bus_muted(std::string_view bus) const {
    const Bus* b = find_bus(bus);
    return b && b->mute;
}

// Decibels along the chain add up as linear factors multiply: SFX at -6 dB into Master at -6 dB
// gives 0.501 * 0.501, about 0.25. The result can exceed 1 when volumes are positive;
// set_voice_gain() does the limiting.
double AudioServer::bus_gain(std::string_view bus) const {
    const Bus* b = find_bus(bus);
    if (!b) b = find_bus(BUS_MASTER);
    double gain = 1.0;
    // A chain cannot loop (sends only go to buses that existed before), but stay bounded.
    for (size_t hops = 0; b && hops <= _buses.size(); ++hops) {
        if (b->mute) return 0.0;
        gain *= db_to_linear(b->volume_db);
        if (b->send.empty()) break;
        b = find_bus(b->send);
    }
    return gain;
}

double AudioServer::db_to_linear(double db) { return std::pow(10.0, db / 20.0); }

// The floor keeps the logarithm finite: a gain of 0 gives -180 dB instead of minus infinity.
double AudioServer::linear_to_db(double linear) { return 20.0 * std::log10(std::max(linear, 1e-9)); }

std::shared_ptr<const AudioClip> AudioServer::clip(std::string_view packaged_path) {
    if (!_active || packaged_path.empty()) return nullptr;
    std::string key(packaged_path);
    if (auto it = _clips.find(key); it != _clips.end()) return it->second;
    // A path that failed once is neither read nor logged again until stop() clears the list.
    if (_failed_clips.count(key)) return nullptr;
    std::error_code ec;
    auto file = packaged_file(packaged_path, ".ogg");
    // The .wav is taken only when the .ogg does not exist. If both are absent, file keeps the .ogg
    // path, so the load fails and is reported as not found.
    if (file && !std::filesystem::exists(*file, ec)) {
        if (auto wav = packaged_file(packaged_path, ".wav"); wav && std::filesystem::exists(*wav, ec)) file = wav;
    }
    Mix_Chunk* chunk = nullptr;
    std::string why = "chemin refusé";
    if (file) {
        chunk = Mix_LoadWAV(file->string().c_str());
        if (!chunk) why = std::filesystem::exists(*file, ec) ? Mix_GetError() : "fichier introuvable";
    }
    if (!chunk) {
        log_error(format_text("Son illisible %s : %s", key.c_str(), why.c_str()));
        _failed_clips[key] = true;
        return nullptr;
    }
    auto made = std::make_shared<const AudioClip>(key, chunk);
    _clips.emplace(std::move(key), made);
    return made;
}

// A voice that has ended still owns its channel until another sound takes it, so
// is_voice_playing() also asks the mixer.
bool AudioServer::owns(VoiceHandle voice) const {
    return _active && voice.channel >= 0 && voice.channel < static_cast<int>(_channels.size()) &&
           _channels[static_cast<size_t>(voice.channel)].serial == voice.serial;
}

AudioServer::VoiceHandle AudioServer::play(const std::shared_ptr<const AudioClip>& clip, double gain, bool loop,
                                           double pitch) {
    if (!_active || !clip) return {};
    Mix_Chunk* chunk = clip->chunk(pitch);
    if (!chunk) return {};
    // Channel -1 asks for the first free one and yields -1 when all are busy; a loop count of -1
    // repeats without end, 0 plays once.
    const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || channel >= static_cast<int>(_channels.size())) return {};
    Channel& c = _channels[static_cast<size_t>(channel)];
    // Serials keep rising across stop() and start(), so a handle from before a restart cannot
    // match a new voice. The serial must be stored before set_voice_gain(), which ignores voices
    // that fail owns(). That call is needed because a mixer channel keeps the volume of its
    // previous sound.
    c.serial = _next_serial++;
    VoiceHandle voice{channel, c.serial};
    set_voice_gain(voice, gain);
    return voice;
}

void AudioServer::stop_voice(VoiceHandle voice) {
    if (!owns(voice)) return;
    Mix_HaltChannel(voice.channel);
    _channels[static_cast<size_t>(voice.channel)].gain = -1.0;
}

bool AudioServer::is_voice_playing(VoiceHandle voice) const { return owns(voice) && Mix_Playing(voice.channel) != 0; }

void AudioServer::set_voice_gain(VoiceHandle voice, double gain) {
    if (!owns(voice)) return;
    // Non-finite gains become silence. The mixer takes whole steps up to MIX_MAX_VOLUME (128), so
    // 0.5 becomes 64 and 0.003 rounds to 0, while the stored gain stays unrounded.
    gain = std::isfinite(gain) ? std::clamp(gain, 0.0, 1.0) : 0.0;
    _channels[static_cast<size_t>(voice.channel)].gain = gain;
    Mix_Volume(voice.channel, static_cast<int>(std::lround(gain * MIX_MAX_VOLUME)));
}

double AudioServer::voice_gain(VoiceHandle voice) const {
    if (!is_voice_playing(voice)) return -1.0;
    return _channels[static_cast<size_t>(voice.channel)].gain;
}

int AudioServer::playing_voice_count() const { return _active ? Mix_Playing(-1) : 0; }

}  // namespace velmora::engine
