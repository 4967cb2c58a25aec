// Spell visuals by side: whose effects count as "self", "allies" or "enemies", and the
// opacity the player's settings give each side, applied again when they change.
#include "caster_fixture.hpp"
#include "game/combat/effect_opacity.hpp"

namespace velmora::test {
namespace {

using game::EffectOpacity;

class EffectOpacityTest : public CasterTest {
protected:
    void TearDown() override { EffectOpacity::set_opacity_source(nullptr); }
};

TEST_F(EffectOpacityTest, SidesAndTheirOpacityFollowTheSettings) {
    FixtureBody* me = caster_at();
    me->add_to_group("player");
    FixtureBody* friend_ = unit("Ami", false, {});
    FixtureBody* monster = dummy({});
    EXPECT_EQ(EffectOpacity::side_of(me), "self");
    EXPECT_EQ(EffectOpacity::side_of(friend_), "allies");
    EXPECT_EQ(EffectOpacity::side_of(monster), "enemies");
    EXPECT_EQ(EffectOpacity::side_of(nullptr), "enemies");

    double enemies = 0.25;
    EffectOpacity::set_opacity_source([&](std::string_view side) { return side == "enemies" ? enemies : 1.0; });
    auto* mine = tree.root()->add_child(std::make_unique<engine::WorldNode>("Mine"));
    auto* theirs = tree.root()->add_child(std::make_unique<engine::WorldNode>("Theirs"));
    EffectOpacity::apply(mine, me);
    EffectOpacity::apply(theirs, monster);
    EXPECT_EQ(mine->modulate().a, 1.0);
    EXPECT_EQ(theirs->modulate().a, 0.25);
    // A change reaches the visuals already on screen.
    enemies = 0.6;
    EffectOpacity::refresh_all(tree);
    EXPECT_EQ(theirs->modulate().a, 0.6);
    EXPECT_EQ(mine->modulate().a, 1.0);
}

TEST_F(EffectOpacityTest, WithoutSettingsEverySideIsOpaque) {
    FixtureBody* monster = dummy({});
    auto* fx = tree.root()->add_child(std::make_unique<engine::WorldNode>("Fx"));
    EffectOpacity::apply(fx, monster);
    EXPECT_EQ(fx->modulate().a, 1.0);
    EXPECT_EQ(fx->get_meta(EffectOpacity::SIDE_META), "enemies");
}

}  // namespace
}  // namespace velmora::test
