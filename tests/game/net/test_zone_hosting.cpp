// Hosting the world's zones on the dedicated server: which scenes are built at start and on
// demand, how zone paths map to hosted roots, zone limits, the units placed in a scene, and
// the physics spaces that keep overlapping zones apart.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/physics/character_body.hpp"
#include "engine/physics/physics_space.hpp"
#include "engine/physics/sensor_area.hpp"
#include "game/net/zone_entity.hpp"
#include "game/zone/zone_nav.hpp"
#include "hosting_fixture.hpp"
#include "support/loopback_world.hpp"

using namespace velmora;
using velmora::engine::Node;
using velmora::testing::HostingWorld;
using velmora::testing::map_object;
using velmora::testing::TestScenePlacedMonster;

namespace {

// Each test gets a small zone tree on disk but hosts nothing until it calls host(). That order
// lets a test rewrite a zone with write_zone first, or open a log capture that sees the whole
// start.
class ZoneHosting : public HostingWorld {
protected:
    void SetUp() override {
        HostingWorld::SetUp();
        write_zone("alpha", engine::Variant::array({map_object(1, "PlayerSpawner", "", 40, 40)}));
        // The wall covers 100 to 164 on both axes, so the tests below probe its centre at (132,
        // 132). Alpha has nothing solid at that spot, which is what lets the two zones be told
        // apart.
        write_zone("beta", engine::Variant::array({map_object(1, "Wall", "TestWall", 100, 100, 64, 64)}));
        write_zone("grotte_varth");
        write_zone("Zone_test");
        // Neither of these is a zone of the world.
        test::write_raw(data.path / "Scenes" / "zone" / "sub" / "gamma.tmj",
                        velmora::testing::small_map(engine::Variant::array()));
        test::write_raw(data.path / "Scenes" / "menu" / "menu.tmj",
                        velmora::testing::small_map(engine::Variant::array()));
        // This one does lie directly in the zone folder, so only its extension can keep it out of
        // the listing.
        test::write_raw(data.path / "Scenes" / "zone" / "notes.txt", "pas une zone");
        use_temp_data();
    }
    // Counts the roots that really stand in the tree, so a test can tell a newly hosted zone from
    // a lookup that merely found an old one.
    int hosted_count() { return manager().zones_root->child_count(); }
};

// A walker that stands under an entity root, as every unit does, and names its zone.
class TestWalker : public engine::CharacterBody, public game::ZoneEntity {
public:
    // The radius of 8 matters for the collision test: walking right into a wall face at x = 100,
    // the centre has to stop at about 92.
    TestWalker() : engine::CharacterBody("Walker") { add_shape(engine::PhysicsShape::circle(8)); }
};

}  // namespace

TEST_F(ZoneHosting, StartHostsEveryTopLevelZoneButTheTestZoneWhichHostsOnRequest) {
    // The capture must exist before host() runs, since the messages checked below are written
    // during hosting.
    engine::LogCapture log;
    host(false);
    auto& nm = manager();

    const std::vector<std::string> listing = {"Scenes/zone/Zone_test", "Scenes/zone/alpha", "Scenes/zone/beta",
                                              "Scenes/zone/grotte_varth"};
    EXPECT_EQ(nm.zones().zone_listing(), listing);
    EXPECT_TRUE(log.contains("Serveur dédié : 3 zones préchargées en ")) << log.text();
    EXPECT_TRUE(log.contains("Serveur dédié : 3 zones instanciées en ")) << log.text();
    EXPECT_TRUE(log.contains("Serveur dédié : zone chargée data://Scenes/zone/alpha.tmj.")) << log.text();
    // This must be checked before the request further down, which writes a line naming that zone
    // into the same capture.
    EXPECT_FALSE(log.contains("Zone_test"));
    EXPECT_EQ(hosted_count(), 3);
    // Looking up a root does not host it: the zone is listed and its file exists, yet the answer
    // is null until ensure_zone_loaded is called.
    EXPECT_EQ(nm.zones().hosted_zone_root(zone("Zone_test")), nullptr);
    ASSERT_NE(nm.zones().hosted_zone_root(zone("alpha")), nullptr);
    EXPECT_EQ(nm.zones().hosted_zone_root(zone("alpha"))->name(), "alpha");

    nm.zones().ensure_zone_loaded(zone("Zone_test"));
    EXPECT_EQ(hosted_count(), 4);
    ASSERT_NE(nm.zones().hosted_zone_root(zone("Zone_test")), nullptr);
    EXPECT_TRUE(log.contains("Serveur dédié : zone chargée data://Scenes/zone/Zone_test.tmj."));

    // Each hosted zone has a physics space of its own.
    auto* world = engine::PhysicsWorld::of(*tree.root());
    std::vector<engine::PhysicsSpace*> spaces;
    for (const auto& [key, root] : nm.zones().hosted_zone_roots()) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(world->has_own_space(*root));
        spaces.push_back(nm.zones().zone_physics_space(key));
        EXPECT_NE(spaces.back(), &world->default_space());
    }
    std::sort(spaces.begin(), spaces.end());
    // std::unique only drops equal neighbours, hence the sort by address first. It returns the end
    // iterator exactly when no two zones share a space.
    EXPECT_EQ(std::unique(spaces.begin(), spaces.end()), spaces.end());
}

