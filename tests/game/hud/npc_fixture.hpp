#pragma once
// What the talking characters' tests share: an offline game built by the assembly with the
// real town map loaded as its zone, the player's avatar standing in it, and a HUD stand-in
// (group "hud") that writes down every window it was asked to open.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/resource_cache.hpp"
#include "engine/scene/zone_map.hpp"
#include "game/hud/service_npc.hpp"
#include "game/hud/service_windows.hpp"
#include "game/player/player_character.hpp"
#include "support/loopback_world.hpp"

namespace velmora::npc_test {

using engine::Vec2;

// One call of a window entry point.
struct Opened {
    std::string entry;
    engine::Node* avatar = nullptr;
    engine::Node* character = nullptr;  // the alchemist or vendor handed over, else null
    size_t rows = 0;                    // recipes or stock rows handed over
    std::string title;                  // the shop's title
};

class RecordingHud : public engine::Node, public game::ServiceWindows {
public:
    RecordingHud() : engine::Node("HUD") { add_to_group("hud"); }
    std::vector<Opened> opened;

    void open_potion_menu(game::PlayerCharacter* a, const engine::Variant& recipes, engine::Node* alchemist) override {
        opened.push_back({"open_potion_menu", a, alchemist, recipes.size(), ""});
    }
    void open_bank_menu(game::PlayerCharacter* a) override { note("open_bank_menu", a); }
    void open_sacrifice_menu(game::PlayerCharacter* a) override { note("open_sacrifice_menu", a); }
    void open_jeweler_menu(game::PlayerCharacter* a) override { note("open_jeweler_menu", a); }
    void open_colorist_menu(game::PlayerCharacter* a) override { note("open_colorist_menu", a); }
    void open_smelt_menu(game::PlayerCharacter* a) override { note("open_smelt_menu", a); }
    void open_hdv_menu(game::PlayerCharacter* a) override { note("open_hdv_menu", a); }
    void open_mystic_menu(game::PlayerCharacter* a) override { note("open_mystic_menu", a); }
    void open_shop_menu(game::PlayerCharacter* a, const std::string& vendor_name, const engine::Variant& stock,
                        engine::Node* vendor) override {
        opened.push_back({"open_shop_menu", a, vendor, stock.size(), vendor_name});
    }

private:
    void note(const char* entry, game::PlayerCharacter* a) { opened.push_back({entry, a, nullptr, 0, ""}); }
};

// An offline game with one zone map of the world loaded under its root.
struct ZoneWorld : ::testing::Test, velmora::testing::LoopbackWorld {
    velmora::testing::GamePeer* game = nullptr;
    engine::Node* zone = nullptr;
    game::PlayerCharacter* avatar = nullptr;
    RecordingHud* hud = nullptr;
    engine::ResourceCache cache{0};

    void open(const std::string& zone_path) {
        game = add_peer({"--test-client"});
        engine::ZoneMap::register_loader(cache, engine::ClassRegistry::shared());
        auto built = engine::ZoneMap::build_path(zone_path, cache);
        ASSERT_TRUE(built);
        zone = game->tree.root()->add_child(std::move(built));
        hud = zone->add_child(std::make_unique<RecordingHud>());
        auto made = std::make_unique<game::PlayerCharacter>("Player");
        made->add_to_group("player");
        avatar = zone->add_child(std::move(made));
        step();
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
