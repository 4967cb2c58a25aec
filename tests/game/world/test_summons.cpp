// Summons over real world hosting: the stat share, the faction and owner of a summon, the
// cap per summoner and spell, summons going with their summoner whatever takes it away,
// and the relay that credits a summon's hits to its player's client.
#include <cmath>
#include <memory>
#include <string>

#include "game/combat/character_stats.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/monster/summon_service.hpp"
#include "game/net/spawn_world.hpp"

namespace velmora::testing {
namespace {

using engine::Variant;
using engine::Vec2;
using game::CharacterStats;
using game::SummonService;

constexpr const char* GOBELIN = "Scenes/test/gobelin";

class Summons : public SpawnWorld {
protected:
    // Each call builds a new spell object, so a test that counts against a cap keeps one and
    // passes it every time. The spell name returns in the summon's label as "Appel (invocation)".
    static std::shared_ptr<game::SpellData> summon_spell(int max_active, double duration = 0.0) {
        auto spell = std::make_shared<game::SpellData>();
        spell->resource_path = "Spells/Class/Test/appel";
        spell->spell_name = "Appel";
        spell->spell_type = game::SpellType::SUMMON;
        spell->max_active_summons = max_active;
        spell->summon_duration = duration;
        return spell;
    }
    // Returns null when the request is refused. The bonus raises the spell's cap for this request:
    // a cap of 2 with a bonus of 1 allows 3.
    engine::Node* summon(engine::Node* summoner, const game::SpellRef& spell, int bonus = 0) {
        return nm().request_summon(GOBELIN, {80, 80}, zone("olvaris"), summoner, spell, bonus);
    }
};

TEST_F(Summons, APlayersSummonFightsOnItsSideForNoRewardAndGoesWithItsSummoner) {
    start_server();
    GamePeer* a = player_in(zone("olvaris"));
    engine::Node* avatar = nm().player_of(peer_of(a));
    ASSERT_NE(avatar, nullptr);
    // Set before the summon is made, because its share is taken from this value: 30 % of 1000 adds
    // 300 to the 100 the creature has by itself.
    CharacterStats::of(avatar)->max_vitality = 1000;
    // A refused request and a node that is no Monster both end as null here, so the assertion
    // below covers the two cases.
    auto* s = dynamic_cast<game::Monster*>(summon(avatar, summon_spell(1)));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->is_in_group("allies"));
    EXPECT_FALSE(s->is_in_group("enemies"));
    EXPECT_EQ(s->get_meta("summoner_peer"), Variant(peer_of(a)));
    EXPECT_EQ(s->get_meta("summon_label"), Variant("Appel (invocation)"));
    EXPECT_EQ(s->ai()->summoner.get(), avatar);
    EXPECT_DOUBLE_EQ(s->stats()->max_vitality, 100.0 + 300.0);
    EXPECT_EQ(s->stats()->xp_reward, 0);
    EXPECT_TRUE(s->stats()->loot_table.empty());

    // The summoner despawned (not killed): its summon goes too.
    engine::NodeRef<engine::Node> ref(s);
    avatar->get_parent()->remove_child(avatar);
    world.step(2);
    EXPECT_FALSE(ref.alive());
}

TEST_F(Summons, TheCapCountsPerSummonerAndSpellAndItsKeyGoesWhenEmpty) {
    start_server();
    GamePeer* a = player_in(zone("olvaris"));
    engine::Node* avatar = nm().player_of(peer_of(a));
    ASSERT_NE(avatar, nullptr);
    auto* service = SummonService::of(&nm());
    ASSERT_NE(service, nullptr);
    // One spell object serves all four requests, so they count against the same cap.
    const auto spell = summon_spell(2);
    std::vector<engine::NodeRef<engine::Node>> made;
    for (int i = 0; i < 4; ++i) made.emplace_back(summon(avatar, spell, 1));
    world.step();
    // With room for three, the fourth request succeeds and costs the oldest summon its place; it
    // is not refused.
    EXPECT_FALSE(made[0].alive());  // the fourth freed the oldest
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(made[static_cast<size_t>(i)].valid()) << i;
    EXPECT_EQ(service->active_count(avatar, *spell), 3u);

    nm().despawn_summons_of(avatar);
    world.step(2);
    for (const auto& ref : made) EXPECT_FALSE(ref.alive());
    // Counting summons alone would not show a leftover: the entry for this summoner and spell must
    // itself be gone, or the table would grow with each summoner that ever came.
    EXPECT_EQ(service->cap_key_count(), 0u);

    // Nothing comes for a dead summoner.
    CharacterStats::of(avatar)->is_dead = true;
    EXPECT_EQ(summon(avatar, spell), nullptr);
}

TEST_F(Summons, ASummonsHitsReachItsPlayersClientInOneCallPerFrame) {
    start_server();
    GamePeer* a = player_in(zone("olvaris"));
    engine::Node* avatar = nm().player_of(peer_of(a));
    ASSERT_NE(avatar, nullptr);
    engine::Node* s = summon(avatar, summon_spell(3));
    ASSERT_NE(s, nullptr);
    std::vector<std::string> seen;
    // Listens on the client's manager, so what arrives here has crossed the network; the counter
    // below listens on the server.
    a->manager->combat_dealt.connect([&](std::string kind, std::string label, int amount, std::string spell) {
        seen.push_back(kind + "/" + label + "/" + std::to_string(amount) + "/" + spell);
    });
    int credited = 0;
    nm().combat_credited.connect([&](engine::Node*, std::string, int) { ++credited; });
    // 12.4 arrives as 12 and 7.6 as 8. The value 0.4 rounds to nothing and NaN is no number, so
    // both are dropped, while 1.0e300 is capped at 1000000000. That leaves three credited hits.
    for (double amount : {12.4, 0.4, std::nan(""), 1.0e300, 7.6})
        nm().report_combat_dealt(s, "damage_dealt", amount, "Morsure");
    world.step(3);
    EXPECT_EQ(credited, 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"damage_dealt/Appel (invocation)/12/Morsure",
                                              "damage_dealt/Appel (invocation)/1000000000/Morsure",
                                              "damage_dealt/Appel (invocation)/8/Morsure"}));
    // A monster's own hits are nobody's to report.
    seen.clear();
    // The summoner here is the player's summon, not the avatar. Credit does not pass down this
    // chain, so nothing reaches the client.
    engine::Node* wild = nm().request_summon(GOBELIN, {0, 0}, zone("olvaris"), s, summon_spell(1));
    ASSERT_NE(wild, nullptr);
    nm().report_combat_dealt(wild, "damage_dealt", 5.0, "Morsure");
    world.step(3);
    EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace velmora::testing
