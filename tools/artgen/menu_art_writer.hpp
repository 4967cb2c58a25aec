#pragma once
// MenuArtWriter: draws the placeholder pictures of the start screen into the generated data
// folder, under "Art/ui/menu/": the screen's background (a dusk over layered hills, a keep
// with lit windows on the nearest crest, mist at its foot), the lit alcove the creation
// preview stands in, and the emblem that heads the hero team picker. Flat colour bands only,
// so they scale without a blur that would look like a mistake. Run by tools/artgen at build
// time; nothing in the game runs it.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/artgen/pixel_canvas.hpp"

namespace velmora::tools {

class MenuArtWriter {
public:
    static constexpr int BACKGROUND_WIDTH = 640;
    static constexpr int BACKGROUND_HEIGHT = 360;
    // The creation preview's box.
    static constexpr int ALCOVE_WIDTH = 140;
    static constexpr int ALCOVE_HEIGHT = 160;
    static constexpr int EMBLEM_SIZE = 48;

    static constexpr const char* BACKGROUND = "Art/ui/menu/fond_accueil.png";
    static constexpr const char* ALCOVE = "Art/ui/menu/alcove_apercu.png";
    static constexpr const char* EMBLEM = "Art/ui/menu/embleme_equipe.png";

    explicit MenuArtWriter(std::filesystem::path out_root) : _root(std::move(out_root)) {}

    bool write_all();
    const std::vector<std::string>& written() const { return _written; }

private:
    std::filesystem::path _root;
    std::vector<std::string> _written;
};

}  // namespace velmora::tools
