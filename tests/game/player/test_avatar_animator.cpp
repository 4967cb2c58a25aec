// Facing, animation choice with mirroring and offsets, animation lengths, the hat body swap
// and the accessories pinned in front of or behind the body.
#include <cmath>
#include <limits>

#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/platform/platform.hpp"
#include "game/data/class_table.hpp"
#include "game/data/item_data.hpp"
#include "game/player/player_inventory.hpp"
#include "game/player/swf_accessory_visual.hpp"
#include "tests/game/player/avatar_fixture.hpp"

using namespace velmora;
using avatar_test::AvatarWorld;
using engine::SpriteFrameSet;
using engine::Variant;
using engine::Vec2;
using game::AvatarAnimator;

namespace {

constexpr double PI = 3.14159265358979323846;

// Each prefix gets five facings and no western one, since the animator plays the west by mirroring
// the east. Five frames at 10 fps last 0.5 s, the length that the cast check further down expects.
std::shared_ptr<SpriteFrameSet> frames(const std::vector<std::string>& prefixes, const std::string& texture) {
    auto set = std::make_shared<SpriteFrameSet>();
    for (const auto& prefix : prefixes)
        for (const char* suffix : {"e", "se", "s", "ne", "n"}) {
            SpriteFrameSet::Animation a;
            a.name = prefix + "_" + suffix;
            a.fps = 10;
            for (int i = 0; i < 5; ++i) a.frames.push_back({texture, engine::Rect(i * 64.0, 0, 64, 80), 1.0});
            set->put(a);
        }
    return set;
}

// The body starts on a plain set with idle, walk and cast. Tests change the look through look()
// and wear(), then read the result from the body sprite.
struct AnimatorWorld : AvatarWorld {
    engine::AnimatedSpriteNode* body = nullptr;
    void SetUp() override {
        AvatarWorld::SetUp();
        body = avatar->body_sprite();
        body->set_frames(frames({"idle", "walk", "cast"}, "Art/plain.png"));
        // The animator must hold the same set as the sprite: it is what the body returns to when
        // the last hat comes off, and the test compares the two pointers.
        avatar->animator().body_frames = body->frames();
    }
    AvatarAnimator& look() { return avatar->animator(); }

    // Anchors with a cape behind and a shield in front on every frame, the hat hidden on
    // frame 2 of "walk_s"; drawings for each slot.
    void add_accessories() {
        // The "hidden" key is written just for a hidden frame, so the other entries also exercise
        // an anchor that lacks it.
        auto entry = [](bool front, bool hidden = false) {
            Variant e = {{"t", Variant::array({1, 0, 0, 1, 32, 10})}, {"dir", "s"}, {"front", front}};
            if (hidden) e["hidden"] = true;
            return e;
        };
        Variant hat = Variant::array(), cape = Variant::array(), shield = Variant::array();
        for (int i = 0; i < 5; ++i) {
            hat.push_back(entry(true, i == 2));
            cape.push_back(entry(false));
            shield.push_back(entry(true));
        }
        std::string error;
        // Only "walk_s" has tracks, so a test of accessories must first play "walk" with facing 2.
        look().accessory_anchors = game::AccessoryAnchors::from_variant(
            {{"tracks", {{"walk_s", {{"hat", hat}, {"cape", cape}, {"shield", shield}}}}}}, error);
        auto& cache = engine::ResourceCache::shared();
        for (const char* slot : {"hat", "cape", "shield"}) {
            // The origin (4, 6) comes back negated as the sprite's offset, (-4, -6), in the cape
            // check.
            auto visual = game::SwfAccessoryVisual::from_variant(
                {{"textures", {{"s", std::string("Art/") + slot + ".png"}}}, {"origin", Variant::array({4, 6})}},
                error);
            // The drawing goes into the shared cache under the very path that wear() is given, so
            // the lookup needs no file on disk.
            cache.replace<game::SwfAccessoryVisual>(std::string("Items/visuals/") + slot + ".json", visual);
        }
    }
    // Writes the slot straight into the map, past the inventory's own equip call, so no level or
    // bag is needed. The map tells nobody of the change, hence the explicit visual update; taking
    // an item off by erase() needs the same call.
    void wear(const std::string& slot, const std::string& visual) {
        game::ItemData item;
        item.swf_visual = visual;
        avatar->inventory().equipped[slot] = item;
        avatar->_update_equip_visual(slot);
    }
};

}  // namespace

