// Floating numbers and overhead bars: what a hit, a heal or a mana gain shows above a unit,
// where and for how long, who shows it, and what the two bars draw.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/recording_canvas.hpp"
#include "game/combat/character_stats.hpp"
#include "game/monster/monster.hpp"
#include "game/overhead/floating_text.hpp"
#include "game/overhead/status_bars.hpp"
#include "game/overhead/unit_overlays.hpp"
#include "support/item_test_data.hpp"
#include "support/loopback_game.hpp"

using namespace velmora;
using game::CharacterStats;
using game::FloatingText;
using game::StatusBars;
using game::UnitOverlays;

namespace {

// Also the default zone of add_unit, so a test names a zone only when the zone matters to it.
constexpr const char* ZONE = "Scenes/zone/olvaris";
// Forty frames of this length make one second, which is how the frame counts in the lifetime tests
// turn into seconds.
constexpr double FRAME = 0.025;

// Looks only at direct children of the root, because that is where a number hangs even when its
// unit sits deeper in the tree. The result is in child order, so the first text shown is at index
// 0. A text already queued for deletion is left out, as it may stay in the tree for a while after
// its end.
std::vector<FloatingText*> texts_in(engine::NodeTree& tree) {
    std::vector<FloatingText*> out;
    for (int i = 0; i < tree.root()->child_count(); ++i)
        if (auto* t = dynamic_cast<FloatingText*>(tree.root()->child(i)))
            if (!t->is_queued_for_deletion()) out.push_back(t);
    return out;
}

// Both pointers are borrowed: the tree owns the body and the body owns the statistics, so a Unit
// is usable only while the body exists.
struct Unit {
    game::Monster* body = nullptr;
    CharacterStats* stats = nullptr;
};

Unit add_unit(engine::Node* parent, engine::Vec2 at, const std::string& zone = ZONE) {
    auto body = std::make_unique<game::Monster>("Monster_1");
    body->set_position(at);
    body->current_zone = zone;
    Unit u;
    // The statistics go in before the body enters the tree, so whatever reacts to the entry finds
    // a complete unit. With an installed UnitOverlays, the order of these two calls matters.
    u.stats = body->add_child(std::make_unique<CharacterStats>());
    u.body = parent->add_child(std::move(body));
    return u;
}

// Lines drawn by the bars, with the length and colour of each.
struct Line {
    double length;
    double y;
    engine::Color color;
};
// Draws once into a recording canvas and keeps the triangle calls in drawing order. The width of a
// call's rectangle is the bar's length and the rectangle's centre gives its height. The bars need
// no tree or unit for this.
std::vector<Line> drawn_lines(StatusBars& bars) {
    engine::RecordingCanvas canvas;
    bars.draw(canvas);
    std::vector<Line> out;
    for (const auto& c : canvas.calls())
        if (c.kind == engine::RecordingCanvas::Kind::Triangles)
            out.push_back({c.rect.size.x, c.rect.center().y, c.color});
    return out;
}

}  // namespace

