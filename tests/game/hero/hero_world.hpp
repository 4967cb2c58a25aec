#pragma once
// A dedicated server over the small spawn world whose clients log in to accounts and lead
// hero teams of their own account's characters: the hosted saves are written by hand, the
// team is claimed through the hero manager, and avatars and heroes reach the world through
// the real road (the client's zone entry, the server's spawn, the team's spawn after it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "game/account/hosted_characters.hpp"
#include "game/account/password_hasher.hpp"
#include "game/combat/character_stats.hpp"
#include "game/hero/hero_ai.hpp"
#include "game/hero/hero_manager.hpp"
#include "game/net/spawn_world.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/player_inventory.hpp"

namespace velmora::testing {

class HeroWorld : public SpawnWorld {
protected:
    void SetUp() override {
        SpawnWorld::SetUp();
        engine::Variant table = engine::Variant::object();
        const std::string salt = "0123456789abcdef0123456789abcdef";
        for (const char* name : {"alice", "bob"})
            table[name] = {
                {"salt", salt}, {"created", 1700000000}, {"hash", game::PasswordHasher::hash_password("pw", salt)}};
        test::write_raw(user.path / "accounts.json", table.dump());
    }

    game::HeroManager& heroes() { return *game::HeroManager::of(&nm()); }

    GamePeer* logged_in(const std::string& account) {
        GamePeer* c = connect();
        c->manager->request_login(account, "pw");
        world.step(4);
        EXPECT_TRUE(c->manager->logged_in) << account;
        return c;
    }

    // A hosted character of `owner` at `level`; its id.
    std::string character(const std::string& owner, const std::string& name, const std::string& class_id,
                          int level = 60, const std::string& saved_zone = zone("olvaris")) {
        game::SaveManager& saves = nm().save_manager();
        engine::Variant record = saves.create_character(name, class_id, "male", game::SaveManager::hosted_save_dir());
        record["owner"] = owner;
        record["level"] = level;
        record["current_scene"] = saved_zone;
        record["position"] = engine::vec2_to_variant({30, 40});
        const std::string id = record["id"].get<std::string>();
        EXPECT_TRUE(saves.save_character_data(id, record, game::SaveManager::hosted_save_dir()));
        return id;
    }
    engine::Variant saved(const std::string& id) {
        nm().characters().settle_writes();
        return game::SaveManager::load_character(id, game::SaveManager::hosted_save_dir());
    }

    // A logged-in client of `account` playing `leader` with `hero_ids` as claimed, standing
    // in olvaris with its heroes spawned.
    GamePeer* leading(const std::string& account, const std::string& leader, const std::vector<std::string>& hero_ids) {
        GamePeer* c = logged_in(account);
        const engine::Variant record = saved(leader);
        nm().set_peer_character(peer_of(c), leader);
        heroes().server_claim_team(peer_of(c), leader, record, hero_ids);
        enter(c, record, zone("olvaris"));
        world.step(30);
        EXPECT_NE(nm().player_of(peer_of(c)), nullptr);
        return c;
    }
    game::PlayerCharacter* hero(GamePeer* c, int slot) { return heroes().hero_node(peer_of(c), slot); }
    game::PlayerCharacter* leader(GamePeer* c) { return avatar(*server, peer_of(c)); }
    static game::HeroAI* ai(game::PlayerCharacter* h) {
        return h ? dynamic_cast<game::HeroAI*>(h->find_child("HeroAI")) : nullptr;
    }
};

}  // namespace velmora::testing