// Indices step by 45 degrees from east at 0, with y pointing down, so south is 2 and north is 6.
// The second argument is the current facing, returned when the vector gives no direction.
TEST(AvatarFacing, AnglesBecomeTheNearestOfEightDirections) {
    struct Case {
        Vec2 v;
        int index;
    };
    auto at = [](double deg) { return Vec2(std::cos(deg * PI / 180), std::sin(deg * PI / 180)); };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The border between 0 and 1 lies at 22.5 degrees, hence 22 and 23. West is tried with both
    // signs of zero because atan2 gives +180 degrees for one and -180 for the other, and both must
    // come out as 4. The zero vector keeps the 3 passed in.
    for (const Case& c : {Case{at(22), 0}, Case{at(23), 1}, Case{{0, -1}, 6}, Case{{-1, 0}, 4}, Case{{-1, -0.0}, 4},
                          Case{{0, 1}, 2}, Case{at(-135), 5}, Case{{0, 0}, 3}})
        EXPECT_EQ(AvatarAnimator::direction_index(c.v, 3), c.index) << c.v.x << "," << c.v.y;
    // Rounding a NaN is undefined: a broken vector keeps the facing.
    EXPECT_EQ(AvatarAnimator::direction_index({nan, 1}, 3), 3);
    // The angle of this vector alone would be 0, east; getting 6 back shows that the current
    // facing was kept.
    EXPECT_EQ(AvatarAnimator::direction_index({std::numeric_limits<double>::infinity(), 0}, 6), 6);
}

// An offset listed under a full name such as "walk_se" has its x negated with the mirror, while
// one listed under the bare prefix "idle" is added unchanged in both facings.
TEST_F(AnimatorWorld, WestMirrorsEastAndOffsetsFollowTheMirrorOnlyByFullName) {
    look().body_base_position = {0, -20};
    // The two entries also cover the two accepted forms, an array and an object with x and y.
    look().set_anim_offsets({{"walk_se", Variant::array({10, 0})}, {"idle", {{"x", 10}, {"y", 2}}}});
    avatar->animator().set_animation("walk", 4);
    EXPECT_EQ(body->animation(), "walk_e");
    EXPECT_TRUE(body->flip_h());
    avatar->animator().set_animation("walk", 1);
    EXPECT_EQ(body->position(), Vec2(10, -20));
    avatar->animator().set_animation("walk", 3);
    EXPECT_EQ(body->animation(), "walk_se");
    // Facing 3 is south-west, drawn as "walk_se" mirrored: the offset 10 becomes -10 on top of the
    // base (0, -20).
    EXPECT_EQ(body->position(), Vec2(-10, -20));
    avatar->animator().set_animation("idle", 1);
    // The base y of -20 plus the offset 2 gives -18; x stays at 10 here and in the mirrored facing
    // below.
    EXPECT_EQ(body->position(), Vec2(10, -18));
    avatar->animator().set_animation("idle", 3);
    EXPECT_EQ(body->position(), Vec2(10, -18));

    // A class without "cast2": nothing changes and the cast lock is 0.
    avatar->animator().set_animation("cast2", 1);
    EXPECT_EQ(body->animation(), "idle_se");
    EXPECT_DOUBLE_EQ(avatar->animator().animation_length("cast2", 1), 0.0);
    // Facing 5 is north-west, which has no animation of its own name, so the length must be found
    // through the mirrored "cast_ne".
    EXPECT_DOUBLE_EQ(avatar->animator().animation_length("cast", 5), 0.5);
}

TEST_F(AnimatorWorld, AHatSwapsTheBodyWithoutRestartingTheWalk) {
    // This set leaves out "cast" on purpose; the last part of the test needs an animation that the
    // hat body lacks.
    look().body_frames_hat = frames({"idle", "walk"}, "Art/hat.png");
    avatar->animator().set_animation("walk", 2);
    // A frame other than 0, so that a restart during the swap would show.
    body->set_frame(3);
    wear("hat", "");  // a hat without a drawing still swaps the body
    EXPECT_EQ(body->frames(), look().body_frames_hat);
    EXPECT_EQ(body->animation(), "walk_s");
    EXPECT_EQ(body->frame(), 3);
    EXPECT_TRUE(body->is_playing());

    // Two slots can ask for the hat body. Emptying one must not bring the bare body back while the
    // other is still filled.
    wear("cosm_hat", "");
    avatar->inventory().equipped.erase("cosm_hat");
    avatar->_update_equip_visual("cosm_hat");
    EXPECT_EQ(body->frames(), look().body_frames_hat);  // the real hat is still worn
    avatar->inventory().equipped.erase("hat");
    avatar->_update_equip_visual("hat");
    EXPECT_EQ(body->frames(), look().body_frames);

    // Into a set without the current animation: the idle in the same facing, not the set's
    // first animation.
    game::CasterBody::of(avatar)->set_last_direction_index(3);
    // The played facing and the stored last direction are both 3, so the fallback has one clear
    // facing to keep: "idle_se" with the mirror on.
    avatar->animator().set_animation("cast", 3);
    wear("hat", "");
    EXPECT_EQ(body->frames(), look().body_frames_hat);
    EXPECT_EQ(body->animation(), "idle_se");
    EXPECT_TRUE(body->flip_h());
}

