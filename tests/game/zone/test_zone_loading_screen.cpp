// The loading screen's road from one zone to the next: the phases in their order and
// timings, the journal lines, the decor put back within its budget, requests that arrive
// while a screen runs, the wait for the own avatar when networked, slow frames, input
// held back until the fade, and zones that cannot be loaded.
#include <gtest/gtest.h>

#include <regex>

#include "engine/input/input_dispatcher.hpp"
#include "engine/input/input_listener.hpp"
#include "zone_loading_fixture.hpp"

namespace velmora::zone_loading_test {
namespace {

// Drives zone changes frame by frame on a node tree and checks what the loading screen does in its
// unloading, loading, arriving and fading phases. Most tests start in the zone alpha, ask for
// another with change_scene, run to a phase and count the frames spent there; a normal frame
// stands for 16 ms, so time limits are checked as frame counts. The loader's hooks play the
// network and the own avatar, the journal shows what was done, and the failure signal tells how a
// bad zone ended. A screen frees itself when it is done, so a raw pointer to it holds good just
// until then. The last test compares the table of zone names with the zone files.
class ZoneLoadingScreenTest : public ZoneLoadingTest {
protected:
    void SetUp() override {
        ZoneLoadingTest::SetUp();
        // The plain change puts alpha in place without a loading screen, so the journal holds no
        // screen lines yet and a failed load has a zone to go back to.
        ASSERT_TRUE(ZoneLoader::change_scene_plainly(&tree, zone("alpha")));
        frame();  // the scene is in place; nothing else pending
    }

    // Requests `name` and runs until its screen is attached and unloading.
    ZoneLoadingScreen* begin(const std::string& name) {
        // The screen exists as soon as the request returns but joins the tree during the next
        // frame, hence the lookup before the frame.
        ZoneLoader::change_scene(&tree, zone(name));
        ZoneLoadingScreen* s = screen();
        EXPECT_TRUE(s);
        frame();
        return s;
    }
    // Also stops when the screen is freed, and then returns false: a phase that was missed ends
    // the wait instead of leading to a read through a dead pointer.
    bool run_to(ZoneLoadingScreen* s, Phase phase) {
        engine::NodeRef<ZoneLoadingScreen> ref(s);
        return frames_until([&] { return !ref.valid() || ref->phase() == phase; }) && ref.valid();
    }
    bool run_to_end() {
        return frames_until([&] { return no_screen(); });
    }
};

TEST_F(ZoneLoadingScreenTest, AnOfflineChangeRunsEveryPhaseInOrderAndWritesTheJournal) {
    // A tracked reference, because the old zone is freed during unloading and a raw pointer could
    // not be asked whether it is still alive.
    engine::NodeRef<Node> old_zone(ZoneLoader::current_scene(&tree));
    ZoneLoader::change_scene(&tree, zone("olvaris"));
    ZoneLoadingScreen* s = screen();
    ASSERT_TRUE(s);
    // Shown from the next frame: the asking frame goes on in the old zone.
    EXPECT_FALSE(s->is_inside_tree());
    // The journal line is written at the request itself, before the screen has joined the tree.
    EXPECT_EQ(journal->lines.back(), "[ZONE] écran affiché (vers olvaris)");
    EXPECT_EQ(s->shown_zone_name(), "Olvaris");
    EXPECT_TRUE(current_is("alpha"));

    frame();
    ASSERT_TRUE(s->is_inside_tree());
    EXPECT_EQ(s->layer(), 100);
    frame();  // the first unloading frame: the old zone goes, the placeholder stands in
    EXPECT_FALSE(old_zone.alive());
    Node* placeholder = ZoneLoader::current_scene(&tree);
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->name(), "ChargementZone");
    EXPECT_EQ(s->phase(), Phase::UNLOADING);
    EXPECT_EQ(frames_in(s, Phase::UNLOADING), 2);

    // At least MIN_SHOW_SECONDS of loading even though the map is read at once.
    const int loading = frames_in(s, Phase::LOADING);
    // With 16 ms frames this allows 19 or 20 of them: 19 make 304 ms, 20 make 320 ms, and 21 would
    // make 336 ms, past the limit of 332.
    EXPECT_GE(loading * 16, 300);
    EXPECT_LE(loading * 16, 300 + 2 * 16);
    EXPECT_TRUE(current_is("olvaris"));
    EXPECT_DOUBLE_EQ(s->progress(), 0.8);  // no decor: the bar stays at the load's share

