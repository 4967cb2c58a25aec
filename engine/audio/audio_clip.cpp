/*
 * Wraps a decoded mixer chunk, works out its length from the open device's format, and hands out
 * resampled copies for other pitches. Each copy is made on first request, kept under its pitch in
 * hundredths, and lent out as a pointer the clip still owns. When a copy can't be made, the
 * original chunk is returned, so the sound plays at its recorded pitch.
 */
#include "engine/audio/audio_clip.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace velmora::engine {

namespace {
int bytes_per_second() {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&freq, &format, &channels)) return 0;
    return freq * channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8);
}
}  // namespace

AudioClip::AudioClip(std::string name, Mix_Chunk* chunk) : _name(std::move(name)), _chunk(chunk) {
    // Stays 0 when no device is open; at 44100 Hz, 2 channels and 16 bits, 176400 bytes give 1
    // second.
    if (const int rate = bytes_per_second(); rate > 0 && _chunk) _duration = static_cast<double>(_chunk->alen) / rate;
}

AudioClip::~AudioClip() {
    for (auto& [key, copy] : _pitched)
        if (copy.chunk) Mix_FreeChunk(copy.chunk);  // the samples stay ours, freed by the vector
    if (_chunk) Mix_FreeChunk(_chunk);
}

Mix_Chunk* AudioClip::chunk(double pitch) const {
    if (!_chunk) return nullptr;
    const int key = static_cast<int>(std::lround(std::clamp(pitch, 0.25, 4.0) * 100.0));
    if (key == 100) return _chunk;
    if (auto it = _pitched.find(key); it != _pitched.end()) return it->second.chunk;
    // Copies are not evicted before the clip dies, so past the cap a new pitch plays unshifted.
    if (_pitched.size() >= MAX_PITCHED_COPIES) return _chunk;
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&freq, &format, &channels)) return _chunk;
    // Played at the device rate, samples recorded as if at rate x pitch sound higher by pitch.
    SDL_AudioStream* stream =
        SDL_NewAudioStream(format, static_cast<Uint8>(channels), static_cast<int>(std::lround(freq * key / 100.0)),
                           format, static_cast<Uint8>(channels), freq);
    if (!stream) return _chunk;
    Pitched copy;
    if (SDL_AudioStreamPut(stream, _chunk->abuf, static_cast<int>(_chunk->alen)) == 0 &&
        SDL_AudioStreamFlush(stream) == 0) {
        copy.samples.resize(static_cast<size_t>(std::max(0, SDL_AudioStreamAvailable(stream))));
        const int got = SDL_AudioStreamGet(stream, copy.samples.data(), static_cast<int>(copy.samples.size()));
        copy.samples.resize(static_cast<size_t>(std::max(0, got)));
    }
    SDL_FreeAudioStream(stream);
    if (copy.samples.empty()) return _chunk;
    // The chunk points into the samples without copying them; moving the vector into the map keeps
    // its buffer, so the pointer stays valid.
    copy.chunk = Mix_QuickLoad_RAW(copy.samples.data(), static_cast<Uint32>(copy.samples.size()));
    if (!copy.chunk) return _chunk;
    Mix_Chunk* made = copy.chunk;
    _pitched.emplace(key, std::move(copy));
    return made;
}

}  // namespace velmora::engine
