#pragma once
// StatusBars: the two thin bars above a unit, vitality over mana, drawn only while the
// unit is hurt. A child of the unit's body at its statistics' `bars_offset`, put there by
// a client's UnitOverlays; `attach` connects `update_vitality` and `update_mana` to the
// statistics' vitality and mana signals, and the world boss calls `update_vitality`
// after setting its pieces' hit points. Ratios stay within 0..1 whatever the figures
// given. Local coordinates of the body. Main thread, clients and offline.
#include "engine/math/color.hpp"
#include "engine/scene/world_node.hpp"

namespace velmora::game {

class CharacterStats;

class StatusBars : public engine::WorldNode {
public:
    static constexpr double WIDTH = 30.0;
    static constexpr double THICKNESS = 3.0;
    static constexpr double SPACING = 2.0;
    static constexpr engine::Color VITALITY_COLOR{1.0, 0.0, 0.0};
    static constexpr engine::Color MANA_BAR_COLOR{0.2, 0.4, 1.0};
    static constexpr const char* NODE_NAME = "StatusBars";

    StatusBars();

    double vitality_ratio = 1.0;
    double mana_ratio = 1.0;
    bool visible_bars = false;

    void update_vitality(double current, double maximum);
    void update_mana(double current, double maximum);

    // current / maximum within 0..1; 0 when the maximum is 0 or less or either figure is
    // not a finite number.
    static double ratio(double current, double maximum);

    // The bars of a unit: made once under the statistics' body, set from the current
    // figures and kept current by the statistics' signals. The existing bars when the body
    // has them; null for statistics without a 2D body and on the dedicated server.
    static StatusBars* attach(CharacterStats& stats);

    void draw(engine::Painter& painter) override;
};

}  // namespace velmora::game
