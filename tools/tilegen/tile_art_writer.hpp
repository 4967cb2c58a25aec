#pragma once
// TileArtWriter: draws the placeholder tile pictures that the zone tile sets
// (data/Scenes/zone/tilesets/*.tsj) name, into Art/Tiles/ of the generated data folder:
// for diamond cells (64 x 32) and square cells (32 x 32) a floor strip (grass, earth,
// flagstones, sand, water), the one wall tile, a strip of decor (tree, rock, house,
// crystal), a strip of decor taller than a walker (tree, pillar: the pictures that fade in
// front of the avatar) and the small props of decor batches (bush, pebbles). Used only by
// tools/tilegen at build time, on the build machine.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/artgen/pixel_canvas.hpp"

namespace velmora::tools {

class TileArtWriter {
public:
    explicit TileArtWriter(std::filesystem::path generated_root);

    // Writes every picture; false when one could not be written.
    bool write_all();
    const std::vector<std::filesystem::path>& written() const { return _written; }

private:
    bool write_set(bool diamond);
    bool save(const PixelCanvas& canvas, const std::string& file);

    std::filesystem::path _folder;
    std::vector<std::filesystem::path> _written;
};

}  // namespace velmora::tools
