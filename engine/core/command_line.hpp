#pragma once
// The process's command line split into engine options (--headless, --user-dir=, and
// --quit-after=) and user options (everything the game reads: --server=, --port=, ...).
// Options are "--name" or "--name=value"; an option may repeat, so look-ups say whether
// the last or the first occurrence wins.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::engine {

class CommandLine {
public:
    CommandLine() = default;
    CommandLine(int argc, const char* const* argv);
    explicit CommandLine(std::vector<std::string> args);

    static bool is_engine_option(std::string_view arg);

    const std::vector<std::string>& all() const { return _all; }
    const std::vector<std::string>& engine_args() const { return _engine; }
    const std::vector<std::string>& user_args() const { return _user; }

    // True when "--name" or "--name=..." is present.
    bool has(std::string_view name) const;
    // The value of "--name=value": the last occurrence, or the first.
    std::optional<std::string> last_value(std::string_view name) const;
    std::optional<std::string> first_value(std::string_view name) const;
    // An integer value (last one wins); nothing when absent or not a whole number in range.
    std::optional<long long> int_value(std::string_view name) const;

private:
    std::vector<std::string> _all;
    std::vector<std::string> _engine;
    std::vector<std::string> _user;
};

}  // namespace velmora::engine
