/*
 * Gives network tests a node whose remote methods leave a trace that can be counted and inspected.
 * Methods are registered by name in one table, each handler passes its arguments to record(), and
 * tests read the list back through count() and last(). Only _do_request_check goes further: on a
 * server it answers the sender with a call to _check_result.
 */
#pragma once
// A node with one remote method of each kind, recording every call it runs with the
// sender seen by the multiplayer layer.
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/remote_callable.hpp"

namespace velmora::engine::test {

class EchoNode : public Node, public RemoteCallable {
public:
    struct Call {
        std::string method;
        int sender = -1;
        Variant args;
    };

    explicit EchoNode(std::string name = "Echo") : Node(std::move(name)) {}

    const RemoteMethodTable& remote_methods() const override {
        // Built on first use and shared by all EchoNode objects, so the returned reference stays
        // valid.
        static const RemoteMethodTable table =
            RemoteMethodTable::build<EchoNode>()
                .add("_do_request_check", &EchoNode::_do_request_check)
                .add("_check_result", &EchoNode::_check_result)
                .add("note", &EchoNode::note)
                .add("server_note", &EchoNode::server_note, RemoteAccess::server_only)
                .add("typed", &EchoNode::typed)
                .add("shout", &EchoNode::shout, RemoteAccess::anyone, Delivery::unreliable_ordered, RunsOnCaller::yes)
                .add("stream", &EchoNode::stream, RemoteAccess::anyone, Delivery::unreliable);
        return table;
    }

    // A version-check-like request: the server answers the sender only.
    void _do_request_check(const std::string& version) {
        record("_do_request_check", Variant::array({version}));
        auto* s = MultiplayerSession::of(this);
        // The call is already recorded at this point, so a client that runs it still shows it but
        // sends no answer.
        if (!s || !s->is_server()) return;
        const bool ok = version == "1.7.0";
        s->call_remote_to(s->sender_id(), this, "_check_result", ok, ok ? std::string() : "Version différente");
    }
    void _check_result(bool ok, const std::string& reason) { record("_check_result", Variant::array({ok, reason})); }
    void note(const std::string& text) { record("note", Variant::array({text})); }
    void server_note(int value) { record("server_note", Variant::array({value})); }
    void typed(int i, double d, bool b, const std::string& s, Vec2 v, const std::vector<int>& list,
               const Variant& any) {
        record("typed", Variant::array({i, d, b, s, Variant::array({v.x, v.y}), list, any}));
    }
    void shout(const std::string& text) { record("shout", Variant::array({text})); }
    void stream(int n) { record("stream", Variant::array({n})); }

    int count(const std::string& method) const {
        int n = 0;
        for (const auto& c : calls) n += c.method == method ? 1 : 0;
        return n;
    }
    // The pointer leads into calls, so the next recorded call may invalidate it. Null means the
    // method has not run.
    const Call* last(const std::string& method) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->method == method) return &*it;
        return nullptr;
    }

    std::vector<Call> calls;

private:
    void record(const char* method, Variant args) {
        auto* s = MultiplayerSession::of(this);
        // -2 marks a call made without any session, distinct from the -1 of a Call that was never
        // filled in.
        calls.push_back({method, s ? s->sender_id() : -2, std::move(args)});
    }
};

inline EchoNode* add_echo(NodeTree& tree) { return tree.root()->add_child(std::make_unique<EchoNode>()); }

}  // namespace velmora::engine::test
