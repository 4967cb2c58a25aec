#pragma once
// Projectile: one missile of a projectile spell, the root of the spell's effect scene (or a
// bare one when the spell has none). It flies straight along its direction at the spell's
// speed up to its range, every physics frame testing the units of its faction against the
// stretch it just flew; on the authority it hands each unit it meets to its caster
// (`resolve_projectile_hit`), display copies (prediction and replay) only fly. It acts only
// in the zone it was launched in: a caster that changed zone ends it. Made by
// PlayerSpellCaster under the parent of the caster's unit; every peer, main thread.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/scene/world_node.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::game {

class PlayerSpellCaster;

class Projectile : public engine::WorldNode {
public:
    enum class Faction { NONE, ALLIES, ENEMIES };
    // The units a volley has hit, shared by the projectiles of one cast.
    using VolleyHits = std::vector<engine::NodeRef<engine::Node>>;

    Projectile();

    SpellRef spell;
    engine::Vec2 direction{1.0, 0.0};
    Faction group = Faction::NONE;
    engine::NodeRef<PlayerSpellCaster> caster;
    std::shared_ptr<VolleyHits> volley_hits;
    bool visual_only = false;

    void setup(const SpellRef& flown, engine::Vec2 flight_direction, Faction faction, PlayerSpellCaster* launcher);
    double traveled() const { return _traveled; }
    double range() const { return _range; }
    const std::string& zone() const { return _zone; }

    // One physics step (also the node's own fixed update).
    void step(double delta);

protected:
    void fixed_update(double delta) override { step(delta); }

private:
    bool already_hit(const engine::NodeRef<engine::Node>& unit) const;
    void end(bool play_sound);

    double _traveled = 0.0;
    double _range = 0.0;
    bool _hit_any = false;
    std::string _zone;
    engine::NodeRef<engine::Node> _caster_unit;
    std::vector<engine::NodeRef<engine::Node>> _already_hit;
};

}  // namespace velmora::game
