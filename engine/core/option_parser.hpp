#pragma once
// OptionParser: reads a program's arguments against the options it knows and gives the
// CommandLine that the rest of the program looks values up in. "--name=value" and
// "--name value" are one form (kept as the first); an unknown option or a bare word, a value
// missing (or empty) where one is needed, and a value given to a switch are refused with one
// French sentence naming the argument. Used by a program's main, before anything else runs.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/command_line.hpp"

namespace velmora::engine {

class OptionParser {
public:
    // One option a program accepts: its name with the dashes, and whether it carries a value.
    struct Option {
        std::string_view name;
        bool takes_value = false;
    };

    static std::optional<CommandLine> parse(const std::vector<std::string>& args, std::span<const Option> known,
                                            std::string& error);
};

}  // namespace velmora::engine
