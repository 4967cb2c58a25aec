/*
 * Holds a fixed table of destinations and finds one by its text key. The row helper expands a
 * short scene name into the full zone path, and key_of builds the key that find compares, so a key
 * made by key_of leads back to its row.
 */
#include "game/world/travik_destinations.hpp"

#include "game/dungeon/dungeon_manager.hpp"

namespace velmora::game {

namespace {

// Region, arrival and dungeons keep their defaults, so the key of such a row is its zone path
// alone.
TravikDestination row(std::string_view scene, std::string name, int min_level = 0, int max_level = 0) {
    TravikDestination out;
    out.scene = DungeonManager::zone_path(std::string("Scenes/zone/").append(scene));
    out.name = std::move(name);
    out.min_level = min_level;
    out.max_level = max_level;
    return out;
}

}  // namespace

const std::vector<TravikDestination>& TravikDestinations::rows() {
    // Built on the first call and constant afterwards, so pointers returned by find stay valid
    // while the program runs.
    static const std::vector<TravikDestination> table = {
        row("Zone_Morbel", "Morbel"),
        row("Pimmora", "Pimmora", 1, 10),
        row("foret_morbel", "Forêt d'Morbel", 5, 15),
        row("peninsule_gelees", "Péninsule des Gelées", 10, 20),
        row("Carrière_Morbel", "Carrière d'Morbel", 15, 25),
        row("cimetiere_morbel", "Cimetière d'Morbel", 20, 30),
        row("Kessara", "Kessara", 25, 45),
        row("ile_clovvits", "Île des Clovvits", 30, 50),
        row("caverne_hurlak", "Le chenil abandonné", 40, 60),
        row("foret_sylvorns", "Forêt des Sylvorns", 40, 60),
        row("campement_grulks", "Campement des Grulks", 45, 100),
        row("ile_taurgax", "Île du Taurgax", 50, 100),
        row("presquile_scalvens", "Presqu'île des Scalvens", 60, 100),
        row("caverne_fungus", "Caverne des Fungus", 60, 100),
    };
    return table;
}

// A scene "A" with region "B" gives "A#B", which lets several rows share one scene.
std::string TravikDestinations::key_of(const TravikDestination& row) {
    return row.region.empty() ? row.scene : row.scene + "#" + row.region;
}

const TravikDestination* TravikDestinations::find(std::string_view key) {
    if (key.size() > MAX_KEY_BYTES) return nullptr;
    for (const TravikDestination& r : rows())
        if (key_of(r) == key) return &r;
    return nullptr;
}

}  // namespace velmora::game
