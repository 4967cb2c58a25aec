/*
 * Keeps the table of listening ports and, for each port, the links clients have left there, which
 * are handed over once to the server that polls it.
 */
#include "engine/net/loopback_network.hpp"

namespace velmora::engine {

int LoopbackNetwork::add_listener(int port, LoopbackTransport* server) {
    if (port == 0) {
        // With 40000 and 40001 taken, the search returns 40002.
        port = FIRST_FREE_PORT;
        while (_listeners.count(port)) ++port;
    }
    if (_listeners.count(port)) return 0;
    _listeners[port] = server;
    return port;
}

void LoopbackNetwork::remove_listener(int port) {
    _listeners.erase(port);
    auto it = _pending.find(port);
    if (it == _pending.end()) return;
    // The waiting clients share these links, so their next poll reads the refusal and its code.
    for (auto& link : it->second) {
        link->server_closed = true;
        link->close_code = Transport::CLOSE_GOING_AWAY;
    }
    _pending.erase(it);
}

std::vector<std::shared_ptr<LoopbackLink>> LoopbackNetwork::take_pending(int port) {
    auto it = _pending.find(port);
    if (it == _pending.end()) return {};
    auto out = std::move(it->second);
    _pending.erase(it);
    return out;
}

}  // namespace velmora::engine
