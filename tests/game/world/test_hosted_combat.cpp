// Combat over real world hosting: the services the spawners install on the units they
// build make kills pay experience and drop personal loot as ground items, send each result
// only to the peers that see the unit, and keep knockbacks inside the zone's navigation;
// offline, and on a loopback server with its clients.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/world_node.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/gem_system.hpp"
#include "game/data/item_data.hpp"
#include "game/data/loot_entry.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/net/spawn_world.hpp"
#include "game/net/zone_entity.hpp"
#include "game/player/player_inventory.hpp"
#include "game/world/ground_item.hpp"
#include "game/world/hosted_combat_services.hpp"
#include "game/world/hosted_combat_world.hpp"
#include "game/zone/zone_nav.hpp"

namespace velmora::testing {
namespace {

using engine::Variant;
using engine::Vec2;
using game::CharacterStats;
using game::GroundItem;

constexpr const char* GOBELIN = "Scenes/test/gobelin";
constexpr const char* SWORD = "Items/epee_apprenti";
constexpr int64_t XP_REWARD = 10;
constexpr Vec2 MONSTER_AT{40, 50};

// A unit placed by hand at the same path on every peer: in a zone, but behind no gate, so
// its viewers are the peers whose avatar stands in that zone.
class ZoneUnit : public engine::WorldNode, public game::ZoneEntity {
public:
    explicit ZoneUnit(const std::string& zone) : engine::WorldNode("Loup") {
        current_zone = zone;
        stats = add_child(std::make_unique<CharacterStats>());
    }
    CharacterStats* stats = nullptr;
};

class HostedCombat : public SpawnWorld {
protected:
    // A gobelin spawned on this manager's authority, worth XP_REWARD and always dropping a
    // sword.
    static game::Monster* spawn_gobelin(game::NetworkManager& on, const std::string& zone_path,
                                        const std::string& faction = "enemies") {
        Variant data = {{"scene_path", GOBELIN},
                        {"monster_id", on.next_monster_id()},
                        {"position", engine::vec2_to_variant(MONSTER_AT)},
                        {"zone", zone_path},
                        {"faction", faction}};
        auto* monster = dynamic_cast<game::Monster*>(on.monster_spawner->spawn(data));
        EXPECT_NE(monster, nullptr);
        if (!monster) return nullptr;
        auto sword = std::make_shared<game::LootEntry>();
        sword->item = game::ItemData::load_template(SWORD);
        sword->drop_chance = 100.0;
        monster->stats()->loot_table = {sword};
        monster->stats()->xp_reward = XP_REWARD;
        return monster;
    }
    // The swords lying on a peer (currency piles and rare gems of the same kills aside).
    static std::vector<GroundItem*> swords_on(GamePeer& peer) {
        std::vector<GroundItem*> out;
        engine::Node* root = peer.manager->items_root;
        for (int i = 0; i < root->child_count(); ++i) {
            auto* drop = dynamic_cast<GroundItem*>(root->child(i));
            if (drop && !drop->is_queued_for_deletion() && drop->item && drop->item->record_path() == SWORD)
                out.push_back(drop);
        }
        return out;
    }
    static int64_t total_xp(engine::Node* character) {
        const CharacterStats* s = CharacterStats::of(character);
        return s ? CharacterStats::cumulative_xp(s->level, s->xp) : -1;
    }
    static void kill(game::Monster* victim, engine::Node* killer) {
        victim->stats()->take_damage(1.0e6, killer, false, 0.0, false, "Coup", false, game::SpellData::HIT_MELEE);
    }
};

TEST_F(HostedCombat, OfflineAKillPaysTheKillerAndDropsLootForAnyoneBesideTheVictim) {
    GamePeer* game = world.add_peer({"--test-client"});
    game::NetworkManager& offline = *game->manager;
    auto made = std::make_unique<game::PlayerCharacter>("Player");
    made->add_to_group("player");
    made->current_zone = zone("olvaris");
    game::PlayerCharacter* player = game->tree.root()->add_child(std::move(made));
    game::Monster* gobelin = spawn_gobelin(offline, zone("olvaris"));
    ASSERT_NE(gobelin, nullptr);
    // One set of services per manager, shared by every unit it builds.
    EXPECT_EQ(gobelin->stats()->services(), game::HostedCombatServices::of(offline));
    const int64_t before = total_xp(player);

    kill(gobelin, player);
    // The body is freed at the end of the frame of its death: read it before.
    EXPECT_TRUE(gobelin->stats()->is_dead);
    // Offline nothing scales: the gobelin kept its designer vitality up to the blow.
    EXPECT_DOUBLE_EQ(gobelin->stats()->max_vitality, 100.0);
    world.step();
    EXPECT_EQ(total_xp(player) - before, XP_REWARD);
    const auto swords = swords_on(*game);
    ASSERT_EQ(swords.size(), 1u);
    EXPECT_TRUE(swords[0]->owners.empty());
    EXPECT_EQ(swords[0]->current_zone, zone("olvaris"));
    EXPECT_EQ(swords[0]->position(), MONSTER_AT);
}

TEST_F(HostedCombat, EveryGemAndTheArenaTokenAKillCanDropArePackagedTemplates) {
    GamePeer* game = world.add_peer({"--test-client"});
    game::HostedCombatWorld& hosted = game::HostedCombatServices::of(*game->manager)->hosted_world();
    for (auto type : game::GemSystem::TYPE_ORDER)
        for (int64_t rank = 1; rank <= game::GemSystem::MAX_RANK; ++rank)
            EXPECT_NE(hosted.item_template(game::GemSystem::gem_path(type, rank)), nullptr) << type << " " << rank;
    EXPECT_NE(hosted.arena_token_template(), nullptr);
    // The loader's own checks stand between a path and the files.
    EXPECT_EQ(hosted.item_template("Items/../Scenes/test/gobelin"), nullptr);
}

TEST_F(HostedCombat, OnlineTheKillersPlayerAndItsHeroShareTheXpAndOnlyItsClientSeesItsLoot) {
    start_server();
    GamePeer* a = player_in(zone("olvaris"));
    GamePeer* b = player_in(zone("olvaris"));
    const int peer_a = peer_of(a);
    engine::Node* avatar_a = nm().player_of(peer_a);
    engine::Node* avatar_b = nm().player_of(peer_of(b));
    ASSERT_NE(avatar_a, nullptr);
    ASSERT_NE(avatar_b, nullptr);
    ASSERT_NE(CharacterStats::of(avatar_a)->services(), nullptr);
    // A hero of A's, spawned the way the hero manager will spawn it.
    engine::Node* hero = nm().player_spawner->spawn(Variant{{"peer_id", peer_a},
                                                            {"hero_owner", peer_a},
                                                            {"hero_slot", 0},
                                                            {"id", "heros_de_a"},
                                                            {"zone", zone("olvaris")},
                                                            {"spawn_position", engine::vec2_to_variant({60, 60})}});
    ASSERT_NE(hero, nullptr);
    // A summon of A's, credited to A.
    game::Monster* summon = spawn_gobelin(nm(), zone("olvaris"), "allies");
    ASSERT_NE(summon, nullptr);
    summon->ai()->summoner = avatar_a;
    world.step(20);

    struct Case {
        const char* killer_name;
        engine::Node* killer;
    };
    for (const Case& c : {Case{"avatar", avatar_a}, Case{"hero", hero}, Case{"summon", summon}}) {
        SCOPED_TRACE(c.killer_name);
        const int64_t a_before = total_xp(avatar_a), hero_before = total_xp(hero), b_before = total_xp(avatar_b);
        game::Monster* gobelin = spawn_gobelin(nm(), zone("olvaris"));
        ASSERT_NE(gobelin, nullptr);
        world.step(20);
        const std::string name = gobelin->name();
        ASSERT_NE(a->manager->monsters_root->find_child(name), nullptr);
        // The server frees the dead gobelin and the spawner then takes every copy away:
        // each copy's state is read as it leaves.
        std::vector<int> fell;
        std::vector<game::Monster*> copies;
        for (GamePeer* client : {a, b}) {
            auto* copy = dynamic_cast<game::Monster*>(client->manager->monsters_root->find_child(name));
            ASSERT_NE(copy, nullptr);
            copies.push_back(copy);
            fell.push_back(-1);
            const size_t i = fell.size() - 1;
            copy->stats()->died.connect(copy, [&fell, copy, i] { fell[i] = copy->stats()->is_dead ? 1 : 0; });
        }

        kill(gobelin, c.killer);
        world.step(20);
        EXPECT_EQ(total_xp(avatar_a) - a_before, XP_REWARD);
        EXPECT_EQ(total_xp(hero) - hero_before, XP_REWARD);
        EXPECT_EQ(total_xp(avatar_b) - b_before, 0);  // not in A's party
        // Both clients saw the gobelin fall.
        for (size_t i = 0; i < copies.size(); ++i) EXPECT_TRUE(fell[i] == 1);

        const auto on_server = swords_on(*server);
        ASSERT_EQ(on_server.size(), 1u);
        EXPECT_EQ(on_server[0]->owners, std::vector<int>{peer_a});
        EXPECT_EQ(on_server[0]->current_zone, zone("olvaris"));
        const auto on_a = swords_on(*a);
        ASSERT_EQ(on_a.size(), 1u);
        EXPECT_EQ(on_a[0]->name(), on_server[0]->name());
        EXPECT_TRUE(swords_on(*b).empty());

        on_server[0]->delete_later();
        world.step(5);
    }
}

TEST_F(HostedCombat, EveryCharacterSharingAKillFeedsItsWornPetOfTheVictimsFamily) {
    start_server();
    GamePeer* a = player_in(zone("olvaris"));
    GamePeer* b = player_in(zone("olvaris"));
    const int peer_a = peer_of(a);
    engine::Node* avatar_a = nm().player_of(peer_a);
    engine::Node* avatar_b = nm().player_of(peer_of(b));
    ASSERT_NE(avatar_a, nullptr);
    ASSERT_NE(avatar_b, nullptr);
    engine::Node* hero = nm().player_spawner->spawn(Variant{{"peer_id", peer_a},
                                                            {"hero_owner", peer_a},
                                                            {"hero_slot", 0},
                                                            {"id", "heros_de_a"},
                                                            {"zone", zone("olvaris")},
                                                            {"spawn_position", engine::vec2_to_variant({60, 60})}});
    ASSERT_NE(hero, nullptr);
    game::Monster* summon = spawn_gobelin(nm(), zone("olvaris"), "allies");
    ASSERT_NE(summon, nullptr);
    summon->ai()->summoner = avatar_a;
    world.step(20);
    // A wolf cub on A, on A's hero and on B (who shares nothing of A's kills); a spider on
    // nobody's wolves.
    auto wear = [](engine::Node* character, const char* pet_path) {
        auto pet = game::ItemData::load_template(pet_path);
        ASSERT_NE(pet, nullptr);
        game::PlayerInventory::of(character)->restore_equipped("pet", pet->create_instance());
    };
    wear(avatar_a, "Items/Familiers/familier_loup");
    wear(hero, "Items/Familiers/familier_loup");
    wear(avatar_b, "Items/Familiers/familier_loup");
    auto kills_of = [](engine::Node* character) -> int64_t {
        auto worn = game::PlayerInventory::of(character)->equipped.find("pet");
        return worn->second.pet_kills;
    };
    const double vitality_before = CharacterStats::of(avatar_a)->max_vitality;

    struct Case {
        const char* what;
        engine::Node* killer;
        const char* family;
        int64_t a, hero, b;  // the worn pets' kills after the case
    };
    for (const Case& c :
         {Case{"a wolf by the avatar", avatar_a, "loup", 1, 1, 0}, Case{"a wolf by the hero", hero, "loup", 2, 2, 0},
          Case{"a wolf by the summon", summon, "loup", 3, 3, 0}, Case{"a spider", avatar_a, "araignee", 3, 3, 0},
          Case{"a beast of no family", avatar_a, "", 3, 3, 0}, Case{"a wolf by B", avatar_b, "loup", 3, 3, 1}}) {
        SCOPED_TRACE(c.what);
        game::Monster* victim = spawn_gobelin(nm(), zone("olvaris"));
        ASSERT_NE(victim, nullptr);
        victim->family = c.family;
        world.step(5);
        kill(victim, c.killer);
        world.step(5);
        EXPECT_EQ(kills_of(avatar_a), c.a);
        EXPECT_EQ(kills_of(hero), c.hero);
        EXPECT_EQ(kills_of(avatar_b), c.b);
        for (GamePeer* peer : {server, a, b})
            for (GroundItem* drop : swords_on(*peer)) drop->delete_later();
        world.step(2);
    }
    // The kills reached the wearer: a grown cub gives more than a new one.
    EXPECT_GT(CharacterStats::of(avatar_a)->max_vitality, vitality_before);
}

TEST_F(HostedCombat, ALootOwnerThatIsNoPeerIdGetsNothingRatherThanADropForAnyone) {
    start_server();
    // A killer whose hero metadata names an owner beyond every peer id.
    engine::Node* stray = server->tree.root()->add_child(std::make_unique<engine::Node>("Egare"));
    stray->set_meta("hero_owner_peer", int64_t{1} << 40);
    game::Monster* gobelin = spawn_gobelin(nm(), zone("olvaris"));
    ASSERT_NE(gobelin, nullptr);
    kill(gobelin, stray);
    EXPECT_TRUE(gobelin->stats()->is_dead);
    world.step();
    EXPECT_TRUE(swords_on(*server).empty());
}

TEST_F(HostedCombat, EachResultReachesOnlyThePeersThatSeeTheUnit) {
    start_server();
    GamePeer* watcher = player_in(zone("olvaris"));
    GamePeer* elsewhere = player_in(zone("grotte_varth"));
    auto place = [&](GamePeer& on) {
        auto arena = std::make_unique<engine::Node>("Arene");
        auto* unit = arena->add_child(std::make_unique<ZoneUnit>(zone("olvaris")));
        on.tree.root()->add_child(std::move(arena));
        return unit;
    };
    ZoneUnit* unit = place(*server);
    game::HostedCombatServices::install(nm(), unit);
    struct Seen {
        std::vector<double> hits;
        double vitality = 0, mana = 0;
    };
    auto watch = [](ZoneUnit* copy, Seen& seen) {
        copy->stats->took_damage.connect([&seen](double amount) { seen.hits.push_back(amount); });
        copy->stats->vitality_changed.connect([&seen](double v, double) { seen.vitality = v; });
        copy->stats->mana_changed.connect([&seen](double m, double) { seen.mana = m; });
    };
    Seen by_watcher, by_elsewhere;
    watch(place(*watcher), by_watcher);
    watch(place(*elsewhere), by_elsewhere);
    // A client's own copy never installs anything: only the authority broadcasts.
    ZoneUnit* client_copy = dynamic_cast<ZoneUnit*>(watcher->tree.root()->find_child("Arene")->child(0));
    game::HostedCombatServices::install(*watcher->manager, client_copy);
    EXPECT_EQ(client_copy->stats->services(), nullptr);

    unit->stats->mana = 50.0;
    unit->stats->take_damage(30.0);
    unit->stats->heal(10.0);
    unit->stats->restore_mana(5.0);
    world.step(3);
    EXPECT_EQ(by_watcher.hits, std::vector<double>{30.0});
    EXPECT_NEAR(by_watcher.vitality, 80.0, 1.0);  // local regeneration since
    EXPECT_NEAR(by_watcher.mana, 55.0, 0.5);
    EXPECT_TRUE(by_elsewhere.hits.empty());
    EXPECT_DOUBLE_EQ(by_elsewhere.vitality, 0.0);
    EXPECT_DOUBLE_EQ(by_elsewhere.mana, 0.0);
}

TEST_F(HostedCombat, APlayersFirstHitScalesTheMonsterOnTheServerAndOnTheClientsThatSeeIt) {
    start_server();
    GamePeer* a = player_in(zone("olvaris"));
    game::Monster* gobelin = spawn_gobelin(nm(), zone("olvaris"));
    ASSERT_NE(gobelin, nullptr);
    world.step(20);
    auto* copy = dynamic_cast<game::Monster*>(a->manager->monsters_root->find_child(gobelin->name()));
    ASSERT_NE(copy, nullptr);

    gobelin->stats()->take_damage(30.0, nm().player_of(peer_of(a)));
    world.step(3);
    // A lone player meets 75 % of the gobelin, scaled before the blow lands.
    EXPECT_DOUBLE_EQ(gobelin->stats()->max_vitality, 75.0);
    EXPECT_DOUBLE_EQ(copy->stats()->max_vitality, 75.0);
    EXPECT_NEAR(copy->stats()->vitality, 45.0, 0.5);
}

TEST_F(HostedCombat, AKnockbackStopsAtTheEdgeOfTheZonesNavigation) {
    test::write_raw(data.path / "Scenes" / "zone" / "enclos.tmj", small_map(Variant::array(), true));
    start_server();
    game::Monster* gobelin = spawn_gobelin(nm(), zone("enclos"));
    ASSERT_NE(gobelin, nullptr);
    gobelin->set_position({128, 128});
    world.step();

    gobelin->stats()->apply_knockback({2000, 128});
    // The landing is a point of the walkable grid: inside the outline, within a cell of the line.
    EXPECT_GT(gobelin->position().x, 128.0);
    EXPECT_LE(gobelin->position().x, 256.0);
    EXPECT_NEAR(gobelin->position().y, 128.0, game::ZoneNav::CELL / 2.0);
}

}  // namespace
}  // namespace velmora::testing
