#pragma once
// ZoneEntity: what every entity of the four entity roots (avatars and heroes, monsters and
// summons, ground items, pets) tells the world about where it stands. The server hosts
// every zone at once in overlapping coordinates, so an entity's zone path (instance key
// included, "Scenes/zone/grotte_varth:g3") is what keeps it apart from the others: the
// visibility gates, the zone sleep, the status export and the combat rules all read it.
// Entity classes inherit it beside their node class and are found with `of`.
#include <string>

#include "engine/core/node.hpp"

namespace velmora::game {

class ZoneEntity {
public:
    virtual ~ZoneEntity() = default;

    // The zone path the authority placed the entity in; empty when it has none.
    std::string current_zone;

    // Clients draw an entity only while it stands in the own avatar's zone; each kind
    // adds its own tests.
    virtual void refresh_visibility() {}
    // The peer that owns the entity through a field of its own (a pet's `owner_peer_id`);
    // 0 for kinds without such a field.
    virtual int owner_field_peer() const { return 0; }
    // Whether the entity is kept from a peer whatever the zones say (a drop that only its
    // owners may take is shown to them alone).
    virtual bool hidden_from(int peer_id) const {
        (void)peer_id;
        return false;
    }

    static ZoneEntity* of(engine::Node* node) { return dynamic_cast<ZoneEntity*>(node); }
    static const ZoneEntity* of(const engine::Node* node) { return dynamic_cast<const ZoneEntity*>(node); }
};

}  // namespace velmora::game