TEST_F(ZoneHosting, ZonePathsHostTheirBaseOnceAndPathsOutsideTheFolderHostNothing) {
    host(false);
    auto& nm = manager();

    // Two instances of one zone share its one scene.
    nm.zones().ensure_zone_loaded(zone("Zone_test") + ":p3");
    // The suffix after the map path names an instance and is ignored when the root is looked up,
    // so :p3, :g4 and the short form without prefix or extension all lead to the same node.
    Node* instanced = nm.zones().hosted_zone_root(zone("Zone_test") + ":p3");
    ASSERT_NE(instanced, nullptr);
    nm.zones().ensure_zone_loaded(zone("Zone_test") + ":g4");
    EXPECT_EQ(nm.zones().hosted_zone_root(zone("Zone_test") + ":g4"), instanced);
    EXPECT_EQ(nm.zones().hosted_zone_root("Scenes/zone/Zone_test"), instanced);
    EXPECT_EQ(nm.zones().hosted_zone_root(zone("grotte_varth") + ":g12"),
              nm.zones().hosted_zone_root(zone("grotte_varth")));
    const int hosted = hosted_count();
    // Three zones from the start plus Zone_test; the second instance added no root.
    EXPECT_EQ(hosted, 4);

    // The cases cover an empty path, a map outside the folder, a climb out of it with "..", a
    // folder whose name merely begins the same way, the folder itself, a zone with no file, an
    // absolute path, and a prefix with one slash too many.
    const char* const nowhere[] = {"",
                                   "data://Scenes/menu/menu.tmj",
                                   "data://Scenes/zone/../menu/menu.tmj",
                                   "Scenes/zonex/alpha",
                                   "data://Scenes/zone/",
                                   "data://Scenes/zone/absente.tmj",
                                   "/etc/passwd",
                                   "data:///Scenes/zone/alpha.tmj"};
    for (const char* path : nowhere) {
        SCOPED_TRACE(path);
        nm.zones().ensure_zone_loaded(path);
        EXPECT_EQ(hosted_count(), hosted);
        // Each lookup has to answer null for such a path rather than fall back to some hosted zone
        // or to the default space.
        EXPECT_EQ(nm.zones().hosted_zone_root(path), nullptr);
        EXPECT_EQ(nm.zones().zone_map_limit(path), nullptr);
        EXPECT_EQ(nm.zones().zone_physics_space(path), nullptr);
    }

    // Only the dedicated server hosts.
    nm.is_dedicated_server = false;
    // The map file exists on disk, so a missing file is not what keeps the count unchanged here.
    nm.zones().ensure_zone_loaded("data://Scenes/zone/sub/gamma.tmj");
    EXPECT_EQ(hosted_count(), hosted);
}

