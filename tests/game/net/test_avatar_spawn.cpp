// The avatar's road into the world: the zone entry of the client, the server's answer built
// from its own save, the zone and point it may place the avatar at, and the end-of-frame
// steps of a spawn that must not outlive a peer gone in the same frame.
#include <limits>
#include <optional>
#include <utility>

#include "game/net/spawn_world.hpp"
#include "support/door_stand_ins.hpp"

namespace velmora::testing {
namespace {

using engine::Variant;
using engine::Vec2;

// Sends spawn requests to the server and checks the resulting avatar against the peer's save. Some
// tests claim a character for a bare peer number and call try_spawn_avatar directly; others
// connect clients, let them enter a zone and step the world until the avatar stands on both sides.
// The server must be started before a spawn, and try_spawn_avatar needs an earlier claim.
// SpawnEndOfFrame records the steps that follow a spawn at the end of its frame, so its tests can
// see them run once, or not at all when the peer or its claim changes in between.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

class AvatarSpawn : public SpawnWorld {
protected:
    // A spawn request straight to the server's worker for a peer that claimed a character
    // saved in `saved_zone`; the avatar it made, or null.
    game::PlayerCharacter* spawn_direct(int peer, const std::string& saved_zone, const Variant& request,
                                        Vec2 saved_position = {30, 40}) {
        // The claim has to come first: a peer without one gets no avatar, as peer 502 shows
        // further down.
        claim(peer, saved_zone, saved_position);
        nm().spawning().try_spawn_avatar(request, peer);
        // Looked up by peer number, so an avatar left by an earlier call with the same number
        // would be found again. As a connection gets one avatar at most, callers take a new number
        // for each case.
        return avatar(*server, peer);
    }
};

TEST_F(AvatarSpawn, ARequestedZoneOtherThanTheSavedOneLeadsToTheSavedZone) {
    start_server();
    struct Case {
        const char* what;
        Variant zone;
    };
    // Each request disagrees with the save in its own way: a path that climbs, an unlisted scene,
    // a key that admits nobody, a number instead of text. The last names the right zone in another
    // form, and the avatar must still carry the form zone() returns.
    const Case cases[] = {
        {"climbs out of the zone folder", "data://Scenes/zone/../../Scenes/zone/plaine.tmj"},
        {"a scene in a subfolder", "Scenes/zone/sous/caverne"},
        {"the test zone", "Scenes/zone/Zone_test"},
        {"another listed zone", zone("plaine")},
        {"an instance of a dungeon the peer was not let into", zone("grotte_varth") + ":p99"},
        {"a key on a shared zone", zone("olvaris") + ":p99"},
        {"no text at all", 42},
        {"the saved zone in another spelling", "Scenes/zone/olvaris"},
    };
    int peer = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The point is spoiled as well: NaN compares unequal to everything, itself included, so a
        // position taken from the request could not pass the comparison below.
        Variant request = {{"zone", c.zone}, {"spawn_position", Variant::array({NaN, 3.0})}};
        game::PlayerCharacter* a = spawn_direct(++peer, zone("olvaris"), request);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->current_zone, zone("olvaris"));
        // The stored identity has to name the same zone as the avatar; otherwise the server would
        // hold two answers for one peer.
        EXPECT_EQ(nm().spawning().connected_identities.at(peer)["zone"], zone("olvaris"));
        // The zone's own spawn point wins over whatever the client sent.
        EXPECT_EQ(a->position(), OLVARIS_SPAWN);
    }
}

