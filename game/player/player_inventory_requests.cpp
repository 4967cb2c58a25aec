// PlayerInventory: the services that characters of the zone give (the storyteller's leaf)
// and the owner's item locks.
#include "game/player/player_inventory.hpp"

#include "engine/core/log.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/net/transport.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/story_leaf_source.hpp"

namespace velmora::game {

void PlayerInventory::request_story_leaf(engine::Node* storyteller) {
    if (!storyteller) return;
    if (is_mirror()) {
        if (auto* link = server_link())
            link->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_story_leaf", storyteller->name());
        return;
    }
    _do_story_leaf(storyteller);
}

std::function<void(PlayerCharacter&, const std::string&)>& PlayerInventory::totem_hook() {
    static std::function<void(PlayerCharacter&, const std::string&)> hook;
    return hook;
}

void PlayerInventory::request_totem(const std::string& totem_name) {
    if (is_mirror()) {
        if (auto* link = server_link())
            link->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_totem", totem_name);
        return;
    }
    auto* avatar = dynamic_cast<PlayerCharacter*>(get_parent());
    if (avatar && totem_hook()) totem_hook()(*avatar, totem_name);
}

void PlayerInventory::_req_totem(const std::string& totem_name) {
    if (!from_owner() || totem_name.empty() || totem_name.size() > MAX_NODE_NAME_BYTES) return;
    auto* avatar = dynamic_cast<PlayerCharacter*>(get_parent());
    if (avatar && totem_hook()) totem_hook()(*avatar, totem_name);
}

void PlayerInventory::_req_story_leaf(const std::string& storyteller_name) {
    if (!from_owner() || storyteller_name.empty() || storyteller_name.size() > MAX_NODE_NAME_BYTES) return;
    NetworkManager* manager = NetworkManager::of(this);
    // The client's word is only a name: the storyteller must stand by this avatar, in its zone.
    engine::Node* teller =
        manager ? manager->server_find_npc(get_parent(), StoryLeafSource::CLASS_NAME, storyteller_name) : nullptr;
    if (teller) _do_story_leaf(teller);
}

bool PlayerInventory::_do_story_leaf(engine::Node* storyteller) {
    const auto* source = dynamic_cast<const StoryLeafSource*>(storyteller);
    const std::shared_ptr<const ItemData> leaf = source ? source->story_leaf() : nullptr;
    // One leaf per bag: a player who parted with it may come back for another.
    if (!leaf || count_of(leaf->record_path()) > 0) return false;
    ItemData gift = leaf->create_instance();
    if (!has_room_for({&gift})) {
        refuse_bag_full();
        return false;
    }
    add_item_unchecked(std::move(gift));
    NetworkManager* manager = NetworkManager::of(this);
    if (manager && manager->is_active() && manager->is_host())
        manager->deliver_chat(
            authority_peer(), "system", "",
            engine::format_text(STORY_LEAF_MESSAGE, source->teller_name().c_str(), leaf->item_name.c_str()));
    return true;
}

bool PlayerInventory::request_set_locked(int64_t uid, bool locked) {
    if (uid <= 0) return false;
    if (is_mirror()) {
        if (auto* link = server_link())
            link->call_remote_to(engine::Transport::SERVER_PEER, this, "_req_set_locked", uid, locked);
        return false;
    }
    return set_locked(uid, locked);
}

void PlayerInventory::_req_set_locked(int64_t uid, bool locked) {
    if (!from_owner()) return;
    // A refused lock still answers: the owner's view goes back to the server's.
    if (!set_locked(uid, locked)) on_changed();
}

bool PlayerInventory::set_locked(int64_t uid, bool locked) {
    if (uid <= 0) return false;
    ItemData* item = nullptr;
    for (ItemData& held : items)
        if (held.uid == uid) item = &held;
    if (!item)
        for (auto& [slot, worn] : equipped)
            if (worn.uid == uid) item = &worn;
    if (!item || !item->can_lock()) return false;
    if (item->locked != locked) {
        item->locked = locked;
        on_changed();
    }
    return true;
}

}  // namespace velmora::game