    // Offline: no hold for the avatar; the fade follows the third fast frame.
    const int arriving = frames_in(s, Phase::ARRIVING);
    // Two idle frames and three fast ones. Arrival is noted on the first fast frame, so the screen
    // is kept for two more, the 32 ms that the journal line below must state.
    EXPECT_EQ(arriving, 5);
    EXPECT_TRUE(run_to_end());
    EXPECT_TRUE(current_is("olvaris"));

    // Measured durations are left open, but the memory figure, the block count and the 32 ms must
    // match to the digit.
    const std::vector<std::string> expected = {
        "^\\[ZONE\\] écran affiché \\(vers olvaris\\)$",
        "^\\[ZONE\\] chargement de olvaris \\(mém\\. statique 12 Mo\\)$",
        "^\\[ZONE\\] olvaris chargée en \\d+ ms, instanciée en \\d+ ms, 0 blocs de décor à poser$",
        "^\\[ZONE\\] olvaris : arrivé en \\d+ ms \\(écran gardé 32 ms de plus pour un rendu stable\\)$",
        "^\\[ZONE\\] écran retiré \\(olvaris\\)$",
    };
    const auto zone_lines = lines_starting("[ZONE]");
    // The count is asserted first, since the loop below indexes the journal lines by the expected
    // ones.
    ASSERT_EQ(zone_lines.size(), expected.size()) << ::testing::PrintToString(zone_lines);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(std::regex_match(zone_lines[i], std::regex(expected[i]))) << zone_lines[i];
}

TEST_F(ZoneLoadingScreenTest, ANameMissingFromTheTableShowsTheFileName) {
    ZoneLoadingScreen* s = begin("sans_nom");
    EXPECT_EQ(s->shown_zone_name(), "sans_nom");
    // The fallback name is the path without its scheme, folders and extension.
    EXPECT_EQ(ZoneLoader::zone_file_name("data://Scenes/zone/olvaris.tmj"), "olvaris");
}

// Hears every key; counts what reached it.
class KeyCounter : public Node, public engine::InputListener {
public:
    KeyCounter() : Node("Compteur") {}
    bool on_input_before_ui(const engine::PlayerInput&) override {
        ++heard;
        return true;
    }
    int heard = 0;
};

TEST_F(ZoneLoadingScreenTest, InputReachesNothingUntilTheFadeBegins) {
    auto* counter = tree.root()->add_child(std::make_unique<KeyCounter>());
    engine::InputDispatcher input(tree.root(), nullptr);
    const auto key = engine::PlayerInput::key(32, true);
    ZoneLoadingScreen* s = begin("olvaris");
    // The same press is sent in three phases and must be taken by something ahead of the counter
    // each time: dispatch answers true while the count stays at 0. The fourth press, during the
    // fade, is the first one heard.
    for (Phase phase : {Phase::UNLOADING, Phase::LOADING, Phase::ARRIVING}) {
        ASSERT_TRUE(run_to(s, phase));
        EXPECT_TRUE(input.dispatch(key));
        EXPECT_EQ(counter->heard, 0);
    }
    ASSERT_TRUE(run_to(s, Phase::FADING));
    input.dispatch(key);
    EXPECT_EQ(counter->heard, 1);
}

struct DecorBudgetCase {
    // Added to the manual clock at each reading, so that time passes inside a single frame and the
    // budget can run out.
    int64_t usec_per_clock_read;  // how slow putting a block back looks
    int placed_per_frame;
};

class DecorBudgetTest : public ZoneLoadingScreenTest, public ::testing::WithParamInterface<DecorBudgetCase> {};

TEST_P(DecorBudgetTest, DecorComesBackWithinTheFrameBudgetInItsOrder) {
    ZoneLoadingScreen* s = begin("decor");
    ASSERT_TRUE(run_to(s, Phase::ARRIVING));
    Node* zone_root = ZoneLoader::current_scene(&tree);
    ASSERT_TRUE(zone_root);
    // Each layer keeps what comes before its first batch; a layer without one is untouched.
    EXPECT_EQ(zone_root->find("Calque0")->child_count(), 1);
    // The first batch of this layer is its first child, so everything in it is held back.
    EXPECT_EQ(zone_root->find("Calque1")->child_count(), 0);
    EXPECT_EQ(zone_root->find("Calque2")->child_count(), 1);
    // Three from Calque0 (Lot1, Buisson, Lot2) and one from Calque1 (Lot3). Buisson is no batch
    // but follows one, and placing it early would change the drawing order.
    EXPECT_EQ(s->staged_total(), 4);
    EXPECT_TRUE(journal_has("decor chargée en"));
    EXPECT_TRUE(journal_has(", 4 blocs de décor à poser"));

    frame();
    frame();  // two frames after the switch pass without work
    EXPECT_EQ(s->staged_placed(), 0);
    // Set after the two idle frames, so the slow clock bears on the placing alone.
    clock.cost_per_read_usec = GetParam().usec_per_clock_read;
    double last_progress = s->progress();
    int frames = 0;
    // The limit of ten frames keeps a screen that has stopped placing blocks from hanging the
    // test.
    while (s->staged_placed() < s->staged_total() && frames < 10) {
        const int before = s->staged_placed();
        frame();
        ++frames;
        // At 3 a frame the count goes 0, 3, 4: the second frame has one block left, hence the
        // minimum. At 1 a frame it takes four frames, and with a free clock one.
        const int expected = std::min(before + GetParam().placed_per_frame, 4);
        EXPECT_EQ(s->staged_placed(), expected);
        EXPECT_GT(s->progress(), last_progress);
        last_progress = s->progress();
    }
    // Back to no cost, or the readings made in the remaining frames would go on moving the time.
    clock.cost_per_read_usec = 0;
    EXPECT_DOUBLE_EQ(s->progress(), 1.0);
    EXPECT_TRUE(journal_has("[ZONE] decor : décor en place en "));
    EXPECT_TRUE(journal_has("ms (4 blocs)"));

    std::vector<std::string> names;
    for (int i = 0; i < zone_root->find("Calque0")->child_count(); ++i)
        names.push_back(zone_root->find("Calque0")->child(i)->name());
    // The held blocks come back behind Rocher in the order the zone file gave them.
    EXPECT_EQ(names, (std::vector<std::string>{"Rocher", "Lot1", "Buisson", "Lot2"}));
    EXPECT_EQ(zone_root->find("Calque1")->child(0)->name(), "Lot3");
    EXPECT_TRUE(run_to_end());
}

INSTANTIATE_TEST_SUITE_P(Budget, DecorBudgetTest,
                         ::testing::Values(DecorBudgetCase{0, 4}, DecorBudgetCase{2000, 3},
                                           // slower than the whole budget: still one a frame
                                           DecorBudgetCase{6000, 1}));

TEST_F(ZoneLoadingScreenTest, StagedDecorOfAFreedLayerGoesWithItAndTheRestIsPlaced) {
    ZoneLoadingScreen* s = begin("decor");
    ASSERT_TRUE(run_to(s, Phase::ARRIVING));
    Node* zone_root = ZoneLoader::current_scene(&tree);
    // Three of the four staged blocks belong to this layer, and the layer goes while they are
    // still waiting to be placed.
    zone_root->find("Calque0")->delete_later();
    EXPECT_TRUE(run_to_end());
    EXPECT_EQ(zone_root->find("Calque1")->child_count(), 1);
    // The journal states the number staged at the start, so blocks that went with their layer are
    // still counted.
    EXPECT_TRUE(journal_has("ms (4 blocs)"));
}

TEST_F(ZoneLoadingScreenTest, AScreenLeavingTheTreePutsEveryStagedBlockBack) {
    ZoneLoadingScreen* s = begin("decor");
    ASSERT_TRUE(run_to(s, Phase::ARRIVING));
    Node* zone_root = ZoneLoader::current_scene(&tree);
    // Leaving the tree puts everything back at once, with no frame run and no budget applied.
    // Removal hands over ownership, so the screen itself still lives while the layers are checked.
    std::unique_ptr<Node> taken = tree.root()->remove_child(s);
    EXPECT_EQ(zone_root->find("Calque0")->child_count(), 4);
    EXPECT_EQ(zone_root->find("Calque1")->child_count(), 1);
    taken.reset();
    // The loader must forget a screen that was destroyed from outside, not just one that ran to
    // its end.
    EXPECT_TRUE(no_screen());
}

// --- requests while a screen runs ------------------------------------------------------

TEST_F(ZoneLoadingScreenTest, TwoRequestsInOneFrameShowOneScreenThatLoadsTheSecond) {
    ZoneLoader::change_scene(&tree, zone("olvaris"));
    ZoneLoadingScreen* s = screen();
    ZoneLoader::change_scene(&tree, zone("Pimmora"));
    // Nothing has been loaded yet, so the running screen simply takes the new target. One screen
    // is announced and olvaris is never read.
    EXPECT_EQ(screen(), s);
    EXPECT_EQ(s->shown_zone_name(), "Pimmora");
    EXPECT_TRUE(run_to_end());
    EXPECT_TRUE(current_is("Pimmora"));
    EXPECT_EQ(lines_starting("[ZONE] écran affiché").size(), 1u);
    EXPECT_FALSE(journal_has("chargement de olvaris"));
}

TEST_F(ZoneLoadingScreenTest, ARequestWhileLoadingRestartsTheMinimumAndShowsTheNewName) {
    ZoneLoadingScreen* s = begin("olvaris");
    ASSERT_TRUE(run_to(s, Phase::LOADING));
    for (int i = 0; i < 12; ++i) frame();  // ~0.2 s of the 0.3 s
    ZoneLoader::change_scene(&tree, zone("Pimmora"));
    EXPECT_EQ(s->shown_zone_name(), "Pimmora");
    const int more = frames_in(s, Phase::LOADING);
    // 12 frames use up about 192 ms. Without a restart some 108 ms would be left, far below the
    // 300 asked for here.
    EXPECT_GE(more * 16, 300);
    EXPECT_TRUE(current_is("Pimmora"));
    EXPECT_TRUE(run_to_end());
}

TEST_F(ZoneLoadingScreenTest, RequestsWhileArrivingWaitForASecondScreenAndOnlyTheLastIsLoaded) {
    ZoneLoadingScreen* first = begin("olvaris");
    ASSERT_TRUE(run_to(first, Phase::ARRIVING));
    ZoneLoader::change_scene(&tree, zone("olvaris"));  // the zone being loaded: ignored
    EXPECT_TRUE(first->queued_path().empty());
    ZoneLoader::change_scene(&tree, zone("sans_nom"));
    ZoneLoader::change_scene(&tree, zone("Pimmora"));
    // The last request replaces the one before it, so sans_nom is dropped without being loaded.
    // The title stays Olvaris because this screen still finishes its own zone.
    EXPECT_EQ(first->queued_path(), zone("Pimmora"));
    EXPECT_EQ(first->shown_zone_name(), "Olvaris");

    engine::NodeRef<ZoneLoadingScreen> first_ref(first);
    ASSERT_TRUE(frames_until([&] { return !first_ref.valid(); }));
    EXPECT_TRUE(current_is("olvaris"));  // the first screen saw its own zone through
    // The second screen must already be running once the first is gone, with no frame needed in
    // between.
    ZoneLoadingScreen* second = screen();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->zone_path(), zone("Pimmora"));
    EXPECT_TRUE(run_to_end());
    EXPECT_TRUE(current_is("Pimmora"));
    EXPECT_FALSE(journal_has("sans_nom"));
    EXPECT_EQ(lines_starting("[ZONE] écran retiré").size(), 2u);
}

