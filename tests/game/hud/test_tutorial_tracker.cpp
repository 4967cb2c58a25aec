// The tutorial's overlay on the player's screen: when the avatar gets one, the welcome and
// skip dialogues and their timing, the header's flash on forward steps only, the progress,
// hint and checklist texts, the end, what the pointer aims at, and the arrows' geometry.
// Offline, in a plain tree: the overlay only reads the avatar's state.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/scene/world_node.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/hud/tutorial_pointer.hpp"
#include "game/hud/tutorial_tracker.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/dialogue_manager.hpp"
#include "game/tutorial/tutorial_server.hpp"
#include "game/tutorial/tutorial_steps.hpp"
#include "game/zone/zone_loader.hpp"

namespace {

using velmora::engine::Variant;
using velmora::engine::Vec2;
using velmora::engine::WorldNode;
using velmora::game::DialogueManager;
using velmora::game::DungeonManager;
using velmora::game::PlayerCharacter;
using velmora::game::TutorialPointer;
using velmora::game::TutorialTracker;
using Steps = velmora::game::TutorialSteps;

// Zones are compared as full paths, so both constants go through zone_path, as the avatar's
// current_zone must.
const std::string OLVARIS = DungeonManager::zone_path("Scenes/zone/olvaris");
const std::string MORBEL = DungeonManager::zone_path("Scenes/zone/Zone_Morbel");

// Fixture with an avatar at the first step of the tutorial, its tracker and the dialogue box, all
// in a plain tree. The tests play the server's part: set() writes the tutorial state on the avatar
// and emits its change signal, and the tracker answers in its labels, its pointer and the box.
class Tracker : public ::testing::Test {
protected:
    // The order matters: the dialogue box and the scene come first, and the avatar's tutorial
    // fields are filled in before ensure_for, which gives no tracker to an avatar whose tutorial
    // is done. The last frame lets the new tracker run once.
    void SetUp() override {
        box = DialogueManager::install(tree);
        scene = velmora::game::ZoneLoader::set_current_scene(&tree, std::make_unique<WorldNode>("Zone"));
        auto made = std::make_unique<PlayerCharacter>("Player");
        made->tutorial_done = false;
        made->tutorial_state = Variant{{"step", 0}, {"n", 0}, {"visits", Variant::array()}};
        made->current_zone = OLVARIS;
        avatar = scene->add_child(std::move(made));
        frames(1);
        TutorialTracker::ensure_for(*avatar);
        tracker = dynamic_cast<TutorialTracker*>(avatar->find_child(TutorialTracker::NODE_NAME));
        ASSERT_NE(tracker, nullptr);
        frames(1);
    }
    // Moves the clock and the tree together. The clock takes whole milliseconds, so a dt with a
    // fraction of one would leave it behind the deltas; the default gives exactly 50.
    void frames(int n, double dt = 0.05) {
        for (int i = 0; i < n; ++i) {
            clock.advance_msec(static_cast<int64_t>(dt * 1000));
            tree.process_frame(dt);
        }
    }
    // The added 0.5 rounds to the nearest frame: 1.8 s is 36 frames even if the division lands
    // just under 36.
    void later(double seconds) { frames(static_cast<int>(seconds / 0.05 + 0.5)); }
    // Replaces the whole state, so n and visits go back to 0 and empty unless they are passed.
    // Assigning the state announces nothing by itself here, hence the signal, then one frame for
    // the overlay to follow.
    void set(int step, int n = 0, Variant visits = Variant::array()) {
        avatar->tutorial_state = Variant{{"step", step}, {"n", n}, {"visits", std::move(visits)}};
        avatar->private_sync().tutorial_changed.emit();
        frames(1);
    }
    std::string header() const { return tracker->header_label()->text(); }
    // Empty while the box is hidden, so that a title left over from a closed dialogue cannot
    // satisfy a check.
    std::string title() const { return box->is_shown() ? box->title_label()->text() : std::string(); }

