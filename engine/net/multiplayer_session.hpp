#pragma once
// The multiplayer layer of one NodeTree: the installed transport, peer ids (the server is
// 1, clients get random positive ids from it), the connection events as Signals, node
// authority checks, and remote calls addressed by node path and method name.
//
// Roles: without a transport the session is offline and acts as the server (own id 1,
// is_server true) so that one code path serves the offline game. A server transport makes
// it the server; a client transport makes it a client whose only peer is the server.
// Clients never relay: everything a client receives comes from the server, and the
// server always knows the true sender of a call, so sender_id() cannot be faked.
//
// Calls: `call_remote(node, "method", args...)` to every peer, `call_remote_to(peer, ...)`
// to one, `call_remote_many(peers, ...)` to a list (encoded once). The method must be in
// the node class's RemoteMethodTable; its declared delivery mode is used and, when
// declared so, the call also runs here. On the server, a call about a node guarded by a
// VisibilityGate (on the node or an ancestor) goes only to peers the gates are open for.
// Calls from the server go compact, reliable or not: the first frame to a peer names the node
// path and method with a route id of that connection, later ones carry only the id (the peer
// keeps the names until its connection ends; a naming frame the transport refused is sent
// again). Clients never send the compact forms, and a server refuses them.
// An incoming frame that cannot be decoded, names no node, an undeclared method, a
// server-only method from a client, or arguments of the wrong count or type is dropped
// with a rate-limited warning; nothing it carries runs and nothing throws out of poll().
// A server may be given a CallBudget: each client's calls then run within its share of the
// frame and of the second, the rest on later frames, and a client that keeps sending faster
// than that is cut with a log line.
//
// Made by the app (one per tree, on every peer) before the nodes that use it; poll() runs
// once per frame on the main thread, and every event, call and spawn happens inside it.
// What a frame sends waits in the transport until the frame's end (or the next poll), so
// each peer gets the frame's calls as one write.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/signal.hpp"
#include "engine/net/arg_codec.hpp"
#include "engine/net/call_budget.hpp"
#include "engine/net/drop_log.hpp"
#include "engine/net/remote_frame.hpp"
#include "engine/net/remote_method_table.hpp"
#include "engine/net/transport.hpp"

namespace velmora::engine {

class RemoteCallable;
class VisibilityGate;

class MultiplayerSession {
public:
    explicit MultiplayerSession(NodeTree& tree);
    ~MultiplayerSession();
    MultiplayerSession(const MultiplayerSession&) = delete;
    MultiplayerSession& operator=(const MultiplayerSession&) = delete;

    // The session of a tree, or of the tree a node is in; nullptr when there is none.
    static MultiplayerSession* of(const NodeTree* tree);
    static MultiplayerSession* of(const Node* node);

    NodeTree& tree() const { return _tree; }

    // --- transport ----------------------------------------------------------------------
    // Installs a transport that is already listening or connecting (replacing and closing
    // any earlier one, without events). Its events arrive from the next poll().
    void set_transport(std::unique_ptr<Transport> transport);
    // Closes and removes the transport: back to offline, no event follows.
    void clear_transport();
    Transport* transport() const { return _transport.get(); }
    bool has_transport() const { return _transport != nullptr; }

    // Moves the transport, then delivers its events: connection signals, spawns and
    // remote calls, in the order they arrived.
    void poll();

    // --- roles --------------------------------------------------------------------------
    // 1 offline and on the server; the assigned id on a client (0 while connecting).
    int own_peer_id() const;
    bool is_server() const;
    // The peer whose call is running now; 0 outside a remote call (a direct local call).
    int sender_id() const { return _sender; }
    // Whether this process owns the node (its authority peer is our own id).
    bool is_authority(const Node* node) const;

    std::vector<int> peers() const;
    bool is_peer_connected(int peer_id) const;
    // Where a connected peer stands in the transport's order (the order of arrival): a
    // smaller rank came first. A peer whose arrival this session has not handled ranks last.
    uint64_t peer_rank(int peer_id) const;
    size_t bytes_waiting(int peer_id) const;
    PeerInfo peer_info(int peer_id) const;
    // Ends a peer's connection (on a client, 1 ends the connection to the server).
    void disconnect_peer(int peer_id, int code = Transport::CLOSE_NORMAL, const std::string& reason = {});
    // Close code and reason of the connection whose end is being reported now.
    int last_close_code() const { return _last_close_code; }
    const std::string& last_close_reason() const { return _last_close_reason; }
    // Turns the per-client call budget on (server only; off until this is called).
    void set_call_budget(const CallBudget::Limits& limits);
    const CallBudget* call_budget() const { return _budget.get(); }
    // Incoming frames refused since the session was made.
    uint64_t dropped_frames() const { return _drops.total(); }

    // --- events (emitted inside poll) ------------------------------------------------------
    Signal<int> peer_connected;     // server: a client arrived; client: 1 once reached
    Signal<int> peer_disconnected;  // server: a client left; client: 1 when the server went
    Signal<> server_reached;        // client: connected, own_peer_id() known
    Signal<> connection_failed;     // client: the connection never came up
    Signal<> server_lost;           // client: the connection ended after it came up