// --- the wait for the own avatar and for fast frames ------------------------------------

TEST_F(ZoneLoadingScreenTest, NetworkedWithoutAnAvatarArrivesAtOnceButHoldsTheScreen) {
    // Networked, but with no avatar set by this test: there is nobody to wait for, yet the hold of
    // 0.6 s applies, where an offline change takes five frames.
    ZoneLoader::hooks().is_networked = [](engine::NodeTree&) { return true; };
    ZoneLoadingScreen* s = begin("olvaris");
    ASSERT_TRUE(run_to(s, Phase::ARRIVING));
    const int arriving = frames_in(s, Phase::ARRIVING);
    // Two idle frames, then the hold from the first arrival, then three fast frames.
    EXPECT_GE(arriving * 16, 600);
    EXPECT_LE(arriving * 16, 600 + 6 * 16);
    EXPECT_TRUE(journal_has("olvaris : arrivé en"));
}

TEST_F(ZoneLoadingScreenTest, NetworkedTheScreenWaitsForTheOwnAvatarToEnterTheZone) {
    auto* avatar = tree.root()->add_child(std::make_unique<TestAvatar>());
    avatar->current_zone = zone("alpha");
    ZoneLoader::hooks().is_networked = [](engine::NodeTree&) { return true; };
    ZoneLoader::hooks().local_player = [avatar](engine::NodeTree&) { return avatar; };
    ZoneLoadingScreen* s = begin("olvaris");
    ASSERT_TRUE(run_to(s, Phase::ARRIVING));
    // 60 frames make 960 ms, more than the 0.6 s hold, so a hold counted from the change of zone
    // would already have let the screen go.
    for (int i = 0; i < 60; ++i) frame();  // ~1 s in the new zone, the avatar still elsewhere
    EXPECT_EQ(s->phase(), Phase::ARRIVING);
    // The spawner's report moves the avatar in, with a dungeon instance key.
    avatar->current_zone = zone("olvaris") + ":g3";
    // The hold starts when the avatar enters, so a full 600 ms must still follow. The suffix after
    // the zone path must not keep the avatar from counting as inside.
    const int rest = frames_in(s, Phase::ARRIVING);
    EXPECT_GE(rest * 16, 600);
    EXPECT_LE(rest * 16, 600 + 5 * 16);
    EXPECT_TRUE(journal_has("olvaris : arrivé en"));
}

