// The species table and what is made from it: every monster scene builds into a body with
// its statistics, brain, spells, loot and eight facings of art; the named bosses are those
// the table marks.
#include <fstream>

#include "engine/core/files.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/scene/animated_sprite_node.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/scene/sprite_frame_set.hpp"
#include "game/monster/bestiary.hpp"
#include "game/monster/monster_builder.hpp"
#include "game/monster/monster_spawner.hpp"
#include "monster_fixture.hpp"

namespace velmora::test {
namespace {

class BestiaryTest : public MonsterTest {
protected:
    void SetUp() override { use_shipped_data(); }
    // A missing or unreadable table yields an empty value, so the test stops at its check for
    // "families" instead of failing inside the reader.
    static engine::Variant table() {
        auto file = engine::packaged_file(game::Bestiary::TABLE_PATH);
        return file ? engine::read_json(*file).value_or(engine::Variant()) : engine::Variant();
    }
};

TEST_F(BestiaryTest, EveryFamilyHasItsMembersAndEverySceneBuildsAFightingBody) {
    const engine::Variant t = table();
    ASSERT_TRUE(t.contains("families"));
    const std::map<std::string, size_t> expected = {{"sylvorn", 10}, {"grulk", 19},  {"scalven", 22}, {"embrix", 5},
                                                    {"fungus", 7},   {"gelee", 8},   {"loup", 6},     {"taurgax", 11},
                                                    {"kessara", 12}, {"clovvit", 11}};
    // Checks the sizes of the listed families only. The loop below walks whatever the table holds,
    // so a family absent from this list still has its scenes built.
    for (const auto& [family, count] : expected) EXPECT_EQ(t["families"][family]["members"].size(), count) << family;

    for (const auto& [family, info] : t["families"].items()) {
        for (const auto& member : info["members"]) {
            const std::string id = member["id"].get<std::string>();
            // Adds the monster's id to any failure in this pass, since the same checks run for
            // every member.
            SCOPED_TRACE(id);
            std::unique_ptr<engine::Node> built = engine::SceneFile::build_path("Scenes/monstre/" + id);
            auto* m = dynamic_cast<game::Monster*>(built.get());
            ASSERT_NE(m, nullptr);
            ASSERT_NE(m->stats(), nullptr);
            ASSERT_NE(m->ai(), nullptr);
            EXPECT_TRUE(m->is_in_group("enemies"));
            ASSERT_FALSE(m->ai()->spells.empty());
            for (const auto& spell : m->ai()->spells) EXPECT_NE(spell, nullptr);
            ASSERT_NE(m->sprite(), nullptr);
            ASSERT_NE(m->sprite()->frames(), nullptr);
            // Five animations in eight facings make 40 lookups per monster, and a length of zero
            // fails the check.
            for (int facing = 0; facing < 8; ++facing)
                for (const char* prefix : {"idle", "walk", "cast", "attack", "death"})
                    EXPECT_GT(m->get_animation_length(prefix, facing), 0.0) << prefix << facing;
            // Ownership moves from the built scene to the tree. The static cast holds because the
            // dynamic cast above already proved the type.
            game::Monster* placed =
                tree.root()->add_child(std::unique_ptr<game::Monster>(static_cast<game::Monster*>(built.release())));
            // Compares two truths, so it works both ways: members of "invocation" must have no
            // loot, and those of any other family must have some. It is read once the body is in
            // the tree.
            EXPECT_EQ(placed->stats()->loot_table.empty(), family == "invocation");
            placed->delete_later();
        }
    }
    // The bodies were only queued for deletion; this one empty frame lets the tree release them.
    tree.process_frame(0.0);
}

TEST_F(BestiaryTest, TheNamedBossesAreTheTablesBosses) {
    // Bosses are keyed by scene path, with the name shown to players as the value:
    // "Scenes/monstre/tsika_tsika" gives "Tsika Tsika".
    const auto& bosses = game::Monster::boss_names();
    EXPECT_EQ(bosses.size(), 38u);
    for (const char* path : {"Scenes/monstre/fangora", "Scenes/monstre/grulkette", "Scenes/monstre/grulker",
                             "Scenes/monstre/tsika_tsika", "Scenes/monstre/brumok", "Scenes/monstre/hurlak"})
        EXPECT_EQ(bosses.count(path), 1u) << path;
    EXPECT_EQ(bosses.at("Scenes/monstre/tsika_tsika"), "Tsika Tsika");
    std::unique_ptr<engine::Node> built = engine::SceneFile::build_path("Scenes/monstre/hurlak");
    game::Monster* hurlak =
        tree.root()->add_child(std::unique_ptr<game::Monster>(static_cast<game::Monster*>(built.release())));
    // The name and the group are checked on a body placed in the tree, tying the table's entry to
    // what a built boss carries.
    EXPECT_EQ(hurlak->boss_display_name(), "Hurlak");
    EXPECT_TRUE(hurlak->is_in_group(game::Monster::BOSS_GROUP));
}

}  // namespace
}  // namespace velmora::test
