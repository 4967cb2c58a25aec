// Party scaling on the host: the multiplier table, a fight that scales up and never down
// until it starts afresh, the party pulled in by distance, heals engaging the healer, packs,
// dungeon counts, and the cases that never scale.
#include <memory>

#include "combat_fixture.hpp"
#include "fake_combat_world.hpp"
#include "game/combat/combat_rules_services.hpp"
#include "game/combat/party_scaling.hpp"

using velmora::game::CharacterStats;
using velmora::game::PartyScaling;
using velmora::test::FakeCombatWorld;
using velmora::test::TestUnit;

namespace {

TEST(PartyScalingTable, RowsClampTheCount) {
    struct Row {
        int64_t players;
        double hp, damage;
    };
    // Zero or fewer players means no scaling, which is not the same as one player: a lone player
    // faces a monster at 75 %. From there each further player adds 0.1 to vitality and 0.05 to
    // damage until the sixth; nine players use the row for six.
    const Row rows[] = {{-3, 1.0, 1.0}, {0, 1.0, 1.0},   {1, 0.75, 0.75}, {2, 0.85, 0.8}, {3, 0.95, 0.85},
                        {4, 1.05, 0.9}, {5, 1.15, 0.95}, {6, 1.25, 1.0},  {9, 1.25, 1.0}};
    for (const Row& r : rows) {
        EXPECT_DOUBLE_EQ(PartyScaling::hp_multiplier(r.players), r.hp) << r.players;
        EXPECT_DOUBLE_EQ(PartyScaling::damage_multiplier(r.players), r.damage) << r.players;
    }
}

class PartyScalingTest : public velmora::test::CombatTest {
protected:
    PartyScalingTest() {
        // The fixture owns the world, so the deleter does nothing. Monsters and characters share
        // this one service object and therefore the same world.
        rules = std::make_shared<velmora::game::CombatRulesServices>(
            std::shared_ptr<velmora::game::CombatWorld>(&world, [](velmora::game::CombatWorld*) {}));
    }
    TestUnit* monster(const std::string& name, velmora::engine::Vec2 at = {0.0, 0.0}, const std::string& pack = "") {
        // Round base figures make the multiplier readable in the results: 0.75 turns 1000 into 750
        // and a regeneration of 10 into 7.5.
        TestUnit* m = spawn(name, [](CharacterStats& s) {
            s.max_vitality = 1000.0;
            s.vitality_regen = 10.0;
        });
        m->stats->set_services(rules);
        m->add_to_group("enemies");
        // Reads the fixture's current zone at creation. A test changes that field before spawning
        // to place a unit elsewhere, and has to set it back afterwards.
        m->set_meta("current_zone", zone);
        // A monster without a pack carries no pack entry at all, instead of sharing an empty name
        // with other loners.
        if (!pack.empty()) m->set_meta("pack_id", pack);
        m->set_position(at);
        return m;
    }
    TestUnit* character(const std::string& name, int64_t peer, velmora::engine::Vec2 at = {0.0, 0.0},
                        bool hero = false) {
        TestUnit* c = spawn(name);
        // Characters need the services too, because a heal is reported through the statistics of
        // the one who receives it.
        c->stats->set_services(rules);
        if (hero)
            c->set_meta("hero_owner_peer", peer);
        else
            c->add_to_group("player");
        c->set_meta("current_zone", zone);
        c->set_position(at);
        world.owners[c] = peer;
        world.characters[peer].push_back(c);
        return c;
    }
    // Moves the test clock only. Later checks expect exact vitality after several seconds, so
    // regeneration must play no part in them.
    void wait_msec(int64_t msec) { clock.advance_msec(msec); }