TEST_F(ZoneLoadingScreenTest, AnAvatarThatNeverArrivesIsGivenUpAfterTheTimeout) {
    auto* avatar = tree.root()->add_child(std::make_unique<TestAvatar>());
    avatar->current_zone = zone("alpha");
    ZoneLoader::hooks().is_networked = [](engine::NodeTree&) { return true; };
    ZoneLoader::hooks().local_player = [avatar](engine::NodeTree&) { return avatar; };
    ZoneLoadingScreen* s = begin("olvaris");
    ASSERT_TRUE(run_to(s, Phase::ARRIVING));
    const int arriving = frames_in(s, Phase::ARRIVING);
    EXPECT_GE(arriving * 16, 5000);
    // The ceiling leaves 96 ms over the 5 s, so the 0.6 s hold is not added once the wait has been
    // given up.
    EXPECT_LE(arriving * 16, 5000 + 6 * 16);
    EXPECT_TRUE(journal_has("olvaris : délai d'arrivée dépassé en"));
}

TEST_F(ZoneLoadingScreenTest, FramesThatStaySlowEndTheWaitAtItsCeiling) {
    ZoneLoadingScreen* s = begin("olvaris");
    ASSERT_TRUE(run_to(s, Phase::ARRIVING));
    engine::NodeRef<ZoneLoadingScreen> ref(s);
    int slow = 0;
    // The reference is tested before the pointer is used, because the screen may be freed by the
    // frame just run.
    while (ref.valid() && s->phase() == Phase::ARRIVING && slow < 200) {
        frame(80.0);
        ++slow;
    }
    // Two idle frames, then 4 s of 80 ms frames.
    EXPECT_GE((slow - 2) * 80, 4000);
    EXPECT_LE((slow - 2) * 80, 4000 + 2 * 80);
    const auto fade = lines_starting("[ZONE] olvaris : arrivé");
    ASSERT_EQ(fade.size(), 1u);
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(fade[0], m, std::regex("gardé (\\d+) ms de plus pour un rendu stable, plafond atteint\\)$")))
        << fade[0];
    // The delay in the journal is counted from the arrival, which comes at once offline, so it
    // must show the whole wait for fast frames.
    EXPECT_GE(std::stoi(m[1]), 4000);
}