// The limit is found through the map_limit group, which spans the whole tree, so the lookup has to
// narrow it to one zone's subtree and then choose by tree order rather than by the order of
// joining.
TEST_F(ZoneHosting, MapLimitIsTheFirstInTreeOrderBelowTheZonesOwnRoot) {
    host(false);
    auto& nm = manager();
    Node* alpha = nm.zones().hosted_zone_root(zone("alpha"));
    Node* beta = nm.zones().hosted_zone_root(zone("beta"));
    ASSERT_TRUE(alpha && beta);

    // Joined the group first, but stands later in the tree.
    Node* second = alpha->add_child(std::make_unique<Node>("Second"));
    second->add_to_group("map_limit");
    Node* outer = alpha->add_child(std::make_unique<Node>("Outer"));
    // Moving Outer to the front puts its child Contour ahead of Second in a depth-first walk, even
    // though Contour joins the group later and sits one level deeper.
    alpha->move_child(outer, 0);
    Node* first = outer->add_child(std::make_unique<Node>("Contour"));
    first->add_to_group("map_limit");
    Node* beta_limit = beta->add_child(std::make_unique<Node>("Contour"));
    beta_limit->add_to_group("map_limit");
    // A group member outside every zone root; it must not turn up as the limit of a zone that has
    // none, such as grotte_varth below.
    nm.players_root->add_child(std::make_unique<Node>("Stray"))->add_to_group("map_limit");

    EXPECT_EQ(nm.zones().zone_map_limit(zone("alpha")), first);
    EXPECT_EQ(nm.zones().zone_map_limit(zone("alpha") + ":g2"), first);
    EXPECT_EQ(nm.zones().zone_map_limit(zone("beta")), beta_limit);
    EXPECT_EQ(nm.zones().zone_map_limit(zone("grotte_varth")), nullptr);
    EXPECT_EQ(nm.zones().zone_map_limit(zone("Zone_test")), nullptr);
    EXPECT_EQ(nm.zones().zone_map_limit(""), nullptr);
}

TEST_F(ZoneHosting, SceneUnitsAreFreedInADungeonAndTakeTheZoneElsewhere) {
    // Both zones are rewritten before host(), because the scenes are built from the files at that
    // moment. Objects placed in a map end up below the scene's Reperes node.
    write_zone("alpha", engine::Variant::array({map_object(1, "Gobelin", "TestScenePlacedMonster", 60, 60)}));
    write_zone("grotte_varth", engine::Variant::array({map_object(1, "Gardien", "TestScenePlacedMonster", 60, 60)}));
    host(false);
    auto& nm = manager();
    Node* alpha = nm.zones().hosted_zone_root(zone("alpha"));
    Node* dungeon = nm.zones().hosted_zone_root(zone("grotte_varth"));
    ASSERT_TRUE(alpha && dungeon);
    auto* gobelin = alpha->find_as<TestScenePlacedMonster>("Reperes/Gobelin");
    auto* gardien = dungeon->find_as<TestScenePlacedMonster>("Reperes/Gardien");
    ASSERT_TRUE(gobelin && gardien);
    // One already placed in a zone, and one that is not in this scene.
    auto* placed = alpha->add_child(std::make_unique<TestScenePlacedMonster>());
    // The unit stands in alpha's scene but already names beta. Tagging fills in only an empty
    // zone, so this one must keep its value and get no refresh.
    placed->current_zone = zone("beta");
    auto* elsewhere = nm.monsters_root->add_child(std::make_unique<TestScenePlacedMonster>());
    // Entering the tree refreshes once by itself; only the tagging's refresh counts here.
    for (TestScenePlacedMonster* unit : {gobelin, placed}) unit->visibility_refreshes = 0;

    nm.zones().tag_scene_monsters(zone("alpha"));
    EXPECT_EQ(gobelin->current_zone, zone("alpha"));
    EXPECT_EQ(gobelin->visibility_refreshes, 1);
    EXPECT_EQ(placed->current_zone, zone("beta"));
    EXPECT_EQ(placed->visibility_refreshes, 0);
    EXPECT_TRUE(elsewhere->current_zone.empty());
    // Tagging alpha leaves the dungeon's unit alone, and this also shows that hosting by itself
    // has not queued it for deletion.
    EXPECT_FALSE(gardien->is_queued_for_deletion());

    // The node is freed during the next step, after which the raw pointer dangles; the reference
    // can still be asked whether its node lives.
    engine::NodeRef<Node> gardien_ref(gardien);
    nm.zones().tag_scene_monsters(zone("grotte_varth") + ":g1");
    EXPECT_TRUE(gardien->is_queued_for_deletion());
    step();
    EXPECT_FALSE(gardien_ref.alive());
    EXPECT_TRUE(elsewhere->current_zone.empty());

    // A client tags what its current scene holds.
    nm.is_dedicated_server = false;
    Node* scene = tree.root()->add_child(std::make_unique<Node>("CurrentScene"));
    auto* local = scene->add_child(std::make_unique<TestScenePlacedMonster>());
    local->visibility_refreshes = 0;
    // On a client the scene comes from this hook instead of the hosted roots, so the unit takes
    // whatever zone path is passed in, here beta, whatever the scene is called.
    nm.zones().client_zone_root = [scene] { return scene; };
    nm.zones().tag_scene_monsters(zone("beta"));
    EXPECT_EQ(local->current_zone, zone("beta"));
    EXPECT_EQ(local->visibility_refreshes, 1);
}

