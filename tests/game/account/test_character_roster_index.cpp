// The roster index against its folder: records dropped in by hand are found, and requests
// on a folder that did not change since it was last listed do not list it again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "game/account/character_roster_index.hpp"
#include "support/temp_dir.hpp"

using velmora::game::CharacterRosterIndex;
namespace fs = std::filesystem;

namespace {

void write_record(const fs::path& folder, const std::string& id, const std::string& owner) {
    velmora::test::write_raw(folder / (id + ".json"),
                             R"({"owner":")" + owner + R"(","character_name":"Aria","class_id":"brask"})");
}

TEST(CharacterRosterIndexFolder, AQuietFolderIsListedOnceAndEveryChangeIsSeen) {
    velmora::test::TempDir dir;
    CharacterRosterIndex index;
    index.set_folder(dir.path);
    write_record(dir.path, "brask_1700000001", "Alice");
    write_record(dir.path, "brask_1700000002", "Bob");
    // Long settled: the folder's time can be trusted.
    fs::last_write_time(dir.path, fs::file_time_type::clock::now() - std::chrono::hours(1));

    EXPECT_EQ(index.roster_summaries().size(), 2u);
    const size_t listed = index.folder_listings();
    for (int i = 0; i < 100; ++i) EXPECT_EQ(index.roster_summaries("Alice").size(), 1u);
    EXPECT_EQ(index.folder_listings(), listed);

    // A record added or removed behind the index's back moves the folder's time.
    write_record(dir.path, "brask_1700000003", "Alice");
    EXPECT_EQ(index.roster_summaries("Alice").size(), 2u);
    fs::remove(dir.path / "brask_1700000001.json");
    EXPECT_EQ(index.roster_summaries("Alice").size(), 1u);
    EXPECT_FALSE(index.has("brask_1700000001"));
}

}  // namespace
