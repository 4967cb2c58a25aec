// velmora_zonecheck: runs ZoneCheck on every zone map of the data folder (or on the
// packaged paths given after it) and prints one line per zone and one per fault. Exit
// status 1 when any zone fails, 2 on bad usage. Run by the tests; handy after editing a
// map or its generator.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "tools/zonecheck/zone_check.hpp"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc < 2) {
        std::fprintf(stderr, "usage : velmora_zonecheck <dossier des données> [chemin de zone...]\n");
        return 2;
    }
    const fs::path root = argv[1];
    if (!fs::is_directory(root)) {
        std::fprintf(stderr, "zonecheck : dossier des données introuvable : %s\n", argv[1]);
        return 2;
    }
    velmora::engine::set_data_root(root);
    std::vector<std::string> zones;
    for (int i = 2; i < argc; ++i) zones.emplace_back(argv[i]);
    if (zones.empty()) zones = velmora::tools::ZoneCheck::zone_paths(root);
    if (zones.empty()) {
        std::fprintf(stderr, "zonecheck : aucune carte de zone dans %s\n", argv[1]);
        return 1;
    }
    velmora::engine::ResourceCache cache;
    int failed = 0;
    std::vector<velmora::tools::ZoneCheck::Report> reports;
    for (const std::string& zone : zones) reports.push_back(velmora::tools::ZoneCheck::check(zone, cache));
    // The exits are checked against the zones given: all of them when none were named.
    if (argc == 2) velmora::tools::ZoneCheck::check_exits(reports);
    for (const auto& report : reports) {
        const std::string& zone = report.zone;
        std::printf("%s %s : %d cases ouvertes, %d atteintes, %d repères, apparition (%.0f, %.0f)\n",
                    report.ok() ? "OK    " : "ÉCHEC ", zone.c_str(), report.open_cells, report.reached_cells,
                    report.spots, report.spawn.x, report.spawn.y);
        for (const std::string& p : report.problems) std::printf("       - %s\n", p.c_str());
        failed += report.ok() ? 0 : 1;
    }
    std::printf("zonecheck : %zu zone(s), %d en échec\n", zones.size(), failed);
    return failed == 0 ? 0 : 1;
}
