// The world boss on a dedicated server over loopback: it rises in its open lair by the
// schedule file and tells every player; at its death only the peer who fought near it gets
// a reward set of its own and the boss's experience, a peer fighting elsewhere in the lair
// gets nothing, and the next rise is on record.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/core/files.hpp"
#include "game/combat/character_stats.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/world_boss.hpp"
#include "game/monster/world_boss_schedule.hpp"
#include "game/net/spawn_world.hpp"
#include "game/world/ground_item.hpp"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;
using engine::Variant;
using engine::Vec2;

constexpr Vec2 BOSS_SPOT{128, 128};

Variant text_property(const std::string& name, const std::string& value) {
    return {{"name", name}, {"type", "string"}, {"value", value}};
}

game::WorldBoss* find_boss(engine::Node* node) {
    if (!node) return nullptr;
    if (auto* wb = dynamic_cast<game::WorldBoss*>(node)) return wb;
    for (int i = 0; i < node->child_count(); ++i)
        if (game::WorldBoss* wb = find_boss(node->child(i))) return wb;
    return nullptr;
}

class WorldBossRoad : public SpawnWorld {
protected:
    void SetUp() override {
        SpawnWorld::SetUp();
        // The lair's units: the shipped scenes (their spells and art are the game's own).
        fs::create_directories(data.path / "Scenes/monstre");
        for (const std::string unit : {"abyssor_geant", "abyssor_geant_tentacule", "abyssor_encre"})
            fs::copy_file(fs::path(VELMORA_DATA_DIR) / "Scenes/monstre" / (unit + ".json"),
                          data.path / "Scenes/monstre" / (unit + ".json"), fs::copy_options::overwrite_existing);
        Variant boss = map_object(2, "WorldBoss", "WorldBoss", BOSS_SPOT.x, BOSS_SPOT.y);
        boss["properties"] = Variant::array({
            text_property("boss_scene", "Scenes/monstre/abyssor_geant"),
            text_property("tentacle_scene", "Scenes/monstre/abyssor_geant_tentacule"),
            text_property("ink_scene", "Scenes/monstre/abyssor_encre"),
            text_property("shield_buff", "data://Spells/Monsters/Abyssor/ysor_carapace.json"),
            text_property("expose_debuff", "data://Spells/Monsters/Abyssor/ysor_expose.json"),
            {{"name", "first_spawn_delay"}, {"type", "float"}, {"value", 0.5}},
        });
        write_zone("antre_abyssor",
                   Variant::array({map_object(1, "PlayerSpawner", "", OLVARIS_SPAWN.x, OLVARIS_SPAWN.y), boss}));
        engine::ResourceCache::shared().clear();
    }
    game::WorldBoss* controller() { return find_boss(nm().zones().hosted_zone_root(zone("antre_abyssor"))); }
    std::vector<game::GroundItem*> drops() {
        std::vector<game::GroundItem*> out;
        for (engine::Node* n : server->tree.nodes_in_group(game::GroundItem::GROUP))
            if (auto* g = dynamic_cast<game::GroundItem*>(n)) out.push_back(g);
        return out;
    }
};

TEST_F(WorldBossRoad, OnlyThePlayerWhoFoughtNearTheBossIsRewarded) {
    start_server();
    GamePeer* near = connect();
    enter(near, claim(peer_of(near), zone("antre_abyssor")), zone("antre_abyssor"));
    GamePeer* far = connect();
    enter(far, claim(peer_of(far), zone("antre_abyssor")), zone("antre_abyssor"));
    std::vector<std::string> heard;
    near->manager->chat_message_received.connect([&](std::string channel, std::string, std::string text) {
        if (channel == "system") heard.push_back(text);
    });
    world.step(60);
    engine::Node* near_avatar = nm().player_of(peer_of(near));
    engine::Node* far_avatar = nm().player_of(peer_of(far));
    ASSERT_NE(near_avatar, nullptr);
    ASSERT_NE(far_avatar, nullptr);

    game::WorldBoss* wb = controller();
    ASSERT_NE(wb, nullptr);
    game::Monster* boss = wb->boss();
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(wb->tentacles().size(), 4u);
    EXPECT_EQ(game::WorldBossSchedule(game::WorldBossSchedule::default_path()).read("abyssor"), 0.0);
    // The far one fights elsewhere in the lair, beyond the boss's reach.
    dynamic_cast<engine::WorldNode*>(far_avatar)->set_position(BOSS_SPOT + Vec2{0, 1800});

    // Both deal the same credited damage; only the near one stands within reach of the boss.
    for (engine::Node* who : {near_avatar, far_avatar}) nm().report_combat_dealt(who, "damage_dealt", 5000.0, "Coup");
    world.step(20);
    EXPECT_EQ(wb->debug_state()["contributors"].get<int>(), 1);
    EXPECT_TRUE(wb->debug_state()["fighting"].get<bool>());

    game::CharacterStats* near_stats = game::CharacterStats::of(near_avatar);
    game::CharacterStats* far_stats = game::CharacterStats::of(far_avatar);
    int64_t near_xp = 0;
    int64_t far_xp = 0;
    near_stats->xp_gained.connect([&](int64_t amount) { near_xp += amount; });
    far_stats->xp_gained.connect([&](int64_t amount) { far_xp += amount; });
    const size_t drops_before = drops().size();
    const int64_t before = nm().unix_now();
    boss->stats()->kill_self();
    world.step(10);

    EXPECT_GT(near_xp, 0);
    EXPECT_EQ(far_xp, 0);
    const std::vector<game::GroundItem*> after = drops();
    ASSERT_GT(after.size(), drops_before);
    for (game::GroundItem* drop : after)
        EXPECT_EQ(drop->owners, std::vector<int>{peer_of(near)}) << "a drop of the world boss is the winner's alone";
    EXPECT_TRUE(wb->tentacles().empty());
    world.step(5);
    EXPECT_NE(std::find_if(heard.begin(), heard.end(),
                           [](const std::string& t) { return t.find("a été vaincu") != std::string::npos; }),
              heard.end());
    const double next = game::WorldBossSchedule(game::WorldBossSchedule::default_path()).read("abyssor");
    EXPECT_NEAR(next, static_cast<double>(before) + wb->respawn_delay, 2.0);
}

}  // namespace
}  // namespace velmora::testing
