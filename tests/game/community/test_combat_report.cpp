// Hits that the server resolves reach the dealer's own chat panel: the combat log writes
// them and "/dps" measures them.
#include <gtest/gtest.h>

#include "engine/ui/ui_text_field.hpp"
#include "game/combat/character_stats.hpp"
#include "game/community/chat_panel.hpp"
#include "game/community/chat_world.hpp"
#include "game/monster/monster.hpp"

namespace velmora::testing {
namespace {

// Follows a hit from the server's combat code to the chat panel of the client whose avatar dealt
// it. The damage is applied to the server's monster in the name of the server's copy of the
// avatar, and stepping the world carries the report to the client. The panel's lines are static,
// so they are cleared around each test.
class CombatReport : public ChatWorld {
protected:
    void SetUp() override {
        ChatWorld::SetUp();
        game::ChatPanel::reset_history();
    }
    void TearDown() override {
        game::ChatPanel::reset_history();
        ChatWorld::TearDown();
    }
    game::Monster* spawn_gobelin(const std::string& zone_path) {
        engine::Variant spawn = {{"scene_path", "Scenes/test/gobelin"},
                                 {"monster_id", nm().next_monster_id()},
                                 {"position", engine::vec2_to_variant({120, 90})},
                                 {"zone", zone_path},
                                 {"faction", "enemies"}};
        auto* monster = dynamic_cast<game::Monster*>(nm().monster_spawner->spawn(spawn));
        // A million points of vitality keep the goblin alive through the 651 damage dealt below,
        // so its death cannot disturb the reports.
        if (monster) monster->stats()->max_vitality = monster->stats()->vitality = 1.0e6;
        return monster;
    }
};

TEST_F(CombatReport, TheServersHitsReachTheDealersDamageMeter) {
    Player& ana = join("Ana", "ana", zone("olvaris"));
    auto* own = dynamic_cast<game::PlayerCharacter*>(ana.client->manager->local_player.get());
    ASSERT_NE(own, nullptr);
    own->character_name = "Ana";
    auto* panel = ana.client->tree.root()->add_child(std::make_unique<game::ChatPanel>());
    panel->setup(own);
    game::Monster* gobelin = spawn_gobelin(zone("olvaris"));
    ASSERT_NE(gobelin, nullptr);
    world.step(10);

    panel->input().set_text("/dps");
    panel->send();
    // The dealer must be the server's avatar of this peer, not the client's "own", because the
    // hits are resolved on the server.
    game::PlayerCharacter* dealer = avatar(*server, ana.peer);
    for (double amount : {100.0, 200.0, 301.0})
        gobelin->stats()->take_damage(amount, dealer, false, 0.0, false, "Frappe");
    gobelin->stats()->take_damage(50.0, dealer);  // no spell named: no report
    world.step(4);
    std::vector<std::string> combat;
    for (const auto& line : game::ChatPanel::lines())
        if (line.combat) combat.push_back(line.text);
    // Four hits were dealt but only the three with a spell name are reported; a fourth line would
    // mean that the unnamed 50 got through.
    ASSERT_EQ(combat.size(), 3u);
    EXPECT_EQ(combat[2], "[color=#e05c53]Ana inflige 301 dégâts (Frappe)[/color]");
    // At 40 steps a second this is 10 s, on top of the 4 steps already made since the hits, so the
    // measure has ended.
    world.step(10 * 40);
    const auto& lines = game::ChatPanel::lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].text, "[color=#ffd23f][b]DPS sur 10 s : 60 dégâts/s[/b][/color]");
    EXPECT_EQ(lines.back().text,
              "[color=#ffd23f]Total 601 dégâts en 3 coups, 0 critiques (0 %), plus gros coup 301[/color]");
}

}  // namespace
}  // namespace velmora::testing
