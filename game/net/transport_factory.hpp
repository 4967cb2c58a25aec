#pragma once
// TransportFactory: how the network manager gets its transports. The app hands it the
// WebSocket one; tests and tools hand it one that makes in-memory transports, so the
// whole login road runs inside one process with a hand-driven clock. Main thread only.
#include <memory>
#include <string_view>

#include "engine/net/net_result.hpp"
#include "engine/net/transport.hpp"
#include "engine/net/transport_limits.hpp"

namespace velmora::game {

class TransportFactory {
public:
    virtual ~TransportFactory() = default;
    // A server transport listening on `port`; nullptr with the reason in `result`.
    virtual std::unique_ptr<engine::Transport> listen(int port, const engine::TransportLimits& limits,
                                                      engine::NetResult& result) = 0;
    // A client transport connecting to `url` (ws:// or wss://); nullptr with the reason.
    virtual std::unique_ptr<engine::Transport> connect(std::string_view url, const engine::TransportLimits& limits,
                                                       engine::NetResult& result) = 0;
};

}  // namespace velmora::game
