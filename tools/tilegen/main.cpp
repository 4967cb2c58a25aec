// velmora_tilegen: draws the placeholder tile pictures of the zone maps (see TileArtWriter)
// into the generated data folder given as its first argument, then writes the stamp file
// that the build compares with the generator. Run by the build, never by the game.
// Generated art is never committed; the maps and tile sets themselves are data, written by
// generate_zones.py next to this file.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/tilegen/tile_art_writer.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage : velmora_tilegen <dossier des données générées> <fichier témoin>\n");
        return 2;
    }
    velmora::tools::TileArtWriter writer{std::filesystem::path(argv[1])};
    if (!writer.write_all()) {
        std::fprintf(stderr, "tilegen : des fichiers n'ont pas pu être écrits\n");
        return 1;
    }
    std::ofstream(argv[2]) << writer.written().size() << " fichiers\n";
    std::printf("tilegen : %zu fichiers écrits dans %s\n", writer.written().size(), argv[1]);
    return 0;
}
