// The podium store on its own: places, its file, a write that fails and a damaged file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "game/net/level_podium.hpp"
#include "support/no_descriptors_left.hpp"
#include "support/temp_dir.hpp"

using velmora::engine::Variant;
using velmora::game::ItemData;
using velmora::game::LevelPodium;
namespace fs = std::filesystem;

namespace {

// Checks a podium of three places that lives in memory and is mirrored to a JSON file. The tests
// open a LevelPodium on a path in a temporary folder, ask for places through take_place, which
// returns the place won or 0, and read the file on their own to compare. A second LevelPodium on
// the same path plays the part of a restart. Failed writes, failed reads and damaged content are
// each provoked from outside the store, so it runs its ordinary code.
class PodiumStore : public ::testing::Test {
protected:
    // Class and gender are fixed, so contenders differ only by id and name; the id is what decides
    // whether someone already has a place.
    static LevelPodium::Contender contender(const std::string& id, const std::string& name) {
        LevelPodium::Contender c;
        c.id = id;
        c.name = name;
        c.class_id = "brask";
        c.gender = "female";
        return c;
    }
    // Falls back to a null Variant when the file gives no JSON, so a missing file fails the test's
    // size or type check.
    static Variant on_disk_of(const fs::path& path) {
        return velmora::engine::read_json(path, true).value_or(Variant());
    }
    Variant on_disk() const { return on_disk_of(file()); }
    fs::path file() const { return dir.path / "podium_niveau_100.json"; }
    // Every atomic write of the podium opens this path first: a folder there makes the
    // write fail whoever runs the test.
    void block_writes() const { fs::create_directory(file().string() + ".tmp"); }
    // Plain remove deletes a folder only when it is empty, which holds here because nothing is
    // ever put inside it.
    void unblock_writes() const { fs::remove(file().string() + ".tmp"); }

    velmora::test::TempDir dir;
    // Stands still unless moved, so a file name built from its time can be predicted. Podiums keep
    // getting its address, and as a fixture member it outlives those declared in a test.
    velmora::engine::ManualClock clock;
};

}  // namespace

TEST_F(PodiumStore, PlacesGoInOrderOncePerIdAndNeverPastThree) {
    LevelPodium podium(file(), &clock);
    EXPECT_TRUE(podium.entries().empty());  // no file: an empty podium

    EXPECT_EQ(podium.take_place(contender("brask_1", "Aude"), 1700000000.0), 1);
    EXPECT_EQ(podium.take_place(contender("brask_1", "Aude"), 1700000001.0), 0);  // already there
    EXPECT_EQ(podium.take_place(contender("", "Sans"), 1700000001.0), 0);         // no id
    EXPECT_EQ(podium.take_place(contender("brask_2", "Bert"), 1700000002.0), 2);
    EXPECT_EQ(podium.take_place(contender("brask_3", "Cyl"), 1700000003.0), 3);
    EXPECT_EQ(podium.take_place(contender("brask_4", "Dom"), 1700000004.0), 0);  // full

    // The file: tab-indented, first place first, with id and date.
    const std::string text = velmora::engine::read_text(file()).value_or("");
    EXPECT_NE(text.find("\n\t{"), std::string::npos);
    const Variant disk = on_disk();
    ASSERT_TRUE(disk.is_array());
    ASSERT_EQ(disk.size(), 3u);
    EXPECT_EQ(disk[0]["id"], "brask_1");
    EXPECT_EQ(disk[0]["name"], "Aude");
    EXPECT_EQ(disk[0]["gender"], "female");
    EXPECT_DOUBLE_EQ(disk[0]["date"].get<double>(), 1700000000.0);
    EXPECT_EQ(disk[2]["id"], "brask_3");

    // A restart reads the same podium back.
    LevelPodium again(file(), &clock);
    // Bert is known from the file alone, as this object never saw him take his place; the refusal
    // of Dom below shows that the reloaded podium also counts as full.
    EXPECT_TRUE(again.holds("brask_2"));
    EXPECT_EQ(again.take_place(contender("brask_4", "Dom"), 1700000005.0), 0);
}

