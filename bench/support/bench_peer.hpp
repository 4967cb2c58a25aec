#pragma once
// One whole game peer for the network benchmarks: its own node tree, multiplayer session
// and the process the game assembly builds in it, all in the benchmark's process, stepped a 40 fps frame at a time by
// the benchmark's loop. The same type serves as the dedicated server and as each client.
#include <memory>

#include "engine/core/clock.hpp"
#include "engine/core/command_line.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/assembly/game_assembly.hpp"
#include "game/net/network_manager.hpp"

namespace velmora::bench {

class BenchPeer {
public:
    BenchPeer(engine::Clock& clock, game::TransportFactory& factory, const engine::CommandLine& options)
        : tree(clock), session(tree), game(tree, factory, options, setup_for(clock)), manager(&game.network()) {}
    static game::GameAssembly::Setup setup_for(engine::Clock& clock) {
        game::GameAssembly::Setup setup;
        setup.clock = &clock;
        return setup;
    }
    void frame() {
        session.poll();
        tree.process_frame(0.025);
    }
    engine::NodeTree tree;
    engine::MultiplayerSession session;
    game::GameAssembly game;
    game::NetworkManager* manager;
};

}  // namespace velmora::bench