// --- zones that cannot be loaded --------------------------------------------------------

struct FailureSeen {
    // The message shown to the player, and whether a zone is left to stand in: false means that
    // the character screen takes over.
    std::vector<std::pair<std::string, bool>> calls;
};

TEST_F(ZoneLoadingScreenTest, APathWithoutAZoneKeepsTheCurrentZoneAndShowsNoScreen) {
    FailureSeen seen;
    ZoneLoader::zone_load_failed().connect(
        journal, [&](std::string message, bool kept) { seen.calls.emplace_back(message, kept); });
    Node* before = ZoneLoader::current_scene(&tree);
    ZoneLoader::change_scene(&tree, zone("nulle_part"));
    // A path without a scene is refused inside the request itself. The frame that follows would
    // bring out a change that had merely been put off.
    EXPECT_TRUE(no_screen());
    frame();
    // The very same node, not a rebuilt alpha: nothing was unloaded.
    EXPECT_EQ(ZoneLoader::current_scene(&tree), before);
    EXPECT_TRUE(journal_has("[ZONE] nulle_part : échec du chargement (scène introuvable)"));
    ASSERT_EQ(seen.calls.size(), 1u);
    EXPECT_EQ(seen.calls[0].first, "Impossible de charger la zone nulle_part.");
    EXPECT_TRUE(seen.calls[0].second);
}

