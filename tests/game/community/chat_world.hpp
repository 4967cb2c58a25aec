#pragma once
// A dedicated server with logged-in players standing in chosen zone paths, each client
// keeping the chat lines it heard, for the delivery tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/community/chat_service.hpp"
#include "game/net/spawn_world.hpp"

namespace velmora::testing {

struct HeardLine {
    std::string channel, sender, text;
};

class ChatWorld : public SpawnWorld {
protected:
    struct Player {
        GamePeer* client = nullptr;
        int peer = 0;
        std::string name;
        std::vector<HeardLine> heard;
    };

    void SetUp() override {
        SpawnWorld::SetUp();
        start_server();
    }
    // A player of account `account` named `name`, standing in `zone_path` (instance key and all).
    Player& join(const std::string& name, const std::string& account, const std::string& zone_path) {
        auto player = std::make_unique<Player>();
        player->client = player_in(zone("olvaris"));
        player->peer = peer_of(player->client);
        player->name = name;
        nm().account_store().set_record(account, engine::Variant{{"password", "x"}});
        nm().complete_authentication(player->peer, account, [] {});
        game::PlayerCharacter* own = avatar(*server, player->peer);
        own->character_name = name;
        own->current_zone = zone_path;
        Player* p = player.get();
        player->client->manager->chat_message_received.connect(
            [p](std::string channel, std::string sender, std::string text) {
                p->heard.push_back({channel, sender, text});
            });
        players.push_back(std::move(player));
        return *p;
    }
    game::ChatService& chat() { return *dynamic_cast<game::ChatService*>(nm().find_child("ChatService")); }
    // The line as the client types it, through the real request.
    void say(Player& p, const std::string& text) {
        p.client->manager->send_chat_message(text);
        // Half a second: one more line of budget.
        world.step(20);
    }
    static std::vector<std::string> texts(const Player& p, const std::string& channel) {
        std::vector<std::string> out;
        for (const HeardLine& line : p.heard)
            if (line.channel == channel) out.push_back(line.text);
        return out;
    }
    void forget_heard() {
        for (auto& p : players) p->heard.clear();
    }

    std::vector<std::unique_ptr<Player>> players;
};

}  // namespace velmora::testing
