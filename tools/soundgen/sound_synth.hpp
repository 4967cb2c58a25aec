#pragma once
// SoundSynth: a small toolkit that builds short mono sounds in memory (tones of four wave
// shapes with a pitch sweep, filtered noise, an attack-decay envelope, mixing at an offset)
// and writes them as 16-bit PCM WAV files. The sound writers of tools/soundgen use it at
// build time to make the sounds no designer recorded; nothing in the game runs it.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace velmora::tools {

class SoundSynth {
public:
    static constexpr int SAMPLE_RATE = 22050;
    enum class Wave { SINE, SQUARE, SAW, TRIANGLE };

    // A sound of `seconds` of silence.
    explicit SoundSynth(double seconds);

    double seconds() const { return static_cast<double>(_samples.size()) / SAMPLE_RATE; }
    const std::vector<float>& samples() const { return _samples; }

    // Adds a tone from `start` for `length` seconds whose pitch slides from `from_hz` to
    // `to_hz`, shaped by an attack then a decay to silence.
    void tone(double start, double length, double from_hz, double to_hz, Wave wave, double volume,
              double attack = 0.01);
    // Adds noise smoothed by a one-pole filter (`brightness` 0..1: 1 keeps it raw).
    void noise(double start, double length, double volume, double brightness, uint32_t seed, double attack = 0.005);
    // Brings the loudest sample to `peak` (0..1); a silent sound stays silent.
    void normalize(double peak = 0.85);
    // False (and a line on stderr) when the file could not be written.
    bool save_wav(const std::filesystem::path& path) const;

private:
    static double envelope(double t, double length, double attack);
    void add(size_t index, double value);

    std::vector<float> _samples;
};

}  // namespace velmora::tools
