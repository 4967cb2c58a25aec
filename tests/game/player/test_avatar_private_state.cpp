// What the server tells of an avatar, through the real spawn road on the loopback network:
// the owner's private state against the public copy another client sees, the vitals, the
// account's paragon level behind the name plate, the titles, invisibility and colours, and
// the one-time transfer of a level-100 character's experience to its account.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/ui/ui_label.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/paragon_system.hpp"
#include "game/net/spawn_world.hpp"
#include "game/overhead/nickname_background.hpp"
#include "game/overhead/paragon_emblem.hpp"
#include "game/player/player_inventory.hpp"
#include "support/item_test_data.hpp"

namespace velmora::testing {
namespace {

using game::PlayerCharacter;

class PrivateState : public SpawnWorld {
protected:
    void TearDown() override {
        PlayerCharacter::names_visible = false;
        SpawnWorld::TearDown();
    }
    void account_paragon(int64_t level, int64_t xp = 0) {
        engine::Variant record = engine::Variant::object();
        if (const engine::Variant* held = nm().account_store().record("alice")) record = *held;
        record["paragon"] = {{"level", level}, {"xp", xp}, {"v", game::ParagonSystem::CURVE_VERSION}};
        nm().account_store().set_record("alice", record);
    }
    // The owner plays; the watcher stands in the same zone.
    void two_players() {
        start_server();
        owner = player_in(zone("olvaris"));
        watcher = player_in(zone("olvaris"));
        world.step(20);
        own = avatar(*owner, peer_of(owner));
        on_server = avatar(*server, peer_of(owner));
        replica = avatar(*watcher, peer_of(owner));
        ASSERT_TRUE(own && on_server && replica);
        ASSERT_TRUE(on_server->server_state_ready);
    }
    // A level-100 character of `c` with experience left over, never seeded, saved as such;
    // its id.
    std::string unseeded_hundred(GamePeer* c, engine::Variant& record) {
        record = claim(peer_of(c), zone("olvaris"));
        record["level"] = 100;
        record["xp"] = 5000;
        record["paragon_seeded"] = false;
        const std::string id = record["id"].get<std::string>();
        EXPECT_TRUE(nm().save_manager().save_character_data(id, record, game::SaveManager::hosted_save_dir()));
        return id;
    }
    game::ItemData ring() {
        auto t = game::ItemData::load_template("Items/anneau_rubis");
        EXPECT_TRUE(t);
        return t ? t->create_instance() : game::ItemData();
    }

