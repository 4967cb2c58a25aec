#pragma once
// ParagonEmblem: the ornament drawn around an avatar's name plate that shows its account's
// paragon level in steps of 100 (a bronze, silver then gold wreath, a gem, a glowing frame,
// a crown, wings, sparkles, and at 1000 a wreath whose hue cycles). Made of computed shapes,
// no pictures; it covers the plate's rectangle, ignores the pointer and is drawn beneath the
// plate. The avatar's plate creates it (child "ParagonEmblem") once the shown level reaches
// 100 and sets its tier on every change. Main thread, clients and offline.
#include "engine/math/color.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::game {

class ParagonEmblem : public engine::UiControl {
public:
    static constexpr const char* NODE_NAME = "ParagonEmblem";
    static constexpr int MAX_TIER = 10;
    static constexpr int LEVELS_PER_TIER = 100;
    static constexpr engine::Color BRONZE{0.8, 0.52, 0.28};
    static constexpr engine::Color SILVER{0.82, 0.86, 0.93};
    static constexpr engine::Color GOLD{1.0, 0.8, 0.3};
    static constexpr engine::Color RUBY{0.92, 0.16, 0.22};
    static constexpr engine::Color SAPPHIRE{0.22, 0.48, 1.0};
    static constexpr engine::Color DIAMOND{0.86, 0.96, 1.0};

    ParagonEmblem();

    // Limited to 0..MAX_TIER; hidden at 0; animated (time and redraw each frame) from 5.
    void set_tier(int value);
    int tier() const { return _tier; }
    // The tier a paragon level shows: a hundred levels a tier.
    static int tier_for_level(int64_t paragon_level);
    // The metal of a tier at animation time `t` (the cycling hue of the last tier).
    static engine::Color metal(int tier, double t);
    double animation_time() const { return _time; }

    void draw_control(engine::Canvas& canvas) override;

protected:
    void update(double delta) override;

private:
    void draw_wings(engine::Canvas& canvas, engine::Vec2 size, const engine::Color& metal) const;
    void draw_laurels(engine::Canvas& canvas, engine::Vec2 size, const engine::Color& metal) const;
    void draw_crown(engine::Canvas& canvas, engine::Vec2 size, const engine::Color& metal) const;
    void draw_gem(engine::Canvas& canvas, engine::Vec2 size) const;
    void draw_sparkles(engine::Canvas& canvas, engine::Vec2 size, const engine::Color& metal) const;

    int _tier = 0;
    double _time = 0.0;
};

}  // namespace velmora::game
