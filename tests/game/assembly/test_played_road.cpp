// The whole road of a player through the game assembly, on a loopback server with no
// stand-in for anything the game has: sign-up, creation, the zone change through the
// loading screen, the spawn, a kill and its drop picked up, and the save that the leave
// writes; the character screen that a client comes back to; and a first zone that cannot
// be loaded.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/scene/scene_file.hpp"
#include "game/account/hosted_characters.hpp"
#include "game/account/mail_sender.hpp"
#include "game/account/password_hasher.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/loot_entry.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/menu/character_menu.hpp"
#include "game/monster/monster.hpp"
#include "game/net/spawn_world.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/world/ground_item.hpp"
#include "game/zone/zone_loader.hpp"
#include "game/zone/zone_loading_screen.hpp"

namespace velmora::testing {
namespace {

using engine::Variant;
using game::CharacterMenu;
using game::ZoneLoader;

constexpr const char* GOBELIN = "Scenes/test/gobelin";
constexpr const char* SWORD = "Items/epee_apprenti";
constexpr int64_t KILL_XP = 5000;

class PlayedRoad : public SpawnWorld {
protected:
    void start_mailing_server() {
        server = world.add_peer({"--test-client", "--port=" + std::to_string(PORT), "--dev-mail"});
        ASSERT_EQ(nm().host_dedicated_server(), 0);
        world.step();
    }
    // Steps until `done` holds, the background loads finishing between frames; false after
    // `frames` frames.
    template <class Done>
    bool step_until(Done done, int frames = 1500) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            engine::ResourceCache::shared().wait_background();
            world.step();
        }
        return done();
    }
    // The code the development mailer wrote for `email`.
    std::string mailed_code(const std::string& email) const {
        std::ifstream in(user.path / game::MailSender::DEV_CODES_FILE);
        std::string code, line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string a, c;
            if (fields >> a >> c && a == email) code = c;
        }
        return code;
    }
    GamePeer* signed_up(const std::string& name, const std::string& email) {
        GamePeer* c = connect();
        c->manager->request_account_code(name, "mot-de-passe", email);
        EXPECT_TRUE(step_until([&] { return !mailed_code(email).empty(); }, 200)) << email;
        c->manager->request_confirm_account(mailed_code(email));
        EXPECT_TRUE(step_until([&] { return c->manager->logged_in; }, 200));
        return c;
    }
    static std::vector<Variant> colors() {
        const Variant c = {{"r", 0.5}, {"g", 0.4}, {"b", 0.3}, {"a", 1.0}};
        return {c, c, c, c};
    }
    game::PlayerCharacter* own_avatar(GamePeer* c) {
        return dynamic_cast<game::PlayerCharacter*>(c->manager->local_player.get());
    }
    bool arrived(GamePeer* c, const std::string& zone_path) {
        game::PlayerCharacter* mine = own_avatar(c);
        return mine && mine->current_zone == zone_path && nm().player_of(peer_of(c)) && !ZoneLoader::running_screen();
    }
    game::Monster* spawn_gobelin(engine::Vec2 at) {
        Variant payload = {{"scene_path", GOBELIN},
                           {"monster_id", nm().next_monster_id()},
                           {"position", engine::vec2_to_variant(at)},
                           {"zone", zone("olvaris")},
                           {"faction", "enemies"}};
        auto* monster = dynamic_cast<game::Monster*>(nm().monster_spawner->spawn(payload));
        if (!monster) return nullptr;
        auto sword = std::make_shared<game::LootEntry>();
        sword->item = game::ItemData::load_template(SWORD);
        sword->drop_chance = 100.0;
        monster->stats()->loot_table = {sword};
        monster->stats()->xp_reward = KILL_XP;
        return monster;
    }
    static game::GroundItem* sword_on(GamePeer& peer) {
        engine::Node* root = peer.manager->items_root;
        for (int i = 0; i < root->child_count(); ++i) {
            auto* drop = dynamic_cast<game::GroundItem*>(root->child(i));
            if (drop && !drop->is_queued_for_deletion() && drop->item && drop->item->record_path() == SWORD)
                return drop;
        }
        return nullptr;
    }
    static bool holds_sword(const Variant& bag) {
        for (const Variant& entry : bag)
            if (engine::variant_string(entry, "template_path").find("epee_apprenti") != std::string::npos) return true;
        return false;
    }
};

