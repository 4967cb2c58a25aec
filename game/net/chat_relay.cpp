/*
 * Carries chat lines, the online list and combat lines between a peer and the server. A request
 * made on the host goes straight to the matching hook under the server's peer id, while on a
 * client it becomes a remote call that ends in the receive method here, which runs the same hook
 * with the sender's id. Answers travel back through deliver_chat. Combat lines gather in a shared
 * batch that a one-shot timer empties, so they leave later than they were queued.
 */
#include "game/net/chat_relay.hpp"

#include <memory>

#include "engine/core/log.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/transport.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/service_host.hpp"
#include "game/text/chat_text.hpp"

namespace velmora::game {

ChatRelay::ChatRelay(ServiceHost& host) : _host(host) {}

void ChatRelay::send_chat_message(const std::string& text) {
    // Stripped before the cut, so surrounding blanks do not use up the length; a text of blanks
    // alone ends as an empty line and is dropped.
    const std::string line = ChatText::cut(ChatText::strip(text), NetworkManager::MAX_CHAT_LENGTH);
    if (line.empty() || !_host.is_active()) return;
    if (_host.is_host()) {
        if (_hooks.resolve_chat_message) _hooks.resolve_chat_message(line, engine::Transport::SERVER_PEER);
        return;
    }
    if (auto* s = _host.session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, &_host.node(), "_request_chat_message", line);
}

void ChatRelay::receive_chat_message(const engine::Variant& text, int peer) {
    // A peer of 0 means the caller found no client behind the call, and get_ref below needs a real
    // string.
    if (!peer || !text.is_string()) return;
    // Weighed before anything reads it; the cut then keeps whole code points. Talking is not
    // what keeps an idle connection in: only play marks a peer active.
    const std::string& raw = text.get_ref<const std::string&>();
    // The byte cut comes first and bounds the work of the code point cut, however long the
    // received text is.
    std::string line = ChatText::cut(std::string_view(raw).substr(0, NetworkManager::CHAT_RAW_MAX_BYTES),
                                     NetworkManager::MAX_CHAT_LENGTH);
    if (line.empty()) return;
    // Our client cuts its lines before sending; one that did not is told what was kept.
    if (line.size() < raw.size())
        deliver_chat(peer, "error", "",
                     engine::format_text(NetworkManager::CHAT_CUT_MESSAGE, NetworkManager::MAX_CHAT_LENGTH));
    if (_hooks.resolve_chat_message) _hooks.resolve_chat_message(line, peer);
}

void ChatRelay::deliver_chat(int peer, const std::string& channel, const std::string& sender_name,
                             const std::string& text) {
    if (peer <= 0) return;
    // The server cannot be reached by a remote call to itself, so its own line goes through the
    // same handler locally.
    if (peer == _host.own_peer_id() || peer == engine::Transport::SERVER_PEER) {
        _host.reply_here("_receive_chat_message", engine::Variant::array({channel, sender_name, text}));
        return;
    }
    if (auto* s = _host.session(); s && s->has_transport())
        s->call_remote_to(peer, &_host.node(), "_receive_chat_message", channel, sender_name, text);
}

void ChatRelay::request_social_list() {
    if (!_host.is_active()) return;
    if (_host.is_host()) {
        if (_hooks.send_social_list) _hooks.send_social_list(engine::Transport::SERVER_PEER);
        return;
    }
    if (auto* s = _host.session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, &_host.node(), "_request_social_list");
}

void ChatRelay::receive_social_request(int peer) {
    // A peer without a username has no player behind it yet and gets no answer.
    if (!peer || _host.peer_username(peer).empty()) return;
    if (_hooks.send_social_list) _hooks.send_social_list(peer);
}

void ChatRelay::send_combat_log(const std::string& kind, int amount, const std::string& spell_name) {
    if (!_host.is_active() || !_host.doors().parties->in_party()) return;
    // A full batch drops further lines until the timer empties it.
    if (_combat_batch.size() >= NetworkManager::COMBAT_LOG_BATCH_MAX) return;
    _combat_batch.push_back(
        engine::Variant::array({kind, amount, ChatText::cut(spell_name, NetworkManager::MAX_CHAT_LENGTH)}));
    // A timer already standing will take this line along with the batch.
    if (_combat_batch_timer.get()) return;
    // One batch per interval: a burst of hits costs one call.
    auto timer = std::make_unique<engine::Timer>("CombatLogBatch");
    timer->set_one_shot(true);
    timer->set_wait_time(NetworkManager::COMBAT_LOG_BATCH_INTERVAL);
    engine::Timer* t = _host.node().add_child(std::move(timer));
    // Connected to the host node, which is also the timer's parent; the timer frees itself after
    // its single shot.
    t->timeout.connect(&_host.node(), [this, t] {
        t->delete_later();
        send_combat_batch();
    });
    t->start();
    _combat_batch_timer = t;
}

void ChatRelay::send_combat_batch() {
    // The batch is taken out and replaced by an empty array before anything is sent, so lines
    // queued from a hook land in the next batch.
    engine::Variant lines = std::move(_combat_batch);
    _combat_batch = engine::Variant::array();
    if (lines.empty()) return;
    if (_host.is_host()) {
        if (_hooks.resolve_combat_log) _hooks.resolve_combat_log(lines, engine::Transport::SERVER_PEER);
        return;
    }
    if (auto* s = _host.session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, &_host.node(), "_request_combat_log", lines);
}

void ChatRelay::receive_combat_log(const engine::Variant& lines, int peer) {
    // Just the outer shape is checked here; the hook gets the lines as the client sent them.
    if (!peer || !lines.is_array()) return;
    if (_hooks.resolve_combat_log) _hooks.resolve_combat_log(lines, peer);
}

}  // namespace velmora::game