TEST(FloatingText, NumbersAreRoundedHalfAwayFromZero) {
    // A half moves away from zero on both sides: 12.5 gives 13 and -2.5 gives -3, while 7.49 stays
    // at 7. A huge value is held at a ceiling instead of being written out in full, and a value
    // that is not finite reads as 0.
    struct Case {
        double value;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {{12.5, "13"}, {0.4, "0"}, {7.49, "7"}, {-2.5, "-3"}, {1e300, "9000000000000000"},
                          {std::numeric_limits<double>::quiet_NaN(), "0"},
                          {std::numeric_limits<double>::infinity(), "0"}};
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(FloatingText::number_text(c.value), c.text) << c.value;
}

TEST(FloatingText, HitsHealsAndManaFloatAboveTheUnitInTheirColours) {
    engine::ManualClock clock;
    engine::NodeTree tree(clock);
    // A client's overlays show a unit's numbers from the moment it enters the tree.
    UnitOverlays::install(tree);
    Unit u = add_unit(tree.root(), {100, 200});

    u.stats->take_damage(12.5);
    u.stats->heal(7.49);
    u.stats->restore_mana(3.0);
    // No frame has run since the three calls, so each number must be made inside the call that
    // caused it. They stand in the order of those calls: damage, heal, mana.
    auto texts = texts_in(tree);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->text(), "13");
    EXPECT_TRUE(texts[0]->colour().is_near(CharacterStats::DAMAGE_COLOR));
    // The number starts 50 above the unit: 200 - 50 = 150, with x unchanged.
    EXPECT_EQ(texts[0]->position(), engine::Vec2(100, 150));
    EXPECT_EQ(texts[1]->text(), "7");
    EXPECT_TRUE(texts[1]->colour().is_near(CharacterStats::HEAL_COLOR));
    EXPECT_EQ(texts[2]->text(), "3");
    EXPECT_TRUE(texts[2]->colour().is_near(CharacterStats::MANA_COLOR));
    EXPECT_EQ(texts[0]->outline_size(), 0);

    // Drawn centred on its point, in its colour.
    engine::RecordingCanvas canvas;
    texts[0]->draw(canvas);
    ASSERT_EQ(canvas.texts(), std::vector<std::string>{"13"});
    // Drawing is in the node's own coordinates, so the centre is at 0 and not at the unit's x of
    // 100.
    EXPECT_NEAR(canvas.calls()[0].rect.center().x, 0.0, 1e-9);
}

TEST(FloatingText, ANumberLivesOneSecondAfterItsFirstFrameAndFadesOut) {
    engine::ManualClock clock;
    engine::NodeTree tree(clock);
    // No overlays are installed here, so the only number in the tree is the one the test asks for
    // itself.
    Unit u = add_unit(tree.root(), {0, 0});
    FloatingText* text = FloatingText::show_number(*u.stats, 5, CharacterStats::DAMAGE_COLOR);
    ASSERT_NE(text, nullptr);
    // The text frees itself at the end of its life, after which the raw pointer must not be
    // touched. The reference can still be asked whether the node exists, so the last checks go
    // through it.
    engine::NodeRef<FloatingText> ref(text);

    tree.process_frame(FRAME);  // the frame it waits
    // Twenty frames are 0.5 s, and the number is still fully opaque. The fade must therefore begin
    // later, but before the 0.85 s reached by the next loop.
    for (int i = 0; i < 20; ++i) tree.process_frame(FRAME);
    EXPECT_DOUBLE_EQ(text->opacity(), 1.0);
    EXPECT_DOUBLE_EQ(text->modulate().a, 1.0);
    for (int i = 0; i < 14; ++i) tree.process_frame(FRAME);  // 0.85 s
    EXPECT_LT(text->opacity(), 1.0);
    EXPECT_GT(text->opacity(), 0.0);
    EXPECT_DOUBLE_EQ(text->modulate().a, text->opacity());
    for (int i = 0; i < 4; ++i) tree.process_frame(FRAME);  // 0.95 s
    EXPECT_TRUE(ref.valid());
    // 20 + 14 + 4 + 4 = 42 frames, or 1.05 s after the waiting frame, just past the one second of
    // life.
    for (int i = 0; i < 4; ++i) tree.process_frame(FRAME);
    EXPECT_FALSE(ref.valid());
}

