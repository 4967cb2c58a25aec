// Two units trade blows on the test clock until one falls, headless and offline: the
// signals of every hit come in the order listeners rely on (vitality, hit, then death and
// rewards, then the broadcast), and nothing moves once the loser is dead.
#include "combat_fixture.hpp"

using velmora::game::CharacterStats;
using velmora::game::SpellData;
using velmora::test::CombatTest;
using velmora::test::TestUnit;

namespace {

class FightTest : public CombatTest {};

TEST_F(FightTest, TwoUnitsFightToTheDeath) {
    TestUnit* knight = spawn("Chevalier", [](CharacterStats& s) {
        s.max_vitality = 300.0;
        s.armor = 5000.0;  // 37.5 % off every hit
        s.vitality_regen = 0.0;
    });
    TestUnit* wolf = spawn("Loup", [](CharacterStats& s) {
        s.max_vitality = 200.0;
        s.vitality_regen = 2.0;
        s.damage_reflect_percent = 10.0;
        s.xp_reward = 40;
    });
    std::vector<std::string> log;
    auto watch = [&](TestUnit* u) {
        const std::string who = u->name();
        u->stats->vitality_changed.connect(
            [&log, who](double v, double) { log.push_back(who + " vitalite " + std::to_string(static_cast<int>(v))); });
        u->stats->took_damage.connect(
            [&log, who](double a) { log.push_back(who + " coup " + std::to_string(static_cast<int>(a))); });
        u->stats->died.connect([&log, who] { log.push_back(who + " meurt"); });
    };
    watch(knight);
    watch(wolf);

    // The knight swings every second for 60, the wolf bites every 0.5 s for 16.
    double knight_swing = 0.0;
    double wolf_bite = 0.0;
    int frames = 0;
    while (!wolf->stats->is_dead && !knight->stats->is_dead && frames < 2000) {
        run(0.1, 0.1);
        ++frames;
        knight_swing += 0.1;
        wolf_bite += 0.1;
        if (knight_swing >= 1.0 - 1e-9) {
            knight_swing = 0.0;
            wolf->stats->take_damage(60.0, knight, false, 0.0, false, "Taillade", false, SpellData::HIT_MELEE);
        }
        if (wolf_bite >= 0.5 - 1e-9 && !wolf->stats->is_dead) {
            wolf_bite = 0.0;
            knight->stats->take_damage(16.0, wolf, false, 0.0, false, "Morsure", false, SpellData::HIT_MELEE);
        }
    }
    ASSERT_TRUE(wolf->stats->is_dead);
    EXPECT_FALSE(knight->stats->is_dead);

    // The killing blow: the wolf's vitality reaches 0, it is hit, the reflection lands on
    // the knight, then the wolf dies (before its rewards and broadcast).
    auto death = std::find(log.begin(), log.end(), "Loup meurt");
    ASSERT_NE(death, log.end());
    EXPECT_EQ(std::count(log.begin(), log.end(), "Loup meurt"), 1);
    ASSERT_GE(death - log.begin(), 4);
    EXPECT_EQ(*(death - 4), "Loup vitalite 0");
    EXPECT_EQ(*(death - 3), "Loup coup 60");
    EXPECT_EQ(*(death - 2), "Chevalier vitalite " + std::to_string(static_cast<int>(knight->stats->vitality)));
    EXPECT_EQ(*(death - 1), "Chevalier coup 3");
    EXPECT_EQ(death + 1, log.end());
    EXPECT_EQ(services->rewards, (std::vector<std::string>{"Loup<-Chevalier"}));
    EXPECT_EQ(services->damage_results.back()[2], 1.0);

    // Reports: every blow of the knight on the wolf, the wolf's bites, and the reflections.
    int reflections = 0;
    for (const auto& r : services->reports) reflections += r.spell == "Renvoi de dégâts";
    EXPECT_EQ(reflections, 4);

    // Once dead, the wolf neither regenerates nor takes more hits.
    const double knight_left = knight->stats->vitality;
    run(3.0);
    wolf->stats->take_damage(60.0, knight);
    EXPECT_DOUBLE_EQ(wolf->stats->vitality, 0.0);
    EXPECT_DOUBLE_EQ(knight->stats->vitality, knight_left);
}

}  // namespace
