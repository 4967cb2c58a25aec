#pragma once
// CallBudget: how many remote calls from each peer a server runs, so that no connection can
// buy more than its share of a frame. A peer may run at most `per_frame` calls a frame and,
// over time, about `per_second` (a bucket holding `burst` calls, full when the peer
// arrives); its other calls wait in its backlog, in arrival order, and run on later frames
// before anything newer from it. A peer whose backlog goes past `max_backlog` calls or
// `max_backlog_bytes` bytes is over its limit for good: the session cuts it, and what it
// still sends is thrown away. Owned by the MultiplayerSession of a server once the game
// turns it on; main thread; times are the tree Clock's milliseconds.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora::engine {

class CallBudget {
public:
    struct Limits {
        int per_frame = 64;
        double per_second = 200.0;
        double burst = 400.0;
        size_t max_backlog = 2048;
        size_t max_backlog_bytes = 4u * 1024u * 1024u;
    };
    enum class Verdict { run, wait, cut, discard };

    explicit CallBudget(Limits limits) : _limits(limits) {}

    const Limits& limits() const { return _limits; }
    // A new frame: every peer's per-frame count starts again, buckets refill.
    void begin_frame(int64_t now_ms);
    // A call arrived from the peer: run it now, or it waits (kept in the backlog), or the
    // peer has just gone past its backlog limit (cut it), or it was cut before (discard).
    Verdict arrive(int peer, std::string& data);
    // Waiting calls that may run now, oldest first per peer; taken out of the backlogs.
    std::vector<std::pair<int, std::string>> take_ready();
    size_t backlog(int peer) const;
    // The peer left: everything kept for it goes.
    void forget(int peer) { _peers.erase(peer); }
    void clear() { _peers.clear(); }

private:
    struct Peer {
        double tokens = 0;
        int64_t refilled_at = 0;
        int this_frame = 0;
        bool cut = false;
        std::deque<std::string> waiting;
        size_t waiting_bytes = 0;
    };
    Peer& peer_entry(int peer);
    bool spend(Peer& p);

    Limits _limits;
    int64_t _now = 0;
    std::unordered_map<int, Peer> _peers;
};

}  // namespace velmora::engine