TEST_F(ZoneHosting, AnotherZonesWallAtTheSameCoordinatesIsIgnored) {
    host(false);
    auto& nm = manager();
    auto* world = engine::PhysicsWorld::of(*tree.root());
    const engine::Vec2 inside_wall{132, 132};

    engine::PhysicsSpace* alpha_space = nm.zones().zone_physics_space(zone("alpha"));
    engine::PhysicsSpace* beta_space = nm.zones().zone_physics_space(zone("beta"));
    ASSERT_TRUE(alpha_space && beta_space);
    EXPECT_EQ(beta_space->intersect_point(inside_wall).size(), 1u);
    EXPECT_TRUE(alpha_space->intersect_point(inside_wall).empty());
    EXPECT_TRUE(world->default_space().intersect_point(inside_wall).empty());

    // The walkers stand under players_root, not inside a zone's scene, so they cannot inherit its
    // space from a parent. The zone must be set before place_in_zone_space, which is given nothing
    // but the walker to go by.
    auto walker_in = [&](const std::string& zone_path) {
        auto made = std::make_unique<TestWalker>();
        made->current_zone = zone_path;
        made->set_position({20, 132});
        auto* walker = nm.players_root->add_child(std::move(made));
        nm.zones().place_in_zone_space(walker);
        return walker;
    };
    TestWalker* in_alpha = walker_in(zone("alpha"));
    TestWalker* in_beta = walker_in(zone("beta") + ":p2");
    TestWalker* nowhere = walker_in("");
    EXPECT_EQ(in_alpha->space(), alpha_space);
    EXPECT_EQ(in_beta->space(), beta_space);
    EXPECT_EQ(nowhere->space(), &world->default_space());

    // From x = 20 a free move of 200 ends at 220, beyond the far side of beta's wall at 164, so
    // the walker crossed the very place where the wall stands in the other space.
    EXPECT_FALSE(in_alpha->move_and_collide({200, 0}).has_value());
    EXPECT_NEAR(in_alpha->position().x, 220, 1e-6);
    auto hit = in_beta->move_and_collide({200, 0});
    ASSERT_TRUE(hit.has_value());
    EXPECT_LT(in_beta->position().x, 100);
    EXPECT_FALSE(nowhere->move_and_collide({200, 0}).has_value());
}

