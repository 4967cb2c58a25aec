// velmora_soundgen: writes the placeholder sounds that no designer recorded into the
// generated data folder given as its first argument, then the stamp file that the build
// compares with the program. Each writer below makes one family of sounds; add a writer to
// the list for a new family. Run by the build, never by the game. Generated sounds are
// never committed.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tools/soundgen/character_sound_writer.hpp"
#include "tools/soundgen/ping_sound_writer.hpp"
#include "tools/soundgen/spell_sound_writer.hpp"

#ifndef VELMORA_DATA_DIR
#define VELMORA_DATA_DIR "data"
#endif

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 3) {
        std::fprintf(stderr, "usage : velmora_soundgen <dossier des données générées> <fichier témoin>\n");
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path stamp = argv[2];
    const fs::path data = VELMORA_DATA_DIR;

    // Each writer: write everything, then say how many files it wrote.
    struct Writer {
        std::function<bool()> write_all;
        std::function<size_t()> count;
    };
    velmora::tools::SpellSoundWriter spells{data / "Spells", root};
    velmora::tools::CharacterSoundWriter voices{root};
    velmora::tools::PingSoundWriter pings{root};
    const std::vector<Writer> writers = {
        {[&] { return spells.write_all(); }, [&] { return spells.written().size(); }},
        {[&] { return voices.write_all(); }, [&] { return voices.written().size(); }},
        {[&] { return pings.write_all(); }, [&] { return pings.written().size(); }},
    };

    size_t files = 0;
    bool ok = true;
    for (const Writer& writer : writers) {
        ok &= writer.write_all();
        files += writer.count();
    }
    if (!ok) {
        std::fprintf(stderr, "soundgen : des fichiers n'ont pas pu être écrits\n");
        return 1;
    }
    std::ofstream(stamp) << files << " fichiers\n";
    std::printf("soundgen : %zu fichiers écrits dans %s\n", files, root.string().c_str());
    return 0;
}
