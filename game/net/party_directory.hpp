#pragma once
// PartyDirectory: what the rest of the game asks of the parties. On the server: a peer's
// party id, the peers of its party, one status row per party ({id, leader, members}), the
// instance group a dungeon is keyed by, and the release of a leaving peer. On a client:
// whether the own player is in a party, its members, their live map signals, and the
// click on another player's name plate that opens the party menu. The network manager
// holds the one the assembly installs; this neutral one knows no party: every player plays
// alone. Main thread.
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/color.hpp"
#include "engine/math/vec2.hpp"
#include "game/dungeon/instance_groups.hpp"

namespace velmora::engine {
class Canvas;
}

namespace velmora::game {

class PartyDirectory : public InstanceGroups {
public:
    // A live signal of the party, its position already resolved (the stored point, or the
    // sender's avatar's current position).
    struct MapSignal {
        engine::Vec2 position;
        engine::Color color;
        bool at_point = false;  // placed at a point: drawn with its glyph
        int kind = 0;           // the glyph's kind, for `draw_signal_glyph`
    };

    // --- server -------------------------------------------------------------------------
    // The peer's party id; -1 for none.
    virtual int party_of(int peer) const {
        (void)peer;
        return -1;
    }
    // The peers of the peer's party, the peer included; empty without a party.
    virtual std::vector<int> members_of(int peer) const {
        (void)peer;
        return {};
    }
    virtual engine::Variant rows() const { return engine::Variant::array(); }
    // The peer's character is released: it leaves its party.
    virtual void release(int peer) { (void)peer; }

    // --- client -------------------------------------------------------------------------
    virtual bool in_party() const { return false; }
    // The peers of the own party, the own one left out.
    virtual std::vector<int> own_members() const { return {}; }
    virtual std::vector<MapSignal> live_signals() const { return {}; }
    // The signal's glyph of `radius` around `centre` in its colour.
    virtual void draw_signal_glyph(engine::Canvas& canvas, engine::Vec2 centre, double radius,
                                   const MapSignal& signal) const {
        (void)canvas;
        (void)centre;
        (void)radius;
        (void)signal;
    }
    // True when the click lands on `other`'s name plate (the party menu is then opened).
    virtual bool nameplate_click(engine::Node* other, engine::Vec2 point) {
        (void)other;
        (void)point;
        return false;
    }
};

}  // namespace velmora::game