TEST_F(AvatarSpawn, ADungeonKeyStandsOnlyForAnInstanceTheDungeonRulesAdmitted) {
    start_server();
    // Stands in for the dungeon rules: peer 201 is admitted to the instance ending in ":p201" and
    // to no other.
    nm().spawning().hooks().instance_admits = [](int peer, const std::string& z) {
        return z == zone("grotte_varth") + ":p" + std::to_string(peer);
    };
    // A refused player cannot fall back on its saved zone here, since that is the dungeon itself,
    // so the fallback is the scene the dungeon returns to.
    const std::string back = game::DungeonManager::return_scene_of(zone("grotte_varth"));
    struct Case {
        const char* what;
        std::string key;  // "" asks for the bare dungeon
        bool admitted;
    };
    const Case cases[] = {
        {"its own instance", "own", true}, {"someone else's instance", "p5", false}, {"no instance", "", false}};
    int peer = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Raised before the key is built, because an "own" key contains the peer number. The first
        // case runs as peer 201 and asks for ":p201"; the second is peer 202 asking for ":p5",
        // which the hook refuses; the third is peer 203 asking without a key.
        ++peer;
        const std::string key = std::string(c.key) == "own" ? "p" + std::to_string(peer) : c.key;
        const std::string asked = key.empty() ? zone("grotte_varth") : zone("grotte_varth") + ":" + key;
        game::PlayerCharacter* a = spawn_direct(peer, zone("grotte_varth"), Variant{{"zone", asked}});
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->current_zone, c.admitted ? asked : back);
    }
}

TEST_F(AvatarSpawn, AZoneTheServerSendsPlayersToIsAcceptedOnlyThroughItsHook) {
    start_server();
    const std::string tuto = zone("tuto/entree");
    // The save names this zone and so does the request, yet without the hook the avatar lands in
    // Zone_Morbel: being saved somewhere is not enough to be placed there.
    EXPECT_EQ(spawn_direct(301, tuto, Variant{{"zone", tuto}})->current_zone, zone("Zone_Morbel"));
    auto tutorial = std::make_shared<StandInTutorial>();
    tutorial->sends_to = [tuto](const std::string& z) { return z == tuto; };
    nm().install_doors(testing::doors_of(tutorial));
    // A second peer number is needed, since 301 already has its avatar. The request writes the
    // path in another form than the hook compares with, and the avatar still ends in the zone()
    // form.
    EXPECT_EQ(spawn_direct(302, tuto, Variant{{"zone", "Scenes/zone/tuto/entree"}})->current_zone, tuto);
}

TEST_F(AvatarSpawn, WithoutAZoneSpawnPointTheClientsPointIsUsedOnlyWhenRealAndInsideTheZone) {
    start_server();
    // The limit spans 0 to 200 on both axes, which gives the clamped values below: x 500 becomes
    // 200, and x -50 becomes 0.
    add_square_limit(zone("plaine"), 200);
    struct Case {
        const char* what;
        Variant position;  // null: no spawn_position key
        Vec2 expected;
    };
    // Two fallbacks are kept apart: a point that was sent but is unusable gives the saved point
    // (30, 40), while a request with no point at all gives (0, 0).
    const Case cases[] = {
        {"inside", Variant::array({50.0, 60.0}), {50, 60}},
        {"outside, pulled to the edge", Variant::array({500.0, 60.0}), {200, 60}},
        {"not a number", Variant::array({NaN, 60.0}), {30, 40}},
        {"infinite", Variant{{"x", std::numeric_limits<double>::infinity()}, {"y", 1.0}}, {30, 40}},
        {"not a point", "ici", {30, 40}},
        {"none sent", nullptr, {0, 0}},
    };
    int peer = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Variant request = {{"zone", zone("plaine")}};
        // For "none sent" the key is left out altogether instead of being sent as null, so that
        // case covers a missing key.
        if (!c.position.is_null()) request["spawn_position"] = c.position;
        game::PlayerCharacter* a = spawn_direct(++peer, zone("plaine"), request, {30, 40});
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->position(), c.expected);
    }
    // A saved point outside the zone is pulled in as well.
    Variant request = {{"zone", zone("plaine")}, {"spawn_position", Variant::array({NaN, NaN})}};
    // The NaN point forces the fallback to the saved (-50, 100); the limit then moves x to 0 and
    // leaves y at 100.
    EXPECT_EQ(spawn_direct(++peer, zone("plaine"), request, {-50, 100})->position(), Vec2(0, 100));
}

