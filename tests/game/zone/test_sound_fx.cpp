// One-shot sounds: nothing where nothing is heard, at most 24 at once, and each player leaves
// the count exactly once whether its sound ends or its scene goes first.
#include <gtest/gtest.h>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "game/data/character_sound_profile.hpp"
#include "game/zone/sound_fx.hpp"
#include "support/item_test_data.hpp"

using velmora::game::CharacterSoundProfile;
using velmora::game::SoundFX;

namespace {

// Counts the sounds in play around a burst, a few frame steps and freed scenes, and checks the
// bounds that a character's sound profile puts on its figures. The audible predicate is shared
// state, so the fixture swaps in one that says yes and puts the old one back afterwards. Counts
// are compared with the value found at the start, not with zero. The profile test reads a data
// file that it writes itself.
class SoundFXTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = SoundFX::audible();
        SoundFX::audible() = [] { return true; };
    }
    void TearDown() override { SoundFX::audible() = saved; }
    std::function<bool()> saved;
};

TEST_F(SoundFXTest, AtMostTwentyFourAndEachLeavesTheCountOnce) {
    velmora::engine::ManualClock clock;
    velmora::engine::NodeTree tree(clock);
    auto* scene = tree.root()->add_child(std::make_unique<velmora::engine::Node>("Zone"));
    const int before = SoundFX::playing_count();
    EXPECT_FALSE(SoundFX::play_global(scene, ""));
    // Thirty requests without a frame between them go past the cap of 24, so six of them must add
    // nothing to the count.
    for (int i = 0; i < 30; ++i) SoundFX::play_at(scene, "Resources/Audio/coup.ogg", {10.0 * i, 0.0}, 0.0, 0.1);
    EXPECT_EQ(SoundFX::playing_count(), before + SoundFX::MAX_CONCURRENT);
    // Without a device the sounds end at the next frame; the zone freed then counts nothing twice.
    tree.process_frame(0.025);
    tree.process_frame(0.025);
    // The scene goes after its sounds have ended: a sound that left the count a second time here
    // would bring it below the starting value.
    scene->delete_later();
    tree.process_frame(0.025);
    EXPECT_EQ(SoundFX::playing_count(), before);

    auto* next = tree.root()->add_child(std::make_unique<velmora::engine::Node>("NextZone"));
    ASSERT_TRUE(SoundFX::play_global(next, "Resources/Audio/coup.ogg"));
    // No frame runs between the start of the sound and this request, so the sound is still counted
    // when its scene is let go.
    next->delete_later();
    tree.process_frame(0.025);
    EXPECT_EQ(SoundFX::playing_count(), before);

    SoundFX::audible() = [] { return false; };
    auto* silent = tree.root()->add_child(std::make_unique<velmora::engine::Node>("Server"));
    EXPECT_FALSE(SoundFX::play_global(silent, "Resources/Audio/coup.ogg"));
    // A refused sound must not leave a player node behind under the scene.
    EXPECT_EQ(silent->child_count(), 0);
}

TEST(CharacterSoundProfile, FiguresStayInRangeAndOddIdsNameNoFile) {
    velmora::test::FixtureDataRoot data;
    data.write("Resources/Audio/CharacterSounds/brask_male",
               velmora::engine::Variant{{"resource_type", "CharacterSoundProfile"},
                                        {"hurt_sounds", {"Resources/Audio/a.wav", "", "Resources/Audio/b.wav"}},
                                        {"death_sound", "Resources/Audio/mort.wav"},
                                        {"volume_db", 90.0},
                                        {"pitch_variation", -1.0},
                                        {"hurt_min_interval", 1.5}});
    auto profile = CharacterSoundProfile::for_character("brask", "male", data.cache);
    ASSERT_TRUE(profile);
    // Of the three entries the blank one is dropped, which is why the draws below can expect a
    // path that is not empty.
    EXPECT_EQ(profile->hurt_sounds.size(), 2u);
    // 90 is brought down to the ceiling of 12 and the pitch variation of -1 up to 0, while the
    // interval of 1.5 passes unchanged.
    EXPECT_DOUBLE_EQ(profile->volume_db, 12.0);
    EXPECT_DOUBLE_EQ(profile->pitch_variation, 0.0);
    EXPECT_DOUBLE_EQ(profile->hurt_min_interval, 1.5);
    velmora::engine::Random rng(7);
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(profile->pick_hurt_sound(rng)->empty());
    EXPECT_FALSE(CharacterSoundProfile::for_character("brask", "inconnu", data.cache));
    EXPECT_FALSE(CharacterSoundProfile::for_character("../brask", "male", data.cache));
}

}  // namespace
