// Velmora's entry point: reads the command line, picks the role and runs the main loop.
#include <csignal>

#include "engine/core/command_line.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"

int main(int argc, char** argv) {
    using namespace velmora::engine;
    CommandLine args(argc, argv);
    if (auto dir = args.last_value("--user-dir")) set_user_dir(*dir);
    log_info("Velmora : démarrage");
    return 0;
}