    // --- remote calls ---------------------------------------------------------------------
    // All return false (and log an error) when the node has no such declared method or the
    // argument count differs from the declaration; true otherwise, even with no recipient.
    template <class... A>
    bool call_remote(Node* target, std::string_view method, const A&... args) {
        ArgBuffer buffer(*this);
        return send_call(Recipients::all, 0, nullptr, target, method, buffer.pack(args...));
    }
    template <class... A>
    bool call_remote_to(int peer_id, Node* target, std::string_view method, const A&... args) {
        ArgBuffer buffer(*this);
        return send_call(Recipients::one, peer_id, nullptr, target, method, buffer.pack(args...));
    }
    template <class... A>
    bool call_remote_many(const std::vector<int>& peer_ids, Node* target, std::string_view method, const A&... args) {
        ArgBuffer buffer(*this);
        return send_call(Recipients::many, 0, &peer_ids, target, method, buffer.pack(args...));
    }
    // The same with arguments already in their Variant form (an array).
    bool call_remote_variant(const std::vector<int>* peer_ids, Node* target, std::string_view method,
                             const Variant& args) {
        return send_call(peer_ids ? Recipients::many : Recipients::all, 0, peer_ids, target, method, args);
    }

    // Whether a server call about `target` may reach `peer_id` (the visibility gates on the
    // node and its ancestors are all open for it). Always true on a client.
    bool can_address(const Node* target, int peer_id) const;
    // Path of a node as frames carry it: below the root, "NetworkManager/Players".
    static std::string frame_path(const Node* node);

    // Runs one received frame as if it came from `peer_id` (transports use it through
    // poll; tests and tools feed raw bytes with it).
    void deliver_packet(int peer_id, std::string_view bytes);

private:
    enum class Recipients { all, one, many };

    // The argument array of one call, written over the one a call at the same depth used
    // before (a call made while a local call runs takes the next), so that a send allocates
    // nothing for its arguments once the buffers have their shape.
    class ArgBuffer {
    public:
        explicit ArgBuffer(MultiplayerSession& session) : _session(session) {
            auto& pool = session._arg_buffers;
            if (session._arg_depth == pool.size()) pool.push_back(std::make_unique<Variant>(Variant::array()));
            _args = pool[session._arg_depth++].get();
        }
        ~ArgBuffer() { --_session._arg_depth; }
        ArgBuffer(const ArgBuffer&) = delete;
        ArgBuffer& operator=(const ArgBuffer&) = delete;

        template <class... A>
        const Variant& pack(const A&... args) {
            auto& slots = _args->get_ref<Variant::array_t&>();
            slots.resize(sizeof...(A));
            size_t i = 0;
            (write_arg_into(slots[i++], args), ...);
            return *_args;
        }

    private:
        MultiplayerSession& _session;
        Variant* _args;
    };

    // What a send needs of its node, found once: the node as a RemoteCallable, its frame
    // path while the tree's path version stands, and each method called on it with its
    // route id while the route numbering stands. Keyed by the node's lifetime block, which
    // the entry holds so that no later node gets the same key.
    struct SendTarget {
        struct Method {
            const RemoteMethod* method = nullptr;
            uint32_t route = 0;
            uint64_t route_epoch = 0;  // 0: no route found yet
        };
        std::shared_ptr<detail::NodeLife> life;
        RemoteCallable* callable = nullptr;
        uint64_t path_version = 0;
        std::string path;
        std::vector<Method> methods;
    };

    bool send_call(Recipients who, int one_peer, const std::vector<int>* many, Node* target, std::string_view method,
                   const Variant& args);
    void invoke_local(Node* target, const RemoteMethod& m, const Variant& args);
    void handle_event(TransportEvent& e);
    // Runs a client's packet now, keeps it for a later frame, or cuts the client.
    void budgeted_packet(TransportEvent& e);
    void drop(int peer_id, std::string_view path, std::string_view method, std::string_view why);
    // The send entry of a node in this tree (made or brought up to date), and one of its
    // methods; nullptr when the node declares no such remote method.
    SendTarget& send_target(Node* target);
    SendTarget::Method* send_method(SendTarget& entry, std::string_view method);
    // Server: the route id of a path and method (numbering starts again when all are used).
    uint32_t route_for(const std::string& path, const std::string& method);
    // Client: the path and method of a compact frame; false when the frame cannot be read.
    bool resolve_route(int peer_id, RemoteFrame& frame);
    void forget_routes();
    // Flushes the transport at the end of this frame, once however many calls it sent.
    void queue_flush();

    NodeTree& _tree;
    std::unique_ptr<Transport> _transport;
    DropLog _drops;
    std::unique_ptr<CallBudget> _budget;
    int _sender = 0;
    int _last_close_code = 0;
    std::string _last_close_reason;
    std::unordered_map<int, uint64_t> _peer_rank;
    uint64_t _next_rank = 0;
    bool _flush_queued = false;
    // Server: route ids by "path\nmethod", and per peer which of them it was told.
    std::unordered_map<std::string, uint32_t> _route_ids;
    std::unordered_map<int, std::vector<bool>> _routes_told;
    // Client: the path and method of each route id the server named.
    std::vector<std::pair<std::string, std::string>> _routes_heard;
    // Grows each time the route numbering starts again; a cached route of another is stale.
    uint64_t _route_epoch = 1;
    // The send path's own state, reused from call to call.
    std::unordered_map<const detail::NodeLife*, SendTarget> _send_targets;
    size_t _send_targets_kept = 0;  // entries left by the last sweep of freed nodes
    std::vector<int> _send_to;
    std::vector<const VisibilityGate*> _send_gates;
    std::vector<std::unique_ptr<Variant>> _arg_buffers;
    size_t _arg_depth = 0;
};

}  // namespace velmora::engine