TEST_F(PlayedRoad, ANewPlayerPlaysAndTheSaveHoldsWhatItGained) {
    start_mailing_server();
    GamePeer* c = signed_up("arlette", "arlette@example.org");
    ASSERT_TRUE(c->manager->logged_in);
    Variant confirmed;
    c->manager->hosted_character_confirmed.connect(c->tree.root(), [&](const Variant& r) { confirmed = r; });

    c->manager->request_create_hosted_character("Arlette", "brask", "female", colors());
    ASSERT_TRUE(step_until([&] { return confirmed.is_object(); }, 100));
    // The confirmation alone changes the zone, through the loading screen.
    world.step();
    ASSERT_NE(ZoneLoader::running_screen(), nullptr);
    ASSERT_TRUE(step_until([&] { return arrived(c, zone("olvaris")); }));
    const int peer = peer_of(c);
    auto* avatar = dynamic_cast<game::PlayerCharacter*>(nm().player_of(peer));
    ASSERT_NE(avatar, nullptr);
    // The zone's own avatar spawner placed it; its private state came from its save.
    EXPECT_EQ(avatar->position(), OLVARIS_SPAWN);
    EXPECT_TRUE(avatar->server_state_ready);
    EXPECT_EQ(avatar->inventory().items.size(), 0u);

    game::Monster* gobelin = spawn_gobelin(OLVARIS_SPAWN + engine::Vec2{30, 0});
    ASSERT_NE(gobelin, nullptr);
    world.step(10);
    const int64_t level_before = avatar->stats()->level;
    gobelin->stats()->take_damage(1.0e6, avatar, false, 0.0, false, "Coup", false, game::SpellData::HIT_MELEE);
    ASSERT_TRUE(step_until([&] { return sword_on(*c) != nullptr; }, 100));
    EXPECT_GT(avatar->stats()->level, level_before);

    // The client asks for the drop it sees; the server hands it to the avatar's one bag.
    ASSERT_TRUE(sword_on(*c)->collect(own_avatar(c)));
    ASSERT_TRUE(step_until([&] { return avatar->inventory().items.size() == 1; }, 100));
    const int64_t level = avatar->stats()->level;
    const int64_t xp = avatar->stats()->xp;
    const std::string id = avatar->network_save_id;
    ASSERT_FALSE(id.empty());
    // While it plays, the save tick already writes what it carries (through the save
    // writer's thread, waited for here).
    const auto folder = game::SaveManager::hosted_save_dir();
    EXPECT_TRUE(step_until(
        [&] {
            nm().characters().settle_writes();
            return game::SaveManager::load_character(id, folder)["inventory_items"].size() == 1;
        },
        100));

    c->manager->leave_game();
    ASSERT_TRUE(step_until([&] { return nm().player_of(peer) == nullptr; }, 100));
    const Variant saved = game::SaveManager::load_character(id, game::SaveManager::hosted_save_dir());
    EXPECT_EQ(saved["level"], level);
    EXPECT_EQ(saved["xp"], xp);
    EXPECT_EQ(saved["owner"], "arlette");
    ASSERT_EQ(saved["inventory_items"].size(), 1u);
    EXPECT_TRUE(holds_sword(saved["inventory_items"]));
    EXPECT_EQ(saved["current_scene"], zone("olvaris"));
}

TEST_F(PlayedRoad, LeavingTheCharacterForgetsTheAvatarAndShowsTheCharacterScreen) {
    start_mailing_server();
    GamePeer* c = signed_up("bastien", "bastien@example.org");
    c->manager->request_create_hosted_character("Bastien", "brask", "male", colors());
    ASSERT_TRUE(step_until([&] { return arrived(c, zone("olvaris")); }));
    const int peer = peer_of(c);
    const std::string id = own_avatar(c)->network_save_id;

    c->manager->request_leave_character();
    EXPECT_FALSE(c->manager->local_player.valid());
    auto* menu = dynamic_cast<CharacterMenu*>(ZoneLoader::current_scene(&c->tree));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->status_source(), CharacterMenu::WELCOME_MESSAGE);
    ASSERT_TRUE(step_until([&] { return nm().player_of(peer) == nullptr; }, 100));
    // Still logged in, with the character saved and free to be claimed again.
    EXPECT_TRUE(c->manager->logged_in);
    EXPECT_EQ(nm().peer_character_id(peer), "");
    EXPECT_FALSE(nm().character_locked(id));
    EXPECT_EQ(game::SaveManager::load_character(id, game::SaveManager::hosted_save_dir())["owner"], "bastien");
}

