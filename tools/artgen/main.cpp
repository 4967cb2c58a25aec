// velmora_artgen: draws the placeholder art of every class and gender that the class table
// names (see ClassArtWriter), the talking characters' figures (see NpcArtWriter), the
// interface art (see UiArtWriter), the start screen's pictures (see MenuArtWriter), the
// spells' icons and effects (see SpellArtWriter), the item and passive icons (see
// ItemArtWriter) and the art of pets and save points (see WorldArtWriter) into the generated
// data folder given as its one argument, then writes the stamp file that the build compares
// with the generator. Run by the build, never by the game. Generated art is never committed.
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/data/class_table.hpp"
#include "tools/artgen/class_art_writer.hpp"
#include "tools/artgen/coast_art_writer.hpp"
#include "tools/artgen/hud_art_writer.hpp"
#include "tools/artgen/item_art_writer.hpp"
#include "tools/artgen/marker_art_writer.hpp"
#include "tools/artgen/menu_art_writer.hpp"
#include "tools/artgen/monster_art_writer.hpp"
#include "tools/artgen/npc_art_writer.hpp"
#include "tools/artgen/spell_art_writer.hpp"
#include "tools/artgen/stance_art_writer.hpp"
#include "tools/artgen/ui_art_writer.hpp"
#include "tools/artgen/world_art_writer.hpp"

#ifndef VELMORA_DATA_DIR
#define VELMORA_DATA_DIR "data"
#endif

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 3) {
        std::fprintf(stderr, "usage : velmora_artgen <dossier des données générées> <fichier témoin>\n");
        return 2;
    }
    fs::path root = argv[1];
    fs::path stamp = argv[2];
    size_t files = 0;
    bool ok = true;
    for (std::string_view class_id : velmora::game::ClassTable::CLASS_IDS) {
        for (std::string_view gender : velmora::game::ClassTable::GENDERS) {
            velmora::tools::ClassArtWriter writer{std::string(class_id), std::string(gender), root};
            ok &= writer.write_all();
            files += writer.written().size();
        }
    }
    std::vector<std::string> accessories;
    ok &= velmora::tools::ClassArtWriter::write_accessory_visuals(root, accessories);
    files += accessories.size();
    velmora::tools::MonsterArtWriter monsters{fs::path(VELMORA_SOURCE_DATA) / "Monsters/bestiary.json", root};
    ok &= monsters.write_all();
    files += monsters.written().size();
    velmora::tools::NpcArtWriter npcs{root};
    ok &= npcs.write_all();
    files += npcs.written().size();
    velmora::tools::UiArtWriter ui{root};
    ok &= ui.write_all();
    files += ui.written().size();
    velmora::tools::HudArtWriter hud{root};
    ok &= hud.write_all();
    files += hud.written().size();
    velmora::tools::MenuArtWriter menu{root};
    ok &= menu.write_all();
    files += menu.written().size();
    velmora::tools::SpellArtWriter spells{fs::path(VELMORA_DATA_DIR) / "Spells", root};
    ok &= spells.write_all();
    files += spells.written().size();
    velmora::tools::WorldArtWriter world{root};
    ok &= world.write_all();
    files += world.written().size();
    velmora::tools::CoastArtWriter coast{root};
    ok &= coast.write_all();
    files += coast.written().size();
    velmora::tools::ItemArtWriter items{fs::path(VELMORA_DATA_DIR), root};
    ok &= items.write_all();

    velmora::tools::StanceArtWriter stances{root};
    ok &= stances.write_all();
    files += items.written().size();
    velmora::tools::MarkerArtWriter marks{root};
    ok &= marks.write_all();
    files += marks.written().size();
    if (!ok) {
        std::fprintf(stderr, "artgen : des fichiers n'ont pas pu être écrits\n");
        return 1;
    }
    std::ofstream(stamp) << files << " fichiers\n";
    std::printf("artgen : %zu fichiers écrits dans %s\n", files, root.string().c_str());
    return 0;
}
