// Monsters and pets through their spawners: what a payload makes of a monster on the
// authority, and pets that keep one name per owner on every peer.
#include "game/combat/character_stats.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/monster/pet.hpp"
#include "game/net/spawn_world.hpp"
#include "support/door_stand_ins.hpp"

namespace velmora::testing {
namespace {

using engine::Variant;
using engine::Vec2;

constexpr const char* GOBELIN = "Scenes/test/gobelin";
// A scene that loads but whose root is no monster, so it also serves as a bad monster payload.
constexpr const char* PET_SCENE = "Scenes/test/familier";

class ReplicatedUnits : public SpawnWorld {
protected:
    // Builds the smallest payload that spawns, with a fresh id per call, which is why the names
    // run Monster_1, Monster_2. Keys in extra are copied last and replace the defaults. A refused
    // spawn comes back as null, since dynamic_cast passes null through.
    game::Monster* spawn_monster(Variant extra = Variant::object()) {
        Variant payload = {{"scene_path", GOBELIN},
                           {"monster_id", nm().next_monster_id()},
                           {"position", engine::vec2_to_variant({40, 50})}};
        for (const auto& [k, v] : extra.items()) payload[k] = v;
        return dynamic_cast<game::Monster*>(nm().monster_spawner->spawn(payload));
    }
    static double max_vitality(game::Monster* m) { return m->stats()->effective_max_vitality(); }
    // An empty scene path stands for an item that brings no pet.
    static game::ItemData pet_item(const std::string& scene = PET_SCENE) {
        game::ItemData item;
        item.pet_scene = scene;
        return item;
    }
};

TEST_F(ReplicatedUnits, AMonsterPayloadSetsNameMetadataAndFactionAndOnlyEnemiesAreScaled) {
    start_server();
    const std::string instance = zone("grotte_varth") + ":p3";
    auto runs = std::make_shared<StandInDungeonRuns>();
    // Difficulty 2 in the one dungeon instance and 1 elsewhere. The zone name is captured by value
    // because the function is kept inside runs.
    runs->difficulty = [instance](const std::string& z) { return z == instance ? 2 : 1; };
    // The doors are installed before the monsters are spawned, since the scaled vitality is
    // expected right after the spawn.
    nm().install_doors(testing::doors_of(runs));

    game::Monster* plain = spawn_monster();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->name(), "Monster_1");
    EXPECT_EQ(plain->position(), Vec2(40, 50));
    EXPECT_TRUE(plain->is_in_group("enemies"));  // the scene's own faction
    EXPECT_EQ(plain->authority_peer(), 1);
    EXPECT_NE(plain->find_child(game::EntityVisibility::ZONE_VISIBILITY_NODE), nullptr);
    // Vitality of a monster spawned without a zone, the unscaled figure the two later monsters are
    // measured against.
    const double base = max_vitality(plain);

    game::Monster* dungeon = spawn_monster({{"zone", instance},
                                            {"spawner_key", "grotte|Spawner"},
                                            {"meta", {{"no_loot", true}}},
                                            {"root_overrides", {{"family", "gobelins"}}}});
    ASSERT_NE(dungeon, nullptr);
    EXPECT_EQ(dungeon->name(), "Monster_2");
    EXPECT_EQ(dungeon->current_zone, instance);
    EXPECT_EQ(dungeon->get_meta("spawner_key"), "grotte|Spawner");
    EXPECT_EQ(dungeon->get_meta("no_loot"), true);
    EXPECT_EQ(dungeon->family, "gobelins");
    EXPECT_GT(max_vitality(dungeon), base);