TEST_F(PlayedRoad, AFirstZoneThatCannotBeLoadedBringsBackTheCharacterScreenSayingSo) {
    test::write_raw(data.path / "Scenes/zone/effondree.tmj", "{ pas une carte");
    start_mailing_server();
    GamePeer* c = signed_up("cyrielle", "cyrielle@example.org");
    // The server confirms a character whose zone is the broken one.
    c->manager->hosted_character_confirmed.emit(
        Variant{{"id", "brask_1700000000"}, {"class_id", "brask"}, {"current_scene", zone("effondree")}});
    ASSERT_TRUE(
        step_until([&] { return dynamic_cast<CharacterMenu*>(ZoneLoader::current_scene(&c->tree)) != nullptr; }));
    auto* menu = dynamic_cast<CharacterMenu*>(ZoneLoader::current_scene(&c->tree));
    EXPECT_NE(menu->status_source().find("Impossible de charger la zone"), std::string::npos) << menu->status_source();
}

// A character saved inside a dungeon is played again from the dungeon's return zone: on the
// server, and on its client, which first loads the dungeon its save names.
TEST_F(PlayedRoad, AReconnectFromADungeonLandsInItsReturnZoneOnTheClientToo) {
    start_mailing_server();
    GamePeer* c = signed_up("dorine", "dorine@example.org");
    c->manager->request_create_hosted_character("Dorine", "brask", "female", colors());
    ASSERT_TRUE(step_until([&] { return arrived(c, zone("olvaris")); }));
    const int peer = peer_of(c);
    const std::string id = own_avatar(c)->network_save_id;
    c->manager->request_leave_character();
    ASSERT_TRUE(step_until([&] { return nm().player_of(peer) == nullptr; }, 100));
    nm().characters().settle_writes();
    const auto folder = game::SaveManager::hosted_save_dir();
    Variant saved = game::SaveManager::load_character(id, folder);
    saved["current_scene"] = zone("grotte_varth");
    ASSERT_TRUE(nm().save_manager().save_character_data(id, saved, folder));

    c->manager->request_play_hosted_character(id);
    const std::string back = game::DungeonManager::return_scene_of(zone("grotte_varth"));
    auto shown = [&] {
        const engine::Node* scene = ZoneLoader::current_scene(&c->tree);
        const auto path = scene ? engine::SceneFile::scene_path_of(*scene) : std::nullopt;
        const auto normal = path ? engine::normalize_packaged_path(*path) : std::nullopt;
        return normal ? game::DungeonManager::zone_path(*normal) : std::string();
    };
    EXPECT_TRUE(step_until([&] { return arrived(c, back) && shown() == back; })) << shown();
    auto* held = dynamic_cast<game::PlayerCharacter*>(nm().player_of(peer));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->current_zone, back);
}

// The confirmed character's class art loads in the background on the client; the first spawn
// collects it into the retained art, and art already loaded starts nothing.
TEST_F(PlayedRoad, TheOwnClassArtLoadsAheadAndTheFirstSpawnKeepsIt) {
    GamePeer* c = world.add_peer({"--test-client"});
    game::EntitySpawning& spawning = c->manager->spawning();
    const Variant record = {{"class_id", "brask"}, {"gender", "female"}};
    spawning.prewarm_own_class(record);
    ASSERT_FALSE(spawning.own_prewarm_paths().empty());
    spawning.settle_background_loads();
    EXPECT_TRUE(spawning.own_prewarm_paths().empty());
    EXPECT_TRUE(c->manager->visibility().is_retained("préchargement de la classe"));

    spawning.prewarm_own_class(record);
    EXPECT_TRUE(spawning.own_prewarm_paths().empty());
}

}  // namespace
}  // namespace velmora::testing
