#pragma once
// HudArtWriter: draws the placeholder pictures of the HUD's round menu buttons into the
// generated data folder, under "Art/menu icons/": the character sheet (a bust), the spell
// book (a closed book with its clasp), the inventory (a satchel) and the social window (two
// busts), each a dark silhouette with a light rim on a transparent ground, since the button
// draws its own disc. Run by tools/artgen at build time; nothing in the game runs it.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/artgen/pixel_canvas.hpp"

namespace velmora::tools {

class HudArtWriter {
public:
    static constexpr int ICON_SIZE = 48;
    // The packaged paths written, in button order.
    static const std::vector<std::string>& menu_icons();

    explicit HudArtWriter(std::filesystem::path out_root) : _root(std::move(out_root)) {}

    bool write_all();
    const std::vector<std::string>& written() const { return _written; }

private:
    std::filesystem::path _root;
    std::vector<std::string> _written;
};

}  // namespace velmora::tools
