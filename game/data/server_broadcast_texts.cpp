/*
 * Builds the invitation text once and recognises automatic server lines by exact comparison.
 */
#include "game/data/server_broadcast_texts.hpp"

namespace velmora::game {

const std::string& ServerBroadcastTexts::discord_message() {
    static const std::string message = [] {
        std::string text = DISCORD_TEMPLATE;
        // DISCORD_TEMPLATE must keep its "%s": without it, find returns npos and replace throws.
        text.replace(text.find("%s"), 2, DISCORD_URL);
        return text;
    }();
    return message;
}

bool ServerBroadcastTexts::is_automatic(std::string_view text) {
    for (const char* tip : SERVER_TIPS)
        if (text == tip) return true;
    return text == discord_message() || text == GROUP_HELP_MESSAGE;
}

}  // namespace velmora::game
