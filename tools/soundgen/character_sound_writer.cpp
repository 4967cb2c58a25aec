/*
 * Gives every class and gender two hurt cries, one death cry and a JSON profile that names them. A
 * base pitch derived from gender and class id goes to the sample generator, whose samples are
 * packed as WAV bytes and handed to one file writer shared by sounds and profiles. That writer
 * also records each packaged path, so the list of written files holds successes only. Nothing
 * depends on a clock or a random device, so the same class table gives the same samples on each
 * run.
 */
#include "tools/soundgen/character_sound_writer.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

#include "engine/core/variant.hpp"
#include "game/data/class_table.hpp"

namespace velmora::tools {

namespace {

// Lowest byte first whatever the machine's own order, as RIFF requires: 0x01020304 is stored as 04
// 03 02 01.
void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_u16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// A stable height per class: the class id's bytes spread over a fifth.
double class_height(const std::string& class_id) {
    // FNV-1a hash; the unsigned multiplication is meant to wrap. The remainder below runs from 0
    // to 999, so the height stays in [1.0, 1.2): a remainder of 500 gives 1.1.
    uint32_t h = 2166136261u;
    for (unsigned char c : class_id) h = (h ^ c) * 16777619u;
    return 1.0 + 0.2 * static_cast<double>(h % 1000) / 1000.0;
}

}  // namespace

std::string CharacterSoundWriter::wav_bytes(const std::vector<int16_t>& samples, int sample_rate) {
    const auto data_bytes = static_cast<uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    // The RIFF size counts all that follows this field: 4 bytes of "WAVE", 24 of format chunk, 8
    // of data header, then the samples. 100 samples give 200 data bytes, a size of 236 and a file
    // of 244 bytes.
    put_u32(out, 36 + data_bytes);
    out += "WAVEfmt ";
    put_u32(out, 16);
    put_u16(out, 1);  // PCM
    put_u16(out, 1);  // mono
    put_u32(out, static_cast<uint32_t>(sample_rate));
    put_u32(out, static_cast<uint32_t>(sample_rate) * 2);
    put_u16(out, 2);
    put_u16(out, 16);
    out += "data";
    put_u32(out, data_bytes);
    for (int16_t s : samples) put_u16(out, static_cast<uint16_t>(s));
    return out;
}

// A negative or zero length gives no samples, and the division by the count is then never reached.
// Half a second gives 11025 samples.
std::vector<int16_t> CharacterSoundWriter::cry(double base_hz, double seconds, double fall, uint32_t seed) {
    const auto count = static_cast<size_t>(std::max(0.0, seconds) * SAMPLE_RATE);
    std::vector<int16_t> out(count);
    double phase = 0.0;
    // A xorshift generator that starts at zero stays at zero, so the lowest bit is forced on.
    uint32_t noise = seed | 1u;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(count);
        const double hz = base_hz * (1.0 - fall * t);
        // The phase is accumulated step by step because the pitch changes on the way; computing it
        // from time and current pitch would bend the sweep. Only the fraction of a cycle is kept.
        phase += hz / SAMPLE_RATE;
        phase -= std::floor(phase);
        // A voiced buzz (a few harmonics) with some breath, quick to rise, slow to fade.
        const double voice = std::sin(2.0 * std::numbers::pi * phase) + 0.5 * std::sin(4.0 * std::numbers::pi * phase) +
                             0.25 * std::sin(6.0 * std::numbers::pi * phase);
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        const double breath = (static_cast<double>(noise % 2001) / 1000.0 - 1.0) * 0.15;
        // Full loudness comes after 4 % of the cry (t * 25 = 1), then the power curve brings it
        // down towards silence, so neither end clicks.
        const double envelope = std::min(1.0, t * 25.0) * std::pow(1.0 - t, 1.5);
        // 1.75 is the sum of the three harmonic weights, which keeps the voice within -1..1 before
        // the breath is added.
        const double v = std::clamp((voice / 1.75 + breath) * envelope * 0.8, -1.0, 1.0);
        out[i] = static_cast<int16_t>(v * 32000.0);
    }
    return out;
}

bool CharacterSoundWriter::write_file(const std::string& packaged, const std::string& bytes) {
    const std::filesystem::path path = _root / packaged;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // The flush brings late write errors out before the path is recorded. A folder that could not
    // be created shows up here too, as a file that did not open.
    if (!file || !file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !file.flush()) return false;
    _written.push_back(packaged);
    return true;
}

bool CharacterSoundWriter::write_profile(const std::string& class_id, const std::string& gender, double base_hz) {
    const std::string stem = std::string(FOLDER) + "/" + class_id + "_" + gender;
    engine::Variant hurts = engine::Variant::array();
    // The breath seed comes from the pitch, so it is repeatable: 125 Hz gives 125000.
    const uint32_t seed = static_cast<uint32_t>(base_hz * 1000.0);
    for (int i = 0; i < 2; ++i) {
        const std::string path = stem + "/hurt_" + std::to_string(i + 1) + ".wav";
        // The second hurt is 8 % higher and 0.04 s longer than the first: 125 Hz is followed by
        // 135 Hz.
        if (!write_file(path, wav_bytes(cry(base_hz * (1.0 + 0.08 * i), 0.22 + 0.04 * i, 0.25, seed + i), SAMPLE_RATE)))
            return false;
        hurts.push_back(path);
    }
    const std::string death = stem + "/death.wav";
    if (!write_file(death, wav_bytes(cry(base_hz * 0.9, 1.1, 0.55, seed + 7), SAMPLE_RATE))) return false;
    engine::Variant profile = engine::Variant::object();
    profile["resource_type"] = "CharacterSoundProfile";
    profile["hurt_sounds"] = std::move(hurts);
    profile["death_sound"] = death;
    profile["volume_db"] = -4.0;
    profile["pitch_variation"] = 0.04;
    profile["hurt_min_interval"] = 0.5;
    // The profile goes last, after its three sounds, so a failed sound leaves no new profile
    // pointing at it.
    return write_file(stem + ".json", profile.dump(1, '\t') + "\n");
}

bool CharacterSoundWriter::write_all() {
    bool ok = true;
    for (auto it = game::ClassTable::classes().begin(); it != game::ClassTable::classes().end(); ++it) {
        const std::string class_id = it.key();
        for (std::string_view gender : game::ClassTable::GENDERS) {
            const double base = (gender == "female" ? 230.0 : 125.0) * class_height(class_id);
            // The call stands before "&& ok" so that an earlier failure does not short-circuit the
            // remaining profiles.
            ok = write_profile(class_id, std::string(gender), base) && ok;
        }
    }
    return ok;
}

}  // namespace velmora::tools
