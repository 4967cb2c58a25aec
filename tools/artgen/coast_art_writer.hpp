#pragma once
// CoastArtWriter: the shoreline image set that no designer drew, into the generated data
// folder under "Art/Environment/maps import/ovaline": for the tag "ovaline", a depth image
// (red channel: 0 on land, rising to 255 in open water, an island's coast with coves), a
// palette strip (sand, foam, shallows, lagoon, deep water, left to right) and a tiling grain
// (a soft noise of ripples). The shoreline preview colours the depth with them. Run by
// tools/artgen at build time.
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::tools {

class CoastArtWriter {
public:
    static constexpr int DEPTH_SIZE = 256;
    static constexpr int PALETTE_WIDTH = 64;
    static constexpr int GRAIN_SIZE = 64;
    static constexpr const char* FOLDER = "Art/Environment/maps import/ovaline/";
    static constexpr const char* TAG = "ovaline";

    explicit CoastArtWriter(std::filesystem::path out_root);

    bool write_all();
    const std::vector<std::string>& written() const { return _written; }

private:
    std::filesystem::path _root;
    std::vector<std::string> _written;
};

}  // namespace velmora::tools
