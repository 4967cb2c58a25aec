/*
 * Meters calls with a token bucket and a frame counter per peer. The session calls begin_frame()
 * to refill, arrive() for each call, and take_ready() for the backlog; both of the latter pay
 * through spend().
 */
#include "engine/net/call_budget.hpp"

#include <algorithm>

namespace velmora::engine {

void CallBudget::begin_frame(int64_t now_ms) {
    _now = now_ms;
    for (auto& [id, p] : _peers) {
        p.this_frame = 0;
        const int64_t elapsed = std::max<int64_t>(0, now_ms - p.refilled_at);
        // At 200 calls per second, a 16 ms frame adds 3.2 tokens; the fraction is kept, and the
        // total stops at burst.
        p.tokens = std::min(_limits.burst, p.tokens + static_cast<double>(elapsed) * _limits.per_second / 1000.0);
        p.refilled_at = now_ms;
    }
}

CallBudget::Peer& CallBudget::peer_entry(int peer) {
    auto [it, fresh] = _peers.try_emplace(peer);
    if (fresh) {
        it->second.tokens = _limits.burst;
        it->second.refilled_at = _now;
    }
    return it->second;
}

bool CallBudget::spend(Peer& p) {
    if (p.this_frame >= _limits.per_frame || p.tokens < 1.0) return false;
    ++p.this_frame;
    p.tokens -= 1.0;
    return true;
}

CallBudget::Verdict CallBudget::arrive(int peer, std::string& data) {
    Peer& p = peer_entry(peer);
    if (p.cut) return Verdict::discard;
    // A non-empty backlog makes newer calls wait even when tokens remain, which keeps arrival
    // order. On run, data is left untouched for the caller.
    if (p.waiting.empty() && spend(p)) return Verdict::run;
    if (p.waiting.size() >= _limits.max_backlog || p.waiting_bytes + data.size() > _limits.max_backlog_bytes) {
        // The entry stays, marked cut, so later calls are discarded until forget() or clear().
        p.cut = true;
        p.waiting.clear();
        p.waiting_bytes = 0;
        return Verdict::cut;
    }
    p.waiting_bytes += data.size();
    p.waiting.push_back(std::move(data));
    return Verdict::wait;
}

std::vector<std::pair<int, std::string>> CallBudget::take_ready() {
    std::vector<std::pair<int, std::string>> ready;
    for (auto& [id, p] : _peers) {
        // spend() comes last because it takes a token when it succeeds.
        while (!p.cut && !p.waiting.empty() && spend(p)) {
            p.waiting_bytes -= p.waiting.front().size();
            ready.emplace_back(id, std::move(p.waiting.front()));
            p.waiting.pop_front();
        }
    }
    return ready;
}

size_t CallBudget::backlog(int peer) const {
    auto it = _peers.find(peer);
    return it == _peers.end() ? 0 : it->second.waiting.size();
}

}  // namespace velmora::engine
