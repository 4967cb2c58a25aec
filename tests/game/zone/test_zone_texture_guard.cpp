// The zone texture guard: which pictures count as broken, what a check of a zone reports
// and swaps in after a fresh load, what it remembers, and when it does not run at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/tile_layer.hpp"
#include "game/zone/crash_journal.hpp"
#include "game/zone/map_limit.hpp"
#include "game/zone/zone_texture_guard.hpp"
#include "support/loopback_world.hpp"
#include "zone_build_fixture.hpp"

namespace {

using namespace velmora::engine;
using velmora::game::CrashJournal;
using velmora::game::ZoneTextureGuard;
using velmora::zone_build_test::picture_catalog;
using velmora::zone_build_test::PictureFolder;

// Stands where the client's crash reporter will be.
class FakeJournal : public Node, public CrashJournal {
public:
    // The tree owns this node, and the fixture keeps only a raw pointer to read it. Its name and
    // its place under NetworkManager matter because check is handed no journal and has to find one
    // through the tree.
    FakeJournal() : Node("CrashReporter") {}
    // A fixed text, so the expected messages can end in a known "(mém. 512 Mo)" instead of a
    // figure that changes from run to run.
    std::string memory_text() const override { return "mém. 512 Mo"; }
    void mark(std::string_view text) override { marks.emplace_back(text); }
    void report_now(std::string_view reason) override { reports.emplace_back(reason); }
    std::vector<std::string> marks;
    std::vector<std::string> reports;
};

// Builds a w x h picture in which only the listed pixels are opaque. The others keep the
// transparency a new Image starts with, so an empty list gives a wholly transparent picture.
std::shared_ptr<const Texture> picture(int w, int h, std::vector<std::pair<int, int>> opaque) {
    Image image(w, h);
    for (auto [x, y] : opaque) image.set_pixel(x, y, Color(1, 1, 1, 1));
    return Texture::from_image(std::move(image), "test");
}

// The check samples a larger picture instead of reading all of it. At 48 x 48 a lone opaque pixel
// at (0, 0) is missed and the picture counts as transparent, while one at (47, 47) is hit. At 8 x
// 8 no pixel is skipped, so (5, 2) is found.
TEST(ZoneTextureGuardPictures, ProblemOfEachKindOfPicture) {
    struct Case {
        const char* name;
        std::shared_ptr<const Texture> texture;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"none", nullptr, "absente"},
        {"the missing-file placeholder", Texture::placeholder(), "absente"},
        {"zero size", Texture::from_image(Image()), "taille nulle"},
        {"a drawing target without pixels", Texture::render_target(16, 16), "illisible sur le GPU"},
        {"48 x 48, only (0, 0) opaque: samples fall on odd pixels", picture(48, 48, {{0, 0}}),
         "entièrement transparente sur le GPU"},
        {"48 x 48, (47, 47) opaque", picture(48, 48, {{47, 47}}), ""},
        {"8 x 8: every pixel is sampled", picture(8, 8, {{5, 2}}), ""},
        {"fully transparent", picture(100, 30, {}), "entièrement transparente sur le GPU"},
    };
    // The case name is printed on failure, and EXPECT lets the remaining cases run after one has
    // failed.
    for (const Case& c : cases) EXPECT_EQ(ZoneTextureGuard::texture_problem(c.texture), c.problem) << c.name;
}

// Gives each test a zone in a small tree, a journal and a list of the [ZONE] warnings logged.
// Tests fill the zone with layers, call check directly, then compare what reached the log, the
// journal and the swap function.
struct GuardTest : ::testing::Test {
    GuardTest() {
        Node* network = tree.root()->add_child(std::make_unique<Node>("NetworkManager"));
        journal = network->add_child(std::make_unique<FakeJournal>());
        zone = tree.root()->add_child(std::make_unique<WorldNode>("grotte_test"));
        zone->set_meta("_scene_path", "Scenes/zone/grotte_test");
        // The hook captures this fixture, so the destructor has to remove it before the warnings
        // list goes away. Other log lines are dropped, which keeps exact counts of warnings
        // meaningful.
        hook = add_log_hook([this](LogLevel level, std::string_view text) {
            if (level == LogLevel::Warning && text.starts_with("[ZONE]")) warnings.emplace_back(text);
        });
    }
    ~GuardTest() override {
        remove_log_hook(hook);
        // The swap function is static state shared by all tests and may hold a pointer to this
        // fixture. Clearing it also means that a test which does not call install_swap starts
        // without one.
        ZoneTextureGuard::set_texture_swap(nullptr);
    }

