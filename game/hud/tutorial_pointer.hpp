#pragma once
// TutorialPointer: the tutorial tracker's full-screen drawing surface ("Overlay"), which
// lets the mouse through. Every frame it finds afresh what the step asks the player to use
// (HUD buttons and slots, inventory cells and slots, spell book rows) and pulses over it,
// and it points at the step's target in the world: an ellipse and a bobbing arrow over it
// when it is on screen, an arrow at the screen's edge toward it otherwise. Nothing found is
// held across frames. Client main thread.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/color.hpp"
#include "engine/math/rect.hpp"
#include "engine/math/vec2.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::engine {
class Canvas;
class Node;
class WorldNode;
}  // namespace velmora::engine

namespace velmora::game {

class HUD;
class PlayerCharacter;
class TutorialTracker;

class TutorialPointer : public engine::UiControl {
public:
    static constexpr const char* NODE_NAME = "Overlay";
    static constexpr double EDGE_MARGIN = 56.0;
    static constexpr double HUNT_REACH = 2500.0;
    static constexpr engine::Color ARROW_COLOR{1.0, 0.82, 0.2};
    static constexpr engine::Color ARROW_OUTLINE{0.35, 0.2, 0.02};

    explicit TutorialPointer(TutorialTracker& tracker);

    // The seven points of an arrow of tip `tip`, unit direction `d` and length `length`.
    static std::array<engine::Vec2, 7> arrow_points(engine::Vec2 tip, engine::Vec2 d, double length);
    // The tip of the edge arrow toward `toward` on a screen of `size`; nothing when
    // `toward` is the centre.
    static std::optional<engine::Vec2> edge_tip(engine::Vec2 size, engine::Vec2 toward);

    // What the step asks the player to use now (visible or not).
    std::vector<engine::UiControl*> highlighted_controls() const;
    // The node the step points at in the world; null for none.
    engine::WorldNode* world_target() const;

    void draw_control(engine::Canvas& canvas) override;

private:
    std::vector<engine::UiControl*> equipment_controls(HUD& hud, const std::string& template_path,
                                                       const std::string& slot_id) const;
    std::vector<engine::UiControl*> spell_controls(HUD& hud) const;
    engine::WorldNode* training_monster() const;
    engine::WorldNode* piece_on_ground() const;
    engine::WorldNode* hunt_target() const;
    engine::WorldNode* first_visible(const char* group) const;
    void draw_highlight(engine::Canvas& canvas, const engine::Rect& rect, double pulse) const;
    void draw_target(engine::Canvas& canvas, engine::WorldNode& target, double pulse) const;
    static void draw_arrow(engine::Canvas& canvas, engine::Vec2 tip, engine::Vec2 d, double length);

    TutorialTracker& _tracker;
};

}  // namespace velmora::game
