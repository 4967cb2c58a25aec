/*
 * Paints the spider pet's animation sheets and the save point's statue, and writes them under the
 * output root. For the spider, each pairing of idle or walk with a facing becomes one horizontal
 * strip of frames, and a JSON frame set records which rectangle of which strip each frame uses.
 * The painter, the strip layout and the rectangles all rely on the same frame size. A failed write
 * lowers the result without stopping the later ones.
 */
#include "tools/artgen/world_art_writer.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "engine/core/variant.hpp"

namespace velmora::tools {

namespace fs = std::filesystem;
using engine::Color;
using engine::Variant;

namespace {

// Drawn facings and their direction vectors (screen y down), as the pets' bodies name them.
constexpr const char* DIRS[] = {"e", "se", "s", "ne", "n"};
// Parallel to DIRS: the same index gives a facing's name and its vector, so the three tables must
// change together.
constexpr double DIR_X[] = {1.0, 0.7, 0.0, 0.7, 0.0};
constexpr double DIR_Y[] = {0.0, 0.7, 1.0, -0.7, -1.0};
constexpr int WALK_FRAMES = 4;
constexpr int IDLE_FRAMES = 2;

constexpr Color SPIDER_BODY{0.22, 0.18, 0.24, 1.0};
constexpr Color SPIDER_LEGS{0.12, 0.1, 0.14, 1.0};
constexpr Color SPIDER_EYES{0.95, 0.35, 0.3, 1.0};
constexpr Color STONE{0.62, 0.62, 0.66, 1.0};
constexpr Color STONE_DARK{0.42, 0.42, 0.47, 1.0};
constexpr Color GLOW{0.55, 0.85, 1.0, 1.0};

}  // namespace

WorldArtWriter::WorldArtWriter(fs::path out_root) : _root(std::move(out_root)) {}

// Paints one frame into the cell that starts at ox, from back to front: shadow, legs, abdomen,
// head, eyes. Nothing here clips to the cell; the widest foot lies 18.5 px from the centre, within
// the 24 px half width, so it does not reach the neighbouring frame. Facing east the two eyes
// stack vertically, otherwise they sit side by side.
void WorldArtWriter::paint_spider(PixelCanvas& c, int ox, bool walking, int dir, int frame) const {
    const double cx = ox + PET_FRAME_SIZE / 2.0;
    // An idle spider sinks by 1 px on odd frames; a walking one keeps its height and moves its
    // legs.
    const double cy = PET_FRAME_SIZE * 0.6 + (walking ? 0.0 : (frame % 2 == 0 ? 0.0 : 1.0));
    c.fill_ellipse(cx, PET_FRAME_SIZE * 0.82, 13, 3, {0, 0, 0, 0.35});
    // Four legs a side, their knees up; a walk swings every other one.
    for (int side : {-1, 1})
        for (int leg = 0; leg < 4; ++leg) {
            // The sign flips with the parity of leg + frame. In frame 0, leg 0 has its knee 2.5 px
            // lower and its foot 2.5 px higher while leg 1 does the reverse; frame 1 swaps them.
            const double swing = walking ? ((leg + frame) % 2 == 0 ? 2.5 : -2.5) : 0.0;
            const double root_y = cy - 3.0 + leg * 2.0;
            const double knee_x = cx + side * (9.0 + leg * 1.5), knee_y = root_y - 6.0 + swing;
            const double foot_x = cx + side * (14.0 + leg * 1.5), foot_y = cy + 6.0 + leg * 1.0 - swing;
            c.stroke(cx + side * 3.0, root_y, knee_x, knee_y, 1.6, SPIDER_LEGS);
            c.stroke(knee_x, knee_y, foot_x, foot_y, 1.4, SPIDER_LEGS);
        }
    // The abdomen shifts away from the facing and the head towards it; both cover the inner ends
    // of the legs.
    c.fill_ellipse(cx - DIR_X[dir] * 4.0, cy - DIR_Y[dir] * 2.0, 8, 6.5, SPIDER_BODY);
    c.fill_ellipse(cx + DIR_X[dir] * 5.0, cy + DIR_Y[dir] * 2.0 - 1.0, 5, 4, SPIDER_BODY);
    // Its eyes look where it faces; from behind none show.
    if (DIR_Y[dir] > -0.9)
        for (int eye : {-1, 1})
            c.fill_ellipse(cx + DIR_X[dir] * 7.0 + eye * (DIR_X[dir] > 0.9 ? 0.0 : 1.8),
                           cy + DIR_Y[dir] * 3.0 - 2.0 + eye * (DIR_X[dir] > 0.9 ? 1.2 : 0.0), 1.1, 1.1, SPIDER_EYES);
}

bool WorldArtWriter::write_spider() {
    bool ok = true;
    Variant animations = Variant::array();
    for (const bool walking : {false, true}) {
        const char* kind = walking ? "walk" : "idle";
        const int count = walking ? WALK_FRAMES : IDLE_FRAMES;
        for (int d = 0; d < 5; ++d) {
            const std::string sheet = std::string("Art/familier/araignee/") + kind + "_" + DIRS[d] + ".png";
            // One strip holds all frames side by side: 192 x 48 for a walk, 96 x 48 for an idle.
            PixelCanvas canvas(PET_FRAME_SIZE * count, PET_FRAME_SIZE);
            Variant frames = Variant::array();
            for (int f = 0; f < count; ++f) {
                paint_spider(canvas, f * PET_FRAME_SIZE, walking, d, f);
                // The region is x, y, width and height in the strip, and its x must equal the
                // offset given to paint_spider.
                frames.push_back({{"texture", "data://" + sheet},
                                  {"region", Variant::array({f * PET_FRAME_SIZE, 0, PET_FRAME_SIZE, PET_FRAME_SIZE})}});
            }
            ok &= write_packaged_png(_root, sheet, canvas, _written);
            animations.push_back({{"name", std::string(kind) + "_" + DIRS[d]},
                                  {"fps", walking ? 10 : 3},
                                  {"loop", true},
                                  {"frames", std::move(frames)}});
        }
    }
    // Written even if a sheet failed, since the call comes before && ok.
    return write_packaged_json(_root, SPIDER_FRAMES, Variant{{"animations", std::move(animations)}}, _written) && ok;
}

bool WorldArtWriter::write_save_point() {
    // A stone on a plinth with a glowing rune: the statue a player walks up to.
    PixelCanvas c(STATUE_WIDTH, STATUE_HEIGHT);
    const double cx = STATUE_WIDTH / 2.0;
    c.fill_ellipse(cx, STATUE_HEIGHT - 8.0, 26, 6, {0, 0, 0, 0.35});
    c.fill_rect(cx - 22, STATUE_HEIGHT - 24.0, 44, 14, STONE_DARK);
    c.fill_rect(cx - 18, STATUE_HEIGHT - 30.0, 36, 8, STONE);
    // Starts at y = 22 and is 60 px high, so it ends at 82, just where the step above the plinth
    // begins.
    c.fill_rect(cx - 12, 22, 24, STATUE_HEIGHT - 52.0, STONE);
    c.fill_ellipse(cx, 22, 12, 10, STONE);
    c.stroke(cx - 12, 24, cx - 12, STATUE_HEIGHT - 30.0, 2, STONE_DARK);
    // The halo goes down before the ring and the bar, which would otherwise be painted over.
    c.fill_ellipse(cx, 48, 7, 7, {GLOW.r, GLOW.g, GLOW.b, 0.45});
    c.stroke_ring(cx, 48, 5, 1.6, GLOW);
    c.stroke(cx, 42, cx, 54, 1.4, GLOW);
    return write_packaged_png(_root, SAVE_POINT_TEXTURE, c, _written);
}

bool WorldArtWriter::write_all() {
    bool ok = write_spider();
    ok &= write_save_point();
    return ok;
}

}  // namespace velmora::tools
