/*
 * Checks the class table as SaveManager and ClassTable expose it, first as plain values and then
 * against the files of a build. The early tests pin the order, counts, offsets and recolour
 * references without touching the disk, and cover what unknown ids give back. The last test points
 * both data roots at the build's directories, then follows each path of the table to its file, and
 * on to the spells, animations and pixels found there. The two sets at the top hold the exceptions
 * between classes that the loops compare against.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "engine/core/files.hpp"
#include "engine/core/paths.hpp"
#include "engine/scene/sprite_frame_set.hpp"
#include "game/data/class_table.hpp"
#include "game/save/save_manager.hpp"

namespace fs = std::filesystem;
using namespace velmora;
using engine::Variant;
using game::ClassTable;
using game::SaveManager;

namespace {

// Keys are "class/gender", the form VisualsHaveEightKeysAndTheCommonBodyValues builds for its
// lookup. When a class gains or loses a hat, this set and the total of nine at the end of that
// test change together.
const std::set<std::string> WITH_HATS = {"brask/female",  "brask/male",     "velk/male",
                                         "hemkar/female", "rootwen/male",   "kelsh/female",
                                         "kelsh/male",    "brumbel/female", "brumbel/male"};
// Plain class ids: the lack of cast2 holds for both genders of a class.
const std::set<std::string> WITHOUT_CAST2 = {"thornak", "solvane", "wardel"};

}  // namespace

// The position of each class is part of the contract: iterating CLASSES must give the same
// sequence as CLASS_IDS, so a reordering in one of them alone fails here. The size is asserted
// first, so the running index stays within eleven entries.
TEST(ClassTable, ElevenClassesInMenuOrderWithTheirShape) {
    const Variant& classes = SaveManager::CLASSES;
    ASSERT_EQ(classes.size(), 11u);
    size_t i = 0;
    for (auto& [id, entry] : classes.items()) {
        EXPECT_EQ(id, ClassTable::CLASS_IDS[i++]);
        std::string folder = ClassTable::folder_of(id);
        EXPECT_EQ(entry["display_name"], folder);
        EXPECT_EQ(entry["spellbook"], "data://Spells/Class/" + folder + "/" + folder + "Spellbook.json");
        ASSERT_EQ(entry["starting_spells"].size(), 5u);
        for (auto& spell : entry["starting_spells"]) {
            std::string path = spell.get<std::string>();
            // An empty string stands for a starting slot without a spell. The list keeps five
            // entries either way, so only filled slots are checked for lying in the class's own
            // folder.
            if (!path.empty()) {
                EXPECT_TRUE(path.starts_with("data://Spells/Class/" + folder + "/")) << path;
            }
        }
        ASSERT_EQ(entry["genders"].size(), 2u);
    }
    // The loop above accepts blank slots anywhere, so these lines pin which ones are filled: slot
    // 1 of thornak and slot 4 of brask hold a spell, while solvane starts with five blanks.
    EXPECT_EQ(classes["thornak"]["starting_spells"][1].get<std::string>().empty(), false);
    EXPECT_EQ(classes["brask"]["starting_spells"][4].get<std::string>().empty(), false);
    EXPECT_EQ(classes["solvane"]["starting_spells"], Variant::array({"", "", "", "", ""}));
}

TEST(ClassTable, VisualsHaveEightKeysAndTheCommonBodyValues) {
    int hats = 0;
    for (std::string_view id : ClassTable::CLASS_IDS) {
        for (std::string_view gender : ClassTable::GENDERS) {
            Variant v = SaveManager::get_class_visuals(id, gender);
            std::string key = std::string(id) + "/" + std::string(gender);
            // Asserted rather than expected, because the lines below index the keys directly.
            ASSERT_EQ(v.size(), 8u) << key;
            EXPECT_EQ(v["body_scale"], Variant::array({0.302174, 0.299083}));
            EXPECT_EQ(v["body_position"], Variant::array({0.0, 22.1}));
            bool hat = !v["sprite_frames_hat"].get<std::string>().empty();
            EXPECT_EQ(hat, WITH_HATS.count(key) == 1) << key;
            hats += hat;
            const Variant& offsets = v["anim_offsets"];
            bool cast2 = WITHOUT_CAST2.count(std::string(id)) == 0;
            // Leaving out cast2 takes away five entries, one for each of the directions s, se, e,
            // ne and n, hence 20 instead of 25.
            EXPECT_EQ(offsets.size(), cast2 ? 25u : 20u) << key;
            EXPECT_EQ(offsets.contains("cast2_n"), cast2) << key;
            // cast shares one offset on the south side and one on the north side, death one.
            EXPECT_EQ(offsets["cast_e"], offsets["cast_s"]);
            EXPECT_EQ(offsets["cast_ne"], offsets["cast_n"]);
            EXPECT_EQ(offsets["death_e"], offsets["death_n"]);
            // Guards against the sharing above being spread to idle, where east and north must
            // keep separate offsets.
            EXPECT_NE(offsets["idle_e"], offsets["idle_n"]);
        }
    }
    // Equals the size of WITH_HATS. An entry there that matches no class and gender would bring
    // the sum down to eight, which the comparison inside the loop can't notice.
    EXPECT_EQ(hats, 9);
}

// Spot checks with literal values, for mistakes that the structural tests let through, such as two
// swapped rows or a wrong folder name.
TEST(ClassTable, GivenRowsAndPaths) {
    Variant thornak = SaveManager::get_class_visuals("thornak", "male");
    EXPECT_EQ(thornak["anim_offsets"]["idle_s"], Variant::array({-2.04, -20.62}));
    EXPECT_EQ(thornak["anim_offsets"]["cast_se"], Variant::array({8.23, -42.34}));
    EXPECT_EQ(thornak["anim_offsets"]["cast_n"], Variant::array({1.74, -44.73}));
    EXPECT_EQ(thornak["anim_offsets"]["death_ne"], Variant::array({14.15, -5.86}));
    EXPECT_EQ(thornak["idle_se_texture"], "data://Art/Player/Thornak/Male/idle/se.png");
    EXPECT_EQ(SaveManager::get_recolor_reference("thornak", "male"),
              SaveManager::get_recolor_reference("thornak", "female"));
    EXPECT_EQ(SaveManager::get_recolor_reference("thornak", "male")["accent"], Variant::array({1.0, 0.851, 0.098}));

    Variant brask_f = SaveManager::get_class_visuals("brask", "female");
    EXPECT_EQ(brask_f["idle_se_texture"], "data://Art/Player/Brask/Female_swf/idle/se.png");
    EXPECT_EQ(brask_f["sprite_frames"], "data://Art/Player/Brask/BraskSpriteFrames_F.json");
    EXPECT_EQ(brask_f["sprite_frames_hat"], "data://Art/Player/Brask/BraskSpriteFrames_F_coiffe.json");
    EXPECT_EQ(brask_f["accessory_anchors"], "data://Art/Player/Brask/BraskAccessoryAnchors_F.json");
    // The visuals hold null where a class has no reference, whereas get_recolor_reference turns
    // the same case into an empty object. Callers of the two must test for different things.
    EXPECT_TRUE(brask_f["recolor_reference"].is_null());

    Variant wardel = SaveManager::get_recolor_reference("wardel", "male");
    // Six keys instead of the usual four: value_center and value_tolerance come on top for this
    // class.
    EXPECT_EQ(wardel.size(), 6u);
    EXPECT_EQ(wardel["value_center"], Variant::array({0.86, 0.55, -1.0, -1.0}));
    EXPECT_EQ(wardel["value_tolerance"], 0.2);
    EXPECT_NE(SaveManager::get_recolor_reference("wardel", "female")["outfit"], wardel["outfit"]);
}

TEST(ClassTable, RecolourReferencesPerGender) {
    // Classes whose two genders share one recolour reference. For the others the references must
    // differ, so a row copied from one gender to the other is caught.
    const std::set<std::string> equal = {"thornak", "velk", "hemkar"};
    for (std::string_view id : ClassTable::CLASS_IDS) {
        Variant m = SaveManager::get_recolor_reference(id, "male");
        Variant f = SaveManager::get_recolor_reference(id, "female");
        // brask has no reference for either gender. It has to leave the loop here, since two empty
        // objects are equal and would fail the last comparison, which expects a difference for
        // classes outside the set.
        if (id == "brask") {
            EXPECT_TRUE(m.empty() && f.empty());
            continue;
        }
        EXPECT_EQ(m.size(), id == "wardel" ? 6u : 4u) << id;
        EXPECT_EQ(m == f, equal.count(std::string(id)) == 1) << id;
    }
}

// Unknown input still yields the full eight keys, so callers can index them without a check. The
// pair brask and robot shows that a known class doesn't help: one unknown half sends the whole
// result to the defaults.
TEST(ClassTable, UnknownClassesAndGendersGiveTheDefaults) {
    for (auto [id, gender] : {std::pair{"nobody", "male"}, {"brask", "robot"}, {"", ""}}) {
        Variant v = SaveManager::get_class_visuals(id, gender);
        ASSERT_EQ(v.size(), 8u);
        for (const char* key : {"idle_se_texture", "sprite_frames", "sprite_frames_hat", "accessory_anchors"})
            EXPECT_EQ(v[key], "") << key;
        for (const char* key : {"body_scale", "body_position", "anim_offsets", "recolor_reference"})
            EXPECT_TRUE(v[key].is_null()) << key;
        EXPECT_EQ(SaveManager::get_recolor_reference(id, gender), Variant::object());
    }
    EXPECT_EQ(SaveManager::get_recolor_reference("brask", "male"), Variant::object());
}

TEST(ClassTable, CreatableClassesAndGenderConstants) {
    for (std::string_view id : ClassTable::CLASS_IDS) EXPECT_TRUE(SaveManager::is_class_creatable(id)) << id;
    // The match is exact: a capital, a trailing space or a numbered id such as "brask_1" is enough
    // to be refused.
    for (std::string_view id : {"", "Brask", "brask ", "rogue", "brask_1"})
        EXPECT_FALSE(SaveManager::is_class_creatable(id));
    EXPECT_TRUE(SaveManager::CREATION_DISABLED_CLASSES.empty());
    EXPECT_EQ(SaveManager::GENDERS[0], "male");
    EXPECT_EQ(SaveManager::DEFAULT_GENDER, "female");
    EXPECT_EQ(SaveManager::GENDER_DISPLAY_NAMES["female"], "Femme");
    EXPECT_EQ(SaveManager::GENDER_DISPLAY_NAMES["male"], "Homme");
}

// After a build every path of the table names a file: the generated placeholder art, the
// sprite-frame sets with every animation the offsets name, the anchors, the spell books and
// the starting spells. The still pictures carry the reference colours, so recolouring finds
// the four regions.
TEST(ClassTable, EveryPathResolvesAfterABuild) {
    // The checks below resolve their paths through packaged_file, so both roots have to be set
    // before the first lookup.
    engine::set_data_root(VELMORA_DATA_DIR);
    engine::set_generated_data_root(VELMORA_GENERATED_DATA_DIR);
    // packaged_file may return nothing, so its result is tested before it is dereferenced. A path
    // that resolves must also be present on disk.
    auto exists = [](const std::string& packaged) {
        auto file = engine::packaged_file(packaged);
        return file && fs::exists(*file);
    };
    for (auto& [id, entry] : SaveManager::CLASSES.items()) {
        EXPECT_TRUE(exists(entry["spellbook"])) << entry["spellbook"];
        auto book = engine::read_json(*engine::packaged_file(entry["spellbook"].get<std::string>()));
        // Stops the test when the book can't be read or has no spell array, because the search
        // below walks that array.
        ASSERT_TRUE(book && (*book)["spells"].is_array()) << entry["spellbook"];
        for (auto& spell : entry["starting_spells"])
            if (!spell.get<std::string>().empty()) {
                EXPECT_TRUE(exists(spell)) << spell;
                // A class starts with spells it could learn itself.
                auto& spells = (*book)["spells"];
                EXPECT_NE(std::find(spells.begin(), spells.end(), spell), spells.end()) << spell;
            }
        for (std::string_view gender : ClassTable::GENDERS) {
            Variant v = SaveManager::get_class_visuals(id, gender);
            std::string where = id + "/" + std::string(gender);
            // An empty path is legitimate, for instance the hat set of a class without a hat. Any
            // other path must exist before the code below opens it.
            for (const char* key : {"idle_se_texture", "sprite_frames", "sprite_frames_hat", "accessory_anchors"}) {
                std::string path = v[key];
                if (path.empty()) continue;
                ASSERT_TRUE(exists(path)) << where << " " << path;
            }
            for (const char* key : {"sprite_frames", "sprite_frames_hat"}) {
                std::string path = v[key];
                if (path.empty()) continue;
                auto data = engine::read_json(*engine::packaged_file(path));
                ASSERT_TRUE(data) << path;
                std::string error;
                auto frames = engine::SpriteFrameSet::from_variant(*data, error);
                ASSERT_TRUE(frames) << path << " " << error;
                // The check runs one way: each animation with an offset must be in the set, while
                // extra animations in the set pass. The hat set is held to the same list as the
                // body.
                for (auto& [anim, offset] : v["anim_offsets"].items()) {
                    const auto* animation = frames->find(anim);
                    ASSERT_TRUE(animation) << path << " " << anim;
                    ASSERT_FALSE(animation->frames.empty());
                    // Only the first frame of each animation is looked up on disk.
                    EXPECT_TRUE(exists(animation->frames[0].texture)) << animation->frames[0].texture;
                }
            }
            auto anchors = engine::read_json(*engine::packaged_file(v["accessory_anchors"].get<std::string>()));
            ASSERT_TRUE(anchors && (*anchors)["tracks"].is_object()) << where;
            for (auto& [anim, offset] : v["anim_offsets"].items())
                EXPECT_TRUE((*anchors)["tracks"].contains(anim)) << where << " " << anim;

            SDL_Surface* loaded = IMG_Load(engine::packaged_file(v["idle_se_texture"].get<std::string>())->c_str());
            ASSERT_TRUE(loaded) << where;
            // The loop below reads pixels as 32-bit values, so the picture is first brought to one
            // known layout whatever the file used: red in the low byte, then green, blue and
            // alpha. The conversion makes a new surface, so the loaded one can be freed at once.
            SDL_Surface* picture = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
            SDL_FreeSurface(loaded);
            ASSERT_TRUE(picture);
            std::set<uint32_t> colours;
            // The pitch is the length of a row in bytes and may include padding, so it is divided
            // by four to step in pixels instead of using the width.
            for (int y = 0; y < picture->h; ++y)
                for (int x = 0; x < picture->w; ++x)
                    colours.insert(static_cast<uint32_t*>(picture->pixels)[y * picture->pitch / 4 + x]);
            SDL_FreeSurface(picture);
            for (std::string_view region : ClassTable::RECOLOR_REGIONS) {
                engine::Color c = ClassTable::art_region_color(id, gender, region);
                // Rounds to the nearest byte: 0.851 gives 217, and 0.098 gives 25 from 24.99.
                // Cutting the fraction off would give 24 there, and the exact lookup in colours
                // would miss by one shade.
                auto byte = [](double channel) { return static_cast<uint32_t>(std::lround(channel * 255.0)); };
                // Same layout as the converted surface, with full alpha. Red 255, green 217 and
                // blue 25 pack to 0xFF19D9FF. A region drawn only with translucent pixels would
                // therefore not be found.
                uint32_t packed = byte(c.r) | (byte(c.g) << 8) | (byte(c.b) << 16) | (0xFFu << 24);
                EXPECT_TRUE(colours.count(packed)) << where << " " << region;
            }
        }
    }
}
