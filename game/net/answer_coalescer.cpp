#include "game/net/answer_coalescer.hpp"

#include <utility>

#include "engine/core/node_tree.hpp"

namespace velmora::game {

AnswerCoalescer::AnswerCoalescer(engine::Node& owner, int64_t window_ms, Send send, StillWanted still_wanted)
    : _owner(owner), _window_ms(window_ms), _send(std::move(send)), _still_wanted(std::move(still_wanted)) {}

void AnswerCoalescer::request(int peer) {
    if (_waiting.count(peer)) return;  // the answer due at the end of the window covers this one
    engine::NodeTree* tree = _owner.tree();
    if (!tree) return;
    const int64_t now = tree->clock().ticks_msec();
    auto last = _answered_at.find(peer);
    if (last == _answered_at.end() || now - last->second >= _window_ms) {
        answer(peer, now);
        return;
    }
    _waiting.insert(peer);
    auto timer = tree->create_timer(static_cast<double>(last->second + _window_ms - now) / 1000.0);
    timer->timeout.connect(&_owner, [this, peer] {
        _waiting.erase(peer);
        if (!_still_wanted(peer)) {
            _answered_at.erase(peer);
            return;
        }
        answer(peer, _owner.tree()->clock().ticks_msec());
    });
}

void AnswerCoalescer::answer(int peer, int64_t now) {
    _send(peer);
    _answered_at[peer] = now;
    // Only stamps inside their window matter; older ones (and gone peers) are dropped.
    if (_answered_at.size() > 64)
        std::erase_if(_answered_at, [&](const auto& entry) { return now - entry.second >= _window_ms; });
}

}  // namespace velmora::game
