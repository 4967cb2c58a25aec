#pragma once
// ChatBudget: how many chat lines and commands each peer may send, a token bucket per peer
// (a few a second, a short burst), so a client cannot make the server fan its lines out
// as fast as it can type them. The chat service asks it once per received line and forgets
// a peer when it leaves. Server, main thread.
#include <cstdint>
#include <unordered_map>

namespace velmora::game {

class ChatBudget {
public:
    static constexpr double LINES_PER_SECOND = 2.0;
    static constexpr double BURST = 5.0;

    ChatBudget() = default;
    ChatBudget(double per_second, double burst) : _per_second(per_second), _burst(burst) {}

    // Takes one line from the peer's budget at `now_msec`; false when it is spent.
    bool take(int peer, int64_t now_msec);
    void forget(int peer) { _buckets.erase(peer); }

private:
    struct Bucket {
        double tokens = 0;
        int64_t last_msec = 0;
    };
    double _per_second = LINES_PER_SECOND;
    double _burst = BURST;
    std::unordered_map<int, Bucket> _buckets;
};

}  // namespace velmora::game
