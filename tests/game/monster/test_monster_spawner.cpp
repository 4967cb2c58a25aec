// Zone spawners: the weighted draw, the room they keep, packs and their ring, valid points.
#include <cmath>
#include <filesystem>

#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/physics/shape_node.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/scene_file.hpp"
#include "game/monster/monster_builder.hpp"
#include "game/monster/monster_spawn_entry.hpp"
#include "game/monster/monster_spawner.hpp"
#include "game/monster/spawn_area.hpp"
#include "game/zone/map_limit.hpp"
#include "monster_fixture.hpp"
#include "support/temp_dir.hpp"

namespace velmora::test {
namespace {

using engine::Vec2;
using game::MonsterSpawnEntry;
using game::MonsterSpawner;

TEST(MonsterSpawnEntryTest, TheDrawFollowsTheWeightsAndSkipsWhatWeighsNothing) {
    // Only the entries with a path and a positive weight take part, here 3 + 1 = 4. A roll of 0.74
    // gives 2.96 and falls in the first entry; 0.76 gives 3.04 and falls in the second one, which
    // keeps its index 2 in the whole pool.
    const std::vector<MonsterSpawnEntry> pool = {{"Scenes/a", 3.0}, {"", 5.0}, {"Scenes/b", 1.0}, {"Scenes/c", -2.0}};
    struct Case {
        double roll;
        int drawn;
    };
    for (const Case& c : {Case{0.0, 0}, Case{0.74, 0}, Case{0.76, 2}, Case{0.999, 2}})
        EXPECT_EQ(MonsterSpawnEntry::draw(pool, c.roll), c.drawn) << c.roll;
    // With nothing left to draw, the answer is -1, which callers must check before using it as an
    // index.
    EXPECT_EQ(MonsterSpawnEntry::draw({{"Scenes/a", 0.0}, {"Scenes/b", -1.0}}, 0.5), -1);
    EXPECT_EQ(MonsterSpawnEntry::draw({}, 0.5), -1);

    std::string error;
    const auto read = MonsterSpawnEntry::pool_from(
        R"([{"monster_scene": "Scenes/monstre/loups/loup", "spawn_weight": 2}, {"monster_scene": "../x"}, 7])", error);
    ASSERT_TRUE(read.has_value());
    // The refused path and the bare number still take up a place in the list. Their scene or
    // weight keeps them out of the draw instead.
    ASSERT_EQ(read->size(), 3u);
    EXPECT_EQ((*read)[0].monster_scene, "Scenes/monstre/loups/loup");
    EXPECT_EQ((*read)[1].monster_scene, "");  // a path that would leave the data folder
    EXPECT_FALSE(MonsterSpawnEntry::pool_from("pas une liste", error).has_value());
}

class MonsterSpawnerTest : public MonsterTest {
protected:
    void SetUp() override {
        register_scene_classes();
        auto& cache = engine::ResourceCache::shared();
        // The pool names this scene without its extension, relative to the data root.
        write_raw(data.path / "Scenes/monstre/test/loup.json",
                  R"({"version": 1, "root": {"class": "Monster", "name": "Loup", "groups": ["enemies"],
                      "children": [{"class": "MonsterAI", "name": "AI"},
                                   {"class": "CharacterStats", "name": "CharacterStats",
                                    "fields": {"max_vitality": 50}}]}})");
        // The former root is remembered before it is replaced, and the cache is emptied after the
        // switch so that nothing loaded from the old root answers for the new one.
        _before = engine::data_root();
        engine::set_data_root(data.path);
        cache.clear();
    }
    void TearDown() override {
        engine::ResourceCache::shared().clear();
        engine::set_data_root(_before);
    }
    // Builds a zone with one configured spawner. Sizes and shape are set before the node joins the
    // tree, and the tree then owns both, so the returned pointer lives as long as the zone.
    MonsterSpawner* spawner(int max_monsters, int pack_min, int pack_max) {
        auto zone = std::make_unique<engine::WorldNode>("Zone");
        auto made = std::make_unique<MonsterSpawner>();
        made->monster_pool = {{"Scenes/monstre/test/loup", 1.0}};
        made->max_monsters = max_monsters;
        made->pack_size_min = pack_min;
        made->pack_size_max = pack_max;
        made->receive_map_shape({engine::MapShape::Kind::Rectangle, {200, 200}, {}});
        MonsterSpawner* s = zone->add_child(std::move(made));
        tree.root()->add_child(std::move(zone));
        return s;
    }
    // Spawned monsters become siblings of the spawner, so they are looked for among the children
    // of the zone.
    std::vector<game::Monster*> spawned(MonsterSpawner* s) {
        std::vector<game::Monster*> out;
        for (int i = 0; i < s->get_parent()->child_count(); ++i)
            if (auto* m = dynamic_cast<game::Monster*>(s->get_parent()->child(i))) out.push_back(m);
        return out;
    }