TEST_F(AvatarSpawn, TheIdentityIsTheServersOwnSaveWhateverTheRequestCarries) {
    start_server();
    // Each field here tries to replace something the server decides: class, name, level, money,
    // items, account, peer number and hero ownership. The zone is the one honest entry, so the
    // spawn itself goes through.
    Variant forged = {{"zone", zone("olvaris")},
                      {"class_id", "mage"},
                      {"character_name", "Usurpateur"},
                      {"level", 100},
                      {"sivres", 999999},
                      {"inventory_items", Variant::array({Variant{{"template", "Items/epee_apprenti"}}})},
                      {"owner", "mallory"},
                      {"peer_id", 77},
                      {"hero_owner", 77}};
    game::PlayerCharacter* a = spawn_direct(501, zone("olvaris"), forged);
    ASSERT_NE(a, nullptr);
    const Variant& identity = nm().spawning().connected_identities.at(501);
    EXPECT_EQ(identity["class_id"], "brask");
    EXPECT_EQ(identity["character_name"], "Arlette");
    EXPECT_EQ(identity["level"], 1);
    EXPECT_EQ(identity["inventory_items"], Variant::array());
    // Neither the forged 999999 nor a saved amount shows up here. The full save that init_private
    // receives does hold money and owner, as TheyRunOnceWithTheFullSave checks, so the identity
    // must not be used in its place.
    EXPECT_EQ(identity["sivres"], 0);
    EXPECT_FALSE(identity.contains("owner"));
    EXPECT_FALSE(identity.contains("hero_owner"));
    // The number comes from the connection, not from the 77 in the request; the node name and
    // authority below follow from it.
    EXPECT_EQ(identity["peer_id"], 501);
    EXPECT_EQ(a->name(), "Player_501");
    EXPECT_TRUE(a->is_in_group("player"));
    EXPECT_EQ(a->authority_peer(), 501);

    // One avatar per connection, and none without a claim.
    nm().spawning().try_spawn_avatar(Variant{{"zone", zone("olvaris")}}, 501);
    // Peer 501 already has an avatar and peer 502 never claimed a character, so both calls must
    // leave the single child in place.
    nm().spawning().try_spawn_avatar(Variant{{"zone", zone("olvaris")}}, 502);
    EXPECT_EQ(nm().players_root->child_count(), 1);
}

TEST_F(AvatarSpawn, AvatarsAndHeroesAreNamedAndOwnedAsTheirIdentitySays) {
    start_server();
    struct Case {
        Variant identity;
        const char* name;
        int authority;
        const char* group;
    };
    // Defaults are part of the cases: an identity without peer_id counts as peer 1, and a hero
    // without hero_slot takes slot 0. Heroes keep authority 1 whoever owns them; the owner shows
    // only in the name.
    const Case cases[] = {
        {Variant{{"zone", zone("olvaris")}}, "Player_1", 1, "player"},
        {Variant{{"peer_id", 7}, {"hero_owner", 7}, {"hero_slot", 0}}, "Hero_7_0", 1, "hero"},
        {Variant{{"peer_id", 7}, {"hero_owner", 7}, {"hero_slot", 1}}, "Hero_7_1", 1, "hero"},
        {Variant{{"peer_id", 8}, {"hero_owner", 8}}, "Hero_8_0", 1, "hero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Goes straight to the spawner, past claims and zone checks, so only the building of the
        // node from its identity is tested.
        engine::Node* node = nm().player_spawner->spawn(c.identity);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->name(), c.name);
        EXPECT_EQ(node->authority_peer(), c.authority);
        EXPECT_TRUE(node->is_in_group(c.group));
        // The groups exclude each other: a hero found in "player" would be taken for its owner's
        // avatar by code that goes through that group.
        EXPECT_EQ(node->is_in_group("player"), std::string(c.group) == "player");
        EXPECT_NE(node->find_child(game::EntityVisibility::ZONE_VISIBILITY_NODE), nullptr);
    }
    // A hero respawned in the frame its predecessor is freed takes the very same name.
    nm().players_root->find_child("Hero_7_0")->delete_later();
    // The world is not stepped after delete_later, so the old node is still waiting to be freed
    // when the new one needs its name.
    engine::Node* again = nm().player_spawner->spawn(Variant{{"peer_id", 7}, {"hero_owner", 7}, {"hero_slot", 0}});
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->name(), "Hero_7_0");
}

