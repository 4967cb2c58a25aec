// The avatar's travel requests on a dedicated server over the loopback network: the
// ferryman's price, the door's reach and cooldown, Travik level gates and the boat, the
// reward totems' cooldown and the save point's respawn. The client sends each request by
// the avatar's (or the inventory's) node path, as the game's objects do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/net/multiplayer_session.hpp"
#include "game/combat/character_stats.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/world/garde_panda.hpp"
#include "game/world/passeur.hpp"
#include "game/world/porte_labyrinthe.hpp"
#include "game/world/save_point.hpp"
#include "game/world/totem.hpp"
#include "game/world/travel_service.hpp"
#include "game/world/travik_destinations.hpp"
#include "tests/game/world/world_server_fixture.hpp"

namespace {

using velmora::engine::Vec2;
using velmora::game::DungeonManager;
using velmora::game::PlayerCharacter;
using velmora::game::TravelService;
using velmora::testing::GamePeer;

const std::string QUAI = DungeonManager::zone_path("Scenes/zone/quai");
const std::string ILE = DungeonManager::zone_path("Scenes/zone/ile");
const std::string MORBEL = DungeonManager::zone_path("Scenes/zone/Zone_Morbel");
const std::string FORET = DungeonManager::zone_path("Scenes/zone/foret_morbel");

// Two objects stand for one player: avatar is the server's and is what the tests check, own is the
// client's copy and only sends. Requests travel from own to the server, and the replies meant for
// the player gather in lines.
class TravelRequests : public velmora::testing::WorldServer {
protected:
    void SetUp() override {
        WorldServer::SetUp();
        // Every zone that a test places something in must be named here, before the server starts;
        // place() looks up the hosted root by path.
        host_zones({"quai", "ile", "Zone_Morbel", "foret_morbel", "Zone_test"});
        start_server();
        client = logged_in("Alice");
        peer = peer_of(client);
        // Both copies must carry this exact name, since the remote call finds its target by node
        // path.
        const std::string name = "Player_" + std::to_string(peer);
        avatar = add_avatar(name, "Aude", peer, QUAI);
        avatar->server_state_ready = true;
        // The owner's copy stands at the same path, so its calls name the server's avatar.
        auto mirror = std::make_unique<PlayerCharacter>(name);
        // The client's own peer has authority over the copy, as the owner of an avatar would.
        mirror->set_authority_peer(peer);
        mirror->current_zone = QUAI;
        // The client's tree owns the copy from here on; own is a plain pointer into it.
        own = client->manager->players_root->add_child(std::move(mirror));
        // Only the text is kept, the third argument. The handler stores into the fixture, so lines
        // has to outlive the client's manager or the connection.
        client->manager->chat_message_received.connect(
            client->manager, [this](std::string, std::string, std::string text) { lines.push_back(std::move(text)); });
        step();
    }

    // Stands an object in the hosted root of a zone.
    template <class T>
    T* place(const std::string& zone, std::unique_ptr<T> node, Vec2 at) {
        // The zone must be loaded already. For one that no avatar has entered, call
        // ensure_zone_loaded first.
        velmora::engine::Node* root = nm().zones().hosted_zone_root(zone);
        EXPECT_NE(root, nullptr) << zone;
        // Placed before it joins the tree, so the object never stands at the origin in a running
        // zone. The returned pointer stays owned by the zone root.
        node->set_position(at);
        return root->add_child(std::move(node));
    }
    template <class... Args>
    void send(const char* method, Args... args) {
        // Peer 1 is the server. The argument types go over the wire as they are, so callers write
        // std::string and int64_t explicitly; a double in place of an integer is another request.
        // The two frames carry the request over and the answer back.
        client->session.call_remote_to(1, own, method, args...);
        step(2);
    }
    void send_totem(const std::string& name) {
        // Totem requests belong to the inventory, so the target is the inventory node below the
        // avatar and not the avatar itself.
        client->session.call_remote_to(1, &own->inventory(), "_req_totem", name);
        step(2);
    }
    // The cooldowns read the clock: it jumps, and one frame runs.
    void seconds(double s) {
        clock.advance_msec(static_cast<int64_t>(s * 1000));
        step();
    }
    // Counts the experience across levels, so a reward that raises the level still shows as a
    // plain difference.
    int64_t total_xp() const {
        const auto* stats = avatar->stats();
        return velmora::game::CharacterStats::cumulative_xp(stats->level, stats->xp);
    }
    // An empty string stands for "no message", which lets a silently dropped request be compared
    // like any other case.
    std::string last_line() const { return lines.empty() ? std::string() : lines.back(); }

