// NetworkManager, the doors of the chat: the typed line on its way to the server, the chat
// line on its way to one peer, the online players list, the party's combat lines and the
// combat reports that reach the dealer's owner. The
// delivery rules themselves belong to the community's chat service, which installs the
// manager's chat hooks; without it a line reaches nobody.
#include "game/net/network_manager.hpp"

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "game/data/reserved_names.hpp"
#include "game/text/chat_text.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

void NetworkManager::send_chat_message(const std::string& text) {
    const std::string line = ChatText::cut(ChatText::strip(text), MAX_CHAT_LENGTH);
    if (line.empty() || !is_active()) return;
    if (is_host()) {
        if (_hooks.resolve_chat_message) _hooks.resolve_chat_message(line, engine::Transport::SERVER_PEER);
        return;
    }
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_request_chat_message", line);
}

void NetworkManager::_request_chat_message(const engine::Variant& text) {
    const int peer = client_sender();
    if (!peer || !text.is_string()) return;
    // Weighed before anything reads it; the cut then keeps whole code points. Talking is not
    // what keeps an idle connection in: only play marks a peer active.
    const std::string& raw = text.get_ref<const std::string&>();
    std::string line = ChatText::cut(std::string_view(raw).substr(0, CHAT_RAW_MAX_BYTES), MAX_CHAT_LENGTH);
    if (line.empty()) return;
    // Our client cuts its lines before sending; one that did not is told what was kept.
    if (line.size() < raw.size())
        deliver_chat(peer, "error", "", engine::format_text(CHAT_CUT_MESSAGE, MAX_CHAT_LENGTH));
    if (_hooks.resolve_chat_message) _hooks.resolve_chat_message(line, peer);
}

void NetworkManager::deliver_chat(int peer, const std::string& channel, const std::string& sender_name,
                                  const std::string& text) {
    if (peer <= 0) return;
    if (peer == own_peer_id() || peer == engine::Transport::SERVER_PEER) {
        _receive_chat_message(channel, sender_name, text);
        return;
    }
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(peer, this, "_receive_chat_message", channel, sender_name, text);
}

void NetworkManager::_receive_chat_message(const std::string& channel, const std::string& sender_name,
                                           const std::string& text) {
    // Lines with no sender, and global lines of the broadcast sender, are the server's own:
    // French sentences that this client shows in its language.
    const bool server_line =
        sender_name.empty() || (channel == "global" && sender_name == ReservedNames::SERVER_TIP_SENDER);
    chat_message_received.emit(channel, sender_name, server_line ? Loc::translate_message(text) : text);
}

void NetworkManager::request_social_list() {
    if (!is_active()) return;
    if (is_host()) {
        if (_hooks.send_social_list) _hooks.send_social_list(engine::Transport::SERVER_PEER);
        return;
    }
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_request_social_list");
}

void NetworkManager::_request_social_list() {
    const int peer = client_sender();
    // Who is online is told to players only.
    if (!peer || peer_username(peer).empty()) return;
    if (_hooks.send_social_list) _hooks.send_social_list(peer);
}

void NetworkManager::_receive_social_list(const engine::Variant& players) {
    if (!players.is_array()) return;
    social_list_received.emit(players);
}

void NetworkManager::send_combat_log(const std::string& kind, int amount, const std::string& spell_name) {
    if (!is_active() || !_hooks.in_party || !_hooks.in_party()) return;
    if (_combat_batch.size() >= COMBAT_LOG_BATCH_MAX) return;
    _combat_batch.push_back(engine::Variant::array({kind, amount, ChatText::cut(spell_name, MAX_CHAT_LENGTH)}));
    if (_combat_batch_timer.get()) return;
    // One batch per interval: a burst of hits costs one call.
    auto timer = std::make_unique<engine::Timer>("CombatLogBatch");
    timer->set_one_shot(true);
    timer->set_wait_time(COMBAT_LOG_BATCH_INTERVAL);
    engine::Timer* t = add_child(std::move(timer));
    t->timeout.connect(this, [this, t] {
        t->delete_later();
        send_combat_batch();
    });
    t->start();
    _combat_batch_timer = t;
}

void NetworkManager::send_combat_batch() {
    engine::Variant lines = std::move(_combat_batch);
    _combat_batch = engine::Variant::array();
    if (lines.empty()) return;
    if (is_host()) {
        if (_hooks.resolve_combat_log) _hooks.resolve_combat_log(lines, engine::Transport::SERVER_PEER);
        return;
    }
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_request_combat_log", lines);
}

void NetworkManager::_request_combat_log(const engine::Variant& lines) {
    const int peer = client_sender();
    if (!peer || !lines.is_array()) return;
    if (_hooks.resolve_combat_log) _hooks.resolve_combat_log(lines, peer);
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