class BrokenZoneTest : public ZoneLoadingScreenTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(BrokenZoneTest, ABrokenZoneIsNeverShownAsAnArrivalAndThePlayerGoesBack) {
    FailureSeen seen;
    ZoneLoader::zone_load_failed().connect(
        journal, [&](std::string message, bool kept) { seen.calls.emplace_back(message, kept); });
    engine::NodeRef<Node> old_zone(ZoneLoader::current_scene(&tree));
    ZoneLoadingScreen* s = begin(GetParam());
    // Unlike a path without a scene, these zones do get a screen, and the failure shows when the
    // map is read, after the old zone has been freed.
    ASSERT_TRUE(run_to(s, Phase::LOADING));
    EXPECT_TRUE(run_to_end());
    // Back in the zone the player came from, built again; never on the placeholder.
    EXPECT_FALSE(old_zone.alive());
    EXPECT_TRUE(current_is("alpha"));
    EXPECT_EQ(tree.root()->find_child("ChargementZone"), nullptr);
    EXPECT_TRUE(
        journal_has("[ZONE] " + GetParam() + " : échec du chargement (scène illisible), zone précédente gardée"));
    // A failed zone must write neither its arrival nor its loading line, as both would report a
    // success.
    EXPECT_FALSE(journal_has(GetParam() + " : arrivé"));
    EXPECT_FALSE(journal_has(GetParam() + " chargée en"));
    ASSERT_EQ(seen.calls.size(), 1u);
    // The flag is true although the old node is gone, because the player ends up in alpha again.
    EXPECT_TRUE(seen.calls[0].second);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenZoneTest, ::testing::Values("cassee", "inconnue"));

// Uses the base fixture on purpose: no zone was entered before, so there is none to go back to.
TEST_F(ZoneLoadingTest, ABrokenFirstZoneLeavesNoSceneAndHandsOverToTheCharacterScreen) {
    FailureSeen seen;
    ZoneLoader::zone_load_failed().connect(
        journal, [&](std::string message, bool kept) { seen.calls.emplace_back(message, kept); });
    ZoneLoader::change_scene(&tree, zone("cassee"));
    ASSERT_TRUE(frames_until([&] { return no_screen(); }));
    EXPECT_EQ(ZoneLoader::current_scene(&tree), nullptr);
    EXPECT_EQ(tree.root()->find_child("ChargementZone"), nullptr);
    EXPECT_TRUE(journal_has("retour à l'écran des personnages"));
    ASSERT_EQ(seen.calls.size(), 1u);
    EXPECT_FALSE(seen.calls[0].second);
}

TEST_F(ZoneLoadingScreenTest, AZoneAskedForFromTheFailureIsLoadedByTheNextScreen) {
    // The new request comes from inside the failure signal, while the failed screen is still the
    // running one, and must not be lost with it.
    ZoneLoader::zone_load_failed().connect(
        journal, [this](std::string, bool) { ZoneLoader::change_scene(&tree, zone("Pimmora")); });
    begin("cassee");
    // This wait ends at the first moment without a screen, so the next one has to be up by the
    // time the failed one goes.
    ASSERT_TRUE(run_to_end());
    EXPECT_TRUE(current_is("Pimmora"));
    EXPECT_EQ(lines_starting("[ZONE] écran affiché").size(), 2u);
}

}  // namespace
}  // namespace velmora::zone_loading_test

namespace velmora::zone_loading_test {
namespace {

TEST(ZoneNames, EveryShippedZoneSceneHasExactlyOneRow) {
    int shipped = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(VELMORA_DATA_DIR) / "Scenes/zone")) {
        if (entry.path().extension() != ".tmj") continue;
        ++shipped;
        const std::string key = entry.path().stem().string();
        int rows = 0;
        // Adds one for each matching row, so a missing name gives 0 and a doubled one 2.
        for (const auto& row : ZoneLoadingScreen::ZONE_NAMES) rows += row.key == key;
        EXPECT_EQ(rows, 1) << key;
    }
    // An empty folder would pass the loop above without checking anything.
    EXPECT_GT(shipped, 0);
    // Compares each pair of rows once. This also catches doubled keys that belong to no zone file,
    // which the count above cannot see.
    for (size_t i = 0; i < ZoneLoadingScreen::ZONE_NAMES.size(); ++i)
        for (size_t j = i + 1; j < ZoneLoadingScreen::ZONE_NAMES.size(); ++j)
            EXPECT_NE(ZoneLoadingScreen::ZONE_NAMES[i].key, ZoneLoadingScreen::ZONE_NAMES[j].key);
}

}  // namespace
}  // namespace velmora::zone_loading_test
