#pragma once
// MonsterArtWriter: draws the placeholder art of every member of the bestiary
// (data/Monsters/bestiary.json) into the generated data folder: one sheet per
// animation (idle, walk, cast, attack, death) and drawn facing (e, se, s, ne, n; the other
// three are those mirrored, as the monster body plays them), and the sprite-frame set
// "Art/monstre/<member>/frames" that cuts them. A silhouette in the family colour, bigger
// for bosses, its eye on the facing. Run by tools/artgen at build time.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/variant.hpp"
#include "engine/math/color.hpp"
#include "tools/artgen/pixel_canvas.hpp"

namespace velmora::tools {

class MonsterArtWriter {
public:
    static constexpr int FRAME_SIZE = 64;

    MonsterArtWriter(std::filesystem::path bestiary, std::filesystem::path out_root);

    // Writes every member; false when the table is unreadable or a file could not be written.
    bool write_all();
    const std::vector<std::string>& written() const { return _written; }

private:
    bool write_member(const std::string& id, const engine::Color& colour, bool boss);
    void paint(PixelCanvas& canvas, int ox, const std::string& kind, int dir, int frame, const engine::Color& colour,
               bool boss) const;

    std::filesystem::path _table;
    std::filesystem::path _root;
    std::vector<std::string> _written;
};

}  // namespace velmora::tools
