#pragma once
// BotOptions: every option velmora-bot takes, in one table that `--help` prints, grouped as
// a run goes (the way in, the steps after it, what it does while playing, what it tells). A
// ctest check compares the table with the option names the bot's sources read, so an option
// cannot be added without its line.
#include <span>
#include <string>
#include <string_view>

namespace velmora::game {

class BotOptions {
public:
    struct Option {
        std::string_view name;   // "--play"
        std::string_view value;  // "SECONDS" for "--play=SECONDS"; empty for a switch
        std::string_view meaning;
    };
    struct Group {
        std::string_view heading;
        std::span<const Option> options;
    };

    static std::span<const Group> groups();
    // The usage line, then each group's heading and one aligned row per option.
    static std::string help_text();
};

}  // namespace velmora::game
