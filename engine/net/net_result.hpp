#pragma once
// The answer of a transport operation that can fail at once (listening, starting a
// connection): a numeric code that logs can print ("erreur %d") and a French reason.
// Returned to the caller of listen/connect on the server and the client.
#include <string>

namespace velmora::engine {

enum class NetError : int {
    ok = 0,
    invalid_address = 1,  // the address or URL cannot be read
    already_active = 2,   // the transport is already listening or connected
    listen_failed = 3,    // binding or listening on the port failed
    unsupported = 4,      // the operation does not exist for this transport
};

struct NetResult {
    NetError error = NetError::ok;
    std::string reason;

    static NetResult success() { return {}; }
    static NetResult failure(NetError e, std::string why) { return {e, std::move(why)}; }
    bool ok() const { return error == NetError::ok; }
    int code() const { return static_cast<int>(error); }
};

}  // namespace velmora::engine