    velmora::engine::ManualClock clock;
    velmora::engine::NodeTree tree{clock};
    // These four point at nodes the tree owns. The tracker's goes stale once the tutorial ends and
    // the node is removed.
    DialogueManager* box = nullptr;
    velmora::engine::Node* scene = nullptr;
    PlayerCharacter* avatar = nullptr;
    TutorialTracker* tracker = nullptr;
};

// SetUp has already called ensure_for once, so this is the second call on the same avatar. The
// count goes by type, which would also catch a duplicate under another name.
TEST_F(Tracker, OnlyAnAvatarStillInTutorialGetsOneTracker) {
    TutorialTracker::ensure_for(*avatar);
    int trackers = 0;
    for (int i = 0; i < avatar->child_count(); ++i)
        trackers += dynamic_cast<TutorialTracker*>(avatar->child(i)) ? 1 : 0;
    EXPECT_EQ(trackers, 1);

    auto other = std::make_unique<PlayerCharacter>("Player");
    other->tutorial_done = true;
    PlayerCharacter* done = scene->add_child(std::move(other));
    frames(1);
    TutorialTracker::ensure_for(*done);
    EXPECT_EQ(done->find_child(TutorialTracker::NODE_NAME), nullptr);
}

// The waits sit on both sides of the two seconds: 1.8 s is too soon and a further 0.4 s makes 2.2.
// After the cancel the same pair is repeated, which shows that the delay starts over in full.
TEST_F(Tracker, TheWelcomeComesAfterTwoSecondsAndACancelledSkipBringsItBack) {
    EXPECT_FALSE(tracker->panel_shown()) << "no panel at the welcome";
    later(1.8);
    EXPECT_FALSE(box->is_shown());
    later(0.4);
    ASSERT_EQ(title(), "Maître Guide");
    box->choose(1);  // "Je connais le jeu : passer"
    frames(1);
    ASSERT_EQ(title(), "Passer le tutoriel ?");
    box->choose(1);  // "Annuler"
    frames(1);
    EXPECT_FALSE(box->is_shown());
    later(1.8);
    EXPECT_FALSE(box->is_shown());
    later(0.4);
    EXPECT_EQ(title(), "Maître Guide") << "the welcome is asked again";
}

TEST_F(Tracker, OnlyForwardStepsAfterTheGuideFlashTheHeader) {
    set(Steps::GO_GUIDE);
    EXPECT_TRUE(tracker->panel_shown());
    EXPECT_EQ(header(), "Tutoriel · étape 1/10") << "leaving the welcome does not flash";
    set(Steps::TALK_GUIDE);
    EXPECT_EQ(header(), "✔ Bravo !");
    // Long enough for the flash to be over and the step's own header to be back.
    later(1.8);
    EXPECT_EQ(header(), "Tutoriel · étape 2/10");
    set(Steps::GO_GUIDE);
    EXPECT_EQ(header(), "Tutoriel · étape 1/10") << "a step backward does not flash";
    EXPECT_EQ(tracker->objective_label()->text(), "Rejoins le Maître Guide");
}

TEST_F(Tracker, ProgressAndHintFollowTheStateAndTheZone) {
    struct Case {
        int step;
        int n;
        std::string zone;
        std::string progress;
        // An empty text here selects Steps::hint as the expected value; it does not mean that the
        // label is blank.
        std::string hint;  // "" when the step's own hint shows
    };
    // n means something different by step: a count out of 3 for HUNT, and whether the spell has
    // been cast for FIGHT. The last two cases put the player in the wrong zone, where the hint
    // tells the way back instead of the step's own advice.
    const Case cases[] = {
        {Steps::HUNT, 2, OLVARIS, "Monstres : 2/3", ""},
        {Steps::FIGHT, 0, OLVARIS, "☐ Lance un sort sur lui", ""},
        {Steps::FIGHT, 1, OLVARIS, "✔ Sort lancé : achève-le !", ""},
        {Steps::HUNT, 1, MORBEL, "Monstres : 1/3", "Retourne à Olvaris pour continuer le tutoriel."},
        {Steps::MORBEL, 0, OLVARIS, "", "Rends-toi à Morbel pour découvrir la ville."},
    };
    for (const Case& c : cases) {
        // The zone goes in before set(), whose signal and frame make the overlay read both.
        avatar->current_zone = c.zone;
        set(c.step, c.n);
        EXPECT_EQ(tracker->progress_label()->text(), c.progress) << c.step << " n " << c.n;
        // A step without progress hides the label instead of leaving an empty line.
        EXPECT_EQ(tracker->progress_label()->is_visible(), !c.progress.empty());
        const std::string hint = c.hint.empty() ? Steps::hint(c.step, false) : c.hint;
        EXPECT_EQ(tracker->hint_label()->text(), hint) << c.step;
    }
}

// Starts with one visit already done, then picks another and completes it, so the note must name
// the new visit and not the one that was there from the start.
TEST_F(Tracker, TheMorbelChecklistMarksDoneVisitsAndAnnouncesNewOnes) {
    avatar->current_zone = MORBEL;
    set(Steps::MORBEL, 0, Variant::array({"travik"}));
    EXPECT_EQ(header(), "Tutoriel · Morbel");
    EXPECT_TRUE(tracker->finish_button()->is_visible_in_tree());
    EXPECT_FALSE(tracker->skip_button()->is_visible());
    // The checklist's buttons are named "Visit_" followed by the visit's key, the same keys that
    // the state's visits array holds.
    auto* travik = dynamic_cast<velmora::engine::UiButton*>(tracker->checklist()->find_child("Visit_travik"));
    auto* bank = dynamic_cast<velmora::engine::UiButton*>(tracker->checklist()->find_child("Visit_banquiere"));
    ASSERT_NE(travik, nullptr);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(travik->text(), "☑ Le Travik");
    EXPECT_TRUE(travik->is_disabled());
    EXPECT_EQ(bank->text(), "☐ La Banquière");
    EXPECT_EQ(tracker->checklist()->child_count(), 5);

    // The picked visit becomes the current one and its line gains an arrow, but its box stays
    // unticked until the state lists it.
    tracker->pick_visit("hdv");
    frames(1);
    EXPECT_EQ(tracker->current_visit_key(), "hdv");
    auto* hdv = dynamic_cast<velmora::engine::UiButton*>(tracker->checklist()->find_child("Visit_hdv"));
    ASSERT_NE(hdv, nullptr);
    EXPECT_EQ(hdv->text(), "☐ L'Hôtel de vente  ➜");

    set(Steps::MORBEL, 0, Variant::array({"travik", "hdv"}));
    EXPECT_TRUE(tracker->note_label()->is_visible());
    // rfind with position 0 can match only at the very start, so this tests the prefix and leaves
    // the rest of the note free.
    EXPECT_EQ(tracker->note_label()->text().rfind("✔ L'Hôtel de vente : ", 0), 0u) << tracker->note_label()->text();
    EXPECT_EQ(tracker->selected_visit(), "") << "a done pick is cleared";
}

// Setting tutorial_done and emitting the signal is all it takes to end the tutorial. The tracker
// pointer must not be used after the frames below, so the checks look the node up by name and read
// the box.
TEST_F(Tracker, TheEndFromMorbelSaysGoodbyeAndTheTrackerGoes) {
    avatar->current_zone = MORBEL;
    set(Steps::MORBEL);
    avatar->tutorial_done = true;
    avatar->private_sync().tutorial_changed.emit();
    frames(2);
    EXPECT_EQ(avatar->find_child(TutorialTracker::NODE_NAME), nullptr);
    EXPECT_EQ(title(), "Maître Guide");
    EXPECT_EQ(box->message_label()->text().rfind("Bravo, tu connais l'essentiel !", 0), 0u);
}

// The candidates are added one at a time: one out of range, one near but owned, then a wild one in
// range. The hunting ground is the target until the last appears.
TEST_F(Tracker, AHuntPointsAtTheNearestWildMonsterElseAtTheHuntingGround) {
    set(Steps::HUNT);
    avatar->set_position({0, 0});
    auto site = std::make_unique<WorldNode>("Site");
    site->add_to_group(velmora::game::TutorialServer::SITE_GROUP);
    auto* ground = site->add_child(std::make_unique<WorldNode>("Chasse"));
    scene->add_child(std::move(site));
    auto far = std::make_unique<WorldNode>("Far");
    // 100 px beyond the 2500 px range, so it must be passed over although it is a wild monster.
    far->set_position({2600, 0});
    far->add_to_group("enemies");
    scene->add_child(std::move(far));
    auto trainer = std::make_unique<WorldNode>("Trainer");
    trainer->set_position({100, 0});
    trainer->add_to_group("enemies");
    // The owner mark is what sets a training monster apart. At 100 px it would be the nearest by
    // far if the mark were ignored.
    trainer->set_meta(velmora::game::TutorialServer::OWNER_META, 1);
    scene->add_child(std::move(trainer));
    frames(1);
    EXPECT_EQ(tracker->pointer()->world_target(), ground) << "beyond 2500 px, and a training monster, do not count";
    auto near = std::make_unique<WorldNode>("Near");
    near->set_position({600, 0});
    near->add_to_group("enemies");
    WorldNode* wild = scene->add_child(std::move(near));
    frames(1);
    EXPECT_EQ(tracker->pointer()->world_target(), wild);
    avatar->current_zone = MORBEL;
    // No frame runs after the zone changes, so the target has to follow the avatar's present zone
    // and not a value kept from the last frame.
    EXPECT_EQ(tracker->pointer()->world_target(), nullptr) << "nothing outside the tutorial zone";
}

// With the tip at the origin, pointing down, at size 10, the head is 6 long and 5.5 wide to either
// side, the shaft 2.2 to either side, and the whole arrow 12.5 long. The points go round the
// outline in order, so swapping two would cross it.
TEST(TutorialPointerGeometry, ArrowsAndEdgeTips) {
    const auto pts = TutorialPointer::arrow_points({0, 0}, {0, 1}, 10);
    // Tip, then the head's wide corners and the shaft's, symmetric about the direction.
    const Vec2 expected[7] = {{0, 0}, {-5.5, -6}, {-2.2, -6}, {-2.2, -12.5}, {2.2, -12.5}, {2.2, -6}, {5.5, -6}};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_NEAR(pts[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(pts[i].y, expected[i].y, 1e-9) << i;
    }
    struct Case {
        Vec2 toward;
        Vec2 tip;
    };
    const Vec2 screen{1280, 720};
    // The tip stays 56 px inside the screen, on the line from its centre (640, 360) toward the
    // target. For the last case that line goes up and left equally: the top limit is met after 360
    // - 56 = 304 px, the left one would take 584, so the tip is at 640 - 304 = 336.
    const Case cases[] = {
        {{5000, 360}, {1224, 360}},  // right, on the centre line
        {{640, -4000}, {640, 56}},   // straight up
        {{-360, -640}, {336, 56}},   // up-left: the top edge is met first
    };
    for (const Case& c : cases) {
        const auto tip = TutorialPointer::edge_tip(screen, c.toward);
        ASSERT_TRUE(tip.has_value());
        EXPECT_NEAR(tip->x, c.tip.x, 1e-6) << c.toward.x << "," << c.toward.y;
        EXPECT_NEAR(tip->y, c.tip.y, 1e-6) << c.toward.x << "," << c.toward.y;
    }
    // A target exactly at the centre gives no direction, so there is no tip at all.
    EXPECT_FALSE(TutorialPointer::edge_tip(screen, screen * 0.5).has_value());
}

}  // namespace
