#pragma once
// RadialWheel: what the party's signal wheel and the hero order wheel share: a full-screen
// layer, hidden at start, that opens centred near a screen point (kept inside the screen),
// keeps the world point under the opening press, and chooses one of its ring sectors either
// by press, drag and release of the middle button or by a later click. While shown it takes
// every input ahead of the interface and the world: a right press or the cancel action
// closes it without a choice. Sector 0 is centred straight up, the others follow clockwise.
// Main thread, clients.
#include <string>
#include <vector>

#include "engine/input/input_listener.hpp"
#include "engine/math/color.hpp"
#include "engine/math/vec2.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::game {

class RadialWheel : public engine::UiControl, public engine::InputListener {
public:
    static constexpr double INNER_RADIUS = 66.0;
    static constexpr double SCREEN_MARGIN = 8.0;
    static constexpr int ARC_STEPS = 14;
    static constexpr double SECTOR_GAP = 0.006;
    static constexpr double CLICK_TOLERANCE = 12.0;
    static constexpr int LABEL_SIZE = 15;
    static constexpr engine::Color CREAM{0.98, 0.93, 0.8};

    struct Sector {
        std::string id;
        std::string label;  // French, translated when drawn
        engine::Color color;
        bool enabled = true;
    };

    // Where a wheel opened at `point` is centred: at least outer radius + margin from every edge.
    static engine::Vec2 clamp_center(engine::Vec2 point, engine::Vec2 view, double outer_radius);
    // The sector under an offset from the centre; -1 in the hole, and beyond the rim unless
    // the opening button is still held.
    static int sector_at(engine::Vec2 offset, int count, double outer_radius, bool holding);

    RadialWheel(std::string name, double outer_radius);

    void open_at(engine::Vec2 point);
    void close();
    bool is_open() const { return is_visible(); }
    int hovered() const { return _hover; }
    engine::Vec2 center() const { return _center; }
    engine::Vec2 world_point() const { return _world_point; }
    const std::vector<Sector>& shown_sectors() const { return _sectors; }

    bool on_input_before_ui(const engine::PlayerInput& event) override;
    void draw_control(engine::Canvas& canvas) override;

protected:
    void on_enter_tree() override;
    // The sectors at opening (their state is kept until the next opening).
    virtual std::vector<Sector> build_sectors() = 0;
    virtual void confirm(const Sector& sector) = 0;
    // What the wheel keeps of the world under the opening press, besides its point.
    virtual void on_opened() {}
    virtual double hover_darkening() const = 0;
    virtual void draw_sector_face(engine::Canvas& canvas, const Sector& sector, engine::Vec2 label_point) = 0;
    virtual void draw_centre(engine::Canvas& canvas, bool any_hovered);
    // The world point under a screen point, through the current camera.
    engine::Vec2 world_under(engine::Vec2 screen_point) const;
    // A press that may open the wheel: no control under the mouse.
    static bool over_interface();

    double _outer;

private:
    void _update_hover(engine::Vec2 at);
    void _confirm();

    std::vector<Sector> _sectors;
    engine::Vec2 _center;
    engine::Vec2 _press_point;
    engine::Vec2 _world_point;
    bool _holding = false;
    int _hover = -1;
};

}  // namespace velmora::game
