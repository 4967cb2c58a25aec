#pragma once
// ProgramOptions: every option the velmora program accepts, in one table. `--help` prints
// it, the command line is checked against it, and the README's command-line table holds the
// same rows (a test compares them), so an option cannot be added in one place only. Read by
// main before anything else runs; the same on every peer.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/option_parser.hpp"

namespace velmora::app {

class ProgramOptions {
public:
    struct Option {
        std::string_view name;     // "--port"
        std::string_view value;    // "N" for "--port=N"; empty for a switch
        std::string_view role;     // "server", "client" or "both"
        std::string_view meaning;  // the README's wording
    };

    static std::span<const Option> table();
    // The names and whether each takes a value, for OptionParser::parse.
    static std::vector<engine::OptionParser::Option> parser_options();
    // The usage line and one aligned row per option, as `--help` prints them.
    static std::string help_text();
};

}  // namespace velmora::app
