#pragma once
// TravikLevelGauge: the level gauge of the Travik window's detail column, 38 px high: a
// track over levels 1 to 100, the zone's band on it, and the player's marker with its
// "Toi : %d" text. The geometry is a class-level function, so it reads without a window.
// Client main thread.
#include <cstdint>

#include "engine/ui/ui_control.hpp"

namespace velmora::game {

class TravikLevelGauge : public engine::UiControl {
public:
    static constexpr double HEIGHT = 38.0;
    static constexpr int64_t GAUGE_MAX_LEVEL = 100;
    static constexpr double MIN_BAND_WIDTH = 3.0;

    // `lo` / `hi`: the zone's band (missing: 0); `level`: the player's.
    TravikLevelGauge(int64_t lo, int64_t hi, int64_t level);

    struct Geometry {
        double band_from;
        double band_to;
        double marker_x;
        double text_left;  // the left edge of the 60 px box of "Toi : %d"
    };
    static Geometry geometry(int64_t lo, int64_t hi, int64_t level, double width);

    void draw_control(engine::Canvas& canvas) override;

private:
    int64_t _lo;
    int64_t _hi;
    int64_t _level;
};

}  // namespace velmora::game
