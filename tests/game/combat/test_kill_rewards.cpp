// Kill rewards: the level rule over a table of figures, who is credited and who shares,
// personal owner sets online, and the drop chances measured over many seeded kills.
#include <cmath>
#include <limits>
#include <map>

#include "combat_fixture.hpp"
#include "fake_combat_world.hpp"
#include "game/combat/combat_rules_services.hpp"
#include "game/combat/kill_rewards.hpp"
#include "game/data/gem_system.hpp"

using velmora::game::CharacterStats;
using velmora::game::KillRewards;
using velmora::game::LootEntry;
using velmora::test::FakeCombatWorld;
using velmora::test::TestUnit;

namespace {

// Largest reward the integer type can hold, used to reach the saturation branches.
constexpr int64_t MAX64 = std::numeric_limits<int64_t>::max();

TEST(KillRewardRules, LevelRuleAndDifficulty) {
    struct Case {
        int64_t reward, victim_level, own_level;
        double bonus;
        int64_t expected;
    };
    // The multiplier moves two percent per level of difference, victim minus own level, and the
    // personal bonus applies after it. For the row with levels 500 and -3 the clamped difference
    // is 100 - 1 = 99, so 100 × (1 + 0.02 × 99) = 298.
    const Case cases[] = {
        {100, 10, 15, 10.0, 99},                                  // 100 × 0.9 = 90, × 1.1 = 99
        {100, 10, 5, 0.0, 110},                                   // two percent more per level above
        {100, 10, 10, 0.0, 100},        {150, 10, 10, 0.0, 150},  // a dungeon's 1.5 reward before the rule
        {100, 10, 60, 50.0, 0},                                   // 50 levels above: multiplier 0
        {100, 10, 70, 50.0, 0},                                   // a negative multiplier is floored
        {100, 10, 10, -250.0, 0},                                 // a malus beyond -100 % gives nothing, never a loss
        {100, 500, -3, 0.0, 298},                                 // levels outside 1..100 count as 100 and 1
        {MAX64, 100, 1, 1000.0, MAX64},                           // saturates instead of wrapping
        {-50, 10, 10, 0.0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KillRewards::level_rule(c.reward, c.victim_level, c.own_level, c.bonus), c.expected)
            << c.reward << " " << c.victim_level << " " << c.own_level << " " << c.bonus;

    EXPECT_EQ(KillRewards::scaled_reward(100, 1.5), 150);
    EXPECT_EQ(KillRewards::scaled_reward(3, 0.5), 2);  // 1.5 rounds to nearest
    // Converting a NaN to an integer is undefined in C++, so the function has to catch it first
    // and yields 0.
    EXPECT_EQ(KillRewards::scaled_reward(100, std::nan("")), 0);
    // Twice the maximum does not fit the type; the result stays at the maximum.
    EXPECT_EQ(KillRewards::scaled_reward(MAX64, 2.0), MAX64);
}

// GoogleTest builds a new fixture for each test, so drops, owners, parties and the random sequence
// start afresh every time.
class KillRewardsTest : public velmora::test::CombatTest {
protected:
    KillRewardsTest() { world.stock_drop_templates(); }

    // Zone, family and position are not decoration: drops must carry the zone and position of the
    // victim, and feedings are recorded as the character's name and this family.
    TestUnit* monster(const std::string& name, int64_t level, int64_t xp_reward, const std::string& zone = "foret") {
        TestUnit* m = spawn(name, [&](CharacterStats& s) {
            s.level = level;
            s.xp_reward = xp_reward;
        });
        m->add_to_group("enemies");
        m->set_meta("current_zone", zone);
        m->set_meta("family", "loup");
        m->set_position({120.0, 80.0});
        return m;
    }
    // A player avatar of `peer` (first in its characters) or, with `hero`, one of its heroes.
    TestUnit* character(const std::string& name, int64_t peer, const std::string& zone = "foret", bool hero = false) {
        // Level 10 matches most of the wolves here, so their reward of 100 arrives unchanged
        // unless a test alters a level or a bonus.
        TestUnit* c = spawn(name, [](CharacterStats& s) { s.level = 10; });
        if (hero)
            c->set_meta("hero_owner_peer", peer);
        else
            c->add_to_group("player");
        c->set_meta("current_zone", zone);
        world.owners[c] = peer;
        // Characters are kept in creation order. A test that needs the avatar first must create it
        // before its heroes.
        world.characters[peer].push_back(c);
        return c;
    }
    // Builds a new object for every call. The rate tests call this once per kill, so they rely on
    // the draws advancing in the fixture's generator and not restarting with each object.
    KillRewards rewards() { return KillRewards(world, rng); }
    int count_drops(const std::string& what) const {
        int n = 0;
        for (const auto& d : world.drops) n += d.what == what;
        return n;
    }

    FakeCombatWorld world;
    // The fixed seed repeats the same draws on every run, so a rate test gives the same result
    // each time.
    velmora::engine::Random rng{12345};
};

TEST_F(KillRewardsTest, OfflineKillCreditsTheKillerAloneAndDropsForAnyone) {
    world.host = false;
    TestUnit* wolf = monster("Loup", 10, 100);
    auto table_item = FakeCombatWorld::make_template("Items/test/croc");
    auto entry = std::make_shared<LootEntry>();
    entry->item = table_item;
    entry->drop_chance = 100.0;
    wolf->stats->loot_table.push_back(entry);
    TestUnit* hero = character("Compagnon", 2, "foret", true);
    TestUnit* player = character("Joueur", 2);
    // Same figures as the first row of the level table: five levels below gives 90, and the 10 %
    // bonus makes it 99.
    player->stats->level = 15;
    player->stats->xp_bonus_percent = 10.0;
    std::vector<int64_t> gains;
    // Records every emission, so the check proves a single award of 99 and not merely a total.
    player->stats->xp_gained.connect([&](int64_t a) { gains.push_back(a); });

    rewards().grant(*wolf->stats, player);
    EXPECT_EQ(gains, (std::vector<int64_t>{99}));
    EXPECT_EQ(hero->stats->xp, 0);  // sharing is for online play
    EXPECT_EQ(world.feedings, (std::vector<std::string>{"Joueur:loup"}));
    ASSERT_EQ(count_drops("Items/test/croc"), 1);
    // Random draws may add other drops next to the certain table item. The loop therefore checks
    // each drop and makes no claim about how many there are; an empty owner list means anyone may
    // take it.
    for (const auto& d : world.drops) {
        EXPECT_TRUE(d.owners.empty());
        EXPECT_EQ(d.zone, "foret");
        EXPECT_DOUBLE_EQ(d.position.x, 120.0);
    }
}

TEST_F(KillRewardsTest, NoExperienceWithoutRewardSourceOrFromAMonster) {
    TestUnit* player = character("Joueur", 2);
    TestUnit* other_monster = monster("Ours", 5, 10);
    struct Case {
        int64_t xp_reward;
        velmora::engine::Node* source;
    };
    // Four ways to earn nothing: a zero reward, a negative one, no source at all, and a source
    // that is itself a monster.
    for (const Case& c : {Case{0, player}, Case{-5, player}, Case{100, nullptr}, Case{100, other_monster}}) {
        TestUnit* wolf = monster("Loup", 10, c.xp_reward);
        rewards().grant_xp_to_killer(*wolf->stats, c.source);
    }
    EXPECT_EQ(player->stats->xp, 0);
    // Feeding goes with a granted award, so it has to stay empty as well.
    EXPECT_TRUE(world.feedings.empty());
}

TEST_F(KillRewardsTest, PartyInTheZoneSharesTheWholeAwardAndGetsPersonalLoot) {
    TestUnit* wolf = monster("Loup", 10, 100);
    auto entry = std::make_shared<LootEntry>();
    entry->item = FakeCombatWorld::make_template("Items/test/croc");
    entry->drop_chance = 100.0;
    wolf->stats->loot_table.push_back(entry);
    TestUnit* p2 = character("Joueur_2", 2);
    TestUnit* h2 = character("Heros_2", 2, "foret", true);
    TestUnit* p3 = character("Joueur_3", 3);
    TestUnit* h3 = character("Heros_3", 3, "foret", true);
    TestUnit* p4 = character("Joueur_4", 4, "grotte");
    // Player 3 is listed twice on purpose. The four feedings and two owner sets expected below
    // show that a duplicate is neither paid nor given loot a second time.
    world.parties[2] = {3, 4, 3};
    world.parties[3] = {2, 4};
    // The kill comes from player 2's summon: the summoner is credited.
    TestUnit* summon = spawn("Invocation");
    world.summoners[summon] = p2;

    rewards().grant(*wolf->stats, summon);
    // The award is not divided: each character in the zone receives the full 100, heroes included.
    // Player 4 is in the party but in another zone and gets nothing.
    for (TestUnit* c : {p2, h2, p3, h3}) EXPECT_EQ(c->stats->xp, 100) << c->name();
    EXPECT_EQ(p4->stats->xp, 0);
    EXPECT_EQ(summon->stats->xp, 0);
    // The credited killer is served before the rest of the party.
    EXPECT_EQ(world.feedings.front(), "Joueur_2:loup");
    EXPECT_EQ(world.feedings.size(), 4u);

    // Only the table item is collected, because the other drops depend on random draws.
    std::vector<std::vector<int64_t>> table_owners;
    for (const auto& d : world.drops)
        if (d.what == "Items/test/croc") table_owners.push_back(d.owners);
    // Loot is rolled per player, not per character: heroes add no set of their own, and the
    // killer's set comes first.
    EXPECT_EQ(table_owners, (std::vector<std::vector<int64_t>>{{2}, {3}}));
}

TEST_F(KillRewardsTest, KillsWithoutAPlayerDropOnePublicSet) {
    TestUnit* wolf = monster("Loup", 10, 100);
    TestUnit* bear = monster("Ours", 5, 10);
    TestUnit* guard = spawn("Garde");  // an ally the server runs
    world.owners[guard] = 1;
    // Peer 1 owns the guard but has no characters, so having an owner is not enough to make this a
    // player's kill.
    world.characters[1] = {};
    using Sets = std::vector<KillRewards::OwnerSet>;
    // The expected value is a list holding one empty set, which still means one round of loot that
    // nobody owns. An empty list would mean no round at all.
    EXPECT_EQ(rewards().loot_owner_sets(*wolf->stats, bear), Sets{{}});
    EXPECT_EQ(rewards().loot_owner_sets(*wolf->stats, nullptr), Sets{{}});
    EXPECT_EQ(rewards().loot_owner_sets(*wolf->stats, guard), Sets{{}});
    // Offline, even a player's kill yields the single public set.
    world.host = false;
    TestUnit* player = character("Joueur", 2);
    EXPECT_EQ(rewards().loot_owner_sets(*wolf->stats, player), Sets{{}});
}

TEST_F(KillRewardsTest, NoLootFlagAndMonstersWithoutReward) {
    auto entry = std::make_shared<LootEntry>();
    entry->item = FakeCombatWorld::make_template("Items/test/croc");
    entry->drop_chance = 100.0;
    TestUnit* boss = monster("Gardien", 50, 1000);
    boss->stats->loot_table.push_back(entry);
    boss->set_meta("no_loot", true);
    // The table entry alone would drop on the first pass. Repeating covers the random drops too,
    // which could be absent from a single kill by chance.
    for (int i = 0; i < 200; ++i) rewards().drop_loot(*boss->stats, nullptr);
    EXPECT_TRUE(world.drops.empty());

    // No reward: only the table drops, whatever the draws.
    TestUnit* chest = monster("Coffre", 50, 0);
    chest->stats->loot_table.push_back(entry);
    // With a reward of 0 the total must equal the table drops exactly, so one gem, token or pile
    // of currency in 500 kills would fail the test.
    for (int i = 0; i < 500; ++i) rewards().drop_loot(*chest->stats, nullptr);
    EXPECT_EQ(count_drops("Items/test/croc"), 500);
    EXPECT_EQ(int(world.drops.size()), 500);
}

TEST_F(KillRewardsTest, KillThroughTheStatisticsGrantsOnce) {
    // The shared pointer gets a deleter that does nothing, because the world is a member of the
    // fixture and must not be freed by the services.
    auto rules = std::make_shared<velmora::game::CombatRulesServices>(
        std::shared_ptr<velmora::game::CombatWorld>(&world, [](velmora::game::CombatWorld*) {}),
        velmora::engine::Random(7));
    world.host = false;
    TestUnit* wolf = monster("Loup", 10, 100);
    // Here the reward is reached through the victim's own statistics at the moment of death, not
    // by calling the rewards helper.
    wolf->stats->set_services(rules);
    TestUnit* player = character("Joueur", 2);
    wolf->stats->take_damage(1.0e9, player);
    // The second blow lands on a dead wolf. The total of 100 rather than 200 shows that death is
    // handled once.
    wolf->stats->take_damage(1.0e9, player);
    EXPECT_EQ(player->stats->xp, 100);
    wolf->stats->kill_self();  // already dead: nothing more

    TestUnit* other = monster("Loup2", 10, 100);
    other->stats->set_services(rules);
    // The first wolf may have left drops, which would hide what the second death does.
    world.drops.clear();
    other->stats->kill_self();  // a death without a killer hands out nothing
    EXPECT_EQ(player->stats->xp, 100);
    EXPECT_TRUE(world.drops.empty());
}

// Draw counts over many kills: each must lie within five standard deviations of its mean.
void expect_rate(int hits, int trials, double percent, const char* what) {
    const double p = percent / 100.0;
    const double mean = trials * p;
    // Standard deviation of a binomial count. For 40000 kills at 10 % the mean is 4000 and the
    // deviation 60, so any count from 3700 to 4300 passes.
    const double sd = std::sqrt(trials * p * (1.0 - p));
    EXPECT_NEAR(hits, mean, 5.0 * sd) << what;
}

TEST_F(KillRewardsTest, DropChancesOverManySeededKills) {
    constexpr int KILLS = 40000;
    TestUnit* wolf = monster("Loup", 12, 100);
    wolf->stats->difficulty_reward_multiplier = 1.5;
    auto fixed = std::make_shared<LootEntry>();
    fixed->item = FakeCombatWorld::make_template("Items/test/fixe");
    fixed->drop_chance = 10.0;
    // Exempt from the 1.5 multiplier, so it stays at 10 % while the otherwise equal entry below
    // rises to 15 %.
    fixed->ignore_difficulty = true;
    auto scaled = std::make_shared<LootEntry>();
    scaled->item = FakeCombatWorld::make_template("Items/test/variable");
    scaled->drop_chance = 10.0;
    // Has a certain chance but no item, to exercise a successful draw that has nothing to hand
    // out.
    auto empty = std::make_shared<LootEntry>();
    empty->drop_chance = 100.0;
    wolf->stats->loot_table = {fixed, scaled, empty};

    // Without a killer there is one public set per kill, so each kill counts as one trial in the
    // rates below.
    for (int i = 0; i < KILLS; ++i) rewards().drop_loot(*wolf->stats, nullptr);

    std::map<std::string, int> gems;
    int sivres = 0;
    for (const auto& d : world.drops) {
        // Searching backwards from position 0 is a plain prefix test.
        if (d.what.rfind("Items/Gems/", 0) == 0) ++gems[d.what];
        if (d.what == "sivres") {
            ++sivres;
            EXPECT_GE(d.amount, 1);
            EXPECT_LE(d.amount, 18);  // 0..12 × 1.5
        }
    }
    int gem_total = 0;
    for (auto& [path, n] : gems) {
        gem_total += n;
        EXPECT_NE(path.find("_03"), std::string::npos) << path;  // level 12: rank 3
    }
    // Counts distinct paths. About 600 gems are expected, and all five kinds have to turn up among
    // them.
    EXPECT_EQ(gems.size(), 5u);
    expect_rate(gem_total, KILLS, 1.5, "gemme");
    expect_rate(count_drops("Items/arene/jeton_arene"), KILLS, 0.75, "jeton");
    expect_rate(count_drops("Items/test/fixe"), KILLS, 10.0, "sans difficulte");
    expect_rate(count_drops("Items/test/variable"), KILLS, 15.0, "avec difficulte");
    // A draw of 0 from 0..12 leaves no pile: 12 in 13 kills drop currency.
    expect_rate(sivres, KILLS, 100.0 * 12.0 / 13.0, "sivres");
}

TEST_F(KillRewardsTest, LevelOneMonsterDropsOneSivreHalfTheTime) {
    constexpr int KILLS = 4000;
    TestUnit* rat = monster("Rat", 1, 5);
    // Calls the currency step alone, so every recorded drop is a pile of currency and the list
    // size can serve as the hit count.
    for (int i = 0; i < KILLS; ++i) rewards().drop_sivres(*rat->stats, {});
    for (const auto& d : world.drops) EXPECT_EQ(d.amount, 1);
    expect_rate(int(world.drops.size()), KILLS, 50.0, "sivres niveau 1");
}

}  // namespace