    // Adds a layer under the given parent, or directly under the zone when parent is null. The
    // catalog is set before the layer joins the tree. The returned pointer is borrowed, as the
    // tree owns the layer.
    TileLayer* layer(const std::string& name, std::shared_ptr<const TileCatalog> catalog, Node* parent = nullptr) {
        auto l = std::make_unique<TileLayer>(name);
        l->set_catalog(std::move(catalog));
        return (parent ? parent : zone)->add_child(std::move(l));
    }
    // Stands in for the renderer's replacement step: it records each path with its fresh texture
    // and answers true only when there is a texture.
    void install_swap() {
        ZoneTextureGuard::set_texture_swap(
            [this](const std::string& path, const std::shared_ptr<const Texture>& fresh) {
                swapped.emplace_back(path, fresh);
                return fresh != nullptr;
            });
    }

    PictureFolder pictures;
    ResourceCache drawn{0};  // what the renderer would draw from
    ManualClock clock;
    // Holds a reference to the clock, so it must stay declared after it: members are destroyed in
    // reverse order, and the tree then goes first.
    NodeTree tree{clock};
    FakeJournal* journal = nullptr;
    Node* zone = nullptr;
    int hook = 0;
    std::vector<std::string> warnings;
    std::vector<std::pair<std::string, std::shared_ptr<const Texture>>> swapped;
};

TEST_F(GuardTest, SoundZonesAndHiddenLayersAreNotReported) {
    const std::string floor = pictures.write("Art/TestTiles/sound_floor.png", 32, 32);
    auto shared = picture_catalog({floor}, "Scenes/TestTiles/sound_floor");
    layer("Ground", shared);
    layer("Ground2", shared);
    TileLayer* hidden = layer("Hidden", picture_catalog({"Art/TestTiles/never_made"}));
    // Being hidden is the only thing that keeps this layer quiet. Its picture does not exist, and
    // on a visible layer that is reported.
    hidden->set_visible(false);
    EXPECT_EQ(ZoneTextureGuard::check(zone, drawn), 0);
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(journal->marks.empty());
    EXPECT_TRUE(journal->reports.empty());
}

TEST_F(GuardTest, AMissingPictureFoundAgainIsSwappedInOnceForAllItsLayers) {
    const std::string set_path = pictures.tile_set("late_floor");
    const std::string texture = "Art/TestTiles/late_floor.png";
    // Drawn once before the file existed: the drawer's cache remembers the failure.
    EXPECT_EQ(Texture::try_load(texture, drawn), nullptr);
    // The file appears only after the failed load, so drawn still answers with the failure. The
    // guard can find the picture only by loading it afresh, outside that cache.
    pictures.write(texture, 32, 32);
    auto shared = picture_catalog({texture}, set_path);
    layer("Ground", shared);
    // The second layer sits one level deeper, so the search has to go down the whole zone and not
    // just its direct children.
    Node* group = zone->add_child(std::make_unique<WorldNode>("Layers"));
    layer("Edges", shared, group);
    install_swap();

    // Two layers share one catalog, so this is one repair, one swap and one message naming both
    // layers.
    EXPECT_EQ(ZoneTextureGuard::check(zone, drawn), 1);
    ASSERT_EQ(swapped.size(), 1u);
    EXPECT_EQ(swapped[0].first, texture);
    ASSERT_NE(swapped[0].second, nullptr);
    EXPECT_EQ(ZoneTextureGuard::texture_problem(swapped[0].second), "");
    // The message lists the layers, then each bad source by its index in the catalog and its file
    // name without the folder, then the outcome of the reload and the journal's memory text.
    const std::string expected =
        "[ZONE] textures de tuiles manquantes dans grotte_test (Ground, Edges) : source 0 late_floor.png : absente"
        " -> TileSet rechargé, OK (mém. 512 Mo)";
    EXPECT_EQ(warnings, std::vector<std::string>{expected});
    EXPECT_EQ(journal->marks, std::vector<std::string>{expected});
    EXPECT_EQ(journal->reports, std::vector<std::string>{"textures de zone manquantes"});
}

