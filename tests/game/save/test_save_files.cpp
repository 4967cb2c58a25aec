/*
 * Checks the file-level side of SaveManager: parsing and writing JSON, replacing a file through a
 * sibling ending in .tmp, and turning colours and items into Variant records and back. A refused
 * read_json stays silent, while a refused write returns false, logs a line and leaves the earlier
 * content in place. The write tests therefore put good content down first and compare it after the
 * failure. Real obstacles on disk and a rename made to fail provoke those failures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/resource_cache.hpp"
#include "game/data/item_data.hpp"
#include "game/save/save_manager.hpp"
#include "rename_fault.hpp"
#include "support/item_test_data.hpp"

namespace fs = std::filesystem;
using velmora::engine::Color;
using velmora::engine::LogCapture;
using velmora::engine::read_text;
using velmora::engine::Variant;
using velmora::game::SaveManager;
using velmora::test::TempDir;
using velmora::test::write_raw;

TEST(SaveFilesReadJson, MissingEmptyOrBrokenFilesGiveNothingQuietly) {
    TempDir dir;
    write_raw(dir.path / "empty.json", "");
    write_raw(dir.path / "broken.json", "{\"items\": [1, 2");
    // The byte 0xFF cannot occur in UTF-8, so the quotes are well formed and the encoding alone is
    // at fault.
    write_raw(dir.path / "bad_utf8.json", "\"\xff\"");
    write_raw(dir.path / "list.json", "[1, {\"a\": 2}]");
    // The capture starts after the setup and outlives the last read, so the empty-log check covers
    // the refusals and the good file alike.
    LogCapture log;
    EXPECT_FALSE(SaveManager::read_json(dir.path / "missing.json"));
    EXPECT_FALSE(SaveManager::read_json(dir.path / "empty.json"));
    EXPECT_FALSE(SaveManager::read_json(dir.path / "broken.json"));
    EXPECT_FALSE(SaveManager::read_json(dir.path / "bad_utf8.json"));
    EXPECT_FALSE(SaveManager::read_json(dir.path));  // a folder
    auto list = SaveManager::read_json(dir.path / "list.json");
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, Variant::parse("[1, {\"a\": 2}]"));
    EXPECT_EQ(log.text(), "");
}

TEST(SaveFilesWriteJson, TabIndentedAndReadBackWithLargeIntegersIntact) {
    TempDir dir;
    const fs::path file = dir.path / "hdv.json";
    // The largest int64_t lies beyond 2^53, so a detour through double would round
    // 9223372036854775807 up to 9223372036854775808.
    Variant data{{"sivres", std::numeric_limits<int64_t>::max()}, {"list", {1, 2.5}}, {"name", "Épée"}};
    ASSERT_TRUE(SaveManager::write_json(file, data));
    // Keys keep their insertion order, accents stay raw UTF-8 and no newline follows the last
    // brace.
    EXPECT_EQ(read_text(file).value(),
              "{\n\t\"sivres\": 9223372036854775807,\n\t\"list\": [\n\t\t1,\n\t\t2.5\n\t],\n"
              "\t\"name\": \"Épée\"\n}");
    auto back = SaveManager::read_json(file);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)["sivres"].get<int64_t>(), std::numeric_limits<int64_t>::max());
    EXPECT_FALSE(fs::exists(dir.path / "hdv.json.tmp"));

    ASSERT_TRUE(
        SaveManager::write_json(dir.path / "ip_log.json", Variant{{"a", {1, 2}}}, SaveManager::JsonLayout::Compact));
    EXPECT_EQ(read_text(dir.path / "ip_log.json").value(), R"({"a":[1,2]})");
}

TEST(SaveFilesWriteJson, NonFiniteNumbersAreRefusedAndTheOldFileKept) {
    TempDir dir;
    const fs::path file = dir.path / "perso.json";
    ASSERT_TRUE(SaveManager::write_json(file, Variant{{"sivres", 10}}));
    const std::string before = read_text(file).value();
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        LogCapture log;
        // The bad number sits inside an object inside an array, so a check of the top-level values
        // would miss it. sivres is 11 here against 10 on disk, which would betray a write.
        Variant data{{"sivres", 11}, {"items", {Variant{{"vitality_bonus", bad}}}}};
        EXPECT_FALSE(SaveManager::write_json(file, data));
        EXPECT_EQ(read_text(file).value(), before);
        EXPECT_TRUE(log.contains("Sauvegarde refusée")) << log.text();
        EXPECT_TRUE(log.contains(file.string()));
    }
}

// Each failed step logs its own French line, reports false and leaves the old file whole.
TEST(SaveFilesAtomicWrite, FailedStepsKeepTheOldFileAndSaySo) {
    TempDir dir;
    const fs::path file = dir.path / "comptes.json";
    ASSERT_TRUE(SaveManager::write_text_atomic(file, "ancien contenu complet"));

    {  // Open: the temporary path is taken by a folder.
        // A folder cannot be opened for writing. It has to go at the end of this block, because
        // the next steps need the same path.
        fs::create_directory(dir.path / "comptes.json.tmp");
        LogCapture log;
        EXPECT_FALSE(SaveManager::write_text_atomic(file, "nouveau"));
        EXPECT_TRUE(log.contains("Sauvegarde impossible (" + file.string() + ".tmp) : erreur ")) << log.text();
        EXPECT_EQ(read_text(file).value(), "ancien contenu complet");
        fs::remove(dir.path / "comptes.json.tmp");
    }
    if (fs::exists("/dev/full")) {  // Write: a full disk.
        // The device opens normally and fails on writing, so the link carries the temporary file
        // past the open step and into the write step.
        fs::create_symlink("/dev/full", dir.path / "comptes.json.tmp");
        LogCapture log;
        EXPECT_FALSE(SaveManager::write_text_atomic(file, "nouveau"));
        EXPECT_TRUE(
            log.contains("Sauvegarde incomplète (" + file.string() + ".tmp), le fichier d'origine est conservé"))
            << log.text();
        EXPECT_EQ(read_text(file).value(), "ancien contenu complet");
        fs::remove(dir.path / "comptes.json.tmp");
    }
    {  // Rename: refused by the system.
        // The interposed rename sets EACCES, which is the error 13 expected in the log.
        velmora::test::FailingRenames failing;
        LogCapture log;
        EXPECT_FALSE(SaveManager::write_text_atomic(file, "nouveau complet"));
        EXPECT_TRUE(log.contains("Sauvegarde : renommage " + file.string() + ".tmp -> " + file.string() +
                                 " impossible (erreur 13)"))
            << log.text();
        EXPECT_EQ(read_text(file).value(), "ancien contenu complet");
        // A failed rename leaves the finished temporary file behind, unlike the successful write
        // below.
        EXPECT_EQ(read_text(dir.path / "comptes.json.tmp").value(), "nouveau complet");
    }
    // The next write that succeeds replaces both.
    EXPECT_TRUE(SaveManager::write_text_atomic(file, "dernier"));
    EXPECT_EQ(read_text(file).value(), "dernier");
    EXPECT_FALSE(fs::exists(dir.path / "comptes.json.tmp"));
}

TEST(SaveFilesColours, DictionariesDropOpacityAndFillFromTheFallback) {
    const Color fallback(0.2, 0.3, 0.4, 0.5);
    EXPECT_EQ(SaveManager::color_to_dict(Color(0.1, 0.2, 0.3, 0.4)).dump(), R"({"r":0.1,"g":0.2,"b":0.3})");
    // Missing g and b come from the fallback, but opacity does not: a dictionary gives 1.0 even
    // though the fallback holds 0.5.
    EXPECT_EQ(SaveManager::dict_to_color(Variant{{"r", 1}}, fallback), Color(1.0, 0.3, 0.4, 1.0));
    // A null value is no dictionary, so the fallback comes back whole with its 0.5 opacity.
    EXPECT_EQ(SaveManager::dict_to_color(Variant(), fallback), fallback);
    EXPECT_EQ(SaveManager::dict_to_color(Variant{{"r", "rouge"}, {"g", std::nan("")}, {"b", 0.9}}, fallback),
              Color(0.2, 0.3, 0.9, 1.0));
    const Color c(0.25, 0.5, 0.75, 0.1);
    EXPECT_EQ(SaveManager::dict_to_color(SaveManager::color_to_dict(c), fallback), c.with_alpha(1.0));
}

TEST(SaveFilesItems, RecordsGoThroughTheSaveManager) {
    velmora::engine::Random rng(11);
    auto sword = velmora::game::ItemData::load_template("Items/epee_apprenti");
    ASSERT_TRUE(sword);
    velmora::game::ItemData item = sword->create_instance(rng);
    item.uid = 4;
    Variant record = SaveManager::serialize_item(item);
    EXPECT_EQ(record["template_path"], "Items/epee_apprenti");
    auto back = SaveManager::deserialize_item(record);
    ASSERT_TRUE(back);
    EXPECT_EQ(SaveManager::serialize_item(*back), record);
    // The path begins with the expected folder, so a prefix test would accept it; the climb
    // through .. is what must be refused.
    EXPECT_FALSE(SaveManager::deserialize_item(Variant{{"template_path", "Items/../../etc/passwd"}}));
}
