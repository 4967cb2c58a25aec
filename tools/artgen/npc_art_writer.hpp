#pragma once
// NpcArtWriter: draws the placeholder figures of the talking characters that zone maps
// place (one standing figure per class the NPC table names, its feet at the bottom centre),
// each in a robe and hat colour of its own with a small sign of its trade held in front, so
// that a player tells the banker from the smith at a glance. Run by tools/artgen at build
// time; nothing in the game runs it.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/artgen/pixel_canvas.hpp"

namespace velmora::tools {

class NpcArtWriter {
public:
    static constexpr int WIDTH = 32;
    static constexpr int HEIGHT = 48;

    explicit NpcArtWriter(std::filesystem::path out_root) : _root(std::move(out_root)) {}

    bool write_all();
    const std::vector<std::string>& written() const { return _written; }

    // The figure of one class (exposed for the tool's own checks).
    static PixelCanvas figure(std::string_view class_name);

private:
    std::filesystem::path _root;
    std::vector<std::string> _written;
};

}  // namespace velmora::tools
