// Potion rules: tick counts that floating-point sums cannot inflate, instant and
// over-time restores that stop with the drinker, and buff potions that replace rival
// potion buffs of the same stats but never a class spell's buff.
#include <gtest/gtest.h>

#include "engine/core/clock.hpp"
#include "engine/core/node_tree.hpp"
#include "game/data/potion_system.hpp"
#include "support/item_test_data.hpp"

using velmora::engine::ManualClock;
using velmora::engine::Node;
using velmora::engine::NodeTree;
using velmora::engine::Variant;
using velmora::game::ItemData;
using velmora::game::PotionDrinker;
using velmora::game::PotionSystem;
using velmora::game::SpellData;
using velmora::game::SpellRef;
using velmora::test::FixtureDataRoot;

namespace {

// Stands in for a player and records each call, so the tests count ticks by the length of the
// lists. It is a node of the tree itself, which lets a test delete it while a potion is still
// running.
class Drinker : public Node, public PotionDrinker {
public:
    Drinker() : Node("Drinker") {}
    // A null host is how a drinker says that it has no statistics.
    Node* potion_host() override { return has_stats ? this : nullptr; }
    bool is_dead() const override { return dead; }
    void heal(double amount) override { healed.push_back(amount); }
    void restore_mana(double amount) override { mana.push_back(amount); }
    std::vector<SpellRef> active_buff_spells() const override { return buffs; }
    void remove_buff(const SpellRef& spell) override { std::erase(buffs, spell); }
    void apply_buff(const SpellRef& spell, int level, double duration_bonus, double power_bonus) override {
        // The same buff is kept once, as a renewal would do; a second entry would upset the counts
        // below.
        if (std::find(buffs.begin(), buffs.end(), spell) == buffs.end()) buffs.push_back(spell);
        applied_level = level;
        bonuses = duration_bonus + power_bonus;
    }

    bool has_stats = true;
    bool dead = false;
    std::vector<double> healed, mana;
    std::vector<SpellRef> buffs;
    // Starts at -1, like the bonuses, so that a buff that was never applied differs from one
    // applied with 0.
    int applied_level = -1;
    double bonuses = -1.0;
};

class PotionTest : public ::testing::Test {
protected:
    ManualClock clock;
    // Declared after the clock it is built on and before the drinker, which the tree owns; members
    // are initialised in this order.
    NodeTree tree{clock};
    Drinker* drinker = tree.root()->add_child(std::make_unique<Drinker>());

