/*
 * Holds one sound as a buffer of floats whose length is fixed at construction. Tones and noises
 * are mixed into it by addition, in whatever order, and may go beyond full scale on the way.
 * Normalising comes after the last layer, since it measures the finished mix, and saving converts
 * the floats to 16-bit samples without changing the buffer.
 */
#include "tools/soundgen/sound_synth.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>

namespace velmora::tools {

SoundSynth::SoundSynth(double seconds) : _samples(static_cast<size_t>(std::max(0.0, seconds) * SAMPLE_RATE), 0.0f) {}

// Rises in a straight line during the attack, then falls as a square. With a length of 0.5 and an
// attack of 0.1, t = 0.3 is halfway down and gives 0.25. Outside the length it is zero.
double SoundSynth::envelope(double t, double length, double attack) {
    if (t < 0.0 || t > length) return 0.0;
    if (attack > 0.0 && t < attack) return t / attack;
    // The floor avoids a division by zero when the attack fills the whole length.
    const double rest = std::max(length - attack, 1e-6);
    // An exponential-looking fall that still reaches silence at the end.
    const double x = (t - attack) / rest;
    return (1.0 - x) * (1.0 - x);
}

// Samples past the end are dropped, so a layer that outlasts the buffer is cut and does not
// lengthen the sound.
void SoundSynth::add(size_t index, double value) {
    if (index < _samples.size()) _samples[index] += static_cast<float>(value);
}

void SoundSynth::tone(double start, double length, double from_hz, double to_hz, Wave wave, double volume,
                      double attack) {
    const size_t first = static_cast<size_t>(std::max(0.0, start) * SAMPLE_RATE);
    const size_t count = static_cast<size_t>(std::max(0.0, length) * SAMPLE_RATE);
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double hz = from_hz + (to_hz - from_hz) * (t / std::max(length, 1e-6));
        // Summing the phase keeps the wave continuous while the pitch slides.
        phase += hz / SAMPLE_RATE;
        phase -= std::floor(phase);
        double v = 0.0;
        switch (wave) {
            case Wave::SINE: v = std::sin(2.0 * std::numbers::pi * phase); break;
            case Wave::SQUARE: v = phase < 0.5 ? 0.6 : -0.6; break;
            case Wave::SAW: v = 2.0 * phase - 1.0; break;
            case Wave::TRIANGLE: v = 1.0 - 4.0 * std::abs(phase - 0.5); break;
        }
        add(first + i, v * volume * envelope(t, length, attack));
    }
}

void SoundSynth::noise(double start, double length, double volume, double brightness, uint32_t seed, double attack) {
    const size_t first = static_cast<size_t>(std::max(0.0, start) * SAMPLE_RATE);
    const size_t count = static_cast<size_t>(std::max(0.0, length) * SAMPLE_RATE);
    // At zero the filter below would never leave its starting value and the noise would be silent,
    // hence the lower bound.
    const double keep = std::clamp(brightness, 0.01, 1.0);
    // Xorshift cannot leave zero, so a zero seed becomes 1.
    uint32_t state = seed ? seed : 1u;
    double smooth = 0.0;
    for (size_t i = 0; i < count; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const double white = static_cast<double>(state) / 4294967295.0 * 2.0 - 1.0;
        // Each step covers only a share of the distance to the new random value: a small share
        // smooths out fast changes and sounds duller, while 1 follows the raw noise.
        smooth += (white - smooth) * keep;
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        add(first + i, smooth * volume * envelope(t, length, attack));
    }
}

// Works both ways, raising quiet mixes and lowering loud ones: a loudest sample of 1.4 with a peak
// of 0.7 halves everything.
void SoundSynth::normalize(double peak) {
    float loudest = 0.0f;
    for (float s : _samples) loudest = std::max(loudest, std::abs(s));
    if (loudest <= 0.0f) return;
    const float gain = static_cast<float>(peak) / loudest;
    for (float& s : _samples) s *= gain;
}

bool SoundSynth::save_wav(const std::filesystem::path& path) const {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&out](uint16_t v) {
        out.put(static_cast<char>(v & 0xff));
        out.put(static_cast<char>(v >> 8));
    };
    const uint32_t data_bytes = static_cast<uint32_t>(_samples.size() * 2);
    out.write("RIFF", 4);
    u32(36 + data_bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(SAMPLE_RATE);
    u32(SAMPLE_RATE * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(data_bytes);
    for (float s : _samples) {
        // The clamp matters when the mix exceeds full scale, as the conversion to 16 bits would
        // otherwise wrap into loud clicks.
        const auto v = static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        u16(static_cast<uint16_t>(v));
    }
    // Stream errors persist, so one check after the flush covers the opening and all the writes.
    out.flush();
    if (!out) {
        std::fprintf(stderr, "soundgen : impossible d'écrire %s\n", path.string().c_str());
        return false;
    }
    return true;
}

}  // namespace velmora::tools
