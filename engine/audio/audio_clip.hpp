#pragma once
// One decoded sound, ready for the mixer: the samples in the device's format (decoded
// from a packaged OGG or WAV file when the audio device opened), their length in seconds,
// and pitch-shifted copies made on demand (resampled once per pitch, kept with the clip).
// Made by the AudioServer, which caches clips by packaged path; shared read-only by the
// players. Main thread, clients.
#include <map>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace velmora::engine {

class AudioClip {
public:
    // Takes ownership of a chunk decoded by SDL_mixer.
    AudioClip(std::string name, Mix_Chunk* chunk);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return _name; }
    double duration() const { return _duration; }
    // The chunk to play at `pitch` (1 = as recorded; clamped to 0.25..4). Pitches are
    // rounded to the hundredth so random spreads share their copies.
    Mix_Chunk* chunk(double pitch = 1.0) const;

    static constexpr size_t MAX_PITCHED_COPIES = 32;

private:
    struct Pitched {
        std::vector<unsigned char> samples;
        Mix_Chunk* chunk = nullptr;
    };
    std::string _name;
    Mix_Chunk* _chunk;
    double _duration = 0.0;
    mutable std::map<int, Pitched> _pitched;  // by pitch x 100
};

}  // namespace velmora::engine
