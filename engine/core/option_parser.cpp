/*
 * Checks the arguments from left to right and stops at the first one it refuses, leaving the
 * reason in error and returning nothing. Accepted options are rewritten to one spelling before
 * they reach CommandLine.
 */
#include "engine/core/option_parser.hpp"

namespace velmora::engine {

std::optional<CommandLine> OptionParser::parse(const std::vector<std::string>& args, std::span<const Option> known,
                                               std::string& error) {
    std::vector<std::string> out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const size_t equals = arg.find('=');
        // Without an equals sign the count is npos, so the name is the whole word. Only the first
        // sign splits: "--a=b=c" has the value "b=c".
        const std::string_view name = std::string_view(arg).substr(0, equals);
        const Option* option = nullptr;
        if (name.starts_with("--"))
            for (const Option& candidate : known)
                if (candidate.name == name) option = &candidate;
        if (!option) {
            error = "option inconnue « " + arg + " »";
            return std::nullopt;
        }
        if (!option->takes_value) {
            if (equals != std::string::npos) {
                error = "l'option " + std::string(name) + " ne prend pas de valeur";
                return std::nullopt;
            }
            out.push_back(arg);
            continue;
        }
        std::string value;
        if (equals != std::string::npos) value = arg.substr(equals + 1);
        // The next word is the value unless it is itself an option.
        else if (i + 1 < args.size() && !args[i + 1].starts_with("--"))
            value = args[++i];
        // Catches both "--name=" and a missing next word. A following "-5" is taken as a value,
        // since only a double dash marks an option.
        if (value.empty()) {
            error = "l'option " + std::string(name) + " attend une valeur (" + std::string(name) + "=VALEUR)";
            return std::nullopt;
        }
        out.push_back(std::string(name) + "=" + value);
    }
    return CommandLine(std::move(out));
}

}  // namespace velmora::engine
