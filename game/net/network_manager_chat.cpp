// NetworkManager, the remote doors of the chat: the typed line, the players list and the
// party's combat lines reach the server here and go on to the chat relay with their checked
// sender; what arrives on a client is announced through the manager's signals. The combat
// reports that reach the dealer's owner are the summons file's.
#include "game/net/network_manager.hpp"

#include "game/data/reserved_names.hpp"
#include "game/data/server_broadcast_texts.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

void NetworkManager::_request_chat_message(const engine::Variant& text) {
    _chat->receive_chat_message(text, client_sender());
}

void NetworkManager::_receive_chat_message(const std::string& channel, const std::string& sender_name,
                                           const std::string& text) {
    // Lines with no sender, and global lines of the broadcast sender, are the server's own:
    // French sentences that this client shows in its language.
    const bool server_line =
        sender_name.empty() || (channel == "global" && sender_name == ReservedNames::SERVER_TIP_SENDER);
    // The server's automatic reminders arrive apart, so that a player may hide them.
    const bool automatic =
        channel == "global" && server_line && !sender_name.empty() && ServerBroadcastTexts::is_automatic(text);
    chat_message_received.emit(automatic ? "global_auto" : channel, sender_name,
                               server_line ? Loc::translate_message(text) : text);
}

void NetworkManager::_request_social_list() { _chat->receive_social_request(client_sender()); }

void NetworkManager::_receive_social_list(const engine::Variant& players) {
    if (!players.is_array()) return;
    social_list_received.emit(players);
}

void NetworkManager::_request_combat_log(const engine::Variant& lines) {
    _chat->receive_combat_log(lines, client_sender());
}

void NetworkManager::_receive_combat_log(const engine::Variant& lines) {
    if (!lines.is_array()) return;
    for (const engine::Variant& line : lines) {
        if (!line.is_array() || line.size() != 4 || !line[0].is_string() || !line[1].is_string() ||
            !line[2].is_number_integer() || !line[3].is_string())
            continue;
        combat_log_received.emit(line[0].get<std::string>(), line[1].get<std::string>(), line[2].get<int>(),
                                 line[3].get<std::string>());
    }
}

}  // namespace velmora::game