// Three layers fail for three different reasons. No swap function is installed here, which is what
// makes the first one fail although its file is back on disk.
TEST_F(GuardTest, FailedReloadsSayWhy) {
    // No way to put a fresh picture in place: the sound reload cannot be used.
    const std::string late = pictures.tile_set("unswappable");
    EXPECT_EQ(Texture::try_load("Art/TestTiles/unswappable.png", drawn), nullptr);
    pictures.write("Art/TestTiles/unswappable.png", 32, 32);
    layer("Ground", picture_catalog({"Art/TestTiles/unswappable.png"}, late));
    // A catalog made in code has no file to load again.
    layer("Decor", picture_catalog({"Art/TestTiles/nowhere.png"}));
    // One transparent and one missing picture: reported, even though the fresh copy
    // still has the transparent one.
    const std::string mixed = pictures.tile_set("mixed");
    // The last argument makes the written picture transparent, while mixed_gone.png is never
    // written. The reload therefore meets the same two problems, and the message lists them on
    // both sides of the arrow.
    pictures.write("Art/TestTiles/mixed.png", 32, 32, {}, false);
    layer("Collision", picture_catalog({"Art/TestTiles/mixed.png", "Art/TestTiles/mixed_gone.png"}, mixed));

    // The result counts repairs, not problems: three broken tile sets and none mended gives 0.
    EXPECT_EQ(ZoneTextureGuard::check(zone, drawn), 0);
    // ASSERT rather than EXPECT, because the lines below index the list up to 2. The warnings come
    // in the order the layers were added.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_TRUE(
        warnings[0].ends_with(" : source 0 unswappable.png : absente -> échec du rechargement : "
                              "remplacement des textures indisponible (mém. 512 Mo)"))
        << warnings[0];
    EXPECT_TRUE(
        warnings[1].ends_with("(Decor) : source 0 nowhere.png : absente -> échec du rechargement : "
                              "TileSet sans chemin (mém. 512 Mo)"))
        << warnings[1];
    EXPECT_TRUE(
        warnings[2].ends_with("source 0 mixed.png : entièrement transparente sur le GPU; source 1 "
                              "mixed_gone.png : absente -> échec du rechargement : source 0 mixed.png : "
                              "entièrement transparente sur le GPU; source 1 mixed_gone.png : absente "
                              "(mém. 512 Mo)"))
        << warnings[2];
    EXPECT_EQ(journal->reports.size(), 3u);
    // One missing picture is enough to keep the set from being remembered as transparent on
    // purpose, which would silence later reports about it.
    EXPECT_FALSE(ZoneTextureGuard::is_known_transparent(mixed));
}

// The drawn picture and the one on disk are both wholly transparent, so a reload changes nothing
// and the set is taken as meant that way. The memory is asked by path alone, without a zone, so no
// other test should use the name "glass".
TEST_F(GuardTest, ATileSetTransparentOnPurposeIsRememberedAndNeverReported) {
    const std::string path = pictures.tile_set("glass");
    pictures.write("Art/TestTiles/glass.png", 32, 32, {}, false);
    layer("Ground", picture_catalog({"Art/TestTiles/glass.png"}, path));
    // With a swap available, the empty swapped list below shows that none was attempted.
    install_swap();
    EXPECT_EQ(ZoneTextureGuard::check(zone, drawn), 0);
    EXPECT_TRUE(ZoneTextureGuard::is_known_transparent(path));
    EXPECT_EQ(ZoneTextureGuard::check(zone, drawn), 0);
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(journal->reports.empty());
    EXPECT_TRUE(swapped.empty());
}

