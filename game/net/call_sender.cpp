/*
 * Reads the session of the handling node to tell whether this peer serves and which peer sent the
 * current call; no state is kept between questions.
 */
#include "game/net/call_sender.hpp"

#include "engine/net/multiplayer_session.hpp"
#include "engine/net/transport.hpp"

namespace velmora::game {

bool CallSender::serving(const engine::Node* node) {
    const engine::MultiplayerSession* s = engine::MultiplayerSession::of(node);
    return s && s->has_transport() && s->is_server();
}

int CallSender::client(const engine::Node* node) {
    if (!serving(node)) return 0;
    const int peer = engine::MultiplayerSession::of(node)->sender_id();
    // The server's own id and anything below it become 0, so handlers can test the result as a yes
    // or no.
    return peer > engine::Transport::SERVER_PEER ? peer : 0;
}

bool CallSender::from_server(const engine::Node* node) {
    const engine::MultiplayerSession* s = engine::MultiplayerSession::of(node);
    return s && s->sender_id() == engine::Transport::SERVER_PEER;
}

}  // namespace velmora::game