    GamePeer* client = nullptr;
    int peer = 0;
    PlayerCharacter* avatar = nullptr;
    PlayerCharacter* own = nullptr;
    std::vector<std::string> lines;
};

TEST_F(TravelRequests, TheFerrymanTakesItsPriceOnlyWhenItCarriesThePlayer) {
    auto ferry = std::make_unique<velmora::game::Passeur>("Passeur");
    ferry->destination_name = "l'autre rive";
    ferry->destination = {900, 40};
    place(QUAI, std::move(ferry), {0, 0});
    // The first three fields set up the request: money, starting place and chosen destination. The
    // last three are the outcome: place, money left and the line shown to the player.
    struct Case {
        int64_t sivres;
        Vec2 from;
        int64_t choice;
        Vec2 at;
        int64_t left;
        std::string line;
    };
    // The price is the ferryman's default of 500, so 499 is one short and 500 leaves exactly 0.
    // Only choice 0 exists, and choice 1 is dropped without a word. From 300 px away the player is
    // told to come closer and pays nothing.
    const Case cases[] = {
        {499, {10, 0}, 0, {10, 0}, 499, "Il te faut 500 sivres pour traverser."},
        {500, {10, 0}, 0, {900, 40}, 0, "Le passeur t'emmène vers l'autre rive (-500 sivres)."},
        {800, {10, 0}, 1, {10, 0}, 800, ""},  // no such destination: dropped
        {800, {300, 0}, 0, {300, 0}, 800, "Approche-toi du passeur pour traverser."},
    };
    for (const Case& c : cases) {
        avatar->inventory().sivres = c.sivres;
        // The crossing in the second case moves the avatar, so each case puts it back and sets the
        // money and the lines anew.
        avatar->server_force_position(c.from);
        lines.clear();
        send("_req_ferry", std::string("Passeur"), c.choice);
        EXPECT_EQ(avatar->position(), c.at) << c.sivres;
        EXPECT_EQ(avatar->inventory().sivres, c.left) << c.sivres;
        EXPECT_EQ(last_line(), c.line) << c.sivres;
    }
}

TEST_F(TravelRequests, AFerryChoiceThatIsNoWholeNumberOrANegativePriceMovesNoOne) {
    // The pointer is kept because the price is changed after the ferryman is in place.
    auto* ferry = place(QUAI, std::make_unique<velmora::game::Passeur>("Passeur"), {0, 0});
    ferry->destination = {600, 0};
    avatar->inventory().sivres = 1000;
    avatar->server_force_position({10, 0});
    // The value is zero, a valid choice, but it is sent as a double. The type alone must make the
    // server refuse it.
    send("_req_ferry", std::string("Passeur"), 0.0);
    EXPECT_EQ(avatar->position(), Vec2(10, 0));
    // If a negative price were simply subtracted, the crossing would pay the player 5 sivres. The
    // request is refused as a whole, so neither place nor money changes.
    ferry->price = -5;
    send("_req_ferry", std::string("Passeur"), int64_t{0});
    EXPECT_EQ(avatar->position(), Vec2(10, 0));
    EXPECT_EQ(avatar->inventory().sivres, 1000);
}

TEST_F(TravelRequests, ADoorServesWithinItsRadiusAndEightyPixelsOnceEveryCooldown) {
    auto door = std::make_unique<velmora::game::PorteLabyrinthe>("Porte");
    door->destination = {0, 700};
    place(QUAI, std::move(door), {0, 0});
    // The door's radius of 40 and the 80 px of tolerance make 120 px. At 121 the request fails, at
    // 120 it passes, so the limit itself is included.
    avatar->server_force_position({121, 0});
    send("_req_door", std::string("Porte"));
    EXPECT_EQ(avatar->position(), Vec2(121, 0)) << "121 px from a door of radius 40";
    avatar->server_force_position({120, 0});
    // Served right after the refusal at 121 px, which shows that a refused request does not start
    // the cooldown.
    send("_req_door", std::string("Porte"));
    EXPECT_EQ(avatar->position(), Vec2(0, 700));
    // Back at the door at once: the same avatar waits 1.2 s.
    avatar->server_force_position({0, 10});
    send("_req_door", std::string("Porte"));
    EXPECT_EQ(avatar->position(), Vec2(0, 10));
    seconds(1.3);
    send("_req_door", std::string("Porte"));
    EXPECT_EQ(avatar->position(), Vec2(0, 700));
    // A dead avatar's door request is dropped.
    avatar->server_force_position({0, 10});
    // The cooldown is over again, so only the avatar's death can be the reason that nothing
    // happens.
    seconds(1.3);
    avatar->is_dead = true;
    send("_req_door", std::string("Porte"));
    EXPECT_EQ(avatar->position(), Vec2(0, 10));
}

TEST_F(TravelRequests, TravikJourneysNeedATeleportTotemNearAndTheRowsLevel) {
    auto totem = std::make_unique<velmora::game::Totem>("Totem");
    totem->effect_type = velmora::game::Totem::EffectType::TELEPORT;
    place(QUAI, std::move(totem), {0, 0});
    const std::string refused = "Voyage impossible d'ici.";
    struct Case {
        int64_t level;
        Vec2 from;
        std::string kind, key;
        bool granted;
    };
    // The third and fourth rows differ only in distance, the second and third only in level, so
    // each refusal has a single cause. The rows that fail for their destination or kind use level
    // 50 next to the totem, to rule out both.
    const Case cases[] = {
        {1, {50, 0}, "travik", MORBEL, true},  // Morbel is open to every level
        {4, {50, 0}, "travik", FORET, false},  // the forest asks for level 5
        {5, {50, 0}, "travik", FORET, true},
        {5, {400, 0}, "travik", FORET, false},  // no totem within 220 px
        {50, {50, 0}, "travik", DungeonManager::zone_path("Scenes/zone/caverne_fungus"), false},  // not hosted
        {50, {50, 0}, "travik", "data://Scenes/zone/nulle_part.tmj", false},                      // no such row
        {50, {50, 0}, "teleport", MORBEL, false},                                                 // unknown kind
    };
    for (const Case& c : cases) {
        avatar->stats()->level = c.level;
        avatar->server_force_position(c.from);
        // Clears what a granted journey may have left behind, so that no case builds on the one
        // before it.
        avatar->_admin_arrival_spot.reset();
        lines.clear();
        send("_req_travel", c.kind, c.key);
        // A granted journey lets the owner's change into the zone through.
        const bool ticket =
            avatar->movement_validation().spend_ticket(DungeonManager::strip_instance_key(c.key), clock.ticks_msec());
        // Spending the ticket is both the check and the clean-up: the granted trip to the forest
        // leaves none over, or the next row with the same key would wrongly find one.
        EXPECT_EQ(ticket, c.granted) << c.key << " at level " << c.level;
        if (c.kind == "travik" || c.kind == "boat")
            EXPECT_EQ(last_line(), c.granted ? "" : refused) << c.key << " at level " << c.level;
        else
            EXPECT_TRUE(lines.empty());
    }
}

TEST_F(TravelRequests, TheBoatSailsToAnotherZoneOrMovesWithinItsOwn) {
    // Three boats cover the three outcomes: another zone, the same zone with an arrival point, and
    // the same zone without one.
    auto boat = std::make_unique<velmora::game::GardePanda>("Bateau");
    boat->destination_scene = "Scenes/zone/ile";
    boat->arrival_position = {320, 160};
    place(QUAI, std::move(boat), {0, 0});
    auto ferry = std::make_unique<velmora::game::GardePanda>("Bac");
    ferry->destination_scene = "Scenes/zone/quai";
    ferry->arrival_position = {0, 900};
    place(QUAI, std::move(ferry), {200, 0});
    auto stay = std::make_unique<velmora::game::GardePanda>("Quai");
    stay->destination_scene = "Scenes/zone/quai";
    place(QUAI, std::move(stay), {-100, 0});

    avatar->server_force_position({10, 0});
    send("_req_travel", std::string("boat"), std::string("Bateau"));
    // For another zone the server does not place the avatar itself here. It notes the arrival
    // point and issues a ticket, which the owner's zone change then uses.
    ASSERT_TRUE(avatar->_admin_arrival_spot.has_value());
    EXPECT_EQ(*avatar->_admin_arrival_spot, Vec2(320, 160));
    EXPECT_TRUE(avatar->movement_validation().spend_ticket(ILE, clock.ticks_msec()));

    lines.clear();
    // The avatar is still at {10, 0}, 190 px from this boat, and the request is served.
    send("_req_travel", std::string("boat"), std::string("Bac"));
    EXPECT_EQ(avatar->position(), Vec2(0, 900)) << "same zone with an arrival: moved in place";
    avatar->server_force_position({10, 0});
    send("_req_travel", std::string("boat"), std::string("Quai"));
    // With no arrival point there is nowhere to move to inside the zone, so the player gets the
    // general refusal and stays put.
    EXPECT_EQ(last_line(), "Voyage impossible d'ici.") << "same zone without an arrival";
    EXPECT_EQ(avatar->position(), Vec2(10, 0));
}

TEST_F(TravelRequests, ALoopingRewardTotemGivesOncePerCooldownAndOnlyInTheTestZone) {
    const std::string test_zone = DungeonManager::zone_path("Scenes/zone/Zone_test");
    // No avatar has entered this zone yet, so its root has to be loaded before a totem can be
    // placed in it.
    nm().zones().ensure_zone_loaded(test_zone);
    auto totem = std::make_unique<velmora::game::Totem>("Totem_XP");
    totem->xp_amount = 50;
    place(test_zone, std::move(totem), {0, 0});
    // The same name is used in both zones on purpose: which totem answers depends on the zone the
    // avatar is in.
    auto elsewhere = std::make_unique<velmora::game::Totem>("Totem_XP");
    elsewhere->xp_amount = 50;
    place(QUAI, std::move(elsewhere), {0, 0});

    avatar->current_zone = test_zone;
    const int64_t before = total_xp();
    // All ten requests arrive without a clock jump, well inside one cooldown, so a single reward
    // of 50 is given.
    for (int i = 0; i < 10; ++i) send_totem("Totem_XP");
    EXPECT_EQ(total_xp(), before + 50);
    // Dividing by 1000.0 keeps fractions of a second; the extra second puts the clock clearly past
    // the limit.
    seconds(TravelService::TOTEM_COOLDOWN_MSEC / 1000.0 + 1);
    send_totem("Totem_XP");
    EXPECT_EQ(total_xp(), before + 100);

    avatar->current_zone = QUAI;
    // Waits out the cooldown once more, so that the missing reward can only come from the zone.
    seconds(TravelService::TOTEM_COOLDOWN_MSEC / 1000.0 + 1);
    send_totem("Totem_XP");
    EXPECT_EQ(total_xp(), before + 100) << "a reward totem outside the test zone gives nothing";
}

TEST_F(TravelRequests, ASavePointSetsTheRespawnOutsideDungeonsOnly) {
    // The statue stands 60 px from the avatar, so the stored position tells whose it is: {60, 0}
    // is the statue's, not the avatar's.
    place(QUAI, std::make_unique<velmora::game::SavePoint>("Statue"), {60, 0});
    avatar->server_force_position({0, 0});
    send("_req_set_respawn", std::string("Statue"));
    EXPECT_EQ(avatar->respawn_zone, QUAI);
    EXPECT_EQ(avatar->respawn_position, Vec2(60, 0));
    // A statue a map put inside a dungeon is no respawn point.
    nm().players_root->add_child(std::make_unique<velmora::game::SavePoint>("Statue_donjon"))->set_position({0, 40});
    // The avatar counts as being in a dungeon by its zone path alone, here an instance with the
    // key "p2"; the dungeon itself is not hosted.
    avatar->current_zone = DungeonManager::composite_zone(DungeonManager::zone_path("Scenes/zone/grotte_varth"), "p2");
    seconds(1.5);
    send("_req_set_respawn", std::string("Statue_donjon"));
    // A refused request keeps the earlier respawn point; it neither clears nor half overwrites it.
    EXPECT_EQ(avatar->respawn_zone, QUAI);
    EXPECT_EQ(avatar->respawn_position, Vec2(60, 0));
}

TEST(TravikTable, KeysFindTheirRowsAndTheRowsNameShippedZones) {
    const auto& rows = velmora::game::TravikDestinations::rows();
    ASSERT_EQ(rows.size(), 14u);
    for (const auto& row : rows) {
        const auto* found = velmora::game::TravikDestinations::find(velmora::game::TravikDestinations::key_of(row));
        // Compares addresses, not contents. Two rows with the same key would fail here, because
        // find() could return only one of them.
        ASSERT_EQ(found, &row);
        EXPECT_TRUE(velmora::engine::packaged_file(row.scene, ".tmj").has_value()) << row.scene;
    }
    // A long key that matches no row must give null, which callers have to expect for any key a
    // client sends.
    EXPECT_EQ(velmora::game::TravikDestinations::find(std::string(200, 'a')), nullptr);
}

}  // namespace
