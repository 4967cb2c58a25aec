// NetworkManager: the tutorial's request road. The handler checks role and sender, then
// hands the action to the tutorial door.
#include "engine/core/node_tree.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/net/network_manager.hpp"

namespace velmora::game {

namespace {

// The longest action there is ("talk_guide"), with room to spare.
constexpr size_t ACTION_MAX_BYTES = 16;

}  // namespace

void NetworkManager::request_tutorial(const std::string& action) {
    if (!is_active()) {
        _doors.tutorial->handle_request(tree() ? tree()->first_in_group("player") : nullptr, action);
        return;
    }
    if (is_host()) {
        _doors.tutorial->handle_request(local_player.get(), action);
        return;
    }
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_tutorial", action);
}

void NetworkManager::_req_tutorial(const std::string& action) {
    if (!is_host() || action.size() > ACTION_MAX_BYTES) return;
    const int sender = session()->sender_id();
    if (sender <= engine::Transport::SERVER_PEER || !is_admitted(sender)) return;
    mark_active(sender);
    _doors.tutorial->handle_request(player_of(sender), action);
}

}  // namespace velmora::game
