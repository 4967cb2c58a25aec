#pragma once
// MarkerArtWriter: draws the eight party marks that float above marked players, under
// "Art/ui/marqueurs/": a star, a circle, a diamond, a triangle, a moon, a square, a cross
// and a skull, each in its own colour with a dark rim so that it reads over any ground. Run
// by tools/artgen at build time; nothing in the game runs it.
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::tools {

class MarkerArtWriter {
public:
    static constexpr int SIZE = 32;
    static constexpr const char* FOLDER = "Art/ui/marqueurs";

    explicit MarkerArtWriter(std::filesystem::path out_root) : _root(std::move(out_root)) {}

    bool write_all();
    const std::vector<std::string>& written() const { return _written; }

private:
    std::filesystem::path _root;
    std::vector<std::string> _written;
};

}  // namespace velmora::tools
