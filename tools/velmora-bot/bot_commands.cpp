/*
 * Splits the `--commands` list into lines for the bot to send and counts the help it gets back.
 * The network handler adds up the help lines and stamps each with the time `frame` last stored,
 * and `frame` reports the count once no more arrive.
 */
#include "tools/velmora-bot/bot_commands.hpp"

#include <algorithm>

#include "game/community/chat_commands.hpp"
#include "game/net/network_manager.hpp"
#include "game/text/chat_text.hpp"
#include "tools/velmora-bot/bot_say.hpp"

namespace velmora::game {

namespace {

template <size_t N>
bool listed(const std::array<const char*, N>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const char* line) { return text == line; });
}

}  // namespace

BotCommands::BotCommands(NetworkManager& network, const engine::CommandLine& args) {
    if (auto list = args.last_value("--commands")) {
        size_t at = 0;
        // With "/aide;/mute" the first cut ends at 5 and the next starts at 6. The last line has
        // no ';', so its end is the list's size. Blank pieces are dropped, as after a trailing
        // ';'.
        while (at <= list->size()) {
            const size_t end = std::min(list->find(';', at), list->size());
            std::string line = ChatText::strip(list->substr(at, end - at));
            if (!line.empty()) _lines.push_back(std::move(line));
            at = end + 1;
        }
    }
    if (_lines.empty()) return;
    network.chat_message_received.connect(&network, [this](std::string channel, std::string, std::string text) {
        if (channel != "system") return;
        if (listed(ChatCommands::CHAT_HELP, text) || listed(ChatCommands::CHAT_MOD_HELP, text) ||
            listed(ChatCommands::CHAT_ADMIN_HELP, text)) {
            ++_help_lines;
            _last_help = _now;
            _help_told = false;
        }
    });
}

void BotCommands::frame(double seconds) {
    // The handler gets no time of its own and stamps with this value.
    _now = seconds;
    // The help comes as one burst: a second without a line ends it.
    if (_help_lines > 0 && !_help_told && seconds - _last_help >= 1.0) {
        _help_told = true;
        bot_say("aide reçue : " + std::to_string(_help_lines) + " lignes");
        _help_lines = 0;
    }
}

}  // namespace velmora::game