TEST_F(AvatarSpawn, TheClientsFirstArrivalBringsItsAvatarToEveryPeerOfTheZone) {
    start_server();
    GamePeer* first = player_in(zone("olvaris"));
    GamePeer* second = player_in(zone("olvaris"));
    world.step(30);  // past the staged reveal
    // Six checks in all: the server and both clients must each know both avatars, with the same
    // zone, point and owner.
    for (GamePeer* on : {server, first, second}) {
        for (GamePeer* of : {first, second}) {
            game::PlayerCharacter* a = avatar(*on, peer_of(of));
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->current_zone, zone("olvaris"));
            EXPECT_EQ(a->position(), OLVARIS_SPAWN);
            EXPECT_EQ(a->character_name, "Arlette");
            EXPECT_TRUE(a->identity_applied());
            EXPECT_EQ(a->authority_peer(), peer_of(of));
        }
    }
    // The client's shortcut to its own avatar must be the very node that was spawned, not a second
    // copy.
    EXPECT_EQ(first->manager->local_player.get(), avatar(*first, peer_of(first)));
}

TEST_F(AvatarSpawn, FirstArrivalInADungeonAsksForTheInstanceBeforeTheAvatar) {
    start_server();
    nm().spawning().hooks().instance_admits = [](int peer, const std::string& z) {
        return z == zone("grotte_varth") + ":p" + std::to_string(peer);
    };
    GamePeer* c = connect();
    const std::string own = zone("grotte_varth") + ":p" + std::to_string(peer_of(c));
    std::vector<std::string> asked;
    // Set on the client, whereas instance_admits sits on the server. The check inside the callback
    // proves the order: the instance is asked for while the client still has no avatar.
    c->manager->spawning().hooks().request_enter_instance = [&](const std::string& z) {
        asked.push_back(z);
        EXPECT_EQ(c->manager->local_player.get(), nullptr);
    };
    Variant record = claim(peer_of(c), zone("grotte_varth"));
    enter(c, record, zone("grotte_varth"));
    // Checked before any step: the request leaves during the zone entry itself, exactly once, and
    // already names the peer's own instance.
    EXPECT_EQ(asked, std::vector<std::string>{own});
    world.step(10);
    ASSERT_NE(nm().player_of(peer_of(c)), nullptr);
    EXPECT_EQ(avatar(*server, peer_of(c))->current_zone, own);
}

