#pragma once
// StanceArtWriter: draws the icons of the five hero stances into the generated data folder,
// under "Art/heroes/stances/" (melee: a sword, ranged: a bow with its arrow, healer: a
// cross, tank: a shield, passive: a resting crescent), each a light figure on a dark disc in
// the stance's colour. The hero manager names them (`HeroManager::stance_icon`) and the
// character screen's team picker shows them. Run by tools/artgen at build time.
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::tools {

class StanceArtWriter {
public:
    static constexpr int ICON_SIZE = 32;

    explicit StanceArtWriter(std::filesystem::path out_root) : _root(std::move(out_root)) {}

    bool write_all();
    const std::vector<std::string>& written() const { return _written; }

private:
    std::filesystem::path _root;
    std::vector<std::string> _written;
};

}  // namespace velmora::tools