TEST_F(PodiumStore, PublicEntriesHideIdAndDateAndFillDefaults) {
    // The first entry lacks name, class, gender and equipment, to show what is filled in; the
    // second has them all and must pass through unchanged.
    velmora::test::write_raw(file(), R"([{"id":"brask_1","date":1.5},
        {"id":"brask_2","name":"Bert","class_id":"thornak","gender":"female","equipped":{"hat":"Items/x"}}])");
    LevelPodium podium(file(), &clock);
    const Variant pub = podium.public_entries();
    ASSERT_EQ(pub.size(), 2u);
    // Compares the whole object, so an id or date left in the first entry would fail here too.
    EXPECT_EQ(pub[0], (Variant{{"name", "?"}, {"class_id", ""}, {"gender", "male"}, {"equipped", Variant::object()}}));
    EXPECT_EQ(pub[1]["equipped"], (Variant{{"hat", "Items/x"}}));
    EXPECT_FALSE(pub[1].contains("id"));
    EXPECT_FALSE(pub[1].contains("date"));
}

TEST_F(PodiumStore, AFileWithRepeatsOrTooManyPlacesKeepsTheFirstThreeIds) {
    // Read in order: a_1 is kept, its repeat and the "junk" text are skipped, a_2 and a_3 fill the
    // remaining places, and a_4 comes too late. Skipped entries leave no gap, so a_2 sits at index
    // 1.
    velmora::test::write_raw(file(), R"([{"id":"a_1"},{"id":"a_1"},"junk",{"id":"a_2"},{"id":"a_3"},{"id":"a_4"}])");
    LevelPodium podium(file(), &clock);
    ASSERT_EQ(podium.entries().size(), 3u);
    EXPECT_EQ(podium.entries()[1]["id"], "a_2");
    EXPECT_EQ(podium.entries()[2]["id"], "a_3");
    EXPECT_EQ(podium.take_place(contender("a_4", "Dom"), 1.0), 0);
}

// The store in memory decides: a write that fails cannot hand the same place to the next
// character, and the file catches up at the next change.
TEST_F(PodiumStore, AFailedWriteKeepsThePlaceAndIsWrittenAtTheNextChange) {
    velmora::engine::LogCapture log;
    LevelPodium podium(file(), &clock);
    block_writes();
    // The place is granted although the write fails, and write_pending keeps note that the file is
    // behind.
    EXPECT_EQ(podium.take_place(contender("brask_1", "Aude"), 10.0), 1);
    EXPECT_TRUE(podium.write_pending());
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_TRUE(log.contains("[PODIUM] Écriture de"));

    EXPECT_EQ(podium.take_place(contender("brask_1", "Aude"), 11.0), 0);
    EXPECT_EQ(podium.take_place(contender("brask_2", "Bert"), 12.0), 2);  // not first place again
    EXPECT_TRUE(podium.write_pending());

    unblock_writes();
    // With the way free again, this change writes the whole podium, so Aude and Bert reach the
    // file together with Cyl.
    EXPECT_EQ(podium.take_place(contender("brask_3", "Cyl"), 13.0), 3);
    EXPECT_FALSE(podium.write_pending());
    const Variant disk = on_disk();
    ASSERT_EQ(disk.size(), 3u);
    EXPECT_EQ(disk[0]["id"], "brask_1");
    EXPECT_EQ(disk[1]["id"], "brask_2");

    // Even a refused contender brings a waiting write to the file.
    LevelPodium other(dir.path / "autre.json", &clock);
    fs::create_directory(dir.path / "autre.json.tmp");
    EXPECT_EQ(other.take_place(contender("brask_1", "Aude"), 10.0), 1);
    fs::remove(dir.path / "autre.json.tmp");
    // Returns 0 because Aude already has her place, yet the call still writes what was waiting.
    EXPECT_EQ(other.take_place(contender("brask_1", "Aude"), 11.0), 0);
    EXPECT_FALSE(other.write_pending());
    EXPECT_TRUE(fs::exists(dir.path / "autre.json"));
}