    GamePeer* owner = nullptr;
    GamePeer* watcher = nullptr;
    PlayerCharacter* own = nullptr;
    PlayerCharacter* on_server = nullptr;
    PlayerCharacter* replica = nullptr;
};

TEST_F(PrivateState, TheOwnerHearsItsPrivateStateAndTheOthersThePublicCopy) {
    two_players();
    // The spawn's whole set-up reached the owner: its purse and its slots.
    EXPECT_EQ(own->inventory().sivres, 1234);
    EXPECT_EQ(replica->inventory().sivres, 0);
    ASSERT_TRUE(on_server->inventory().add_item(ring()));
    ASSERT_TRUE(on_server->progression().server_grant_title("Veilleur des Brumes"));
    on_server->progression().server_set_active_title("Veilleur des Brumes");
    world.step(20);
    ASSERT_EQ(own->inventory().items.size(), 1u);
    EXPECT_EQ(own->inventory().items[0].uid, on_server->inventory().items[0].uid);
    EXPECT_EQ(own->progression().titles, std::vector<std::string>{"Veilleur des Brumes"});
    EXPECT_EQ(own->progression().active_title, "Veilleur des Brumes");
    // The other client sees the displayed title only; no bag, no owned titles.
    EXPECT_TRUE(replica->inventory().items.empty());
    EXPECT_TRUE(replica->progression().titles.empty());
    EXPECT_EQ(replica->progression().active_title, "Veilleur des Brumes");

    // Equipping is seen by everyone: the owner with the item itself, the viewer its look.
    const int64_t uid = on_server->inventory().items[0].uid;
    on_server->stats()->level = 20;
    ASSERT_TRUE(on_server->inventory().equip_item("ring1", uid));
    world.step(20);
    ASSERT_TRUE(own->inventory().equipped.count("ring1"));
    EXPECT_EQ(own->inventory().equipped.at("ring1").uid, uid);
    ASSERT_TRUE(replica->inventory().equipped.count("ring1"));
    EXPECT_EQ(replica->inventory().equipped.at("ring1").template_path, "Items/anneau_rubis");
    EXPECT_TRUE(replica->inventory().items.empty());
    // A snapshot is the whole look: a slot it leaves out is emptied on the replica.
    engine::Variant look = on_server->build_state_snapshot();
    look["equipped"].erase("ring1");
    replica->apply_state_snapshot(look);
    EXPECT_FALSE(replica->inventory().equipped.count("ring1"));
    replica->apply_state_snapshot(on_server->build_state_snapshot());
    ASSERT_TRUE(replica->inventory().equipped.count("ring1"));
    EXPECT_EQ(replica->inventory().equipped.at("ring1").template_path, "Items/anneau_rubis");

    // Statistics go to the owner; vitals to every viewer, four times a second.
    game::CharacterStats* s = on_server->stats();
    s->vitality = 7.0;
    s->vitality_regen = 0.0;
    world.step(12);
    EXPECT_DOUBLE_EQ(replica->stats()->vitality, 7.0);
    // The owner's client regenerates between two vitals.
    EXPECT_NEAR(own->stats()->vitality, 7.0, 1.0);
}

TEST_F(PrivateState, ChangesOfOneFrameMakeOnePushAndTheBagWaitsItsInterval) {
    two_players();
    int bag_pushes = 0;
    own->inventory().inventory_changed.connect([&] { ++bag_pushes; });
    int stat_pushes = 0;
    own->stats()->stats_changed.connect([&] { ++stat_pushes; });
    for (int i = 0; i < 20; ++i) on_server->stats()->apply_stat_delta("armor", 1.0);
    ASSERT_TRUE(on_server->inventory().add_item(ring()));
    EXPECT_EQ(on_server->private_sync().pending_parts(),
              game::AvatarPrivateSync::SYNC_STATS | game::AvatarPrivateSync::SYNC_INVENTORY);
    world.step(4);
    EXPECT_EQ(bag_pushes, 1);
    EXPECT_LE(stat_pushes, 1);
    // Three more bag changes right after: one push, once the interval has passed.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(on_server->inventory().add_item(ring()));
    world.step(2);
    EXPECT_EQ(bag_pushes, 1);
    world.step(20);
    EXPECT_EQ(bag_pushes, 2);
    EXPECT_EQ(own->inventory().items.size(), 4u);
}

TEST_F(PrivateState, ThePlateShowsTitleAndTheAccountsEmblemTierOnlyWhileNamesAreOn) {
    start_server();
    account_paragon(345);
    owner = player_in(zone("olvaris"));
    watcher = player_in(zone("olvaris"));
    world.step(20);
    own = avatar(*owner, peer_of(owner));
    on_server = avatar(*server, peer_of(owner));
    replica = avatar(*watcher, peer_of(owner));
    ASSERT_TRUE(own && on_server && replica);
    EXPECT_EQ(on_server->nameplate(), nullptr);
    EXPECT_EQ(on_server->build_state_snapshot()["paragon"], 345);
    // The points spent are not the level shown.
    EXPECT_EQ(on_server->progression().paragon_total_points(), 345);
    ASSERT_TRUE(on_server->progression().server_grant_title("Gardienne"));
    on_server->progression().server_set_active_title("Gardienne");
    world.step(20);

    for (PlayerCharacter* seen : {own, replica}) {
        game::NicknameBackground* plate = seen->nameplate();
        ASSERT_NE(plate, nullptr);
        EXPECT_FALSE(plate->is_visible());
        EXPECT_EQ(plate->name_label()->shown_text(), "Arlette");
        ASSERT_NE(plate->title_label(), nullptr);
        EXPECT_EQ(plate->title_label()->shown_text(), "Gardienne");
        ASSERT_NE(plate->emblem(), nullptr);
        EXPECT_EQ(plate->emblem()->tier(), 3);
        EXPECT_DOUBLE_EQ(plate->plate_rect().end().y, game::NicknameBackground::NICKNAME_BOTTOM);
    }
    EXPECT_EQ(own->progression().paragon_level, 345);
    EXPECT_EQ(replica->progression().paragon_display_level, 345);
    EXPECT_EQ(own->nameplate()->pointer_mode(), engine::UiControl::PointerMode::Ignore);
    EXPECT_EQ(replica->nameplate()->pointer_mode(), engine::UiControl::PointerMode::PassUp);

    EXPECT_TRUE(PlayerCharacter::toggle_names_visible(*watcher->manager->tree()));
    EXPECT_TRUE(replica->nameplate()->is_visible());
    const engine::Vec2 above = replica->global_position() + engine::Vec2(0, -85);
    EXPECT_TRUE(replica->contains_nickname_click_point(above));
    EXPECT_FALSE(replica->contains_nickname_click_point(replica->global_position()));
    EXPECT_FALSE(PlayerCharacter::toggle_names_visible(*watcher->manager->tree()));
    EXPECT_FALSE(replica->nameplate()->is_visible());
    EXPECT_FALSE(replica->contains_nickname_click_point(above));

    // Revoked, the title line goes on every client and the plate is one line again.
    ASSERT_TRUE(on_server->progression().server_revoke_title("Gardienne"));
    world.step(20);
    for (PlayerCharacter* seen : {own, replica}) {
        EXPECT_FALSE(seen->nameplate()->title_label()->is_visible());
        EXPECT_DOUBLE_EQ(seen->nameplate()->plate_rect().size.y, game::NicknameBackground::NICKNAME_LINE_HEIGHT);
    }
}

TEST_F(PrivateState, InvisibilityAndColoursReachEveryViewerOwnerIncluded) {
    two_players();
    on_server->stats()->invisibility = 1.0;
    on_server->stats()->stats_changed.emit();
    world.step(10);
    EXPECT_DOUBLE_EQ(replica->modulate().a, PlayerCharacter::INVISIBLE_ALPHA);
    EXPECT_TRUE(replica->is_unseen());
    EXPECT_TRUE(own->is_unseen());
    on_server->stats()->invisibility = 0.0;
    on_server->stats()->stats_changed.emit();
    world.step(10);
    EXPECT_DOUBLE_EQ(replica->modulate().a, 1.0);

    const auto before = replica->get_colors();
    on_server->server_set_colors({engine::Color(1, 0, 0), engine::Color(0, 1, 0), engine::Color(0, 0, 1)});
    world.step(10);
    EXPECT_EQ(replica->get_colors(), before);
    const std::vector<engine::Color> four{engine::Color(1, 0, 0), engine::Color(0, 1, 0), engine::Color(0, 0, 1),
                                          engine::Color(0.5, 0.5, 0.5)};
    on_server->server_set_colors(four);
    world.step(10);
    for (PlayerCharacter* seen : {own, replica})
        for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(seen->get_colors()[i].is_near(four[i])) << i;
}

TEST_F(PrivateState, ALevelHundredCharacterFeedsItsAccountOnceAndIsSavedAtOnce) {
    start_server();
    account_paragon(0);
    GamePeer* c = connect();
    engine::Variant record;
    const std::string id = unseeded_hundred(c, record);
    enter(c, record, zone("olvaris"));
    world.step(30);
    PlayerCharacter* on = avatar(*server, peer_of(c));
    ASSERT_NE(on, nullptr);
    EXPECT_TRUE(on->progression().paragon_seeded);
    const engine::Variant state = nm().paragon().paragon_state("alice");
    EXPECT_TRUE(state["level"].get<int64_t>() > 0 || state["xp"].get<int64_t>() > 0) << state.dump();
    const engine::Variant saved = game::SaveManager::load_character(id, game::SaveManager::hosted_save_dir());
    EXPECT_EQ(saved.value("paragon_seeded", false), true);
}

// The account is credited only once the character's file says so: without that file the
// next login would credit it again.
TEST_F(PrivateState, ACharacterThatCannotBeSavedFeedsItsAccountNothingYet) {
    start_server();
    account_paragon(0);
    GamePeer* c = connect();
    engine::Variant record;
    const std::string id = unseeded_hundred(c, record);
    const auto folder = game::SaveManager::hosted_save_dir();
    // The character's file cannot be replaced: a folder stands where its temporary file goes.
    std::filesystem::create_directories(folder / (id + ".json.tmp") / "x");
    enter(c, record, zone("olvaris"));
    world.step(30);
    PlayerCharacter* on = avatar(*server, peer_of(c));
    ASSERT_NE(on, nullptr);
    EXPECT_FALSE(on->progression().paragon_seeded);
    const engine::Variant state = nm().paragon().paragon_state("alice");
    EXPECT_EQ(state["level"].get<int64_t>(), 0);
    EXPECT_EQ(state["xp"].get<int64_t>(), 0);
    std::filesystem::remove_all(folder / (id + ".json.tmp"));
}

}  // namespace
}  // namespace velmora::testing