    std::string zone = "foret";
    FakeCombatWorld world;
    std::shared_ptr<velmora::game::CombatRulesServices> rules;
};

TEST_F(PartyScalingTest, FightScalesUpAndOnlyAFreshFightLowersIt) {
    TestUnit* wolf = monster("Loup");
    TestUnit* p1 = character("Joueur_2", 2);
    TestUnit* p2 = character("Joueur_3", 3);
    CharacterStats& s = *wolf->stats;

    s.take_damage(100.0, p1);  // scaled to 750 of 750 before the hit lands
    EXPECT_DOUBLE_EQ(s.max_vitality, 750.0);
    EXPECT_DOUBLE_EQ(s.vitality, 650.0);
    EXPECT_DOUBLE_EQ(s.vitality_regen, 7.5);
    EXPECT_DOUBLE_EQ(s.party_damage_multiplier, 0.75);
    EXPECT_DOUBLE_EQ(s.damage_dealt_multiplier(), 0.75);

    wait_msec(5000);
    // A hit for 0 still engages, which lets the test change the player count without disturbing
    // vitality.
    s.take_damage(0.0, p2);  // another player, not in the party
    EXPECT_DOUBLE_EQ(s.max_vitality, 850.0);
    // Rescaling keeps the share of vitality, not the amount: 650 of 750 becomes about 736.67 of
    // 850.
    EXPECT_NEAR(s.vitality, 650.0 * 0.85 / 0.75, 1e-9);
    EXPECT_EQ(s.party_scale_players, 2);

    wait_msec(15000);
    s.take_damage(0.0, p1);
    wait_msec(16000);  // the second player's engagement is 31 s old, the first's 16 s
    s.take_damage(0.0, p1);
    // The old engagement has left the list, so only one fighter remains in it, yet the scale stays
    // at two. The count in use is the highest reached during the fight.
    EXPECT_EQ(s.party_scale_players, 2);
    EXPECT_EQ(s.party_engaged.size(), 1u);

    // Only the reset lets the number fall; the next hit then counts its single player from the
    // start.
    PartyScaling::reset(wolf);
    wait_msec(1000);
    s.take_damage(0.0, p1);
    EXPECT_EQ(s.party_scale_players, 1);
    EXPECT_DOUBLE_EQ(s.max_vitality, 750.0);
}

TEST_F(PartyScalingTest, FirstEngagementPullsInThePartyNearby) {
    // Distances are measured from here: players 3 and 4 stand 500 px away and join, player 5
    // stands 700 px away and does not.
    TestUnit* wolf = monster("Loup", {1000.0, 0.0});
    TestUnit* leader = character("Joueur_2", 2, {0.0, 0.0});  // far, but the engaging player
    for (int64_t peer : {3, 4}) {
        character("Joueur_" + std::to_string(peer), peer, {1000.0, 500.0});
        character("Heros_a" + std::to_string(peer), peer, {5000.0, 0.0}, true);  // heroes join wherever
        character("Heros_b" + std::to_string(peer), peer, {5000.0, 0.0}, true);
    }
    character("Heros_a2", 2, {9000.0, 0.0}, true);
    character("Heros_b2", 2, {9000.0, 0.0}, true);
    TestUnit* far = character("Joueur_5", 5, {1700.0, 0.0});  // 700 px away
    // This hero stands right on the wolf and is still left out, because its player is too far
    // away. The player's distance decides for the heroes.
    character("Heros_5", 5, {1000.0, 0.0}, true);
    TestUnit* transit = character("Heros_c2", 2, {1000.0, 0.0}, true);
    // A hero in transit does not count, although it is close and belongs to the engaging player.
    transit->set_meta("hero_transit", true);
    world.parties[2] = {3, 4, 5};

    wolf->stats->take_damage(0.0, leader);
    // The leader, players 3 and 4, and two heroes for each of the three make nine. The multipliers
    // stop at the row for six, hence 1250 and 1.0.
    EXPECT_EQ(wolf->stats->party_engaged.size(), 9u);
    EXPECT_EQ(wolf->stats->party_scale_players, 9);
    EXPECT_DOUBLE_EQ(wolf->stats->max_vitality, 1250.0);
    EXPECT_DOUBLE_EQ(wolf->stats->party_damage_multiplier, 1.0);
    EXPECT_TRUE(far->stats->party_fights.empty());
    // Index 1 is the first hero of player 3, since the avatar was created before it. The fight is
    // recorded on the character's side as well as on the wolf's.
    EXPECT_EQ(CharacterStats::of(world.characters[3][1])->party_fights.size(), 1u);
}

TEST_F(PartyScalingTest, HealOnAFighterEngagesTheHealerOncePerSecond) {
    TestUnit* wolf = monster("Loup");
    TestUnit* fighter = character("Joueur_2", 2);
    TestUnit* healer = character("Joueur_3", 3);
    wolf->stats->take_damage(10.0, fighter);
    wait_msec(2000);
    // The healer never touches the wolf. Healing someone who is fighting it is enough to raise the
    // count to two.
    fighter->stats->heal(5.0, healer);
    EXPECT_EQ(wolf->stats->party_scale_players, 2);
    const int64_t first_tick = healer->stats->party_fights.at(0).tick_msec;
    wait_msec(500);
    fighter->stats->heal(5.0, healer);
    // Half a second after the first heal the record must not move; 1.1 s after it, the next heal
    // refreshes the time.
    EXPECT_EQ(healer->stats->party_fights.at(0).tick_msec, first_tick);
    wait_msec(600);
    fighter->stats->heal(5.0, healer);
    EXPECT_GT(healer->stats->party_fights.at(0).tick_msec, first_tick);

    // A fight 30 s old is forgotten: the heal engages nothing.
    wait_msec(31000);
    fighter->stats->heal(5.0, healer);
    EXPECT_TRUE(fighter->stats->party_fights.empty());
}

TEST_F(PartyScalingTest, PackEngagesTogetherAndInstancesCountTheirCharacters) {
    TestUnit* a1 = monster("Loup_a1", {0.0, 0.0}, "meute");
    // 900 px from its packmate and still engaged: the pack name and the zone matter, not the
    // distance.
    TestUnit* a2 = monster("Loup_a2", {900.0, 0.0}, "meute");
    TestUnit* b1 = monster("Loup_b1", {0.0, 0.0}, "autre");
    // Spawns one wolf with the same pack name in another zone, which must stay out of the fight.
    zone = "grotte";
    TestUnit* elsewhere = monster("Loup_a3", {0.0, 0.0}, "meute");
    zone = "foret";
    TestUnit* player = character("Joueur_2", 2);
    a1->stats->take_damage(0.0, player);
    EXPECT_EQ(a1->stats->party_scale_players, 1);
    EXPECT_EQ(a2->stats->party_scale_players, 1);
    EXPECT_EQ(b1->stats->party_scale_players, 0);
    EXPECT_EQ(elsewhere->stats->party_scale_players, 0);

    // In a zone with a character count, that number is used even though a single player attacks: 4
    // gives 1000 × 1.05 = 1050.
    world.instance_counts["foret"] = 4;
    b1->stats->take_damage(0.0, player);
    EXPECT_EQ(b1->stats->party_scale_players, 4);
    EXPECT_DOUBLE_EQ(b1->stats->max_vitality, 1050.0);
    EXPECT_DOUBLE_EQ(b1->stats->party_damage_multiplier, 0.9);
}

TEST_F(PartyScalingTest, NeverScaledOfflineForTheWorldBossOrWhenDead) {
    TestUnit* player = character("Joueur_2", 2);
    TestUnit* boss = monster("Colosse");
    boss->set_meta("world_boss", true);
    boss->stats->take_damage(0.0, player);
    EXPECT_EQ(boss->stats->party_scale_players, 0);

    TestUnit* dead = monster("Carcasse");
    dead->stats->kill_self();
    // Called directly on the dead monster, so the function's own check for death is tested without
    // going through damage.
    PartyScaling::engage_pack(world, 0, dead, player);
    EXPECT_DOUBLE_EQ(dead->stats->max_vitality, 1000.0);

    // Earlier hits in this test may already have raised the counter, so the offline part is
    // compared with a snapshot and not with zero.
    const int notes = world.hero_notes;
    world.host = false;
    TestUnit* wolf = monster("Loup");
    wolf->stats->take_damage(0.0, player);
    EXPECT_EQ(wolf->stats->party_scale_players, 0);
    EXPECT_DOUBLE_EQ(wolf->stats->max_vitality, 1000.0);
    EXPECT_EQ(world.hero_notes, notes);
}

TEST_F(PartyScalingTest, SummonCountsAsItsCharacterAndFightsArePruned) {
    TestUnit* player = character("Joueur_2", 2);
    TestUnit* summon = spawn("Invocation");
    world.summoners[summon] = player;
    TestUnit* wolf = monster("Loup");
    wolf->stats->take_damage(0.0, summon);
    ASSERT_EQ(wolf->stats->party_engaged.size(), 1u);
    // The list holds the summoner, not the summon, so a player fighting beside a summon is not
    // counted twice.
    EXPECT_EQ(wolf->stats->party_engaged[0].unit.get(), player);

    // Dead monsters leave the character's list once it passes the limit.
    for (int i = 0; i < 40; ++i) {
        TestUnit* m = monster("Rat_" + std::to_string(i));
        m->stats->take_damage(0.0, player);
        // Killed only after the hit, so each monster has first entered the player's list and gives
        // the pruning something to remove.
        if (i < 35) m->stats->kill_self();
    }
    // One entry above the limit is accepted, which leaves room for the newest fight beside a list
    // that is just full.
    EXPECT_LE(player->stats->party_fights.size(), PartyScaling::FIGHTS_PRUNE_ABOVE + 1);
}

}  // namespace