// Navigation is probed against a physics space, so two zones with equal coordinates give different
// answers only if each was probed in its own.
TEST_F(ZoneHosting, EveryHostedZoneHasItsFinishedNavigationProbedInItsOwnSpace) {
    // Two zones with the same outline; only beta has a wall.
    write_zone("alpha", engine::Variant::array(), true);
    write_zone("beta", engine::Variant::array({map_object(1, "Wall", "TestWall", 100, 100, 64, 64)}), true);
    write_zone("Zone_test", engine::Variant::array({map_object(1, "Wall", "TestWall", 100, 100, 64, 64)}), true);
    host(false);
    auto& nm = manager();
    const engine::Vec2 inside_wall{132, 132};
    const engine::Vec2 open_floor{30, 30};

    // Ready before the first frame: the server listens only after hosting.
    game::ZoneNav* alpha = game::ZoneNav::for_zone(&tree, zone("alpha"));
    game::ZoneNav* beta = game::ZoneNav::for_zone(&tree, zone("beta") + ":p1");
    ASSERT_TRUE(alpha && beta);
    ASSERT_TRUE(alpha->is_ready());
    ASSERT_TRUE(beta->is_ready());
    EXPECT_TRUE(alpha->is_walkable(inside_wall));
    EXPECT_FALSE(beta->is_walkable(inside_wall));
    // An open point is checked as well, since a grid blocked everywhere would also pass the wall
    // check.
    EXPECT_TRUE(beta->is_walkable(open_floor));

    // On the server a unit without a zone has no navigation and no limit, not some zone's.
    EXPECT_EQ(game::ZoneNav::for_zone(&tree, ""), nullptr);
    EXPECT_EQ(nm.zones().zone_map_limit(""), nullptr);
    EXPECT_NE(nm.zones().zone_map_limit(zone("alpha")), nullptr);

    // A zone hosted on demand is navigable within the call that hosts it.
    nm.zones().ensure_zone_loaded(zone("Zone_test"));
    // No step() runs between the request and this lookup, so navigation finished in a later frame
    // would fail here.
    game::ZoneNav* late = game::ZoneNav::for_zone(&tree, zone("Zone_test"));
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(late->is_ready());
    EXPECT_FALSE(late->is_walkable(inside_wall));
}

// Runs against the game's real data instead of the fixture's temporary zones, so it checks
// relations between counts and only a lower bound on the number of zones.
TEST_F(ZoneHosting, TheRealWorldHostsEveryZoneBeforeListeningAndAddsTheSleeperLast) {
    engine::set_data_root(VELMORA_DATA_DIR);
    engine::set_generated_data_root(VELMORA_GENERATED_DATA_DIR);
    velmora::testing::LoopbackWorld net;
    auto* server = net.add_peer({"--test-client", "--port=47931"});
    net.step();
    engine::LogCapture log;
    ASSERT_EQ(server->manager->host_dedicated_server(), 0) << log.text();
    auto& nm = *server->manager;

    const size_t zones = nm.zones().zone_listing().size();
    EXPECT_GE(zones, 12u);
    // One fewer than listed, because Zone_test appears in the listing but waits for a request.
    EXPECT_EQ(nm.zones().hosted_zone_roots().size(), zones - 1);
    EXPECT_EQ(nm.zones().hosted_zone_root(zone("Zone_test")), nullptr);
    EXPECT_NE(nm.zones().hosted_zone_root(game::DungeonManager::ARENA_ZONE), nullptr);
    const std::string counted = engine::format_text("Serveur dédié : %d zones instanciées en ", int(zones - 1));
    const size_t hosted_at = log.text().find(counted);
    ASSERT_NE(hosted_at, std::string::npos) << log.text();
    EXPECT_LT(hosted_at, log.text().find("Serveur dédié démarré"));
    // A negative index counts from the end, so this is the manager's last child.
    EXPECT_EQ(nm.child(-1)->name(), game::ServerZoneSleep::NODE_NAME);
    EXPECT_TRUE(log.contains(" aires de détection coupées dans les zones."));
    // No frame has been stepped since hosting, so the zone is still awake even though no player is
    // in it.
    EXPECT_FALSE(nm.zones().is_zone_root_asleep(zone("olvaris")));
}
