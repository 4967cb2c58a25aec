#pragma once
// ServerClasses: the node classes a dedicated server registers, for a benchmark that builds
// zone maps (they name limits, outlines, decor, spawners and service characters). It builds
// a dedicated server's assembly, quietly, and keeps it for the program's life, so the
// classes are always the game's own, never a list of the benchmark's. Main thread.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/command_line.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "game/assembly/game_assembly.hpp"
#include "game/net/web_socket_factory.hpp"

namespace velmora::bench {

class ServerClasses {
public:
    // `user_dir`: a scratch folder of the benchmark (the assembly may write its settings).
    explicit ServerClasses(const std::filesystem::path& user_dir) {
        engine::set_log_console(false);
        engine::set_user_dir(user_dir);
        game::GameAssembly::Setup setup;
        setup.role = game::GameAssembly::Role::dedicated_server;
        setup.clock = &_clock;
        _game = std::make_unique<game::GameAssembly>(_tree, _transports,
                                                     engine::CommandLine(std::vector<std::string>{}), setup);
        engine::set_log_console(true);
    }

private:
    engine::ManualClock _clock;
    engine::NodeTree _tree{_clock};
    game::WebSocketFactory _transports;
    std::unique_ptr<game::GameAssembly> _game;
};

}  // namespace velmora::bench
