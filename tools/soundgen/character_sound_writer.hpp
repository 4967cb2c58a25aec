#pragma once
// CharacterSoundWriter: synthesises the placeholder hurt and death sounds of every class and
// gender (two short cries and one falling death call each, 16-bit mono WAV) and writes the
// CharacterSoundProfile record that names them, into the generated data folder under
// Resources/Audio/CharacterSounds/. Each class has its own voice height, lower for men than
// for women, so the 22 profiles are told apart by ear. Run by the sound generation tool at
// build time; nothing in the game runs it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::tools {

class CharacterSoundWriter {
public:
    static constexpr int SAMPLE_RATE = 22050;
    static constexpr const char* FOLDER = "Resources/Audio/CharacterSounds";

    explicit CharacterSoundWriter(std::filesystem::path out_root) : _root(std::move(out_root)) {}

    // Every class and gender of the class table; false when a file could not be written.
    bool write_all();
    const std::vector<std::string>& written() const { return _written; }

    // The samples of one cry: `base_hz` the voice height, `seconds` long, falling by
    // `fall` (a share of the height) towards its end; `seed` varies the breath.
    static std::vector<int16_t> cry(double base_hz, double seconds, double fall, uint32_t seed);
    // A 16-bit mono PCM WAV file's bytes.
    static std::string wav_bytes(const std::vector<int16_t>& samples, int sample_rate);

private:
    bool write_file(const std::string& packaged, const std::string& bytes);
    bool write_profile(const std::string& class_id, const std::string& gender, double base_hz);

    std::filesystem::path _root;
    std::vector<std::string> _written;
};

}  // namespace velmora::tools