// watch: a one-second timer on the tree's clock; never on a server or headless.
TEST(ZoneTextureGuardWatch, ChecksOneSecondLaterOnClientsOnly) {
    Platform& platform = Platform::shared();
    // Platform is shared by the whole process, so both settings are saved here and put back at the
    // end. Keep to EXPECT in this test: a failing ASSERT would return before the restore and leave
    // the hook pointing at dead locals.
    const bool was_headless = platform.is_headless();
    const bool was_server = platform.has_feature(FEATURE_DEDICATED_SERVER);
    platform.set_headless(false);
    platform.set_feature(FEATURE_DEDICATED_SERVER, false);

    velmora::testing::LoopbackWorld world;
    auto* peer = world.add_peer({"--test-client"});
    NodeTree& tree = peer->tree;

    // The catalog has no file path and its picture never exists, so a check of such a zone cannot
    // repair it and logs exactly one warning.
    auto zone_with_broken_floor = [&](const std::string& name) {
        Node* zone = tree.root()->add_child(std::make_unique<WorldNode>(name));
        auto l = std::make_unique<TileLayer>("Ground");
        l->set_catalog(picture_catalog({"Art/TestTiles/watch_never_made.png"}));
        zone->add_child(std::move(l));
        return zone;
    };
    int warnings = 0;
    const int hook = add_log_hook([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Warning && text.starts_with("[ZONE]")) ++warnings;
    });

    Node* zone = zone_with_broken_floor("Zone_watch");
    const size_t timers = tree.tree_timer_count();
    // Each call to watch down to the null one meets a single reason to refuse, undone before the
    // next: headless, the server feature, the manager's own server flag, then no zone. An
    // unchanged timer count shows that nothing was scheduled.
    platform.set_headless(true);
    ZoneTextureGuard::watch(zone);
    platform.set_headless(false);
    platform.set_feature(FEATURE_DEDICATED_SERVER, true);
    ZoneTextureGuard::watch(zone);
    platform.set_feature(FEATURE_DEDICATED_SERVER, false);
    peer->manager->is_dedicated_server = true;
    ZoneTextureGuard::watch(zone);
    peer->manager->is_dedicated_server = false;
    ZoneTextureGuard::watch(nullptr);
    EXPECT_EQ(tree.tree_timer_count(), timers);

    ZoneTextureGuard::watch(zone);
    EXPECT_EQ(tree.tree_timer_count(), timers + 1);
    // A step is 25 ms: 36 steps make 0.9 s, just short of the timer, and the 8 that follow bring
    // it to 1.1 s.
    velmora::testing::pump(world.clock, {peer}, 36);  // 0.9 s
    EXPECT_EQ(warnings, 0);
    velmora::testing::pump(world.clock, {peer}, 8);
    EXPECT_EQ(warnings, 1);

    // A zone left within the second gets no check.
    Node* left = zone_with_broken_floor("Zone_left");
    ZoneTextureGuard::watch(left);
    // The zone is freed while its timer is still pending. The 50 steps cover 1.25 s, so the count
    // staying at 1 also shows that the first zone is not checked a second time.
    left->delete_later();
    velmora::testing::pump(world.clock, {peer}, 50);
    EXPECT_EQ(warnings, 1);

    // A zone scene is watched by itself once its limit has entered.
    auto scene = std::make_unique<WorldNode>("Zone_ready");
    scene->add_child(std::make_unique<velmora::game::MapLimit>("Map_Limit"));
    auto floor = std::make_unique<TileLayer>("Ground");
    floor->set_catalog(picture_catalog({"Art/TestTiles/watch_never_made.png"}));
    scene->add_child(std::move(floor));
    // The scene enters the tree complete, with its limit and its broken floor, and watch is not
    // called here. The second warning can only come from the check the scene started itself, 44
    // steps or 1.1 s later.
    tree.root()->add_child(std::move(scene));
    velmora::testing::pump(world.clock, {peer}, 44);
    EXPECT_EQ(warnings, 2);

    remove_log_hook(hook);
    platform.set_headless(was_headless);
    platform.set_feature(FEATURE_DEDICATED_SERVER, was_server);
}

}  // namespace