TEST_F(PodiumStore, ADamagedFileIsSetAsideBeforeTheFirstWrite) {
    struct Case {
        const char* what;
        const char* bytes;
    };
    const Case cases[] = {
        {"truncated", "[{\"id\":\"brask_1\",\"name\":\"Au"},
        {"not an array", "{\"id\":\"brask_1\"}"},
        {"not text", "\xff\xfe\x00garbage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case: the clock does not move, so the set-aside files of two cases
        // would otherwise have the same name.
        velmora::test::TempDir here;
        const fs::path path = here.path / "podium_niveau_100.json";
        velmora::test::write_raw(path, c.bytes);
        velmora::engine::LogCapture log;
        LevelPodium podium(path, &clock);
        EXPECT_TRUE(podium.entries().empty());
        // Reading alone moves nothing.
        EXPECT_EQ(velmora::engine::read_text(path).value_or(""), std::string(c.bytes));

        // The first place granted is what triggers the move: the damaged file is renamed, then a
        // new one is written.
        EXPECT_EQ(podium.take_place(contender("brask_9", "Neuf"), 5.0), 1);
        // The suffix is the time of the clock, not the 5.0 given to take_place, which is only the
        // date of the entry.
        const fs::path aside = path.string() + ".corrompu_" + std::to_string(clock.unix_time());
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_EQ(velmora::engine::read_text(aside).value_or(""), std::string(c.bytes));
        // The new file holds the newcomer alone; nothing is rescued from the damaged content.
        ASSERT_EQ(on_disk_of(path).size(), 1u);
        EXPECT_TRUE(log.contains("mis de côté sous"));
    }
}

TEST_F(PodiumStore, AFileThatCannotBeReadGivesNoPlaceAndStaysAsItIs) {
    {
        // The inner scope ends this store before the next one opens the same file, as a restart
        // would.
        LevelPodium first(file(), &clock);
        ASSERT_EQ(first.take_place(contender("brask_1", "Aude"), 1.0), 1);
    }
    const std::string before = velmora::engine::read_text(file()).value_or("");
    velmora::engine::LogCapture log;
    // Opened while files can still be read, yet the place is refused below, so the file is read
    // when a place is asked for.
    LevelPodium podium(file(), &clock);
    {
        // Limited to this scope, since the checks that follow need descriptors again to read the
        // file.
        velmora::test::NoDescriptorsLeft exhausted;
        // Unknown places are not free places: nobody takes first place over Aude.
        EXPECT_EQ(podium.take_place(contender("brask_2", "Bert"), 2.0), 0);
    }
    EXPECT_TRUE(log.contains("laissé tel quel")) << log.text();
    EXPECT_EQ(velmora::engine::read_text(file()).value_or(""), before);
    // Unreadable is not the same as damaged: a file whose content is unknown must not be moved
    // aside, or a good podium would be lost over a passing shortage.
    EXPECT_FALSE(fs::exists(file().string() + ".corrompu_" + std::to_string(clock.unix_time())));
    // Once the file reads again, the places on it count.
    EXPECT_EQ(podium.take_place(contender("brask_2", "Bert"), 3.0), 2);
    EXPECT_EQ(on_disk().size(), 2u);
}

TEST(PodiumEquipment, OnlyTheStatueSlotsThatHoldAnItemInTheirOrder) {
    auto item = [](const std::string& template_path, const std::string& own_path) {
        ItemData d;
        d.template_path = template_path;
        d.resource_path = own_path;
        return d;
    };
    // A std::map goes through its keys alphabetically, so cosm_cape comes before hat here. The
    // result has hat first, which shows that the order comes from the list of statue slots.
    std::map<std::string, ItemData> worn = {
        {"cosm_cape", item("", "Items/capes/cape_rouge")},   // a template itself: its own path
        {"hat", item("Items/chapeaux/casque", "user://x")},  // an instance: its template
        {"weapon", item("Items/armes/epee", "")},            // not a statue slot
        {"shield", item("", "")},                            // nothing to name
    };
    const Variant equipped = LevelPodium::equipped_of(worn);
    // Compared as text because the order of the keys is part of what is checked. The weapon is
    // left out for its slot, the shield for having no path at all.
    EXPECT_EQ(equipped.dump(), R"({"hat":"Items/chapeaux/casque","cosm_cape":"Items/capes/cape_rouge"})");
    // Nothing worn gives an empty object and not null, the same value public_entries fills in for
    // a missing "equipped".
    EXPECT_EQ(LevelPodium::equipped_of({}), Variant::object());
}
