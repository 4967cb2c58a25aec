#pragma once
// AvatarPrivateSync: what the server tells of an avatar beyond its public snapshot. Once
// per avatar it sets up the private state from the full save (bag, sivres, fresh uids, the
// paragon link); then it pushes the owner its private state (at most one push a frame, the
// inventory part at most once per PlayerInventory::PUSH_INTERVAL_MSEC), tells the replicas
// each changed equipment slot once a frame, and every viewer the vitals. On the owner it
// applies the pushes, holding those that come before the identity. Made and held by
// PlayerCharacter, whose remote calls hand over here. Main thread, every peer.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"

namespace velmora::game {

class ItemData;
class PlayerCharacter;

class AvatarPrivateSync {
public:
    static constexpr int SYNC_INVENTORY = 1;
    static constexpr int SYNC_STATS = 2;
    static constexpr int SYNC_OTHER = 4;
    static constexpr int SYNC_ALL = 7;
    static constexpr double VITALS_SYNC_INTERVAL = 0.25;
    static constexpr const char* VITALS_TIMER = "VitalsTimer";
    static constexpr const char* INVENTORY_SYNC_TIMER = "InventorySyncTimer";
    // Private states kept for an identity not yet applied; later ones are dropped.
    static constexpr size_t MAX_PENDING_PRIVATE_STATES = 32;

    explicit AvatarPrivateSync(PlayerCharacter& avatar) : _avatar(avatar) {}

    // Server, once per avatar: bag and sivres from the full save, fresh uids, the paragon
    // link, the pushes and the vitals; a player saved elsewhere goes to its saved zone.
    void server_init(const engine::Variant& full_save);
    // Server: the parts go to the owner at the end of the frame, the inventory part at most
    // once per PlayerInventory::PUSH_INTERVAL_MSEC.
    void queue(int parts = SYNC_ALL);
    int pending_parts() const { return _parts; }
    engine::Variant build(int parts = SYNC_ALL) const;
    // Owner: a private state as the server built it; held until the identity is applied.
    void receive(const engine::Variant& state);
    // Owner, once the identity is applied: the held states, in the order they came.
    void apply_held();
    // Server: the slot's new item (or none) to the replicas, once a frame per slot.
    void queue_equip_broadcast(const std::string& slot_id);
    // A replica hears another avatar's worn item of one slot.
    void receive_equip_change(const std::string& slot_id, const engine::Variant& item);
    engine::Signal<> tutorial_changed;

private:
    void apply(const engine::Variant& state);
    void flush();
    void flush_equip_broadcasts();
    void broadcast_equip_change(const std::string& slot_id, const ItemData* item);
    void send_vitals();
    // Server: the avatar's saved zone, when it stands elsewhere, after a reconnect.
    void send_to_saved_zone(const engine::Variant& full_save);

    PlayerCharacter& _avatar;
    int _parts = 0;
    int64_t _last_inventory_push_msec = -1000000;
    std::vector<engine::Variant> _held_states;
    bool _init_done = false;
    std::set<std::string> _equip_broadcasts;
};

}  // namespace velmora::game
