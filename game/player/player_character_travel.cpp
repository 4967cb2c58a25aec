// The avatar's travel requests: each checks its sender, then hands over to the travel
// rules the assembly installed (TravelService).
#include "engine/core/log.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/player_character.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::game {

using engine::Vec2;

// A function-local static, built at the first call and shared by every avatar in the process. A
// hook that was not installed tests false, and the request then ends without effect.
PlayerCharacter::TravelHooks& PlayerCharacter::travel_hooks() {
    static TravelHooks hooks;
    return hooks;
}

// On a client the ferryman travels as a name, since a node reference means nothing to another
// process. The return stands outside the transport check: a client without a link drops the
// request rather than running the rules itself.
void PlayerCharacter::request_ferry(const engine::Node& ferryman, int64_t choice) {
    NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_active() && !network->is_host()) {
        if (auto* session = network->session(); session && session->has_transport())
            session->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_ferry", ferryman.name(), choice);
        return;
    }
    if (travel_hooks().ferry) travel_hooks().ferry(*this, ferryman.name(), choice);
}

void PlayerCharacter::request_door(const engine::Node& door) {
    NetworkManager* network = NetworkManager::of(this);
    if (network && network->is_active() && !network->is_host()) {
        if (auto* session = network->session(); session && session->has_transport())
            session->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_door", door.name());
        return;
    }
    if (travel_hooks().door) travel_hooks().door(*this, door.name());
}

// Works on clients alone: offline or on the host it returns without calling the travel hook.
void PlayerCharacter::request_travel(const std::string& kind, const std::string& target) {
    NetworkManager* network = NetworkManager::of(this);
    if (!network || !network->is_active() || network->is_host()) return;
    if (auto* session = network->session(); session && session->has_transport())
        session->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_travel", kind, target);
}

// Gate for the three handlers below. It passes on the host when the sender is a remote peer that
// owns this avatar and hero_owner_of finds nothing for it. Activity is marked after these checks,
// so a refused sender does not count as active.
bool PlayerCharacter::travel_request_from_owner() {
    NetworkManager* network = NetworkManager::of(this);
    if (!network || !network->is_host()) return false;
    const int sender = network->session()->sender_id();
    if (sender <= engine::Transport::SERVER_PEER || sender != authority_peer() || hero_owner_of(this)) return false;
    network->mark_active(sender);
    return true;
}

void PlayerCharacter::_req_ferry(const std::string& ferryman, int64_t choice) {
    if (!travel_request_from_owner()) return;
    if (travel_hooks().ferry) travel_hooks().ferry(*this, ferryman, choice);
}

void PlayerCharacter::_req_door(const std::string& door) {
    if (!travel_request_from_owner()) return;
    if (travel_hooks().door) travel_hooks().door(*this, door);
}

void PlayerCharacter::_req_travel(const std::string& kind, const std::string& target) {
    if (!travel_request_from_owner()) return;
    if (travel_hooks().travel) travel_hooks().travel(*this, kind, target);
}

// Skipped when the server peer itself is the authority, as there is no remote owner to tell.
void PlayerCharacter::send_travel_granted(const std::string& zone_path, Vec2 arrival) {
    NetworkManager* network = NetworkManager::of(this);
    auto* session = network ? network->session() : nullptr;
    const int owner = authority_peer();
    if (session && session->has_transport() && owner != engine::Transport::SERVER_PEER)
        session->call_remote_to(owner, this, "_travel_granted", zone_path, arrival);
}

void PlayerCharacter::_travel_granted(const std::string& zone_path, Vec2 arrival) {
    auto* session = engine::MultiplayerSession::of(this);
    if (!session || session->sender_id() != engine::Transport::SERVER_PEER || !session->is_authority(this)) return;
    // Checked before anything is touched, so a refused grant leaves movement and zone as they
    // were.
    if (zone_path.empty() || zone_path.size() > ZONE_PATH_MAX || !arrival.is_finite()) return;
    moving = false;
    interrupt_movement();
    _walker->drop_pending_targets();
    NetworkManager* network = NetworkManager::of(this);
    // A zero arrival means no chosen spot and leaves the override alone. The override is set
    // before the scene change so that it is in place when the new zone loads.
    if (network && arrival != Vec2{}) network->spawning().respawn_override = arrival;
    ZoneLoader::change_scene(tree(), zone_path);
}

}  // namespace velmora::game
