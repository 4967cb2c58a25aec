#pragma once
// UiArtWriter: draws the placeholder interface art into the generated data folder: the
// stat icons that the stat vocabulary names (20 px, each a distinct pair of background
// colour and glyph), the eight pointer images with their tip on the cursor keeper's
// hotspot, the currency coin, the Mystique's mark, and the header icons of the powder, gem
// and teleport windows. Run by tools/artgen at build time; nothing in the game runs it.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/artgen/pixel_canvas.hpp"

namespace velmora::tools {

class UiArtWriter {
public:
    // The header icons, by packaged path.
    static const std::vector<std::string>& header_icons();

    explicit UiArtWriter(std::filesystem::path out_root) : _root(std::move(out_root)) {}

    bool write_all();
    const std::vector<std::string>& written() const { return _written; }

private:
    bool write_png(const std::string& packaged, const PixelCanvas& canvas);
    bool write_stat_icons();
    bool write_cursors();
    bool write_badges();

    std::filesystem::path _root;
    std::vector<std::string> _written;
};

}  // namespace velmora::tools
