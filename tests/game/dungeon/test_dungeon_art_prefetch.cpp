// A dungeon's monster art is planned from our own layout, scene and frame-set files: each
// path once, child scenes followed to a bounded depth, at most 64 paths with the frame sets
// first; the loads asked are kept once collected, and a plan for a dungeon the player did
// not enter is forgotten.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/variant.hpp"
#include "engine/scene/sprite_frame_set.hpp"
#include "game/dungeon/dungeon_art_prefetch.hpp"
#include "support/item_test_data.hpp"

using namespace velmora;
using engine::Variant;
using game::DungeonArtPrefetch;

namespace {

// A frame set of `pictures` distinct pictures, under Art/<name>/.
Variant frame_set(const std::string& name, int pictures) {
    Variant frames = Variant::array();
    for (int i = 0; i < pictures; ++i)
        frames.push_back({{"texture", "data://Art/" + name + "/f" + std::to_string(i) + ".png"}});
    // A picture named twice is one path.
    if (pictures > 0) frames.push_back({{"texture", "data://Art/" + name + "/f0.png"}});
    return {{"animations", Variant::array({{{"name", "idle_se"}, {"frames", frames}}})}};
}

// A monster scene showing `frames`, with an optional child scene.
Variant monster(const std::string& frames, const std::string& child = {}) {
    Variant children =
        Variant::array({{{"class", "AnimatedSpriteNode"}, {"name", "Sprite"}, {"fields", {{"frames", frames}}}}});
    if (!child.empty()) children.push_back({{"scene", child}, {"name", "Part"}});
    return {{"version", 1}, {"root", {{"class", "Monster"}, {"name", "M"}, {"children", children}}}};
}

std::vector<std::string> paths(const std::vector<DungeonArtPrefetch::Leaf>& leaves, bool frame_sets) {
    std::vector<std::string> out;
    for (const auto& leaf : leaves)
        if (leaf.frame_set == frame_sets) out.push_back(leaf.path);
    return out;
}

}  // namespace

TEST(DungeonArtPrefetch, ThePlanNamesEachPathOnceFrameSetsFirstAndFollowsChildScenes) {
    test::FixtureDataRoot data;
    data.write("Art/loup/frames", frame_set("loup", 2));
    data.write("Art/chef/frames", frame_set("chef", 1));
    data.write("Scenes/monstre/loup", monster("data://Art/loup/frames.json"));
    data.write("Scenes/monstre/chef", monster("data://Art/chef/frames.json", "Scenes/monstre/loup"));
    data.write("Resources/Donjons/test",
               {{"monsters", Variant::array({{{"monster_scene", "Scenes/monstre/chef"}},
                                             {{"monster_scene", "Scenes/monstre/loup"}},
                                             {{"monster_scene", "Scenes/monstre/loup"}},
                                             {{"monster_scene", "Scenes/monstre/absent"}}})}});
    DungeonArtPrefetch prefetch(data.cache);
    const auto leaves = prefetch.art_of_layout("Resources/Donjons/test");
    // In the layout's order, the chef's own sprite before the wolf it holds as a part.
    EXPECT_EQ(paths(leaves, true), (std::vector<std::string>{"Art/chef/frames", "Art/loup/frames"}));
    EXPECT_EQ(paths(leaves, false), (std::vector<std::string>{"Art/chef/f0", "Art/loup/f0", "Art/loup/f1"}));
    ASSERT_FALSE(leaves.empty());
    EXPECT_TRUE(leaves.front().frame_set);
    EXPECT_TRUE(prefetch.art_of_layout("Resources/Donjons/aucun").empty());
}

TEST(DungeonArtPrefetch, AnArenaWaveIsAskedByItsMonsterScenesAndCollectedAtTheNextSpawn) {
    test::FixtureDataRoot data;
    data.write("Art/loup/frames", frame_set("loup", 1));
    data.write("Scenes/monstre/loup", monster("data://Art/loup/frames.json"));
    DungeonArtPrefetch prefetch(data.cache);
    // A wave names the same monster many times, and may name one the data lacks.
    const std::vector<std::string> wave{"Scenes/monstre/loup", "data://Scenes/monstre/loup", "Scenes/monstre/absent"};
    EXPECT_EQ(paths(prefetch.art_of_scenes(wave), true), (std::vector<std::string>{"Art/loup/frames"}));
    EXPECT_EQ(prefetch.start_scenes("arene", wave), 1u);
    prefetch.settle();
    EXPECT_EQ(prefetch.kept(), 1u);
    EXPECT_NE(data.cache.cached<engine::SpriteFrameSet>("Art/loup/frames"), nullptr);
    EXPECT_TRUE(prefetch.art_of_scenes({}).empty());
}