    void run(double seconds, double frame = 0.05) {
        // Repeated additions of 0.05 can end a hair below the target, and the small margin keeps
        // that from adding one frame too many.
        for (double t = 0.0; t < seconds - 1e-9; t += frame) tree.process_frame(frame);
    }
    static ItemData restore_potion(ItemData::PotionEffect effect, double instant, double over_time, double duration,
                                   double interval) {
        ItemData p;
        p.category = ItemData::Category::POTION;
        p.potion_effect = effect;
        p.potion_instant_amount = instant;
        p.potion_over_time_amount = over_time;
        p.potion_duration = duration;
        p.potion_tick_interval = interval;
        return p;
    }
};

// The number of ticks is the duration divided by the interval, rounded up: 5 s every 2 s gives 3.
// Rounding errors must not add or lose one, as with 0.3 and 0.1, which give 3. A zero or negative
// duration gives none, and neither does a zero interval, which could not be divided by.
TEST(PotionTickTest, CountIsComputedOnce) {
    struct Case {
        double duration, interval;
        int ticks;
    };
    for (Case c : {Case{1.0, 0.1, 10}, Case{10.0, 0.1, 100}, Case{10.0, 1.0, 10}, Case{5.0, 2.0, 3}, Case{0.3, 0.1, 3},
                   Case{0.0, 1.0, 0}, Case{5.0, 0.0, 0}, Case{-2.0, 1.0, 0}, Case{2.0, 0.5, 4}})
        EXPECT_EQ(PotionSystem::tick_count(c.duration, c.interval), c.ticks) << c.duration << " / " << c.interval;
}

TEST_F(PotionTest, VitalityAtOnceThenEveryInterval) {
    ItemData p = restore_potion(ItemData::PotionEffect::VITALITY, 50.0, 5.0, 1.0, 0.1);
    PotionSystem::apply(&p, drinker);
    // The instant part arrives inside apply, before any frame has run.
    EXPECT_EQ(drinker->healed, (std::vector<double>{50.0}));
    // Three times the potion's duration, so a tick beyond the tenth would show up in the count.
    run(3.0);
    EXPECT_EQ(drinker->healed.size(), 11u) << "the instant part and exactly 10 ticks";
    EXPECT_TRUE(drinker->mana.empty());
}

TEST_F(PotionTest, ManaPotionsOverlap) {
    ItemData p = restore_potion(ItemData::PotionEffect::MANA, 0.0, 3.0, 5.0, 2.0);
    PotionSystem::apply(&p, drinker);
    run(1.0);
    PotionSystem::apply(&p, drinker);
    run(10.0);
    // Each potion gives 3 ticks and the second does not replace the first. An instant amount of 0
    // makes no call, or there would be 8 entries.
    EXPECT_EQ(drinker->mana.size(), 6u);
}

TEST_F(PotionTest, TicksStopWithTheDrinker) {
    ItemData p = restore_potion(ItemData::PotionEffect::VITALITY, 10.0, 5.0, 10.0, 1.0);
    drinker->dead = true;
    PotionSystem::apply(&p, drinker);
    // Longer than the whole potion: death at the moment of drinking cancels the ticks as well as
    // the instant part.
    run(12.0);
    EXPECT_TRUE(drinker->healed.empty()) << "a dead drinker gets nothing";
    drinker->dead = false;
    PotionSystem::apply(&p, drinker);
    // Halfway between two ticks, which fall at 1, 2 and 3 s, so small errors in the frame times
    // cannot change the count.
    run(3.5);
    drinker->dead = true;
    run(5.0);
    EXPECT_EQ(drinker->healed.size(), 4u) << "instant and three ticks, then it died";
    drinker->dead = false;
    PotionSystem::apply(&p, drinker);
    // Deletion is deferred, so the pointer must not be used once the frames below have run.
    drinker->delete_later();
    run(3.0);  // the drinker is freed: its ticks are cancelled, nothing touches it
    SUCCEED();
}

TEST_F(PotionTest, NoStatisticsNoEffect) {
    drinker->has_stats = false;
    ItemData p = restore_potion(ItemData::PotionEffect::VITALITY, 10.0, 5.0, 10.0, 1.0);
    PotionSystem::apply(&p, drinker);
    // A null potion or a null drinker is accepted and does nothing.
    PotionSystem::apply(nullptr, drinker);
    PotionSystem::apply(&p, nullptr);
    run(2.0);
    EXPECT_TRUE(drinker->healed.empty());
}

TEST_F(PotionTest, BuffPotionsReplaceRivalPotionBuffsOnly) {
    FixtureDataRoot root;
    // Spells are loaded through the fixture's cache, and apply is given the same one below, so
    // both sides hold the same spell objects and the lists can be compared.
    auto buff = [&](const std::string& path, Variant stats) {
        stats["resource_type"] = "SpellData";
        stats["spell_type"] = "BUFF";
        root.write(path, stats);
        return SpellData::load(path, root.cache);
    };
    SpellRef armour = buff("Spells/Potions/armure", {{"armor_bonus", 50}});
    SpellRef armour_speed =
        buff("Spells/Potions/armure_vitesse", {{"armor_bonus", 20}, {"movement_speed_percent", 10}});
    SpellRef mana = buff("Spells/Potions/mana", {{"mana_regen_bonus", 3}});
    SpellRef class_armour = buff("Spells/Class/Test/armure", {{"armor_bonus", 90}});
    // The folder name merely begins like the potion folder, so a plain prefix test without the
    // slash would wrongly accept it.
    SpellRef outside = buff("Spells/PotionsFausses/armure", {{"armor_bonus", 90}});
    ASSERT_TRUE(armour && armour_speed && mana && class_armour && outside);
    drinker->buffs = {armour_speed, mana, class_armour, outside};
    ItemData p;
    p.category = ItemData::Category::POTION;
    p.potion_effect = ItemData::PotionEffect::BUFF;
    p.potion_buff_spell = "data://Spells/Potions/armure.json";
    PotionSystem::apply(&p, drinker, root.cache);
    // One shared stat is enough to be a rival: armour_speed goes because of armor_bonus, although
    // it also gives speed. The mana buff shares no stat, and the other two give armour but do not
    // come from the potion folder. The new buff is added last.
    EXPECT_EQ(drinker->buffs, (std::vector<SpellRef>{mana, class_armour, outside, armour}));
    // A potion buff is applied at level 1 and without bonuses.
    EXPECT_EQ(drinker->applied_level, 1);
    EXPECT_EQ(drinker->bonuses, 0.0);
    PotionSystem::apply(&p, drinker, root.cache);
    EXPECT_EQ(drinker->buffs.size(), 4u) << "drinking again renews the same buff";
    // Refused in turn are a similar folder, a class spell, a path that climbs out of the folder, a
    // path without a file name and a file that does not exist.
    for (const char* path : {"Spells/PotionsFausses/armure", "Spells/Class/Test/armure",
                             "Spells/Potions/../Class/Test/armure", "Spells/Potions/", "Spells/Potions/absente"}) {
        p.potion_buff_spell = path;
        EXPECT_FALSE(PotionSystem::buff_spell_of(p, root.cache)) << path;
    }
    EXPECT_TRUE(PotionSystem::is_potion_buff_path("Spells/Potions/armure"));
    EXPECT_FALSE(PotionSystem::is_potion_buff_path("Spells/PotionsFausses/armure"));
}

}  // namespace
