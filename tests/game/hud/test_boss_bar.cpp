// The boss bar on a tree of its own: which engaged bosses count (range outside dungeons,
// the whole zone path inside, the enemies' side only), their order and cap, rows dropped
// when their boss goes, and the numbers of a row rounded up.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/scene/scene_file.hpp"
#include "game/combat/character_stats.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/hud/boss_bar.hpp"
#include "game/hud/boss_bar_row.hpp"
#include "game/monster/monster.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_world.hpp"

using namespace velmora;
using engine::Vec2;
using game::BossBar;
using game::BossBarRow;
using game::Monster;

namespace {

constexpr const char* OPEN_ZONE = "Scenes/zone/olvaris";
const std::string DUNGEON = game::DungeonManager::zone_path("Scenes/zone/crypte_morbel");

struct BossBarTest : ::testing::Test {
    engine::ManualClock clock;
    engine::NodeTree tree{clock};
    game::PlayerCharacter* avatar = nullptr;
    BossBar* bar = nullptr;
    int made = 0;

    void SetUp() override {
        auto a = std::make_unique<game::PlayerCharacter>();
        a->current_zone = OPEN_ZONE;
        a->set_position({0, 0});
        avatar = tree.root()->add_child(std::move(a));
        bar = tree.root()->add_child(std::make_unique<BossBar>());
        bar->setup(avatar);
    }

    // A named boss at `at`, engaged at `engaged_msec`, in `zone`.
    Monster* boss(Vec2 at, int64_t engaged_msec = 0, const std::string& zone = OPEN_ZONE, bool enemy = true) {
        auto m = std::make_unique<Monster>("Monster_" + std::to_string(++made));
        m->set_meta(engine::SceneFile::SCENE_PATH_META, "Scenes/monstre/tsika_tsika");
        auto* stats = m->add_child(std::make_unique<game::CharacterStats>());
        stats->max_vitality = 1000;
        stats->vitality = 1000;
        m->set_position(at);
        m->current_zone = zone;
        m->boss_engaged = true;
        m->boss_engaged_msec = engaged_msec;
        if (enemy) m->add_to_group("enemies");
        Monster* placed = tree.root()->add_child(std::move(m));
        // The authority's engagement follows its brain; these bosses keep what the test says.
        placed->set_fixed_update_enabled(false);
        return placed;
    }
    void frame() {
        clock.advance_msec(25);
        tree.process_frame(0.025);
    }
    std::vector<BossBarRow*> rows_of(const std::vector<Monster*>& bosses) const {
        std::vector<BossBarRow*> out;
        for (Monster* m : bosses) out.push_back(bar->row_of(m));
        return out;
    }
};

TEST_F(BossBarTest, OpenWorldRangeEndsAt1200Pixels) {
    struct Case {
        Vec2 at;
        bool shown;
    };
    for (Case c : {Case{{1200, 0}, true}, Case{{1201, 0}, false}, Case{{0, -1200}, true}, Case{{848, 849}, true},
                   Case{{849, 849}, false}}) {
        Monster* m = boss(c.at);
        frame();
        EXPECT_EQ(bar->shown_bosses().size(), c.shown ? 1u : 0u) << c.at.x << "," << c.at.y;
        EXPECT_EQ(bar->is_visible(), c.shown);
        EXPECT_EQ(bar->row_of(m) != nullptr, c.shown);
        m->delete_later();
        frame();
        EXPECT_TRUE(bar->rows().empty());
    }
}

TEST_F(BossBarTest, OnlyEngagedLivingEnemiesOfTheSameZoneCount) {
    Monster* idle = boss({10, 0});
    idle->boss_engaged = false;
    boss({20, 0}, 0, OPEN_ZONE, false);  // on the players' side
    Monster* dead = boss({30, 0});
    dead->stats()->is_dead = true;
    boss({40, 0}, 0, "Scenes/zone/Zone_Morbel");
    frame();
    EXPECT_TRUE(bar->shown_bosses().empty());
    EXPECT_FALSE(bar->is_visible());

    // In an instance every boss of the whole zone path counts, however far; never another
    // instance of the same dungeon.
    avatar->current_zone = DUNGEON + ":p1";
    Monster* far = boss({50000, 0}, 0, DUNGEON + ":p1");
    boss({0, 0}, 0, DUNGEON + ":p2");
    frame();
    EXPECT_EQ(bar->shown_bosses(), std::vector<Monster*>{far});
}

TEST_F(BossBarTest, FourRowsInEngagementOrderAndTheFifthTakesADeadOnesPlace) {
    Monster* fifth = boss({0, 0}, 500);
    Monster* second = boss({0, 0}, 200);
    Monster* first = boss({0, 0}, 100);
    Monster* fourth = boss({0, 0}, 400);
    Monster* third = boss({0, 0}, 300);
    frame();
    EXPECT_EQ(bar->shown_bosses(), (std::vector<Monster*>{first, second, third, fourth}));
    EXPECT_EQ(bar->rows(), rows_of({first, second, third, fourth}));
    BossBarRow* kept = bar->row_of(first);
    second->stats()->is_dead = true;
    frame();
    EXPECT_EQ(bar->rows(), rows_of({first, third, fourth, fifth}));
    EXPECT_EQ(bar->row_of(first), kept) << "a row stays while its boss counts";
    // A boss freed outright: its row goes on the next frame, before anything else.
    third->delete_later();
    frame();
    EXPECT_EQ(bar->rows(), rows_of({first, fourth, fifth}));
    // A boss that counts again gets a new row.
    second->stats()->is_dead = false;
    frame();
    EXPECT_EQ(bar->rows().size(), 4u);
}

TEST_F(BossBarTest, RowNumbersAreRoundedUp) {
    Monster* m = boss({0, 0});
    m->stats()->max_vitality = 50000;
    m->stats()->vitality = 12345.2;
    m->stats()->level = 42;
    frame();
    BossBarRow* row = bar->row_of(m);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->vitality_line(), "12346 / 50000 (25 %)");
    EXPECT_EQ(row->name_line(), "Tsika Tsika · Niv. 42");
    EXPECT_DOUBLE_EQ(row->bar_value(), 12345.2);
    // A maximum of 0 reads against 1.
    EXPECT_EQ(BossBarRow::vitality_text(0, 0), "0 / 1 (0 %)");
    EXPECT_EQ(BossBarRow::vitality_text(std::nan(""), 10), "0 / 10 (0 %)");
    m->stats()->max_vitality = 0;
    frame();
    EXPECT_DOUBLE_EQ(row->bar_maximum(), 1.0);
}

