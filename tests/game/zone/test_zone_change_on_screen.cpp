// A real window (Xvfb in CI) goes from the town to olvaris through the loading screen: the
// screen covers the window while the zone loads, its bar moves once the zone is in, and
// the picture after the fade is the new zone's, not the town's. The screenshots are kept
// under the build folder for a look by eye.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/physics/physics_classes.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/render_fixture.hpp"
#include "engine/render/render_window.hpp"
#include "engine/scene/view_camera.hpp"
#include "engine/scene/world_node.hpp"
#include "engine/ui/ui_control.hpp"
#include "game/hud/npc_classes.hpp"
#include "support/picture_compare.hpp"
#include "zone_loading_fixture.hpp"

namespace velmora::zone_loading_test {
namespace {

using test::share_differing;
using test::share_near;

class ZoneChangeOnScreenTest : public ZoneLoadingTest {
protected:
    void SetUp() override {
        if (!engine::test::has_display()) GTEST_SKIP() << "pas d'écran (DISPLAY) : scripts/test démarre Xvfb";
        ZoneLoadingTest::SetUp();
        engine::set_data_root(VELMORA_DATA_DIR);
        engine::set_generated_data_root(VELMORA_GENERATED_DATA_DIR);
        reset_cache();
        _was_headless = engine::Platform::shared().is_headless();
        engine::Platform::shared().set_headless(false);
        engine::RenderWindow::Options options;
        options.width = 480;
        options.height = 270;
        options.software = true;
        options.vsync = false;
        options.hidden = true;
        ASSERT_TRUE(window.open(options));
        // Interface controls are placed in the view that the client shell sizes.
        _view_before = engine::UiControl::view_size();
        engine::UiControl::set_view_size(window.size());
        auto& registry = engine::ClassRegistry::shared();
        if (!registry.has("ShapeNode")) engine::PhysicsClasses::register_into(registry);
        // The town and the forest place talking characters.
        game::NpcClasses::register_into(registry);
        tree.root()->add_child(std::make_unique<engine::PhysicsWorld>());
        camera = tree.root()->add_child(std::make_unique<engine::ViewCamera>("Camera"));
        camera->make_current();
        shots = std::filesystem::path(VELMORA_GENERATED_DATA_DIR).parent_path() / "test-screenshots";
        std::filesystem::create_directories(shots);
    }
    void TearDown() override {
        window.close();
        engine::UiControl::set_view_size(_view_before);
        engine::Platform::shared().set_headless(_was_headless);
        ZoneLoadingTest::TearDown();
    }

    // The camera looks where the zone's avatar spawner stands, as the avatar's would.
    void look_at_spawn() {
        Node* zone_root = ZoneLoader::current_scene(&tree);
        ASSERT_TRUE(zone_root);
        auto* spawner = dynamic_cast<engine::WorldNode*>(zone_root->find("Reperes/PlayerSpawner"));
        ASSERT_TRUE(spawner) << current_path();
        camera->set_global_position(spawner->global_position());
    }
    engine::Image shot(const std::string& name) {
        window.render(tree.root());
        auto image = window.capture();
        std::string error;
        EXPECT_TRUE(window.save_screenshot(shots / (name + ".png"), &error)) << error;
        window.present();
        EXPECT_TRUE(image);
        return image ? *image : engine::Image();
    }

    engine::RenderWindow window;
    engine::ViewCamera* camera = nullptr;
    std::filesystem::path shots;
    bool _was_headless = true;
    engine::Vec2 _view_before;
};

TEST_F(ZoneChangeOnScreenTest, TheTownGivesWayToOlvarisThroughTheLoadingScreen) {
    ASSERT_TRUE(ZoneLoader::change_scene_plainly(&tree, zone("Zone_Morbel")));
    frame();
    look_at_spawn();
    const engine::Image town = shot("zone_morbel");
    const engine::Color backdrop(0.05, 0.05, 0.08, 1.0);
    ASSERT_LT(share_near(town, backdrop), 0.5);

    ZoneLoader::change_scene(&tree, zone("olvaris"));
    ZoneLoadingScreen* s = screen();
    ASSERT_TRUE(s);
    engine::NodeRef<ZoneLoadingScreen> ref(s);
    ASSERT_TRUE(frames_until([&] { return ref.valid() && ref->phase() == Phase::LOADING; }));
    const engine::Image loading = shot("chargement");
    EXPECT_GT(share_near(loading, backdrop), 0.8);  // the screen covers the window

    ASSERT_TRUE(frames_until([&] { return ref.valid() && ref->phase() == Phase::ARRIVING; }));
    EXPECT_DOUBLE_EQ(s->progress(), 0.8);
    look_at_spawn();
    const engine::Image arriving = shot("chargement_arrivee");
    EXPECT_GT(share_near(arriving, backdrop), 0.8);        // olvaris is current, still hidden
    EXPECT_GT(share_differing(arriving, loading), 0.002);  // but the bar has moved on

    ASSERT_TRUE(frames_until([&] { return no_screen(); }));
    const engine::Image olvaris = shot("olvaris");
    EXPECT_LT(share_near(olvaris, backdrop), 0.5);
    EXPECT_GT(share_differing(olvaris, town), 0.1);
    EXPECT_TRUE(journal_has("[ZONE] olvaris : arrivé en"));
}

}  // namespace
}  // namespace velmora::zone_loading_test
