// velmora_datacheck [data folder]: checks the packaged rule data and prints one line per
// problem, "file : message". Exit status 0 when the data is clean, 1 otherwise, 2 when the
// folder does not exist.
#include <cstdio>
#include <filesystem>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "game/data/data_check.hpp"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    fs::path root = argc > 1 ? fs::path(argv[1]) : velmora::engine::data_root();
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        std::fprintf(stderr, "Dossier de données introuvable : %s\n", root.string().c_str());
        return 2;
    }
    // The report lists every problem once; the loaders' own log lines would repeat them.
    velmora::engine::set_log_console(false);
    auto issues = velmora::game::DataCheck::check_tree(root);
    std::fputs(velmora::game::DataCheck::report(issues).c_str(), stdout);
    std::printf("%zu problème(s) dans %s\n", issues.size(), root.string().c_str());
    return issues.empty() ? 0 : 1;
}
