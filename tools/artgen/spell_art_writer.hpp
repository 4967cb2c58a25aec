#pragma once
// SpellArtWriter: the art of every packaged spell that no designer drew, into the generated
// data folder: its icon (Art/spells/icons/<spell path>.png, 32 px: the class's colour, a
// glyph for the spell type, a rim for the delivery mode) and its effect animation (four
// 64 px frames and their frame set, Art/spells/effects/<spell path>.json: a bolt for
// projectiles, a rune for traps, a halo for auras, a burst shaped after the area
// otherwise), each spell in its own hue within its class's. The committed effect scenes
// under Scenes/effects/ name these frame sets. Run by tools/artgen at build time.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/artgen/pixel_canvas.hpp"
#include "tools/soundgen/spell_catalog.hpp"

namespace velmora::tools {

class SpellArtWriter {
public:
    static constexpr const char* ICON_FOLDER = "Art/spells/icons";
    static constexpr const char* EFFECT_FOLDER = "Art/spells/effects";
    static constexpr int ICON_SIZE = 32;
    static constexpr int FRAME_SIZE = 64;
    static constexpr int FRAMES = 4;

    SpellArtWriter(std::filesystem::path spells_dir, std::filesystem::path out_root)
        : _spells_dir(std::move(spells_dir)), _root(std::move(out_root)) {}

    bool write_all();
    const std::vector<std::string>& written() const { return _written; }

private:
    bool write_icon(const SpellEntry& spell);
    bool write_effect(const SpellEntry& spell);

    std::filesystem::path _spells_dir;
    std::filesystem::path _root;
    std::vector<std::string> _written;
};

}  // namespace velmora::tools
