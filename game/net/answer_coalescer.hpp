#pragma once
// AnswerCoalescer: one kind of answer the server sends a peer on request (the ladder, the
// podium, the avatar or monster states). Each peer gets at most one answer per window; a
// request inside the window is answered once, when the window ends, however many came in
// between, so a client that hammers a request costs one answer per window. The answer due
// is dropped when the peer no longer wants it (gone, logged out). Owned by the service that
// answers, on the server, main thread; its timers are the owner node's tree timers, bound
// to that node. Times are the tree clock's milliseconds.
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/node.hpp"

namespace velmora::game {

class AnswerCoalescer {
public:
    using Send = std::function<void(int peer)>;
    using StillWanted = std::function<bool(int peer)>;

    AnswerCoalescer(engine::Node& owner, int64_t window_ms, Send send, StillWanted still_wanted);

    // The peer asks: answered now, or once at the end of its window.
    void request(int peer);
    bool waiting(int peer) const { return _waiting.count(peer) != 0; }
    int64_t window_ms() const { return _window_ms; }

private:
    void answer(int peer, int64_t now);

    engine::Node& _owner;
    int64_t _window_ms;
    Send _send;
    StillWanted _still_wanted;
    std::unordered_map<int, int64_t> _answered_at;
    std::unordered_set<int> _waiting;
};

}  // namespace velmora::game