TEST_F(AnimatorWorld, CapesGoBehindShieldsInFrontAndHiddenFramesHideOnlyThere) {
    add_accessories();
    avatar->animator().set_animation("walk", 2);
    wear("shield", "Items/visuals/shield.json");
    wear("cape", "Items/visuals/cape.json");
    auto* cape = look().accessory("cape");
    auto* shield = look().accessory("shield");
    ASSERT_TRUE(cape && shield);
    // The order among siblings puts a sprite behind or in front: the cape's anchors say front
    // false, so it comes before the body, and the shield comes after it.
    EXPECT_LT(cape->index_in_parent(), body->index_in_parent());
    EXPECT_GT(shield->index_in_parent(), body->index_in_parent());
    EXPECT_EQ(cape->texture(), "Art/cape.png");
    EXPECT_EQ(cape->offset(), Vec2(-4, -6));
    EXPECT_EQ(cape->get_meta(AvatarAnimator::SWF_VISUAL_META), "Items/visuals/cape.json");

    wear("hat", "Items/visuals/hat.json");
    auto* hat = look().accessory("hat");
    ASSERT_TRUE(hat);
    for (int frame = 0; frame < 5; ++frame) {
        // No tick runs in this test, so the anchors are synchronised by hand after each frame
        // change. Frame 2 is the one that add_accessories() marks hidden for the hat; the cape has
        // no such mark and must stay visible throughout.
        body->set_frame(frame);
        look().sync_anchored_visuals();
        EXPECT_EQ(hat->is_visible(), frame != 2) << frame;
        EXPECT_TRUE(cape->is_visible());
    }
    // Taking it off removes the sprite.
    avatar->inventory().equipped.erase("cape");
    avatar->_update_equip_visual("cape");
    EXPECT_EQ(look().accessory("cape"), nullptr);

    // The dedicated server builds no accessory sprite.
    engine::Platform::shared().set_feature(engine::FEATURE_DEDICATED_SERVER, true);
    wear("cape", "Items/visuals/cape.json");
    // The platform object is shared by the whole process, so the flag is put back at once or later
    // tests would run as a dedicated server.
    engine::Platform::shared().set_feature(engine::FEATURE_DEDICATED_SERVER, false);
    EXPECT_EQ(look().accessory("cape"), nullptr);
}

TEST_F(AnimatorWorld, DeferredClassVisualsApplyTheLatestEntryOnceLoaded) {
    engine::set_generated_data_root(VELMORA_GENERATED_DATA_DIR);
    // With an empty cache the class art has to be loaded anew, so the visuals are really pending
    // when the checks below look.
    engine::ResourceCache::shared().clear();
    const Variant first = game::ClassTable::get_class_visuals("brask", "male");
    const Variant second = game::ClassTable::get_class_visuals(game::ClassTable::CLASS_IDS.back(), "female");
    avatar->defer_class_visuals(first);
    // Deferred before the first entry was applied, this one must replace it.
    avatar->defer_class_visuals(second);
    ASSERT_TRUE(avatar->class_visuals_pending());
    EXPECT_FALSE(body->is_visible());
    // The count bounds the wait: a load that never completes fails the assertion after the loop
    // instead of polling forever.
    for (int i = 0; i < 2000 && avatar->class_visuals_pending(); ++i) {
        engine::ResourceCache::shared().wait_background();
        avatar->poll_class_visuals(0.001);
    }
    ASSERT_FALSE(avatar->class_visuals_pending());
    EXPECT_TRUE(body->is_visible());
    ASSERT_TRUE(body->frames());
    // The path is compared with that of the second entry's set, which shows that the first entry
    // did not win.
    EXPECT_EQ(body->frames()->resource_path, engine::ResourceCache::shared()
                                                 .load<SpriteFrameSet>(engine::variant_string(second, "sprite_frames"))
                                                 ->resource_path);
}
