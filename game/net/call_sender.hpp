#pragma once
// CallSender: who sent the remote call a node is handling, as the request handlers of the
// managers ask it. Only a server's session knows a client as the sender, and it cannot be
// forged: the transport names the peer a call came from. Main thread.
namespace velmora::engine {
class Node;
}

namespace velmora::game {

class CallSender {
public:
    // The node's session is a server with a transport.
    static bool serving(const engine::Node* node);
    // On a server, the client whose call is being handled; 0 for none.
    static int client(const engine::Node* node);
    // The call being handled came from the server.
    static bool from_server(const engine::Node* node);
};

}  // namespace velmora::game