TEST(FloatingText, ALabelSitsLeftAndAboveWithAnOutlineAndLasts1_6Seconds) {
    engine::ManualClock clock;
    engine::NodeTree tree(clock);
    Unit u = add_unit(tree.root(), {100, 200});
    const engine::Color gold{1.0, 0.85, 0.3};
    FloatingText* label = FloatingText::show_floating_label(*u.stats, "Feu  Feu ×2 !", gold);
    ASSERT_NE(label, nullptr);
    engine::NodeRef<FloatingText> ref(label);
    EXPECT_EQ(label->text(), "Feu  Feu ×2 !");
    // The label is placed 40 to the left of the unit and 72 above it: (100 - 40, 200 - 72).
    EXPECT_EQ(label->position(), engine::Vec2(60, 128));
    EXPECT_EQ(label->outline_size(), FloatingText::LABEL_OUTLINE_SIZE);
    EXPECT_DOUBLE_EQ(label->lifetime(), 1.6);
    engine::RecordingCanvas canvas;
    label->draw(canvas);
    ASSERT_EQ(canvas.calls().size(), 1u);
    // The literal pins the drawn width, whereas the check against LABEL_OUTLINE_SIZE above would
    // follow a change of the constant.
    EXPECT_EQ(canvas.calls()[0].style.outline_size, 4);
    EXPECT_TRUE(canvas.calls()[0].style.outline_color.is_near(FloatingText::LABEL_OUTLINE_COLOR));

    tree.process_frame(FRAME);
    for (int i = 0; i < 60; ++i) tree.process_frame(FRAME);  // 1.5 s
    EXPECT_TRUE(ref.valid());
    // 66 frames are 1.65 s, the first check beyond the lifetime of 1.6 s. As with numbers, the
    // frame before the first loop is not counted.
    for (int i = 0; i < 6; ++i) tree.process_frame(FRAME);
    EXPECT_FALSE(ref.valid());
}

TEST(FloatingText, NothingForAUnitWithoutAPosition) {
    engine::ManualClock clock;
    engine::NodeTree tree(clock);
    // A plain Node has no place in the world, so there is nowhere to put a number. The call
    // answers null and adds nothing to the root, and callers have to accept that null.
    auto* holder = tree.root()->add_child(std::make_unique<engine::Node>("Holder"));
    auto* stats = holder->add_child(std::make_unique<CharacterStats>());
    EXPECT_EQ(FloatingText::show_number(*stats, 4, CharacterStats::DAMAGE_COLOR), nullptr);
    EXPECT_TRUE(texts_in(tree).empty());
}

namespace {

// Joins a dedicated server and one client in the same process, since the rules on who shows a
// number depend on the role of the peer and on its local avatar.
class FloatingTextOnline : public ::testing::Test {
protected:
    void SetUp() override {
        server = add({"--test-client", "--port=47912"});
        // The hook is replaced before hosting starts, so the server needs no real world scene.
        server->manager->hooks().load_world = [] { return 0; };
        ASSERT_EQ(server->manager->host_dedicated_server(), 0);
        client = add({"--test-client"});
        ASSERT_EQ(client->manager->join_game("ws://localhost:47912"), 0);
        // Joining is not finished when join_game returns. Both ends are pumped for a few frames so
        // that each can read what the other sent, and only then is the client expected to be
        // active.
        velmora::testing::pump(clock, {server, client}, 3);
        ASSERT_TRUE(client->manager->is_active());
    }
    // Each peer is held by its own unique_ptr, so the returned pointer stays good when the vector
    // grows for the next peer.
    velmora::testing::GamePeer* add(std::vector<std::string> args) {
        peers.push_back(std::make_unique<velmora::testing::GamePeer>(clock, factory, std::move(args)));
        return peers.back().get();
    }

    // Members are destroyed in reverse order, so the peers go first, then the factory, the network
    // and the clock they were built on, and the user folder last. Keep peers declared below all of
    // these.
    test::FixtureUserDir user_dir;
    engine::ManualClock clock;
    engine::LoopbackNetwork network;
    velmora::testing::LoopbackFactory factory{network};
    std::vector<std::unique_ptr<velmora::testing::GamePeer>> peers;
    velmora::testing::GamePeer* server = nullptr;
    velmora::testing::GamePeer* client = nullptr;
};

}  // namespace

