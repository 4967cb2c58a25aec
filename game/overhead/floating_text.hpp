#pragma once
// FloatingText: a number or a short label that floats above a unit for a moment: every
// hit, heal and mana gain shows its amount in the caller's colour, and a few spell events
// show a label with an outline. A client's UnitOverlays has them follow each unit's
// statistics (`follow` listens to their `floating_number`); spell events call
// `show_floating_label`. Never on the dedicated server, and only for units in the local
// avatar's zone.
// A text does not move; it waits one frame (so that `setup_text` can lengthen its life
// first), lives its lifetime, fading out over the last FADE_SECONDS, then frees itself.
// World coordinates, placed under the root of the tree. Main thread, clients and offline.
#include <string>

#include "engine/math/color.hpp"
#include "engine/math/vec2.hpp"
#include "engine/scene/world_node.hpp"

namespace velmora::game {

class CharacterStats;

class FloatingText : public engine::WorldNode {
public:
    static constexpr double NUMBER_LIFETIME = 1.0;
    static constexpr double LABEL_LIFETIME = 1.6;
    static constexpr double FADE_SECONDS = 0.3;
    static constexpr int FONT_SIZE = 16;
    static constexpr int LABEL_OUTLINE_SIZE = 4;
    static constexpr engine::Color LABEL_OUTLINE_COLOR{0.15, 0.08, 0.02};
    // Where a label sits against a number of the same unit.
    static constexpr engine::Vec2 LABEL_SHIFT{-40.0, -22.0};

    explicit FloatingText(std::string name = "FloatingText");

    // The value rounded to the nearest whole number (halves away from zero).
    void setup(double value, const engine::Color& colour);
    // The text unchanged, with the outline and the longer lifetime of a label.
    void setup_text(std::string text, const engine::Color& colour);

    // "13" for 12.5, "0" for 0.4 or anything that is not a finite number.
    static std::string number_text(double value);

    const std::string& text() const { return _text; }
    const engine::Color& colour() const { return _colour; }
    int outline_size() const { return _outline_size; }
    double lifetime() const { return _lifetime; }
    // Opacity now: 1 until the fade starts, then down to 0 at the end of the lifetime.
    double opacity() const;

    // The unit statistics' display: a number (or a label) above the unit, or nothing on
    // the dedicated server, for a unit without a 2D position, or for a unit outside the
    // local avatar's zone. The new text, or null.
    static FloatingText* show_number(CharacterStats& stats, double amount, const engine::Color& colour);
    static FloatingText* show_floating_label(CharacterStats& stats, const std::string& text,
                                             const engine::Color& colour);
    // Shows every number the unit's statistics announce, for as long as they live.
    static void follow(CharacterStats& stats);

    void draw(engine::Painter& painter) override;

protected:
    void on_enter_tree() override;
    void update(double delta) override;

private:
    static FloatingText* place(CharacterStats& stats, engine::Vec2 shift);

    std::string _text;
    engine::Color _colour;
    int _outline_size = 0;
    double _lifetime = NUMBER_LIFETIME;
    // Seconds lived once the first frame has passed; negative before.
    double _age = -1.0;
    bool _started = false;
};

}  // namespace velmora::game
