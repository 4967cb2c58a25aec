#pragma once
// An offline client process built by the game assembly, with a zone scene of its own made
// current (a world node holding the zone's avatar "Player", level 7, its class book the
// Brask's) and the zone's HUD; helpers to step frames and to count the windows the HUD opens.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/world_node.hpp"
#include "engine/ui/ui_control.hpp"
#include "game/combat/character_stats.hpp"
#include "game/community/chat_panel.hpp"
#include "game/hud/hud.hpp"
#include "game/player/player_character.hpp"
#include "game/zone/zone_loader.hpp"
#include "support/loopback_game.hpp"

namespace velmora::testing {

inline constexpr const char* BRASK_BOOK = "data://Spells/Class/Brask/BraskSpellbook.json";

class HudFixture : public ::testing::Test {
protected:
    void SetUp() override {
        game::ChatPanel::reset_history();
        engine::UiControl::set_view_size(engine::Vec2(1280, 720));
        peer = std::make_unique<GamePeer>(clock, factory, std::vector<std::string>{"--test-client"});
        game::HUD::install_window("InventoryMenu", [this](game::HUD&, const game::HUD::WindowRequest& request) {
            opened.push_back(request.avatar.get() ? "InventoryMenu" : "InventoryMenu sans avatar");
        });
    }
    void TearDown() override {
        game::HUD::install_window("InventoryMenu", nullptr);
        peer.reset();
        game::ChatPanel::reset_history();
    }
    // The zone scene, current, with its avatar (unless `with_avatar` is false) and no HUD yet.
    engine::WorldNode* make_zone(bool with_avatar = true) {
        auto scene = std::make_unique<engine::WorldNode>("ZoneDeTest");
        zone = static_cast<engine::WorldNode*>(game::ZoneLoader::set_current_scene(&peer->tree, std::move(scene)));
        if (with_avatar) avatar = add_avatar("Player");
        return zone;
    }
    game::PlayerCharacter* add_avatar(const std::string& name) {
        auto made = std::make_unique<game::PlayerCharacter>(name);
        made->class_info["spellbook"] = BRASK_BOOK;
        made->spell_slots.assign(6, nullptr);
        game::CharacterStats* s = made->stats();
        s->level = 7;
        s->xp = 50;
        s->max_vitality = 120;
        s->vitality = 120;
        s->max_mana = 80;
        s->mana = 80;
        s->vitality_regen = 0;
        s->mana_regen = 0;
        return zone->add_child(std::move(made));
    }
    game::HUD* add_hud() {
        hud = zone->add_child(std::make_unique<game::HUD>());
        return hud;
    }
    void frame(int64_t ms = 25) {
        clock.advance_msec(ms);
        peer->tree.process_frame(static_cast<double>(ms) / 1000.0);
    }
    void seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 40.0 + 0.5); ++i) frame(25);
    }

    engine::ManualClock clock;
    engine::LoopbackNetwork network;
    LoopbackFactory factory{network};
    std::unique_ptr<GamePeer> peer;
    engine::WorldNode* zone = nullptr;
    game::PlayerCharacter* avatar = nullptr;
    game::HUD* hud = nullptr;
    std::vector<std::string> opened;
};

}  // namespace velmora::testing
