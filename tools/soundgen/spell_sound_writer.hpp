#pragma once
// SpellSoundWriter: the cast and impact sounds of every packaged spell that no designer
// recorded, written into the generated data folder as Audio/spells/<spell path>_cast.wav and
// _impact.wav. Each class has its own timbre (wave shape and register) and each spell its
// own pitch and length within it; the spell type shapes the gesture (damage strikes low,
// heals rise bright, buffs chime, debuffs fall, displacements and charges whoosh), so two
// spells never sound alike. Run by tools/soundgen at build time.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/soundgen/spell_catalog.hpp"

namespace velmora::tools {

class SpellSoundWriter {
public:
    static constexpr const char* FOLDER = "Audio/spells";

    SpellSoundWriter(std::filesystem::path spells_dir, std::filesystem::path out_root)
        : _spells_dir(std::move(spells_dir)), _root(std::move(out_root)) {}

    bool write_all();
    const std::vector<std::string>& written() const { return _written; }

private:
    bool write_cast(const SpellEntry& spell);
    bool write_impact(const SpellEntry& spell);

    std::filesystem::path _spells_dir;
    std::filesystem::path _root;
    std::vector<std::string> _written;
};

}  // namespace velmora::tools
