/*
 * Sorts arguments into engine and user options and looks values up by name. Look-ups search the
 * full list, so they find options of both kinds, and they share match() to compare names and split
 * off the value.
 */
#include "engine/core/command_line.hpp"

#include <charconv>

namespace velmora::engine {

namespace {
// "--name" or "--name=value" matches `name` given with or without its dashes.
std::optional<std::string_view> match(std::string_view arg, std::string_view name, bool& has_value) {
    std::string_view bare = name;
    while (bare.starts_with('-')) bare.remove_prefix(1);
    if (!arg.starts_with("--")) return std::nullopt;
    arg.remove_prefix(2);
    if (!arg.starts_with(bare)) return std::nullopt;
    arg.remove_prefix(bare.size());
    if (arg.empty()) {
        has_value = false;
        return arg;
    }
    // Text left after the name must start with '=', so "--portable" does not match "port".
    // has_value tells "--port" from "--port=", which both give an empty view.
    if (arg.front() != '=') return std::nullopt;
    has_value = true;
    return arg.substr(1);
}
}  // namespace

CommandLine::CommandLine(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // Starts at 1 because argv[0] is the program's name.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    *this = CommandLine(std::move(args));
}

CommandLine::CommandLine(std::vector<std::string> args) : _all(std::move(args)) {
    for (auto& a : _all) (is_engine_option(a) ? _engine : _user).push_back(a);
}

bool CommandLine::is_engine_option(std::string_view arg) {
    for (std::string_view name : {"--headless", "--user-dir", "--quit-after", "--data-dir"}) {
        if (arg == name || (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=')) return true;
    }
    return false;
}

bool CommandLine::has(std::string_view name) const {
    bool hv;
    for (auto& a : _all)
        if (match(a, name, hv)) return true;
    return false;
}

std::optional<std::string> CommandLine::last_value(std::string_view name) const {
    bool hv;
    // Occurrences without '=' are passed over: "--port=1 --port" still yields "1".
    for (auto it = _all.rbegin(); it != _all.rend(); ++it)
        if (auto v = match(*it, name, hv); v && hv) return std::string(*v);
    return std::nullopt;
}

std::optional<std::string> CommandLine::first_value(std::string_view name) const {
    bool hv;
    for (auto& a : _all)
        if (auto v = match(a, name, hv); v && hv) return std::string(*v);
    return std::nullopt;
}

std::optional<long long> CommandLine::int_value(std::string_view name) const {
    auto v = last_value(name);
    if (!v || v->empty()) return std::nullopt;
    long long out = 0;
    auto [ptr, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
    // Parsing must consume the whole text: "80x" stops at the x and gives nothing, as does a
    // number too large for long long.
    if (ec != std::errc() || ptr != v->data() + v->size()) return std::nullopt;
    return out;
}

}  // namespace velmora::engine