    TempDir data;
    std::filesystem::path _before;
};

TEST_F(MonsterSpawnerTest, APackFillsOnlyTheRoomLeftAndAnInvertedSizeRangeMeansTheMinimum) {
    struct Case {
        int max_monsters, pack_min, pack_max, alive_before, made;
    };
    // With 4 of 5 alive, a pack of up to 3 shrinks to the 1 free place. A range of 4 to 2 gives 4,
    // its minimum. With 5 of 5 alive nothing is made and the call returns 0.
    for (const Case& c : {Case{5, 1, 3, 4, 1}, Case{10, 4, 2, 0, 4}, Case{5, 2, 2, 5, 0}}) {
        SCOPED_TRACE(c.max_monsters * 100 + c.pack_min * 10 + c.pack_max);
        MonsterSpawner* s = spawner(c.max_monsters, 1, 1);
        // Packs of one fill the zone first, so that each attempt adds exactly one monster; the
        // sizes under test are set afterwards.
        for (int i = 0; i < c.alive_before; ++i) ASSERT_EQ(s->attempt_spawn(), 1);
        s->pack_size_min = c.pack_min;
        s->pack_size_max = c.pack_max;
        EXPECT_EQ(s->living_count(), c.alive_before);
        EXPECT_EQ(s->attempt_spawn(), c.made);
        // A monster in its death animation no longer counts.
        spawned(s)[0]->is_dead = true;
        // The dead monster's node is still in the zone, so the count has to go by `is_dead`: 4 + 1
        // - 1 = 4 in the first case.
        EXPECT_EQ(s->living_count(), c.alive_before + c.made - 1);
        // Freeing the zone takes the spawner and its monsters along, so the next case starts
        // empty.
        s->get_parent()->delete_later();
        tree.process_frame(0.0);
    }
}

TEST_F(MonsterSpawnerTest, PackMembersShareAnIdFollowTheirLeaderAndStandInARing) {
    MonsterSpawner* s = spawner(10, 3, 3);
    ASSERT_EQ(s->attempt_spawn(), 3);
    const auto pack = spawned(s);
    ASSERT_EQ(pack.size(), 3u);
    const std::string id = pack[0]->ai()->pack_id;
    // rfind with position 0 can match at the start only, which makes it a prefix test.
    EXPECT_EQ(id.rfind("spawn_solo_", 0), 0u);
    for (game::Monster* m : pack) {
        EXPECT_EQ(m->ai()->pack_id, id);
        EXPECT_TRUE(m->ai()->pack_follow);
    }
    // The first member is the leader and the centre of the ring, so its own offset is zero.
    EXPECT_EQ(pack[0]->ai()->pack_offset, Vec2(0, 0));
    for (int i = 1; i < 3; ++i) {
        const double d = pack[static_cast<size_t>(i)]->ai()->pack_offset.length();
        EXPECT_TRUE((d >= 25.0 && d <= 40.0) || std::abs(d - 15.0) < 1e-9) << d;
    }
    // Two others: π apart before each gets its jitter of up to 0.4 rad.
    const Vec2 a = pack[1]->ai()->pack_offset, b = pack[2]->ai()->pack_offset;
    // Rounding can push the quotient slightly past 1, where acos would return NaN; the clamp
    // prevents that.
    const double between = std::acos(std::clamp(a.dot(b) / (a.length() * b.length()), -1.0, 1.0));
    // If both jitters close the gap, π - 2 × 0.4 ≈ 2.34 rad remain; the 1e-9 absorbs rounding.
    EXPECT_GE(between, M_PI - 0.8 - 1e-9);

    // A solo monster is no pack: it goes home after a fight.
    MonsterSpawner* solo = spawner(10, 1, 1);
    ASSERT_EQ(solo->attempt_spawn(), 1);
    EXPECT_EQ(spawned(solo)[0]->ai()->pack_id, "");
}

TEST_F(MonsterSpawnerTest, PointsNearTheOutlineEdgeAreRefused) {
    MonsterSpawner* s = spawner(5, 1, 1);
    auto limit = std::make_unique<game::MapLimit>();
    limit->add_child(std::make_unique<engine::ShapeNode>(
        "Outline", engine::PhysicsShape::polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}})));
    // The outline joins the zone after the spawner and still counts.
    s->get_parent()->add_child(std::move(limit));
    struct Case {
        Vec2 at;
        bool valid;
    };
    // At 29 px from the edge a point is refused and at 31 px accepted, so the margin lies between
    // the two. {500, 500} passes although the spawner's rectangle is 200 px wide: this check goes
    // by the zone's outline.
    for (const Case& c : {Case{{500, 500}, true}, Case{{29, 500}, false}, Case{{31, 500}, true}, Case{{-5, 5}, false}})
        EXPECT_EQ(s->is_valid_spawn_point(c.at), c.valid) << c.at.x;
}

}  // namespace
}  // namespace velmora::test
