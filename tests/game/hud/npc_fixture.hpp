#pragma once
// What the talking characters' tests share: an offline game built by the assembly with a
// real zone map as its current scene, the zone's HUD, the player's avatar standing in it,
// and openers of the service windows that write down what they were asked to open.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/resource_cache.hpp"
#include "engine/scene/zone_map.hpp"
#include "engine/ui/ui_control.hpp"
#include "game/hud/hud.hpp"
#include "game/hud/service_npc.hpp"
#include "game/player/player_character.hpp"
#include "game/zone/zone_loader.hpp"
#include "support/loopback_world.hpp"

namespace velmora::npc_test {

using engine::Vec2;

// One window the HUD was asked to open.
struct Opened {
    std::string window;
    engine::Node* avatar = nullptr;
    engine::Node* character = nullptr;  // the alchemist or vendor handed over, else null
    engine::Variant args;               // recipes, vendor name and stock
};

// The service windows the characters open, by the names the HUD registers them under.
inline constexpr const char* SERVICE_WINDOWS[] = {"PotionMenu",  "BankMenu",     "SacrificeMenu",
                                                  "JewelerMenu", "ColoristMenu", "SmeltMenu",
                                                  "HdvMenu",     "MysticMenu",   "ShopMenu"};

// An offline game with one zone map of the world made the current scene, given its HUD the
// way the assembly gives one to every zone it builds; every service window's opener writes
// down what it was asked.
struct ZoneWorld : ::testing::Test, velmora::testing::LoopbackWorld {
    velmora::testing::GamePeer* game = nullptr;
    engine::Node* zone = nullptr;
    game::PlayerCharacter* avatar = nullptr;
    game::HUD* hud = nullptr;
    std::vector<Opened> opened;
    engine::ResourceCache cache{0};

    void open(const std::string& zone_path) {
        engine::UiControl::set_view_size(engine::Vec2(1280, 720));
        game = add_peer({"--test-client"});
        for (const char* window : SERVICE_WINDOWS)
            game::HUD::install_window(window, [this, window](game::HUD&, const game::HUD::WindowRequest& request) {
                opened.push_back({window, request.avatar.get(), request.source.get(), request.args});
            });
        engine::ZoneMap::register_loader(cache, engine::ClassRegistry::shared());
        auto built = engine::ZoneMap::build_path(zone_path, cache);
        ASSERT_TRUE(built);
        zone = game::ZoneLoader::set_current_scene(&game->tree, std::move(built));
        ASSERT_TRUE(game::ZoneLoader::hooks().zone_built);
        game::ZoneLoader::hooks().zone_built(*zone);
        hud = game::HUD::of(game->tree);
        ASSERT_NE(hud, nullptr);
        // The zone's own placed avatar is the one offline play drives.
        avatar = dynamic_cast<game::PlayerCharacter*>(game->tree.first_in_group("player"));
        if (!avatar) {
            auto made = std::make_unique<game::PlayerCharacter>("Player");
            made->add_to_group("player");
            avatar = zone->add_child(std::move(made));
        }
        step();
    }
    void TearDown() override {
        for (const char* window : SERVICE_WINDOWS) game::HUD::install_window(window, nullptr);
    }
    // One 25 ms frame of the game, its fixed step first (the avatar walks there).
    void frame() {
        clock.advance_msec(25);
        game->tree.process_fixed(0.025);
        game->tree.process_frame(0.025);
    }
    // The character of that node name placed by the map.
    engine::WorldNode* placed(const std::string& name) {
        for (engine::Node* node : game->tree.nodes_in_group("npcs"))
            if (node->name() == name) return dynamic_cast<engine::WorldNode*>(node);
        return nullptr;
    }
};

struct TownWorld : ZoneWorld {
    void SetUp() override { open("Scenes/zone/Zone_Morbel"); }
};

}  // namespace velmora::npc_test
