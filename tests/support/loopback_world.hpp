#pragma once
// A fixture base for multiplayer game tests: the shared clock, the loopback network and
// the peers on it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/loopback_game.hpp"

namespace velmora::testing {

// One clock, one network and the peers on it; a test fixture holds one and adds peers.
struct LoopbackWorld {
    engine::ManualClock clock;
    engine::LoopbackNetwork network;
    LoopbackFactory factory{network};
    std::vector<std::unique_ptr<GamePeer>> peers;
    // Whether `step` runs the fixed-rate step of every frame, as the program does.
    bool fixed_steps = false;

    GamePeer* add_peer(std::vector<std::string> args) {
        peers.push_back(std::make_unique<GamePeer>(clock, factory, std::move(args)));
        return peers.back().get();
    }
    std::vector<GamePeer*> all() const {
        std::vector<GamePeer*> out;
        for (const auto& p : peers) out.push_back(p.get());
        return out;
    }
    void step(int frames = 1) { pump(clock, all(), frames, fixed_steps); }
    // A client connected to the server's port that, unless told otherwise, has passed the
    // version check.
    GamePeer* connect_client(int port, bool version_check = true) {
        GamePeer* c = add_peer({"--test-client"});
        EXPECT_EQ(c->manager->join_game("ws://localhost:" + std::to_string(port)), 0);
        step(3);
        if (version_check) {
            c->manager->request_version_check();
            step(3);
        }
        return c;
    }
};

}  // namespace velmora::testing
