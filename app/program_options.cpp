/*
 * One constant table feeds both the option list the parser works from and the text shown by
 * --help, so a new row reaches the two without further code. A row only makes a word acceptable:
 * its effect lies in the code that asks for that name, as main does for --quit-after. Each
 * function builds its result afresh from the table, and the rows keep the table's order.
 */
#include "app/program_options.hpp"

#include <algorithm>
#include <array>

namespace velmora::app {

namespace {
// Kept in the README's order and wording; the README's table is checked against it.
constexpr std::array OPTIONS = {
    ProgramOptions::Option{"--help", "", "both", "print this table and exit"},
    ProgramOptions::Option{"--version", "", "both", "print the game version and exit"},
    ProgramOptions::Option{"--headless", "", "both", "run without a window (the dedicated server)"},
    ProgramOptions::Option{"--user-dir", "DIR", "both",
                           "the per-user data folder (saves, settings, server files); default "
                           "$XDG_DATA_HOME/velmora, else ~/.local/share/velmora"},
    ProgramOptions::Option{"--data-dir", "DIR", "both",
                           "read packaged data from DIR instead of the data/ folder beside the program"},
    ProgramOptions::Option{"--log-file", "PATH", "both",
                           "also append every log line to PATH (never truncated; reopened on SIGHUP, for log "
                           "rotation)"},
    ProgramOptions::Option{"--quit-after", "N", "both", "stop after N frames (scripts and tests)"},
    ProgramOptions::Option{"--port", "N", "server",
                           "listening port, 1 to 65535 (default 7777); the last one given wins"},
    ProgramOptions::Option{"--trusted-proxy", "A,B", "server",
                           "addresses of front proxies whose ?ip= query names the player's real address (loopback "
                           "is always trusted)"},
    ProgramOptions::Option{"--test-client", "", "both", "stay a client even without a display (tests and bots)"},
    ProgramOptions::Option{"--server", "URL", "client",
                           "the server the start screen connects to: ws://HOST:PORT, wss://HOST/ws, or a bare host "
                           "(port 7777); default 127.0.0.1 (the browser build passes its page's host)"},
    ProgramOptions::Option{"--mail-script", "PATH", "server",
                           "the script that mails sign-up and reset codes (default: send_mail.py in the folder "
                           "above the program's)"},
    ProgramOptions::Option{
        "--scene", "PATH", "both",
        "run one developer scene alone and offline (the sandbox scenes of Scenes/test/, listed below); "
        "the words after a lone -- are its own options"},
    ProgramOptions::Option{"--tutorial-zone", "PATH", "both",
                           "the zone of the new characters' tutorial (a zone path such as Scenes/zone/olvaris; the "
                           "first one given wins; one that names no zone leaves the default)"},
    ProgramOptions::Option{"--tutorial-loot", "A,B", "both",
                           "the item templates the tutorial's training monster drops, comma-separated (the last one "
                           "given wins; default: the apprentice set)"},
    ProgramOptions::Option{"--dev-mail", "", "server",
                           "development only: while the mail script is missing, print the codes on the server "
                           "console and append them to dev_mail_codes.txt in the user folder (announced loudly at "
                           "start)"},
};

// Joins name and value the way they are typed: "--port" with "N" gives "--port=N", while a switch
// such as "--help" has no value and gets no equals sign.
std::string usage_of(const ProgramOptions::Option& option) {
    std::string out(option.name);
    if (!option.value.empty()) out.append("=").append(option.value);
    return out;
}
}  // namespace

// The span points into a constant that lives as long as the program, so callers may keep it.
std::span<const ProgramOptions::Option> ProgramOptions::table() { return OPTIONS; }

std::vector<engine::OptionParser::Option> ProgramOptions::parser_options() {
    std::vector<engine::OptionParser::Option> out;
    // A non-empty value text is what marks an option as taking a value: "--port" has "N" and
    // yields true, "--headless" has none and yields false. Leaving that text empty in a row would
    // therefore turn the option into a switch.
    for (const Option& option : OPTIONS) out.push_back({option.name, !option.value.empty()});
    return out;
}

std::string ProgramOptions::help_text() {
    // The widths need a full pass of their own, because the first row can be padded only once the
    // longest is known. With this table they come to 20, from "--tutorial-zone=PATH", and 6, from
    // "server" and "client".
    size_t usage_width = 0;
    size_t role_width = 0;
    for (const Option& option : OPTIONS) {
        usage_width = std::max(usage_width, usage_of(option).size());
        role_width = std::max(role_width, option.role.size());
    }
    std::string out = "usage: velmora [OPTION]...  (--name=VALUE and --name VALUE are the same)\n";
    for (const Option& option : OPTIONS) {
        std::string usage = usage_of(option);
        // Padding is the widest usage less this one, plus two spaces of gap: "--help" is 6 long
        // and gets 20 - 6 + 2 = 16 spaces. The subtraction is unsigned and cannot wrap, since the
        // width is the maximum over these same rows.
        out.append("  ").append(usage).append(usage_width - usage.size() + 2, ' ');
        // Same rule for the role: "both" gets 6 - 4 + 2 = 4 spaces, so every meaning starts after
        // 32 characters.
        out.append(option.role).append(role_width - option.role.size() + 2, ' ');
        out.append(option.meaning).push_back('\n');
    }
    return out;
}

}  // namespace velmora::app
