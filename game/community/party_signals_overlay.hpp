#pragma once
// PartySignalsOverlay: the HUD's first child, a full-screen layer under every other HUD
// control that draws the live party signals over the world: a point signal as two rings
// pulsing on the ground with its symbol on a short stick (and the sender's name when the
// sender is a member), any other signal as a speech bubble above its sender. Signals fade
// over the last fifth of their life. Its two drawing helpers are shared by the radial
// wheels and the minimap. It ignores the mouse. Main thread, clients (never the dedicated
// server's HUD).
#include <cstdint>
#include <string_view>

#include "engine/math/color.hpp"
#include "engine/math/vec2.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::game {

class PartySignalsOverlay : public engine::UiControl {
public:
    static constexpr const char* NODE_NAME = "PartySignalsOverlay";
    static constexpr double FADE_FROM = 0.8;
    static constexpr double RING_RADIUS = 42.0;
    static constexpr double RING_PERIOD_MS = 900.0;
    static constexpr double GLYPH_RADIUS = 15.0;
    static constexpr double GLYPH_HEIGHT = 40.0;
    static constexpr int NAME_SIZE = 13;
    static constexpr int BUBBLE_TEXT_SIZE = 16;
    static constexpr engine::Vec2 BUBBLE_PADDING{10.0, 5.0};
    static constexpr double BUBBLE_ABOVE_BARS = 34.0;
    static constexpr engine::Vec2 DEFAULT_BARS_OFFSET{0.0, -55.0};

    PartySignalsOverlay();

    // A signal's opacity at that age: whole for its first 80 %, then fading to nothing.
    static double alpha_at(int64_t age_ms);
    // A signal's symbol on a disc: an exclamation mark for danger, four arrows for the rally,
    // a ring around a dot for any other.
    static void draw_glyph(engine::Canvas& canvas, std::string_view signal_id, engine::Vec2 centre, double radius,
                           engine::Color colour);
    // A text centred on a point over a black outline.
    static void draw_centered_text(engine::Canvas& canvas, std::string_view font, std::string_view text,
                                   engine::Vec2 point, int size, engine::Color colour);

    void draw_control(engine::Canvas& canvas) override;

protected:
    void on_enter_tree() override;
};

}  // namespace velmora::game
