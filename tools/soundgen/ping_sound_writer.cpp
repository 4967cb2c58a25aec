/*
 * Renders each signal's list of notes into one run of samples, packs it with the WAV function of
 * the character sounds and writes one file per signal. Both steps use that class's sample rate, so
 * pitch and duration stay right on playback. A path is recorded only once its file is fully
 * written.
 */
#include "tools/soundgen/ping_sound_writer.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

#include "tools/soundgen/character_sound_writer.hpp"

namespace velmora::tools {

// Notes are appended with no gap, so their lengths add up: 0.12, 0.12 and 0.26 s make half a
// second. An empty list gives no samples.
std::vector<int16_t> PingSoundWriter::chime(const std::vector<Note>& notes) {
    const int rate = CharacterSoundWriter::SAMPLE_RATE;
    std::vector<int16_t> out;
    for (const Note& note : notes) {
        const auto count = static_cast<size_t>(note.seconds * rate);
        double phase = 0.0;
        for (size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(count);
            // The pitch slides in a straight line: from 880 to 1175 Hz it passes 1027.5 Hz
            // halfway.
            phase += (note.from_hz + (note.to_hz - note.from_hz) * t) / rate;
            phase -= std::floor(phase);
            // A bell: the tone and its octave, struck at once and dying away.
            const double tone =
                std::sin(2.0 * std::numbers::pi * phase) + 0.35 * std::sin(4.0 * std::numbers::pi * phase);
            // The strike takes a sixtieth of the note, and the decay ends near 2 % (exp(-4)).
            // Starting from zero lets each note restart its phase without a click.
            const double envelope = std::min(1.0, t * 60.0) * std::exp(-4.0 * t);
            out.push_back(static_cast<int16_t>(std::clamp(tone / 1.35 * envelope * 0.8, -1.0, 1.0) * 32000.0));
        }
    }
    return out;
}

bool PingSoundWriter::write_all() {
    struct Ping {
        const char* id;
        std::vector<Note> notes;
    };
    const Ping pings[] = {
        {"ici", {{880.0, 1175.0, 0.28}}},
        {"danger", {{330.0, 262.0, 0.16}, {330.0, 247.0, 0.24}}},
        {"rassemblement", {{523.0, 523.0, 0.12}, {659.0, 659.0, 0.12}, {784.0, 784.0, 0.26}}},
    };
    bool ok = true;
    for (const Ping& ping : pings) {
        const std::string packaged = std::string(FOLDER) + "/ping_" + ping.id + ".wav";
        const std::string bytes = CharacterSoundWriter::wav_bytes(chime(ping.notes), CharacterSoundWriter::SAMPLE_RATE);
        const std::filesystem::path path = _root / packaged;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        // One failed file marks the whole run as failed, yet the other signals are still written.
        if (!file || !file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !file.flush()) {
            ok = false;
            continue;
        }
        _written.push_back(packaged);
    }
    return ok;
}

}  // namespace velmora::tools
