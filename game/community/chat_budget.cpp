/*
 * Refills a peer's bucket from the time since its last call, then spends one token if a whole one
 * is there.
 */
#include "game/community/chat_budget.hpp"

#include <algorithm>

namespace velmora::game {

bool ChatBudget::take(int peer, int64_t now_msec) {
    auto [it, fresh] = _buckets.try_emplace(peer);
    Bucket& bucket = it->second;
    if (fresh) {
        bucket.tokens = _burst;
        bucket.last_msec = now_msec;
    }
    // A clock that steps back adds nothing. At 2 tokens a second, an empty bucket regains one line
    // after 500 ms.
    const double elapsed = static_cast<double>(std::max<int64_t>(0, now_msec - bucket.last_msec)) / 1000.0;
    bucket.tokens = std::min(_burst, bucket.tokens + elapsed * _per_second);
    bucket.last_msec = now_msec;
    if (bucket.tokens < 1.0) return false;
    bucket.tokens -= 1.0;
    return true;
}

}  // namespace velmora::game