TEST_F(AvatarSpawn, LaterArrivalsKeepTheAvatarAndChooseItsPoint) {
    start_server();
    GamePeer* c = player_in(zone("olvaris"));
    game::NetworkManager& client = *c->manager;
    int returns_taken = 0;
    std::optional<Vec2> pending_return;
    // Hands out the pending point and empties it in one move, so a second call for the same
    // arrival would get nothing and would show in returns_taken.
    client.spawning().hooks().consume_return_position = [&] {
        ++returns_taken;
        return std::exchange(pending_return, std::nullopt);
    };
    struct Case {
        const char* what;
        std::optional<Vec2> override_point;
        std::optional<Vec2> return_point;
        std::string entered;
        Vec2 expected;
    };
    const Vec2 spawn{64, 64};
    // The return point is dropped in two cases: (500, 500) loses to the override (11, 12), and
    // (31, 32) is ignored because the zone entered is a dungeon, which leaves the zone's (64, 64).
    const Case cases[] = {
        {"an override wins over a pending return point", Vec2{11, 12}, Vec2{500, 500}, zone("plaine"), {11, 12}},
        {"back from a dungeon: its return point", std::nullopt, Vec2{21, 22}, zone("olvaris"), {21, 22}},
        {"into another dungeon: the zone's spawn point", std::nullopt, Vec2{31, 32}, zone("grotte_varth"), spawn},
        {"nothing pending: the zone's spawn point", std::nullopt, std::nullopt, zone("plaine"), spawn},
    };
    // Kept for the whole loop: each arrival must move this same object, never replace it.
    game::PlayerCharacter* own = avatar(*c, peer_of(c));
    ASSERT_NE(own, nullptr);
    // The dungeon rules let this player into its instance: it holds a pass of that dungeon.
    game::DungeonManager::of(nm().players_root)->instances().grant_pass(peer_of(c), zone("grotte_varth"));
    int taken = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Both sources are set anew for each case, and both must be empty after the arrival, or a
        // leftover would decide the point of a later one.
        client.spawning().respawn_override = k.override_point;
        pending_return = k.return_point;
        // Each change of zone is a travel the server granted.
        avatar(*server, peer_of(c))->grant_travel(k.entered);
        client.spawning().on_zone_entered(spawn, k.entered);
        // The hook must be called exactly once per arrival, even when the override wins; otherwise
        // the unused point would stay pending for the next zone.
        EXPECT_EQ(++taken, returns_taken);
        EXPECT_FALSE(pending_return.has_value());  // taken every time, used at most once
        EXPECT_FALSE(client.spawning().respawn_override.has_value());
        EXPECT_EQ(avatar(*c, peer_of(c)), own);
        EXPECT_EQ(own->position(), k.expected);
        // Zone reports of one owner are at least half a second apart.
        world.step(21);
    }
    // The zone reports went to the server, which kept one avatar and moved it.
    EXPECT_EQ(nm().players_root->child_count(), 1);
    // The last case entered plaine, so the server has followed the whole series of travels.
    EXPECT_EQ(avatar(*server, peer_of(c))->current_zone, zone("plaine"));
}

// The end-of-frame steps of a spawn; `init_private` stands for the private-state set-up,
// which also shows the avatar's pet.
class SpawnEndOfFrame : public AvatarSpawn {
protected:
    // The server must be running before nm() can take hooks and doors, so the base set-up and
    // start_server come first.
    void SetUp() override {
        AvatarSpawn::SetUp();
        start_server();
        pet.pet_scene = "Scenes/test/familier";
        auto& hooks = nm().spawning().hooks();
        // Records the save and asks for a pet at once, so a skipped step shows twice: an empty
        // list and no pet.
        hooks.init_private = [this](engine::Node& a, const Variant& full_save) {
            inits.push_back(full_save);
            nm().spawning().request_pet_spawn(pet, &a);
        };
        auto heroes = std::make_shared<StandInHeroes>();
        heroes->team_spawned = [this](int peer) { teams.push_back(peer); };
        nm().install_doors(testing::doors_of(heroes));
    }
    game::ItemData pet;
    std::vector<Variant> inits;
    // Peers whose hero team was spawned, in order, which separates "never ran" from "ran for
    // another peer".
    std::vector<int> teams;
};

TEST_F(SpawnEndOfFrame, TheyRunOnceWithTheFullSave) {
    GamePeer* c = connect();
    const int peer = peer_of(c);
    enter(c, claim(peer, zone("olvaris")), zone("olvaris"));
    world.step(5);
    // Five frames have passed, so a step that repeated itself each frame would show here as more
    // than one entry.
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0]["sivres"], 1234);
    EXPECT_EQ(inits[0]["owner"], "alice");
    EXPECT_EQ(teams, std::vector<int>{peer});
    EXPECT_NE(nm().spawning().pet_of(peer), nullptr);
}