TEST(DungeonArtPrefetch, AChainOfChildScenesStopsAtItsDepthAndALargeDungeonAtSixtyFourPaths) {
    test::FixtureDataRoot data;
    // Each scene of the chain shows its own frame set and holds the next one.
    const int chain = DungeonArtPrefetch::MAX_DEPTH + 3;
    for (int i = 0; i < chain; ++i) {
        const std::string frames = "Art/c" + std::to_string(i) + "/frames";
        data.write(frames, frame_set("c" + std::to_string(i), 0));
        data.write("Scenes/monstre/c" + std::to_string(i),
                   monster("data://" + frames + ".json",
                           i + 1 < chain ? "Scenes/monstre/c" + std::to_string(i + 1) : std::string()));
    }
    data.write("Resources/Donjons/chaine", {{"monsters", Variant::array({{{"monster_scene", "Scenes/monstre/c0"}}})}});
    DungeonArtPrefetch prefetch(data.cache);
    EXPECT_EQ(prefetch.art_of_layout("Resources/Donjons/chaine").size(),
              static_cast<size_t>(DungeonArtPrefetch::MAX_DEPTH));

    Variant monsters = Variant::array();
    for (int i = 0; i < 40; ++i) {
        const std::string name = "m" + std::to_string(i);
        data.write("Art/" + name + "/frames", frame_set(name, 3));
        data.write("Scenes/monstre/" + name, monster("data://Art/" + name + "/frames.json"));
        monsters.push_back({{"monster_scene", "Scenes/monstre/" + name}});
    }
    data.write("Resources/Donjons/grand", {{"monsters", monsters}});
    const auto leaves = prefetch.art_of_layout("Resources/Donjons/grand");
    EXPECT_EQ(leaves.size(), DungeonArtPrefetch::MAX_PATHS);
    EXPECT_EQ(paths(leaves, true).size(), 40u) << "every frame set before any picture";
}

TEST(DungeonArtPrefetch, WhatWasAskedIsKeptOnceCollectedAndAPlanForAnotherDungeonIsForgotten) {
    test::FixtureDataRoot data;
    data.write("Art/loup/frames", frame_set("loup", 1));
    data.write("Art/ours/frames", frame_set("ours", 1));
    data.write("Scenes/monstre/loup", monster("data://Art/loup/frames.json"));
    data.write("Scenes/monstre/ours", monster("data://Art/ours/frames.json"));
    data.write("Resources/Donjons/a", {{"monsters", Variant::array({{{"monster_scene", "Scenes/monstre/loup"}}})}});
    data.write("Resources/Donjons/b", {{"monsters", Variant::array({{{"monster_scene", "Scenes/monstre/ours"}}})}});
    DungeonArtPrefetch prefetch(data.cache);

    // Pictures have no loader in this cache: only the frame set is asked.
    EXPECT_EQ(prefetch.start("zone_a", "Resources/Donjons/a"), 1u);
    EXPECT_EQ(prefetch.planned_zone(), "zone_a");
    prefetch.settle("zone_a");
    EXPECT_EQ(prefetch.kept(), 1u);
    EXPECT_NE(data.cache.cached<engine::SpriteFrameSet>("Art/loup/frames"), nullptr);
    EXPECT_TRUE(prefetch.requested().empty());
    // What is loaded already is not asked again.
    EXPECT_EQ(prefetch.start("zone_a", "Resources/Donjons/a"), 0u);

    prefetch.drop_kept();
    EXPECT_EQ(prefetch.start("zone_b", "Resources/Donjons/b"), 1u);
    prefetch.settle("zone_a");
    EXPECT_EQ(prefetch.kept(), 0u) << "the player went elsewhere";
    EXPECT_TRUE(prefetch.planned_zone().empty());
    EXPECT_EQ(prefetch.start("zone_c", "Resources/Donjons/absent"), 0u);
}
