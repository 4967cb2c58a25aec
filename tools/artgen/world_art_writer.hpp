#pragma once
// WorldArtWriter: draws the placeholder art of the world's companions and fixtures that no
// designer drew into the generated data folder: the cave spider pet (idle and walk sheets in
// the five drawn facings, e, se, s, ne, n, the others mirrored as a pet plays them, and the
// sprite-frame set "Art/familier/araignee/frames" that cuts them) and the save point's statue
// ("Art/world/point_de_sauvegarde"). Run by tools/artgen at build time.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/artgen/pixel_canvas.hpp"

namespace velmora::tools {

class WorldArtWriter {
public:
    static constexpr int PET_FRAME_SIZE = 48;
    static constexpr int STATUE_WIDTH = 64;
    static constexpr int STATUE_HEIGHT = 112;
    static constexpr const char* SPIDER_FRAMES = "Art/familier/araignee/frames.json";
    static constexpr const char* SAVE_POINT_TEXTURE = "Art/world/point_de_sauvegarde.png";

    explicit WorldArtWriter(std::filesystem::path out_root);

    // Writes every picture; false when a file could not be written.
    bool write_all();
    const std::vector<std::string>& written() const { return _written; }

private:
    bool write_spider();
    bool write_save_point();
    void paint_spider(PixelCanvas& canvas, int ox, bool walking, int dir, int frame) const;

    std::filesystem::path _root;
    std::vector<std::string> _written;
};

}  // namespace velmora::tools
