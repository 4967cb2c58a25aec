// The replay of casts on the peers that see the caster: who is heard, what is dropped, and
// what a replay shows and locks.
#include "caster_fixture.hpp"
#include "engine/net/frame_codec.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/combat/trap.hpp"

namespace velmora::test {
namespace {

using game::SpellType;

// A client's view: the tree's session delivers the server's frames (peer 1) or a forger's.
class CastReplayTest : public CasterTest {
protected:
    CastReplayTest() : session(tree) {}
    void SetUp() override {
        local = unit("Player_2", false, {});
        local->add_to_group("player");
        game::CastWorld::of(local)->force_role(true, false);
    }
    void deliver(FixtureBody* to, int from, std::string_view method, const engine::Variant& args) {
        session.deliver_packet(
            from, engine::FrameCodec::encode(engine::MultiplayerSession::frame_path(to->caster), method, args));
    }
    static engine::Variant point(double x, double y) { return engine::Variant::array({x, y}); }

    engine::MultiplayerSession session;
    FixtureBody* local = nullptr;
};

TEST_F(CastReplayTest, CastsAreReplayedFromTheServerInTheLocalZoneOnly) {
    FixtureBody* other = unit("Player_3", false, {});
    other->animation_length = 0.5;
    other->caster->spells = {spell()};
    FixtureBody* elsewhere = unit("Player_4", false, {}, 1000.0, "Scenes/zone/b");
    elsewhere->caster->spells = {spell()};
    local->caster->spells = {spell()};
    const engine::Variant args = engine::Variant::array({0, point(100.0, 0.0), point(0.0, 0.0), ""});
    deliver(other, 7, "_network_cast", args);      // a forger
    deliver(elsewhere, 1, "_network_cast", args);  // another zone
    deliver(local, 1, "_network_cast", args);      // the owner predicted it
    EXPECT_TRUE(other->animations.empty());
    EXPECT_TRUE(elsewhere->animations.empty());
    EXPECT_TRUE(local->animations.empty());
    deliver(other, 1, "_network_cast", args);
    EXPECT_EQ(other->animations.size(), 1u);
    EXPECT_EQ(other->facing, 0);
    // A replay has no game effect: no cooldown, no mana.
    EXPECT_EQ(other->caster->cooldown_left(0), 0.0);
    EXPECT_EQ(other->stats->mana, 1000.0);
}

TEST_F(CastReplayTest, NewerReplayKeepsItsCastPose) {
    FixtureBody* other = unit("Player_3", false, {});
    other->animation_length = 0.5;
    other->caster->spells = {spell()};
    other->caster->play_remote_cast(0, {50.0, 0.0});
    run(0.3);
    other->caster->play_remote_cast(0, {50.0, 0.0});
    run(0.3);  // the first lock's timer has run out
    EXPECT_EQ(other->lock, 0.5);
    run(0.3);
    EXPECT_EQ(other->lock, 0.0);
}

TEST_F(CastReplayTest, DrawWithAFaceOutOfRangeIsDroppedWhole) {
    auto draw = spell(SpellType::DAMAGE, 0.0, "Spells/test/tirage");
    draw->tirage = {spell(SpellType::DAMAGE, 0.0, "Spells/test/a"), spell(SpellType::DAMAGE, 0.0, "Spells/test/b")};
    std::vector<std::string> labels;
    local->caster->floating_label.connect([&](std::string text, engine::Color) { labels.push_back(text); });
    // Straight to the replay: the message's own checks are what is under test next.
    local->caster->play_remote_tirage(draw, {0, 0}, {});
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_NE(labels[0].find("×2 !"), std::string::npos);
    // A path outside the spell folder, or a face index equal to the face count, shows nothing.
    deliver(local, 1, "_network_tirage",
            engine::Variant::array({"../secret", engine::Variant::array({0}), point(0, 0), point(0, 0)}));
    deliver(local, 1, "_network_tirage",
            engine::Variant::array(
                {"Spells/Class/Brask/frappe_du_colosse", engine::Variant::array({0, 2}), point(0, 0), point(0, 0)}));
    EXPECT_EQ(labels.size(), 1u);
}

TEST_F(CastReplayTest, TrapMessagesShowAndRemoveDisplayCopies) {
    FixtureBody* other = unit("Player_3", false, {});
    const std::string path = "Spells/Class/Brask/frappe_du_colosse";
    deliver(other, 1, "_network_trap_placed", engine::Variant::array({4, path, point(10, 10), "Scenes/zone/b"}));
    deliver(other, 9, "_network_trap_placed", engine::Variant::array({5, path, point(10, 10), "Scenes/zone/a"}));
    auto traps = [&] {
        int n = 0;
        for (int i = 0; i < tree.root()->child_count(); ++i)
            if (auto* t = dynamic_cast<game::Trap*>(tree.root()->child(i)); t && !t->is_queued_for_deletion()) {
                EXPECT_TRUE(t->visual_only);
                ++n;
            }
        return n;
    };
    EXPECT_EQ(traps(), 0);
    deliver(other, 1, "_network_trap_placed", engine::Variant::array({6, path, point(10, 10), "Scenes/zone/a"}));
    EXPECT_EQ(traps(), 1);
    deliver(other, 1, "_network_trap_gone", engine::Variant::array({99, true}));
    EXPECT_EQ(traps(), 1);
    deliver(other, 1, "_network_trap_gone", engine::Variant::array({6, false}));
    EXPECT_EQ(traps(), 0);
}

TEST_F(CastReplayTest, EchoesGetTheZoneTestOfCasts) {
    FixtureBody* other = unit("Player_3", false, {});
    FixtureBody* elsewhere = unit("Player_4", false, {}, 1000.0, "Scenes/zone/b");
    other->animation_length = elsewhere->animation_length = 1.0;
    int effects = 0;
    game::SpellData::set_sound_player([&](const std::string&, engine::Vec2, double) { ++effects; });
    const engine::Variant args =
        engine::Variant::array({"Spells/Class/Brask/onde_de_choc", "", point(10.0, 0.0), point(0.0, 0.0)});
    deliver(elsewhere, 1, "_network_echo", args);
    EXPECT_EQ(effects, 0);
    deliver(other, 1, "_network_echo", args);
    EXPECT_EQ(effects, 1);  // its impact sound
    game::SpellData::set_sound_player(nullptr);
}

}  // namespace
}  // namespace velmora::test
