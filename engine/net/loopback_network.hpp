#pragma once
// The switchboard of in-memory connections: loopback servers listen on a port number of
// it, loopback clients connect to "ws://any-host:port/path?query" and meet the server at
// its next poll. Nothing moves between two polls, so a test that polls in a fixed order
// sees the same exchange every run; peer ids come from the seed. Made by a test (or a
// tool) and kept alive longer than every LoopbackTransport that uses it; main thread only.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/peer_id_allocator.hpp"
#include "engine/net/peer_info.hpp"
#include "engine/net/transport.hpp"

namespace velmora::engine {

class LoopbackTransport;

// One in-memory connection, shared by its two ends.
struct LoopbackLink {
    std::deque<SharedPacket> to_server;
    std::deque<SharedPacket> to_client;
    size_t bytes_to_server = 0;
    size_t bytes_to_client = 0;
    int port = 0;
    int peer_id = 0;
    bool accepted = false;
    bool client_closed = false;
    bool server_closed = false;
    int close_code = 0;
    std::string close_reason;
    PeerInfo info;
};

class LoopbackNetwork {
public:
    static constexpr int FIRST_FREE_PORT = 40000;

    explicit LoopbackNetwork(uint64_t seed = 1) : _ids(seed) {}
    LoopbackNetwork(const LoopbackNetwork&) = delete;
    LoopbackNetwork& operator=(const LoopbackNetwork&) = delete;

private:
    friend class LoopbackTransport;

    // 0 picks a free port; returns the port, or 0 when it is taken.
    int add_listener(int port, LoopbackTransport* server);
    void remove_listener(int port);
    bool has_listener(int port) const { return _listeners.count(port) != 0; }
    void add_pending(const std::shared_ptr<LoopbackLink>& link) { _pending[link->port].push_back(link); }
    std::vector<std::shared_ptr<LoopbackLink>> take_pending(int port);

    std::map<int, LoopbackTransport*> _listeners;
    std::map<int, std::vector<std::shared_ptr<LoopbackLink>>> _pending;
    PeerIdAllocator _ids;
};

}  // namespace velmora::engine
