#pragma once
// In-process multiplayer for game tests: a TransportFactory over one LoopbackNetwork, and
// a Peer that bundles a tree, its session and its network manager on a shared hand-driven
// clock. `pump` steps every peer one 25 ms frame, polling each session first, the way the
// app's loop does.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/command_line.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/loopback_network.hpp"
#include "engine/net/loopback_transport.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/net/network_manager.hpp"
#include "game/world/world_services.hpp"
#include "game/net/transport_factory.hpp"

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
    GamePeer(engine::Clock& clock, game::TransportFactory& factory, std::vector<std::string> args)
        : options(std::move(args)), tree(clock), session(tree) {
        auto made = std::make_unique<game::NetworkManager>(factory, options);
        made->set_password_hasher(std::make_unique<game::PasswordHasher>(1, 64, 1000));
        manager = tree.root()->add_child(std::move(made));
        game::WorldServices::install(*manager);
    }
    engine::CommandLine options;
    engine::NodeTree tree;
    engine::MultiplayerSession session;
    game::NetworkManager* manager = nullptr;
};

// Steps every peer `frames` frames of 25 ms on the shared clock.
inline void pump(engine::ManualClock& clock, const std::vector<GamePeer*>& peers, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
        clock.advance_msec(25);
        for (GamePeer* p : peers) {
            p->session.poll();
            p->tree.process_frame(0.025);
        }
        // Hashing happens on worker threads; give them a moment so a test needs no sleep.
        for (GamePeer* p : peers) p->manager->password_hasher().wait_idle();
    }
}

}  // namespace velmora::testing
