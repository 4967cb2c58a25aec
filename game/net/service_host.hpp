#pragma once
// ServiceHost: what the network manager's services (ZoneHost, EntityVisibility,
// EntitySpawning, GroundDrops, LadderService) ask of the node that owns them: its role, the
// session and tree, the entity roots and their spawners, player lookups, the clock, replies
// to a peer, the sibling services and the subsystems' doors. The network manager is the one
// implementation; the services never see more of it. Main thread, every peer.
#include <cstdint>
#include <string>

#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"
#include "game/net/peer_role.hpp"
#include "game/net/subsystem_doors.hpp"

namespace velmora::engine {
class MultiplayerSession;
class NodeTree;
class ReplicatedSpawner;
}  // namespace velmora::engine

namespace velmora::game {

class CharacterRosterIndex;
class EntitySpawning;
class EntityVisibility;
class ZoneHost;

class ServiceHost : public PeerRole {
public:
    // --- entity roots, built by the host under fixed names --------------------------------
    engine::Node* players_root = nullptr;
    engine::Node* monsters_root = nullptr;
    engine::Node* items_root = nullptr;
    engine::Node* pets_root = nullptr;
    engine::Node* zones_root = nullptr;
    engine::ReplicatedSpawner* player_spawner = nullptr;
    engine::ReplicatedSpawner* monster_spawner = nullptr;
    engine::ReplicatedSpawner* item_spawner = nullptr;
    engine::ReplicatedSpawner* pet_spawner = nullptr;

    // --- session and tree -----------------------------------------------------------------
    // The multiplayer session of the tree, or null.
    virtual engine::MultiplayerSession* session() const = 0;
    virtual engine::NodeTree* tree() const = 0;
    // The node the services' remote calls address and their connections are bound to.
    virtual engine::Node& node() = 0;

    // --- players ------------------------------------------------------------------------------
    // "Player_<peer>" under the players root while it is not being freed; else null.
    virtual engine::Node* player_of(int peer_id) const = 0;
    virtual bool peer_connected(int peer) const = 0;
    virtual bool peer_congested(int peer_id) const = 0;
    virtual std::string peer_username(int peer_id) const = 0;
    virtual std::string peer_character_id(int peer_id) const = 0;
    // The peer that owns a node (1 for what the server owns, heroes included); 0 for none.
    static int peer_of(const engine::Node* player) { return player ? player->authority_peer() : 0; }
    // Client: the record of the last confirmation, from which the spawn request is built.
    virtual const engine::Variant& pending_identity() const = 0;

    // --- clock, ids and replies -------------------------------------------------------------
    virtual int64_t now_msec() const = 0;
    virtual int64_t unix_now() const = 0;
    virtual int next_item_id() = 0;
    // Sends a client-bound call to one peer, or runs it here when the peer is this process.
    virtual void send_reply(int peer, const char* method, const engine::Variant& args) = 0;
    // Runs one of the host's client-bound calls here, as a reply to this process would.
    virtual void reply_here(const char* method, const engine::Variant& args) = 0;
    // Server: a global chat line from the broadcast sender to every player.
    virtual void broadcast_global(const std::string& text) = 0;

    // --- the other services and the doors --------------------------------------------------
    virtual ZoneHost& zones() = 0;
    virtual const ZoneHost& zones() const = 0;
    virtual EntityVisibility& visibility() = 0;
    virtual const EntityVisibility& visibility() const = 0;
    virtual EntitySpawning& spawning() = 0;
    virtual const EntitySpawning& spawning() const = 0;
    // The roster, or null before the host first entered a tree.
    virtual CharacterRosterIndex* roster_index() const = 0;
    virtual const SubsystemDoors& doors() const = 0;
};

}  // namespace velmora::game
