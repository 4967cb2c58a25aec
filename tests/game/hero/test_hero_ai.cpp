// Hero AI decisions on a fixture team with the test clock: which orders are taken and how
// they end, the formation, the leash, and what each stance does with an enemy engaged.
#include <gtest/gtest.h>

#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "hero_world.hpp"

namespace velmora::testing {
namespace {

using engine::Variant;
using engine::Vec2;
using game::HeroAI;

// Spawns a leader with two heroes through the real login and zone entry, then steers the
// server-side HeroAI objects by hand. Orders arrive through set_order or through the owner's
// request_order, decide makes one decision at a time, and the order, the walker and last_action
// show the result. Advancing the clock alone tests time limits; world.step is used where something
// has to travel between client and server.
class HeroDecisions : public HeroWorld {
protected:
    void SetUp() override {
        HeroWorld::SetUp();
        // The base SetUp has already written the accounts. The characters must be saved before
        // leading runs, since it loads the leader's record from the hosted saves and claims the
        // heroes by id.
        start_server();
        lead = character("alice", "Arlette", "brask");
        h1 = character("alice", "Brune", "brask");
        h2 = character("alice", "Cyprien", "solvane");
        c = leading("alice", lead, {h1, h2});
        // The tests use these nodes without checking them, so a failed spawn has to stop here.
        ASSERT_TRUE(leader(c) && hero(c, 0) && hero(c, 1));
        a0 = ai(hero(c, 0));
        a1 = ai(hero(c, 1));
        ASSERT_TRUE(a0 && a1);
    }
    // Spawned through the server's own spawner with a fresh id. The result is null if the spawner
    // gives back anything but a Monster, so the caller checks it.
    game::Monster* gobelin(Vec2 at) {
        Variant spawn = {{"scene_path", "Scenes/test/gobelin"},
                         {"monster_id", nm().next_monster_id()},
                         {"position", engine::vec2_to_variant(at)},
                         {"zone", zone("olvaris")},
                         {"faction", "enemies"}};
        return dynamic_cast<game::Monster*>(nm().monster_spawner->spawn(spawn));
    }
    // Stopping the walker matters as much as the move: a walk seen after the next decide then
    // comes from that decision.
    void place(game::PlayerCharacter* who, Vec2 at) {
        who->set_position(at);
        who->walker().stop();
    }
    std::string lead, h1, h2;
    GamePeer* c = nullptr;
    HeroAI* a0 = nullptr;
    HeroAI* a1 = nullptr;
};

TEST_F(HeroDecisions, OrdersOutsideTheListOrWithoutTheirArgumentChangeNothing) {
    struct Case {
        const char* order;
        Variant args;
    };
    // An unknown order, a hold without a position, a hold with text for one, a focus on a monster
    // that does not exist and a focus by number instead of name.
    const std::vector<Case> ignored = {{"dance", Variant::object()},
                                       {"hold", Variant::object()},
                                       {"hold", Variant{{"pos", "ici"}}},
                                       {"focus", Variant{{"target", "Monster_999"}}},
                                       {"focus", Variant{{"target", 12}}}};
    // A known order is set first, so that a refused one can be seen to leave it in place.
    a0->set_order("assist");
    for (const Case& k : ignored) {
        a0->set_order(k.order, k.args);
        EXPECT_EQ(a0->current_order(), "assist") << k.order << " " << k.args.dump();
    }
    // The accepted form of hold, a pair of numbers, shows that the refusals above come from the
    // arguments and not from the order.
    a0->set_order("hold", Variant{{"pos", Variant::array({120.0, 90.0})}});
    EXPECT_EQ(a0->current_order(), "hold");
    EXPECT_EQ(a0->hold_pos(), (Vec2{120.0, 90.0}));
}

TEST_F(HeroDecisions, FollowDisengagesForThreeSecondsThenReportsFree) {
    a0->set_order("follow");
    EXPECT_EQ(heroes().order_of(*hero(c, 0)), "follow");
    // The two readings, at 2900 and 3100 ms, bracket the three-second limit. The test calls no
    // decide in between; the clock alone ends the order.
    world.clock.advance_msec(2900);
    EXPECT_EQ(heroes().order_of(*hero(c, 0)), "follow");
    world.clock.advance_msec(200);
    EXPECT_EQ(heroes().order_of(*hero(c, 0)), "free");
    // The owner's mirror follows within the watch interval.
    world.step(15);
    EXPECT_EQ(game::HeroManager::of(c->manager)->mirror(0)["order"], "free");
}

TEST_F(HeroDecisions, OwnerOrdersAreCheckedBeforeTheyReachTheHeroes) {
    game::HeroManager* own = game::HeroManager::of(c->manager);
    const Vec2 l = leader(c)->position();
    struct Case {
        const char* what;
        std::vector<int> slots;
        const char* order;
        Variant args;
        std::string expect0, expect1;
    };
    // The cases run in sequence on the same heroes, and each expected pair includes what earlier
    // ones left behind: the refused hold still shows ultimate in slot 0 because the first case put
    // it there. Moving a case means reworking the pairs after it.
    const std::vector<Case> cases = {
        {"ultimate to both", {0, 1}, "ultimate", Variant::object(), "ultimate", "ultimate"},
        {"assist to slot 1 only", {1}, "assist", Variant::object(), "ultimate", "assist"},
        {"slots out of range", {5, -1}, "follow", Variant::object(), "ultimate", "assist"},
        {"hold too far from the leader",
         {0},
         "hold",
         Variant{{"pos", Variant::array({l.x + 1500.0, l.y})}},
         "ultimate",
         "assist"},
        {"hold near", {0}, "hold", Variant{{"pos", Variant::array({l.x + 100.0, l.y})}}, "hold", "assist"},
        {"focus on nobody", {0, 1}, "focus", Variant{{"target", "Monster_77"}}, "hold", "assist"},
    };
    for (const Case& k : cases) {
        own->request_order(k.slots, k.order, k.args);
        // The request starts at the client while a0 and a1 live on the server, so it needs a few
        // steps to arrive.
        world.step(3);
        EXPECT_EQ(a0->current_order(), k.expect0) << k.what;
        EXPECT_EQ(a1->current_order(), k.expect1) << k.what;
    }
}

TEST_F(HeroDecisions, FormationPointsStandBehindAndBesideTheWalkingLeader) {
    game::PlayerCharacter* l = leader(c);
    const Vec2 start = l->position();
    // The first decisions take note of where the leader stands. The facing comes from its next
    // move, here 10 px along x, which gives (1, 0).
    a0->decide();
    a1->decide();
    place(l, start + Vec2{10.0, 0.0});
    a0->decide();
    a1->decide();
    const Vec2 lp = l->position();
    // With the leader at (100, 100) facing right, slot 0 belongs at (40, 45) and slot 1 at (40,
    // 155): 60 px behind and 55 px to either side.
    EXPECT_TRUE(a0->formation_point().is_near(lp + Vec2{-60.0, -55.0}, 0.5));
    EXPECT_TRUE(a1->formation_point().is_near(lp + Vec2{-60.0, 55.0}, 0.5));
    // A move shorter than 6 px keeps the facing.
    place(l, lp + Vec2{0.0, 4.0});
    a0->decide();
    EXPECT_TRUE(a0->facing().is_near({1.0, 0.0}, 1e-6));
}

TEST_F(HeroDecisions, FormationToleranceAndLeash) {
    game::PlayerCharacter* l = leader(c);
    game::PlayerCharacter* h = hero(c, 0);
    // The follow is left to run out, so that the formation rules and not a standing order move the
    // hero.
    a0->set_order("follow");
    world.clock.advance_msec(3100);  // free
    a0->decide();
    const Vec2 spot = a0->formation_point();
    // The offsets of 39 and 41 px lie on either side of a 40 px tolerance: the first is close
    // enough to stay, the second starts a walk.
    place(h, spot + Vec2{39.0, 0.0});
    a0->decide();
    EXPECT_FALSE(h->walker().moving);
    place(h, spot + Vec2{41.0, 0.0});
    a0->decide();
    EXPECT_TRUE(h->walker().moving);
    // 650 px away: the hero returns and keeps returning until within 250 px.
    place(h, l->position() + Vec2{650.0, 0.0});
    a0->decide();
    EXPECT_TRUE(a0->returning());
    // At 300 px the hero is still outside the 250 px that end the return, so the state holds
    // between decisions; 200 px clears it.
    place(h, l->position() + Vec2{300.0, 0.0});
    a0->decide();
    EXPECT_TRUE(a0->returning());
    place(h, l->position() + Vec2{200.0, 0.0});
    a0->decide();
    EXPECT_FALSE(a0->returning());
    // 1300 px away under a hold: put beside the leader, the hold cleared.
    a0->set_order("hold", Variant{{"pos", engine::vec2_to_variant(h->position())}});
    place(h, l->position() + Vec2{1300.0, 0.0});
    a0->decide();
    EXPECT_EQ(a0->last_action(), "teleport");
    EXPECT_LT(h->position().distance_to(l->position()), 130.0);
    EXPECT_EQ(heroes().order_of(*h), "free");
}

TEST_F(HeroDecisions, NothingIsDecidedWhileKnockedOutInTransitOrApartFromTheLeader) {
    game::PlayerCharacter* h = hero(c, 0);
    // This order is the witness: as long as it still reads ultimate after decide, it was neither
    // carried out nor dropped.
    a0->set_order("ultimate");
    h->set_meta("hero_transit", true);
    a0->decide();
    EXPECT_EQ(a0->current_order(), "ultimate");
    h->remove_meta("hero_transit");
    // Only the hero changes zone; the leader stays behind, which is enough to suspend decisions.
    h->current_zone = zone("plaine");
    a0->decide();
    EXPECT_EQ(a0->current_order(), "ultimate");
    h->current_zone = leader(c)->current_zone;
    // Back with its leader and without an ultimate spell, the order ends.
    h->spell_slots.resize(6);
    // Index 5 holds the ultimate, and the resize makes sure it exists. Emptied, it leaves the
    // order nothing to cast, and it falls back to follow.
    h->spell_slots[5] = nullptr;
    a0->decide();
    EXPECT_EQ(a0->current_order(), "follow");
}

TEST_F(HeroDecisions, StancesWithAnEngagedEnemy) {
    game::PlayerCharacter* l = leader(c);
    game::PlayerCharacter* h = hero(c, 0);
    game::Monster* m = gobelin(l->position() + Vec2{300.0, 0.0});
    ASSERT_NE(m, nullptr);
    // The leader hits it: it becomes the leader's target, and so engaged.
    heroes().note_interaction(l, m);
    // A follow in progress would keep the hero disengaged whatever its stance, so its three
    // seconds are used up first.
    a0->set_order("follow");
    world.clock.advance_msec(3100);
    struct Case {
        const char* stance;
        bool walks_toward;
    };
    // Melee and tank close in; passive keeps to its formation point.
    const std::vector<Case> cases = {{"melee", true}, {"tank", true}, {"passive", false}};
    for (const Case& k : cases) {
        // Starting each round on the formation point gives the passive hero no reason to walk.
        place(h, a0->formation_point());
        a0->stance = k.stance;
        a0->decide();
        // Walking alone is not enough, the destination must lie within 60 px of the monster. A
        // formation point is about 81 px from the leader and so at least 219 px from a monster 300
        // px away, and cannot be mistaken for an approach.
        const bool toward = h->walker().moving && h->walker().target_position.distance_to(m->position()) < 60.0;
        EXPECT_EQ(toward, k.walks_toward) << k.stance << " " << a0->last_action();
    }
    // A focus on the monster is taken; once it is dead the focus ends.
    a0->set_order("focus", Variant{{"target", m->name()}});
    EXPECT_EQ(a0->current_order(), "focus");
    // Meant to kill in one blow; the next decide then finds the focus target dead and returns the
    // order to follow.
    m->stats()->take_damage(1.0e7, l, false, 0.0, false, "Coup", false, game::SpellData::HIT_MELEE);
    a0->decide();
    EXPECT_EQ(a0->current_order(), "follow");
}

}  // namespace
}  // namespace velmora::testing
