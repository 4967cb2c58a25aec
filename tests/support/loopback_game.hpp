#pragma once
// In-process multiplayer for game tests: a TransportFactory over one LoopbackNetwork, and
// a Peer that bundles a tree, its session and the process the game assembly builds in it
// (its network manager among the rest) on a shared hand-driven clock. `pump` steps every peer one 25 ms frame, polling
// each session first, the way the app's loop does.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/command_line.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/loopback_network.hpp"
#include "engine/net/loopback_transport.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/assembly/game_assembly.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/transport_factory.hpp"
#include "game/world/server_status.hpp"

namespace velmora::testing {

class LoopbackFactory : public game::TransportFactory {
public:
    explicit LoopbackFactory(engine::LoopbackNetwork& network) : _network(network) {}
    std::unique_ptr<engine::Transport> listen(int port, const engine::TransportLimits& limits,
                                              engine::NetResult& result) override {
        auto t = std::make_unique<engine::LoopbackTransport>(_network, limits);
        result = t->listen(port);
        return result.ok() ? std::move(t) : nullptr;
    }
    std::unique_ptr<engine::Transport> connect(std::string_view url, const engine::TransportLimits& limits,
                                               engine::NetResult& result) override {
        auto t = std::make_unique<engine::LoopbackTransport>(_network, limits);
        result = t->connect(url);
        return result.ok() ? std::move(t) : nullptr;
    }

private:
    engine::LoopbackNetwork& _network;
};

struct GamePeer {
    GamePeer(engine::Clock& clock, game::TransportFactory& factory, std::vector<std::string> args,
             bool has_display = false)
        : options(std::move(args)),
          tree(clock),
          session(tree),
          game(tree, factory, options, setup_for(clock, has_display)),
          manager(&game.network()) {
        manager->set_password_hasher(std::make_unique<game::PasswordHasher>(1, 64, 1000));
    }
    // Tests run headless: every peer is a client of the assembly until it hosts. A peer
    // that "draws" builds its client shell and start screen without opening a window.
    static game::GameAssembly::Setup setup_for(engine::Clock& clock, bool has_display = false) {
        game::GameAssembly::Setup setup;
        setup.clock = &clock;
        setup.has_display = has_display;
        return setup;
    }
    engine::CommandLine options;
    engine::NodeTree tree;
    engine::MultiplayerSession session;
    game::GameAssembly game;
    game::NetworkManager* manager = nullptr;
};

// Steps every peer `frames` frames of 25 ms on the shared clock. With `fixed_steps` each
// frame starts with one fixed-rate step as the main loop's do (movement, cast locks, the
// server's zone sleeper); without, those wait for the test to run them.
inline void pump(engine::ManualClock& clock, const std::vector<GamePeer*>& peers, int frames = 1,
                 bool fixed_steps = false) {
    for (int i = 0; i < frames; ++i) {
        clock.advance_msec(25);
        for (GamePeer* p : peers) {
            p->session.poll();
            if (fixed_steps) p->tree.process_fixed(0.025);
            p->tree.process_frame(0.025);
        }
        // Hashing and the writes of the accounts and status files happen on worker threads;
        // give them a moment so a test needs no sleep.
        for (GamePeer* p : peers) {
            p->manager->password_hasher().wait_idle();
            p->manager->account_store().settle_writes();
            if (game::ServerStatus* status = game::ServerStatus::of(*p->manager)) status->settle_writes();
        }
    }
}

}  // namespace velmora::testing