TEST_F(SpawnEndOfFrame, ADisconnectInTheSpawnFrameLeavesNothingBehind) {
    GamePeer* c = connect();
    const int peer = peer_of(c);
    claim(peer, zone("olvaris"));
    // The connection ends in the frame of the spawn, before its end-of-frame steps and
    // before the server hears of it at its next poll.
    bool spawned = false;
    // Queued on the server's tree so that spawn and disconnect fall in one server frame. The
    // captured locals stay valid because world.step runs the call before the test returns.
    server->tree.call_deferred([&] {
        nm().spawning().try_spawn_avatar(Variant{{"zone", zone("olvaris")}}, peer);
        // Noted inside the frame, because the avatar is gone afterwards. Without it, the checks
        // for emptiness would also pass if the spawn had simply been refused.
        spawned = nm().player_of(peer) != nullptr;
        server->session.disconnect_peer(peer);
    });
    world.step(5);
    EXPECT_TRUE(spawned);
    EXPECT_TRUE(inits.empty());
    EXPECT_TRUE(teams.empty());
    EXPECT_EQ(nm().players_root->child_count(), 0);
    EXPECT_EQ(nm().pets_root->child_count(), 0);
    EXPECT_EQ(nm().spawning().pet_of(peer), nullptr);
    EXPECT_EQ(nm().spawning().connected_identities.count(peer), 0u);
}

TEST_F(SpawnEndOfFrame, APeerThatTookAnotherCharacterInTheSpawnFrameGetsNoneOfThem) {
    GamePeer* c = connect();
    const int peer = peer_of(c);
    claim(peer, zone("olvaris"));
    // The second claim has the same peer and the same zone as the first, so comparing those two
    // alone would not tell the steps that their character has been replaced.
    server->tree.call_deferred([&] {
        nm().spawning().try_spawn_avatar(Variant{{"zone", zone("olvaris")}}, peer);
        // Another character claimed before the frame ended, the avatar not yet released.
        claim(peer, zone("olvaris"));
    });
    world.step(3);
    EXPECT_TRUE(inits.empty());
    EXPECT_TRUE(teams.empty());
    EXPECT_EQ(nm().pets_root->child_count(), 0);
}

TEST_F(AvatarSpawn, TheClaimedCharactersClassArtIsLoadedAheadAndHeldByTheAvatar) {
    start_server();
    Variant record = claim(600, zone("olvaris"));
    nm().spawning().prewarm_character(600, record);
    ASSERT_EQ(nm().spawning().prewarm_paths().count(600), 1u);
    // A copy, not a reference: the spawn removes the peer's entry from the map, and a reference
    // into it would dangle.
    const std::vector<std::string> started = nm().spawning().prewarm_paths().at(600);
    EXPECT_FALSE(started.empty());  // the class's generated body art
    nm().spawning().try_spawn_avatar(Variant{{"zone", zone("olvaris")}}, 600);
    game::PlayerCharacter* a = avatar(*server, 600);
    ASSERT_NE(a, nullptr);
    // The spawn moves the art from the waiting list to the avatar. An entry left behind would
    // still be there for a character that is already in the world.
    EXPECT_EQ(nm().spawning().prewarm_paths().count(600), 0u);
    EXPECT_EQ(a->prewarmed_art.size(), started.size());
    EXPECT_EQ(a->get_meta("prewarmed").size(), started.size());

    // A release before the spawn drops the entry without waiting.
    claim(601, zone("olvaris"));
    nm().spawning().prewarm_character(601, record);
    // No avatar ever takes over the entry of peer 601, so the release itself has to remove it.
    nm().release_character(601);
    EXPECT_EQ(nm().spawning().prewarm_paths().count(601), 0u);
}

}  // namespace
}  // namespace velmora::testing