TEST_F(BossBarTest, WithoutAnAvatarTheBarStaysHidden) {
    boss({0, 0});
    bar->setup(nullptr);
    frame();
    EXPECT_FALSE(bar->is_visible());
    bar->setup(avatar);
    frame();
    EXPECT_TRUE(bar->is_visible());
    avatar->delete_later();
    frame();
    EXPECT_FALSE(bar->is_visible());
    EXPECT_TRUE(bar->rows().empty());
}

}  // namespace

namespace {

// Online, the bar measures from the network manager's own avatar, whatever it was given.
class OnlineBossBarTest : public ::testing::Test, public velmora::test::PlayerWorld {};

TEST_F(OnlineBossBarTest, TheOwnAvatarOfTheClientIsTheOneMeasuredFrom) {
    start_server();
    velmora::testing::GamePeer& client = join();
    const int peer = client.session.own_peer_id();
    game::PlayerCharacter* own = add_avatar(client, peer);
    own->current_zone = OPEN_ZONE;
    own->set_position({5000, 0});
    game::PlayerCharacter* other = add_avatar(client, peer + 100);
    other->current_zone = OPEN_ZONE;
    auto* bar = client.tree.root()->add_child(std::make_unique<BossBar>());
    bar->setup(other);
    auto made = std::make_unique<Monster>("Monster_1");
    made->set_meta(engine::SceneFile::SCENE_PATH_META, "Scenes/monstre/tsika_tsika");
    made->add_child(std::make_unique<game::CharacterStats>());
    made->current_zone = OPEN_ZONE;
    made->boss_engaged = true;
    made->add_to_group("enemies");
    Monster* boss = client.tree.root()->add_child(std::move(made));
    step();
    EXPECT_TRUE(bar->shown_bosses().empty()) << "5,000 px from the own avatar";
    own->set_position({1200, 0});
    step();
    EXPECT_EQ(bar->shown_bosses(), std::vector<Monster*>{boss});
}

}  // namespace
