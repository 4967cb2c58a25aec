// The world's zone maps carry their tall decor as fading pictures and the props at their
// feet as decor batches: built on a client, every zone with tall decor has both, and a
// tree of the start zone fades while the avatar stands behind it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/platform/platform.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/sprite_node.hpp"
#include "game/zone/decor_batch.hpp"
#include "game/zone/decor_fondu.hpp"
#include "support/loopback_world.hpp"
#include "zone_build_fixture.hpp"

namespace {

using namespace velmora::engine;
using velmora::game::DecorBatch;
using velmora::game::DecorFondu;

// Every zone of the world but the test zone stands among trees or pillars.
const char* const ZONES_WITH_TALL_DECOR[] = {
    "Zone_Morbel",    "olvaris",        "Pimmora",        "arene",       "grotte_varth",
    "goulet_tremmic", "canopee_zumbar", "canopee_orrath", "ile_zelunga", "laboratoire_quellith",
    "antre_abyssor"};

template <class T>
void collect(Node* node, std::vector<T*>& out) {
    if (auto* found = dynamic_cast<T*>(node)) out.push_back(found);
    for (int i = 0; i < node->child_count(); ++i) collect(node->child(i), out);
}

struct ShippedDecor : ::testing::Test {
    ShippedDecor() { Platform::shared().set_headless(false); }
    ~ShippedDecor() override { Platform::shared().set_headless(was_headless); }

    Node* enter(const std::string& name) {
        auto tree = maps.build(name);
        return tree ? client->tree.root()->add_child(std::move(tree)) : nullptr;
    }
    void frames(double seconds) {
        for (long i = std::lround(seconds * 60); i > 0; --i) client->tree.process_frame(1.0 / 60.0);
    }

    bool was_headless = Platform::shared().is_headless();
    velmora::zone_build_test::ZoneMaps maps;
    velmora::testing::LoopbackWorld world;
    velmora::testing::GamePeer* client = world.add_peer({"--test-client"});
};

}  // namespace

TEST_F(ShippedDecor, EveryZoneWithTallDecorFadesItAndBatchesThePropsAtItsFeet) {
    for (const char* name : ZONES_WITH_TALL_DECOR) {
        SCOPED_TRACE(name);
        Node* zone = enter(name);
        ASSERT_NE(zone, nullptr);
        std::vector<DecorFondu*> fondus;
        collect(zone, fondus);
        ASSERT_EQ(fondus.size(), 1u);
        const DecorFondu& fondu = *fondus[0];
        // Every picture it holds is tall enough to be managed, and there is at least one.
        EXPECT_GT(fondu.child_count(), 0);
        EXPECT_EQ(static_cast<int>(fondu.managed_sprites().size()), fondu.child_count());
        EXPECT_TRUE(fondu.is_update_enabled());

        std::vector<DecorBatch*> batches;
        collect(zone, batches);
        ASSERT_EQ(batches.size(), 1u);
        const DecorBatch& batch = *batches[0];
        EXPECT_EQ(batch.item_count(), 2 * static_cast<size_t>(fondu.child_count()));
        EXPECT_EQ(batch.items().size() % DecorBatch::ITEM_STRIDE, 0u);
        EXPECT_EQ(batch.invalid_item_count(), 0u);
        for (const std::string& path : batch.textures()) EXPECT_TRUE(Texture::exists(path)) << path;
        // The batch leads its own layer, so the loading screen pours it in after the zone.
        ASSERT_NE(batch.get_parent(), nullptr);
        EXPECT_EQ(batch.get_parent()->get_parent(), zone);
        zone->delete_later();
        frames(1.0 / 60.0);
    }
}

TEST_F(ShippedDecor, ATreeOfTheStartZoneFadesWhileTheAvatarStandsBehindIt) {
    Node* zone = enter("olvaris");
    ASSERT_NE(zone, nullptr);
    std::vector<DecorFondu*> fondus;
    collect(zone, fondus);
    ASSERT_EQ(fondus.size(), 1u);
    ASSERT_FALSE(fondus[0]->managed_sprites().empty());
    SpriteNode* tree = fondus[0]->managed_sprites().front().get();
    ASSERT_NE(tree, nullptr);
    const Rect drawn = tree->global_rect();
    EXPECT_GE(drawn.size.y, 140.0);

    // Feet a little above the picture's foot, inside its picture: the tree is in front.
    auto* avatar = zone->add_child(std::make_unique<WorldNode>("Player_2"));
    avatar->set_global_position(tree->global_position() - Vec2(0, 20));
    client->manager->local_player = avatar;
    frames(0.3);
    EXPECT_DOUBLE_EQ(tree->modulate().a, fondus[0]->opacite);

    // In front of the tree (lower on screen): it comes back.
    avatar->set_global_position(tree->global_position() + Vec2(0, 10));
    frames(0.3);
    EXPECT_DOUBLE_EQ(tree->modulate().a, 1.0);
}
