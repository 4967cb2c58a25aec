/*
 * Thins the movement relays sent to distant viewers. The caller passes a full viewer list, and
 * `keep_due` either leaves it whole or strikes out the peers whose own avatar is too far away. The
 * choice rests on one remembered record per moving avatar, so calls for an avatar must come in
 * time order.
 */
#include "game/net/relay_pace.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/world_node.hpp"
#include "game/net/entity_visibility.hpp"

namespace velmora::game {

bool RelayPace::in_view(engine::Vec2 viewer, engine::Vec2 at) {
    return std::abs(at.x - viewer.x) <= VIEW_HALF_WIDTH && std::abs(at.y - viewer.y) <= VIEW_HALF_HEIGHT;
}

void RelayPace::keep_due(const engine::Node& avatar, engine::Vec2 at, int facing, bool walking, int64_t now_ms,
                         const EntityVisibility& visibility, std::vector<int>& viewers) {
    const void* key = avatar.life_token().get();
    auto [it, fresh] = _sources.try_emplace(key);
    Source& s = it->second;
    if (fresh) {
        // Set before the sweep, which would otherwise erase this new entry as departed and leave
        // `s` dangling.
        s.avatar = engine::NodeRef<>(const_cast<engine::Node*>(&avatar));
        if (_sources.size() >= _sweep_at) forget_departed();
    }
    const bool turned = fresh || facing != s.facing || walking != s.walking;
    s.facing = facing;
    s.walking = walking;
    // With the last full relay at 1000 ms, one at 1400 reaches near viewers only and one at 1500
    // reaches all.
    const bool far_due = turned || !s.far_sent || now_ms - s.far_sent_ms >= FAR_INTERVAL_MS;
    if (far_due) {
        s.far_sent = true;
        s.far_sent_ms = now_ms;
        return;  // everyone gets this one
    }
    std::erase_if(viewers, [&](int peer) {
        const auto* own = dynamic_cast<const engine::WorldNode*>(visibility.avatar_of(peer));
        return own && !in_view(own->position(), at);
    });
}

void RelayPace::forget_departed() {
    std::erase_if(_sources, [](const auto& entry) { return !entry.second.avatar.alive(); });
    // The threshold doubles with the survivors: 40 left give 80, while 10 left give the floor of
    // 64.
    _sweep_at = std::max<size_t>(64, _sources.size() * 2);
}

}  // namespace velmora::game