TEST_F(FloatingTextOnline, ShownOnlyForUnitsInTheLocalAvatarsZoneAndNeverOnTheServer) {
    // Any world node with a zone will do as the local avatar, so a monster takes the part.
    auto avatar = std::make_unique<game::Monster>("Player_x");
    avatar->current_zone = ZONE;
    client->manager->local_player = client->tree.root()->add_child(std::move(avatar));

    Unit here = add_unit(client->manager->monsters_root, {0, 0}, ZONE);
    // Both units stand at the same point, so the zone alone decides which of them gets a number.
    Unit there = add_unit(client->manager->monsters_root, {0, 0}, "Scenes/zone/grotte_varth");
    EXPECT_NE(FloatingText::show_number(*here.stats, 3, CharacterStats::DAMAGE_COLOR), nullptr);
    EXPECT_EQ(FloatingText::show_number(*there.stats, 3, CharacterStats::DAMAGE_COLOR), nullptr);
    EXPECT_EQ(FloatingText::show_floating_label(*there.stats, "x", CharacterStats::DAMAGE_COLOR), nullptr);
    // The unit is under monsters_root, yet its number is found directly under the root.
    EXPECT_EQ(texts_in(client->tree).size(), 1u);

    // The zone is the same one that worked on the client, so the null results below come from the
    // server's side and not from the unit's zone.
    Unit on_server = add_unit(server->manager->monsters_root, {0, 0}, ZONE);
    EXPECT_TRUE(server->manager->is_dedicated_server);
    EXPECT_EQ(FloatingText::show_number(*on_server.stats, 3, CharacterStats::DAMAGE_COLOR), nullptr);
    EXPECT_TRUE(texts_in(server->tree).empty());
    EXPECT_EQ(StatusBars::attach(*on_server.stats), nullptr);
    EXPECT_NE(StatusBars::attach(*here.stats), nullptr);
}

// --- overhead bars ---------------------------------------------------------------------

TEST(StatusBars, RatiosAreClampedAndBarsShowOnlyWhileHurt) {
    // A negative red length means the bars must be hidden, and blue is then not looked at. Zero
    // means the bars are shown but that one has no length.
    struct Case {
        double vitality, max_vitality, mana, max_mana;
        double red, blue;  // drawn lengths; negative: nothing drawn
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A full bar is 30 long: 75/100 gives 22.5 and 20/100 gives 6. Mana of 300/100 is held at a
    // ratio of 1, so it draws 30 and not 90, and a vitality of -5 is held at 0.
    const Case cases[] = {
        {75, 100, 20, 100, 22.5, 6.0},  {100, 100, 20, 100, -1, -1},  // full vitality: no bar, whatever the mana
        {0, 0, 0, 0, -1, -1},                                         // a maximum of 0 is never above the vitality
        {-5, 100, 300, 100, 0.0, 30.0},                               // below 0 and above the maximum stay in range
        {50, 100, 10, 0, 15.0, 0.0},                                  // no mana pool: an empty mana bar
        {nan, 100, nan, 100, -1, -1},                                 // a broken figure hides the bars
        {10, nan, 10, 100, -1, -1},
    };
    for (const Case& c : cases) {
        StatusBars bars;
        bars.update_vitality(c.vitality, c.max_vitality);
        bars.update_mana(c.mana, c.max_mana);
        // The ratios are checked before the hidden cases leave the loop, so they must stay in
        // range even when nothing is drawn, NaN included.
        EXPECT_GE(bars.vitality_ratio, 0.0);
        EXPECT_LE(bars.vitality_ratio, 1.0);
        EXPECT_GE(bars.mana_ratio, 0.0);
        EXPECT_LE(bars.mana_ratio, 1.0);
        auto lines = drawn_lines(bars);
        if (c.red < 0) {
            EXPECT_FALSE(bars.visible_bars) << c.vitality << "/" << c.max_vitality;
            EXPECT_TRUE(lines.empty());
            continue;
        }
        EXPECT_TRUE(bars.visible_bars);
        // A bar of length 0 draws nothing; the others come red first, then blue below.
        std::vector<Line> expected;
        if (c.red > 0) expected.push_back({c.red, 0.0, StatusBars::VITALITY_COLOR});
        if (c.blue > 0) expected.push_back({c.blue, 5.0, StatusBars::MANA_BAR_COLOR});
        // Stops the test here on a mismatch, as the loop below indexes both lists together.
        ASSERT_EQ(lines.size(), expected.size()) << c.vitality << " " << c.mana;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NEAR(lines[i].length, expected[i].length, 1e-9);
            EXPECT_NEAR(lines[i].y, expected[i].y, 1e-9);
            EXPECT_TRUE(lines[i].color.is_near(expected[i].color));
        }
    }
}