    // Same scene, same instance and same difficulty as the one before; only the faction differs.
    // It replaces the scene's own, so the summon leaves "enemies", and its vitality stays at the
    // base.
    game::Monster* summon = spawn_monster({{"zone", instance}, {"faction", "allies"}});
    ASSERT_NE(summon, nullptr);
    EXPECT_TRUE(summon->is_in_group("allies"));
    EXPECT_FALSE(summon->is_in_group("enemies"));
    EXPECT_EQ(max_vitality(summon), base);
}

// Spell paths keep their places: three paths give three slots, with null for the empty path and
// for the one that leads nowhere, so an index still means the same spell. The entry for "Absent",
// a child the monster does not have, is passed over without spoiling the spawn.
TEST_F(ReplicatedUnits, ChildOverridesReachNamedChildrenAndSpellPathsBecomeSlots) {
    start_server();
    game::Monster* m =
        spawn_monster({{"child_overrides",
                        {{"AI",
                          {{"spells", Variant::array({"", "Spells/Potions/potion_force", "Spells/nulle_part"})},
                           {"pack_follow", true},
                           {"pack_id", "spawn_4"}}},
                         {"Absent", {{"aggro_range", 10}}}}}});
    ASSERT_NE(m, nullptr);
    game::MonsterAI* ai = m->ai();
    ASSERT_NE(ai, nullptr);
    ASSERT_EQ(ai->spells.size(), 3u);
    EXPECT_EQ(ai->spells[0], nullptr);
    EXPECT_NE(ai->spells[1], nullptr);
    EXPECT_EQ(ai->spells[2], nullptr);
    EXPECT_TRUE(ai->pack_follow);
    EXPECT_EQ(ai->pack_id, "spawn_4");
}

TEST_F(ReplicatedUnits, APayloadWithoutSceneOrIdSpawnsNothing) {
    start_server();
    // In order: an id without a scene, a scene without an id, a path that climbs out of the scene
    // folders, and a scene that is no monster.
    const Variant bad[] = {
        Variant{{"monster_id", 5}}, Variant{{"scene_path", GOBELIN}},
        Variant{{"scene_path", "../../etc/passwd"}, {"monster_id", 6}},
        Variant{{"scene_path", PET_SCENE}, {"monster_id", 7}},  // not a monster
    };
    for (const Variant& entry : bad) EXPECT_EQ(nm().monster_spawner->spawn(entry), nullptr) << entry.dump();
    // A refused payload must leave no half-made node behind either.
    EXPECT_EQ(nm().monsters_root->child_count(), 0);
}

TEST_F(ReplicatedUnits, APetReplacedWithinOneFrameIsPetNOnEveryPeer) {
    start_server();
    GamePeer* owner = player_in(zone("olvaris"));
    GamePeer* other = player_in(zone("olvaris"));
    // Lets the avatars of both players appear before the server's copy of the owner is looked up.
    world.step(30);
    game::PlayerCharacter* a = avatar(*server, peer_of(owner));
    ASSERT_NE(a, nullptr);
    nm().spawning().request_pet_spawn(pet_item(), a);
    world.step(30);
    nm().spawning().request_pet_spawn(pet_item(), a, false);
    // No step lies between these two requests, so the second replaces a pet made in the same
    // frame. The new one must still get the plain name, because that name is what the peers share.
    nm().spawning().request_pet_spawn(pet_item(), a);
    world.step(30);
    const std::string name = "Pet_" + std::to_string(peer_of(owner));
    // On each of the three peers there is exactly one pet, with the same name, owner and zone.
    for (GamePeer* on : {server, owner, other}) {
        engine::Node* pets = on->manager->pets_root;
        ASSERT_EQ(pets->child_count(), 1);
        auto* pet = dynamic_cast<game::Pet*>(pets->child(0));
        ASSERT_NE(pet, nullptr);
        EXPECT_EQ(pet->name(), name);
        EXPECT_EQ(pet->owner_peer_id, peer_of(owner));
        EXPECT_EQ(pet->current_zone, zone("olvaris"));
    }
    EXPECT_EQ(nm().spawning().pet_of(peer_of(owner)), nm().pets_root->child(0));

    // An item without a pet scene keeps the current pet; a despawn takes it off every peer.
    nm().spawning().request_pet_spawn(pet_item(""), a);
    world.step(2);
    EXPECT_EQ(nm().pets_root->child_count(), 1);
    nm().spawning().request_pet_despawn(a);
    world.step(5);
    for (GamePeer* on : {server, owner, other}) EXPECT_EQ(on->manager->pets_root->child_count(), 0);
}

// A peer in another zone has no copy of the pet; once the owner has moved there, the pet must
// follow and appear on that peer.
TEST_F(ReplicatedUnits, APetFollowsItsOwnerIntoANewZone) {
    start_server();
    GamePeer* owner = player_in(zone("olvaris"));
    GamePeer* watcher = player_in(zone("plaine"));
    game::PlayerCharacter* a = avatar(*server, peer_of(owner));
    nm().spawning().request_pet_spawn(pet_item(), a);
    world.step(30);
    EXPECT_EQ(watcher->manager->pets_root->child_count(), 0);

    // The server grants the trip on its own copy of the avatar before the owner's client announces
    // its arrival.
    a->grant_travel(zone("plaine"));
    owner->manager->spawning().on_zone_entered({64, 64}, zone("plaine"));
    // Forty turns of 0.025 s make one second of fixed-rate processing, run by hand beside the
    // network steps.
    for (int i = 0; i < 40; ++i) {
        server->tree.process_fixed(0.025);  // the pet keeps to its owner's zone at the fixed rate
        world.step();
    }
    auto* pet = dynamic_cast<game::Pet*>(nm().spawning().pet_of(peer_of(owner)));
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(pet->current_zone, zone("plaine"));
    EXPECT_EQ(pet->position(), a->position());
    EXPECT_EQ(watcher->manager->pets_root->child_count(), 1);
}

// This peer neither hosts nor connects. The owner counts as peer 1, hence "Pet_1".
TEST_F(ReplicatedUnits, OfflineThePetIsPet1AndASecondOneReplacesIt) {
    GamePeer* game = world.add_peer({"--test-client"});
    auto* player = game->tree.root()->add_child(std::make_unique<game::PlayerCharacter>("Player"));
    player->add_to_group("player");
    player->current_zone = zone("olvaris");
    game::NetworkManager& offline = *game->manager;
    offline.spawning().request_pet_spawn(pet_item(), player);
    // A NodeRef and not a raw pointer, so the test can ask whether the first pet still exists
    // after it was replaced.
    engine::NodeRef<engine::Node> first(offline.spawning().pet_of(1));
    ASSERT_TRUE(first.valid());
    EXPECT_EQ(first->name(), "Pet_1");
    offline.spawning().request_pet_spawn(pet_item(), player);
    world.step();
    EXPECT_FALSE(first.valid());
    ASSERT_EQ(offline.pets_root->child_count(), 1);
    EXPECT_EQ(offline.pets_root->child(0)->name(), "Pet_1");
    EXPECT_EQ(offline.spawning().pet_of(1), offline.pets_root->child(0));
}

// Both changes are made after the 30 steps in which the copies were created, so the spawn data
// cannot have carried them.
TEST_F(ReplicatedUnits, LateChangesOfRealAvatarsAndMonstersReachAWatcherThroughTheResync) {
    start_server();
    GamePeer* watcher = player_in(zone("olvaris"));
    GamePeer* other = player_in(zone("olvaris"));
    game::Monster* monster = spawn_monster({{"zone", zone("olvaris")}});
    ASSERT_NE(monster, nullptr);
    world.step(30);
    game::PlayerCharacter* server_avatar = avatar(*server, peer_of(other));
    ASSERT_NE(server_avatar, nullptr);

    // Changes the spawn payload does not carry: only the state records bring them.
    server_avatar->progression().active_title = "Tueur de gobelins";
    monster->set_position({300, 310});
    // The copy is found by the server's name for the monster, which is the same on both peers. If
    // it is missing, the cast gives null and the assertion stops the test.
    auto* copy = dynamic_cast<game::Monster*>(watcher->manager->monsters_root->find_child(monster->name()));
    ASSERT_NE(copy, nullptr);
    // The watcher asks for both states itself, this monster's by its copy and the avatars' by one
    // general request; the 20 steps cover the way there and back.
    watcher->manager->visibility().want_monster_state(copy);
    watcher->manager->visibility().request_avatar_states();
    world.step(20);

    EXPECT_EQ(copy->position(), Vec2(300, 310));
    game::PlayerCharacter* seen = avatar(*watcher, peer_of(other));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->progression().active_title, "Tueur de gobelins");
}

}  // namespace
}  // namespace velmora::testing