TEST(StatusBars, AttachedBarsFollowTheUnitsVitals) {
    engine::ManualClock clock;
    engine::NodeTree tree(clock);
    UnitOverlays::install(tree);
    Unit u = add_unit(tree.root(), {10, 10});
    // The overlays give the unit its bars at the end of the frame it enters in.
    EXPECT_EQ(u.body->find_child(StatusBars::NODE_NAME), nullptr);
    tree.process_frame(0.025);
    auto* bars = dynamic_cast<StatusBars*>(u.body->find_child(StatusBars::NODE_NAME));
    ASSERT_NE(bars, nullptr);
    // Attaching again returns the existing bars, so a repeated call does not stack a second pair
    // on the unit.
    EXPECT_EQ(StatusBars::attach(*u.stats), bars);
    EXPECT_EQ(bars->position(), engine::Vec2(0, -55));
    EXPECT_FALSE(bars->visible_bars);

    // The checks follow each call without a frame between them, so the bars must take the new
    // figures at once. 25 lost out of 100 leaves 0.75.
    u.stats->take_damage(25);
    EXPECT_TRUE(bars->visible_bars);
    EXPECT_DOUBLE_EQ(bars->vitality_ratio, 0.75);
    u.stats->spend_mana(80);
    EXPECT_NEAR(bars->mana_ratio, 0.2, 1e-9);
    // Only 25 is missing, so a heal of 50 stops at the maximum. The ratio is back to 1 and the
    // bars hide again.
    u.stats->heal(50);
    EXPECT_FALSE(bars->visible_bars);
    EXPECT_DOUBLE_EQ(bars->vitality_ratio, 1.0);

    // A maximum lowered below nothing by maluses still divides by at least 1.
    u.stats->max_vitality = -40;
    // The hit makes the bars work out their ratio with the new maximum, which is the figure under
    // test.
    u.stats->take_damage(0.5);
    EXPECT_GE(bars->vitality_ratio, 0.0);
    EXPECT_LE(bars->vitality_ratio, 1.0);
}

// --- who dresses units -------------------------------------------------------------------

TEST(UnitOverlays, WithoutThemAUnitFightsAndNothingIsDrawn) {
    // The dedicated server's tree: combat runs, no display node is ever made.
    engine::ManualClock clock;
    engine::NodeTree tree(clock);
    Unit u = add_unit(tree.root(), {10, 10});
    tree.process_frame(FRAME);
    u.stats->take_damage(25);
    u.stats->heal(5);
    // 100 - 25 + 5 = 80: the combat figures do not depend on any overlay.
    EXPECT_DOUBLE_EQ(u.stats->vitality, 80.0);
    tree.process_frame(FRAME);
    EXPECT_TRUE(texts_in(tree).empty());
    EXPECT_EQ(u.body->find_child(StatusBars::NODE_NAME), nullptr);
}

TEST(UnitOverlays, AUnitMovedToAnotherBranchKeepsOneSetOfOverlays) {
    engine::ManualClock clock;
    engine::NodeTree tree(clock);
    // Installing twice on one tree gives back the same object, so each later event is handled
    // once.
    EXPECT_EQ(UnitOverlays::install(tree), UnitOverlays::install(tree));
    auto* zone_a = tree.root()->add_child(std::make_unique<engine::Node>("ZoneA"));
    auto* zone_b = tree.root()->add_child(std::make_unique<engine::Node>("ZoneB"));
    Unit u = add_unit(zone_a, {10, 10});
    tree.process_frame(FRAME);
    // remove_child hands over ownership and add_child takes it, so the same body leaves the tree
    // and enters it again with its bars still attached. That second entry is what could dress it
    // twice.
    zone_b->add_child(zone_a->remove_child(u.body));
    tree.process_frame(FRAME);

    u.stats->take_damage(10);
    // A unit listened to twice would show two numbers for this single hit.
    EXPECT_EQ(texts_in(tree).size(), 1u);
    int bars = 0;
    // Counts by type over all the children, because a lookup by name returns one node and would
    // not reveal a second pair of bars.
    for (int i = 0; i < u.body->child_count(); ++i) bars += dynamic_cast<StatusBars*>(u.body->child(i)) ? 1 : 0;
    EXPECT_EQ(bars, 1);
}
