/*
 * Paints one class and gender from ellipses, strokes and rectangles, and writes the pictures
 * together with the JSON that cuts and anchors them. write_all drives everything: it asks kinds()
 * what to draw, has paint_frame fill a sheet cell by cell, then writes the frame sets, the still
 * picture and the anchors. Sheets, frame regions and anchors are computed separately, so they
 * agree only because they share frame_count, sheet_path and the same body measurements. A change
 * to the figure in paint_frame therefore has to be repeated in anchors. The accessory drawings are
 * static and need no writer instance.
 */
#include "tools/artgen/class_art_writer.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>

#include "game/data/class_table.hpp"

namespace velmora::tools {

namespace fs = std::filesystem;
using engine::Color;
using engine::Variant;
using game::ClassTable;

namespace {

constexpr double PI = std::numbers::pi;
const Color EYES{0.07, 0.06, 0.08, 1.0};
const Color HAT{0.16, 0.14, 0.19, 1.0};
const Color SHADOW{0.0, 0.0, 0.0, 0.3};
const Color BLADE{0.72, 0.74, 0.78, 1.0};

// Facing of each drawn direction (e, se, s, ne, n): x to the right, y towards the viewer.
constexpr double FACE_X[5] = {1.0, 0.7, 0.0, 0.7, 0.0};
// Both tables are indexed by position in ClassTable::DIRECTIONS, so their order has to match it
// and a sixth direction would need a sixth entry here. A negative y means the figure is seen from
// behind.
constexpr double FACE_Y[5] = {0.0, 0.7, 1.0, -0.7, -1.0};

std::string strip_prefix(const std::string& packaged) {
    constexpr std::string_view PREFIX = "data://";
    return packaged.starts_with(PREFIX) ? packaged.substr(PREFIX.size()) : packaged;
}

// Together with frame_count this sets the length of an animation: walk has 6 frames at 10 per
// second, so 0.6 s, and a cast has 5 at 12, about 0.42 s.
int kind_fps(std::string_view kind) {
    if (kind == "idle") return 6;
    if (kind == "walk") return 10;
    if (kind == "death") return 8;
    return 12;
}

}  // namespace

// Where each part of the body sits on one frame, before the fall of the death animation.
struct ClassArtWriter::Pose {
    // Pixels the upper body is lifted; the feet stay where they are.
    double bob = 0;
    // Sideways swing of the feet in pixels, applied with opposite signs to the two legs.
    double stride = 0;
    double raise_front = 0;  // 0 arm down .. 1 arm up (the arm on the facing side)
    double raise_back = 0;
    double orb = 0;   // radius of the accent glow in the raised hand
    double fall = 0;  // 0 standing .. 1 lying
};

// The colours, folder and prop are looked up once here and stay fixed for every frame this writer
// paints.
ClassArtWriter::ClassArtWriter(std::string class_id, std::string gender, fs::path out_root)
    : _class_id(std::move(class_id)), _gender(std::move(gender)), _root(std::move(out_root)) {
    _folder = ClassTable::folder_of(_class_id);
    _outfit = ClassTable::art_region_color(_class_id, _gender, "outfit");
    _hair = ClassTable::art_region_color(_class_id, _gender, "hair");
    _accent = ClassTable::art_region_color(_class_id, _gender, "accent");
    _skin = ClassTable::art_region_color(_class_id, _gender, "skin");
    // An id that is not in the table leaves the index at 0 and so gets the blade.
    size_t index = 0;
    for (size_t i = 0; i < ClassTable::CLASS_IDS.size(); ++i)
        if (ClassTable::CLASS_IDS[i] == _class_id) index = i;
    // Props rotate through the table in threes: the class at index 4 gets 4 % 3 = 1, the staff.
    _prop = static_cast<int>(index % 3);
}

// Sheet width, frame regions and anchor entries all come from this count. Death must keep at least
// two frames, because paint_frame divides by the count minus one.
int ClassArtWriter::frame_count(std::string_view kind) {
    if (kind == "idle") return 4;
    if (kind == "walk") return 6;
    if (kind == "death") return 6;
    return 5;
}

// A kind is drawn when the table has an offset for its "_se" direction, and it is then drawn in
// all directions. If the offsets are not an object the list is empty, and only the still picture
// and JSON without animations are produced.
std::vector<std::string> ClassArtWriter::kinds() const {
    Variant offsets = ClassTable::get_class_visuals(_class_id, _gender)["anim_offsets"];
    std::vector<std::string> out;
    for (std::string_view kind : ClassTable::ANIMATION_KINDS)
        if (offsets.is_object() && offsets.contains(std::string(kind) + "_se")) out.emplace_back(kind);
    return out;
}

std::string ClassArtWriter::sheet_path(std::string_view kind, std::string_view dir, bool hat) const {
    return "Art/Player/" + _folder + "/" + std::string(ClassTable::gender_folder(_gender)) + (hat ? "_coiffe" : "") +
           "/" + std::string(kind) + "/" + std::string(dir) + "_sheet.png";
}

// Paints one cell whose left edge is at ox. Parts are laid down from back to front, so the order
// of the calls decides what covers what. A kind without a branch below keeps the default pose,
// standing with both arms down.
void ClassArtWriter::paint_frame(PixelCanvas& c, int ox, std::string_view kind, size_t dir, int frame, bool hat) const {
    int n = frame_count(kind);
    // Stops short of 1, so a looping kind does not show its first pose twice: walk runs 0, 1/6, up
    // to 5/6.
    double t = static_cast<double>(frame) / n;
    Pose p;
    if (kind == "idle") {
        p.bob = std::sin(2 * PI * t) * 2.0;
    } else if (kind == "walk") {
        // The absolute value lifts the body twice per cycle, once for each step, while the stride
        // swings once. Walk frame 1 has sin(60°) = 0.866, giving a bob of 3.46 and a stride of
        // 8.66.
        p.bob = std::abs(std::sin(2 * PI * t)) * 4.0;
        p.stride = std::sin(2 * PI * t) * 10.0;
    } else if (kind == "cast") {
        // The arm starts a little raised and is fully up before the end: frame 0 gives 0.2, frame
        // 2 gives 0.84, and frame 3 would give 1.16 and is capped at 1.
        p.raise_front = std::min(1.0, 1.6 * t + 0.2);
        p.orb = 3.0 + 6.0 * t;
    } else if (kind == "cast2") {
        p.raise_front = std::min(1.0, 1.6 * t + 0.2);
        p.raise_back = p.raise_front;
        p.orb = 4.0 + 8.0 * t;
    } else if (kind == "death") {
        // Dividing by n - 1 makes the last frame reach exactly 1, unlike the looping kinds.
        p.fall = static_cast<double>(frame) / (n - 1);
    }
    const double fx = FACE_X[dir], fy = FACE_Y[dir];
    // Facing e has y 0 and counts as front, so the face is still drawn in profile.
    const bool front = fy >= 0.0;
    const double feet_x = ox + FRAME_WIDTH / 2.0, feet_y = FRAME_HEIGHT - 10.0;
    // The fall squashes the figure towards its feet and leans it backwards.
    const double squash = 1.0 - 0.7 * p.fall, lean = -0.6 * p.fall * (fx >= 0 ? 1 : -1);
    // The drawing below uses coordinates relative to the feet, with y negative upwards, and these
    // helpers map them to the canvas. At full fall the squash is 0.3, so a point at y = -112 ends
    // up 33.6 pixels above the feet.
    auto screen_x = [&](double x, double y) { return feet_x + x + lean * y; };
    auto screen_y = [&](double y) { return feet_y + y * squash; };
    // The added term keeps small parts from vanishing when squashed: a vertical radius of 2 stays
    // 2 at any stage, while 16 shrinks to 6.2 at full fall.
    auto ellipse = [&](double x, double y, double rx, double ry, const Color& col) {
        c.fill_ellipse(screen_x(x, y), screen_y(y), rx, ry * squash + (1 - squash) * 2, col);
    };
    auto line = [&](double x0, double y0, double x1, double y1, double w, const Color& col) {
        c.stroke(screen_x(x0, y0), screen_y(y0), screen_x(x1, y1), screen_y(y1), w, col);
    };

    // Drawn straight on the canvas, so the shadow neither squashes nor leans, and first, so the
    // figure covers it.
    c.fill_ellipse(feet_x, feet_y, 24, 6, SHADOW);
    // Legs.
    line(-8, -40, -8 + p.stride * (1 - std::abs(fy) * 0.5), -2, 9, _outfit);
    // The swing is foreshortened as the figure turns towards or away from the viewer: a stride of
    // 10 shows as 10 facing e, 6.5 facing se and 5 facing s.
    line(8, -40, 8 - p.stride * (1 - std::abs(fy) * 0.5), -2, 9, _outfit);
    // Canvas y grows downwards, so lifting the body means subtracting. The legs above do not use
    // this value, which keeps them planted.
    const double b = -p.bob;
    // The arm away from the viewer goes behind the body.
    double shoulder_y = -82 + b;
    // Raising moves the hand from y -52 up to -104, pulls it in from 20 to 14 pixels off centre
    // and pushes it up to 10 towards the facing. The returned position is still in feet-relative
    // coordinates, ready for the prop and the glow.
    auto arm = [&](double side, double raise) {
        double sx = side * 17;
        double hx = side * (20 - 6 * raise) + fx * 10 * raise, hy = -52 + b - 52 * raise;
        line(sx, shoulder_y, hx, hy, 8, _outfit);
        ellipse(hx, hy, 5, 5, _skin);
        return std::pair{hx, hy};
    };
    double front_side = fx >= 0 ? 1.0 : -1.0;
    if (!front) arm(-front_side, p.raise_back);
    // Torso and belt.
    ellipse(0, -70 + b, 20, 30, _outfit);
    // Only the left corner goes through the mapping, since a rectangle cannot lean. The height has
    // a floor of 2, which takes over at full fall, where 6 * 0.3 is 1.8.
    c.fill_rect(screen_x(-19, -58 + b), screen_y(-58 + b), 38, std::max(2.0, 6 * squash), _accent);
    ellipse(fx * 6, -78 + b, 6, 6, _accent);  // the class badge on the chest
    // Head.
    double hx = fx * 4, hy = -112 + b;
    ellipse(hx, hy, 16, 16, _skin);
    // From the front the hair sits high and shifts away from the facing to leave the face free;
    // from behind it covers nearly the whole head. Under a hat no hair is drawn.
    if (!hat) {
        if (front)
            ellipse(hx - fx * 3, hy - 8, 17, 10, _hair);
        else
            ellipse(hx, hy - 2, 17, 15, _hair);
    } else {
        c.fill_rect(screen_x(hx - 20, hy - 12), screen_y(hy - 12), 40, 5, HAT);
        ellipse(hx, hy - 20, 12, 10, HAT);
    }
    // The eyes go out in the last two death frames, where fall is 0.8 and 1, the same frames in
    // which anchors() hides the accessories.
    if (front && p.fall < 0.8) {
        double ex = hx + fx * 7;
        // Facings se and s show two eyes; e has y 0 and shows one, in profile.
        if (fy > 0.1) {
            ellipse(ex - 6, hy + 1, 2, 2, EYES);
            ellipse(ex + 6, hy + 1, 2, 2, EYES);
        } else {
            ellipse(ex + 5, hy + 1, 2, 2, EYES);
        }
    }
    // Seen from the front, the second arm belongs over the torso, so it waits until here. The arm
    // on the facing side comes last in every view because the prop hangs on its hand.
    if (front) arm(-front_side, p.raise_back);
    auto [hand_x, hand_y] = arm(front_side, p.raise_front);
    // What the class holds, then the spell light.
    if (_prop == 0)
        line(hand_x, hand_y, hand_x + front_side * 10, hand_y - 26, 4, BLADE);
    else if (_prop == 1)
        line(hand_x, hand_y + 22, hand_x, hand_y - 34, 4, _hair);
    else
        ellipse(hand_x + front_side * 4, hand_y, 9, 12, _accent);
    // Only the cast kinds set a radius. Drawn last, the glow lies over the hand and the prop.
    if (p.orb > 0) ellipse(hand_x, hand_y - 10, p.orb, p.orb, _accent);
}

bool ClassArtWriter::write_png(const std::string& packaged, const PixelCanvas& canvas) {
    return write_packaged_png(_root, packaged, canvas, _written);
}

// Writes to a temporary file beside the target and renames it, so a failed write leaves an earlier
// target file in place. The path is recorded only after the rename succeeds.
bool ClassArtWriter::write_json(const std::string& packaged, const Variant& data) {
    fs::path path = _root / packaged;
    std::error_code ec;
    // The error code is not examined here; a folder that could not be made shows up when the
    // stream fails to open.
    fs::create_directories(path.parent_path(), ec);
    std::string tmp = path.string() + ".tmp";
    {
        // The enclosing block closes the stream before the rename touches the file.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << data.dump(1, '\t') << '\n';
        if (!out) {
            std::fprintf(stderr, "artgen : écriture de %s impossible\n", path.string().c_str());
            return false;
        }
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        std::fprintf(stderr, "artgen : écriture de %s impossible\n", path.string().c_str());
        return false;
    }
    _written.push_back(packaged);
    return true;
}

Variant ClassArtWriter::sprite_frames(bool hat) const {
    Variant animations = Variant::array();
    for (const std::string& kind : kinds()) {
        for (std::string_view dir : ClassTable::DIRECTIONS) {
            Variant frames = Variant::array();
            // Frames lie side by side in the sheet, so frame 3 is cut at [384, 0, 128, 160].
            for (int i = 0; i < frame_count(kind); ++i)
                frames.push_back({{"texture", "data://" + sheet_path(kind, dir, hat)},
                                  {"region", Variant::array({i * FRAME_WIDTH, 0, FRAME_WIDTH, FRAME_HEIGHT})}});
            // Names join kind and direction, as in "walk_se", the same keys that anchors() uses
            // for its tracks.
            animations.push_back({{"name", kind + "_" + std::string(dir)},
                                  {"fps", kind_fps(kind)},
                                  {"loop", kind == "idle" || kind == "walk"},
                                  {"frames", std::move(frames)}});
        }
    }
    return {{"animations", std::move(animations)}};
}

Variant ClassArtWriter::anchors() const {
    Variant tracks = Variant::object();
    for (const std::string& kind : kinds()) {
        for (size_t d = 0; d < ClassTable::DIRECTIONS.size(); ++d) {
            std::string dir(ClassTable::DIRECTIONS[d]);
            bool facing_away = FACE_Y[d] < 0;
            Variant hat = Variant::array(), cape = Variant::array(), shield = Variant::array();
            for (int i = 0; i < frame_count(kind); ++i) {
                // Same bob formulas as in paint_frame; if they drift apart, accessories slide
                // against the body.
                double bob = kind == "idle"   ? std::sin(2 * PI * i / frame_count(kind)) * 2.0
                             : kind == "walk" ? std::abs(std::sin(2 * PI * i / frame_count(kind))) * 4.0
                                              : 0.0;
                // The top of the head: its centre is 112 above the feet and its radius 16, hence
                // 128. For walk_se frame 1 this gives x = 66.8 and y = 22 - 3.46 = 18.54.
                double cx = FRAME_WIDTH / 2.0 + FACE_X[d] * 4, top = FRAME_HEIGHT - 10.0 - 128 - bob;
                // Hidden frames keep their entry, so each track still has one entry per frame.
                bool down = kind == "death" && i >= frame_count(kind) - 2;
                auto entry = [&](double x, double y, bool front) {
                    // An identity matrix followed by the offset: accessories are moved, not turned
                    // or scaled.
                    Variant e = {{"t", Variant::array({1.0, 0.0, 0.0, 1.0, x, y})}, {"dir", dir}, {"front", front}};
                    if (down) e["hidden"] = true;
                    return e;
                };
                hat.push_back(entry(cx, top, true));
                // 46 below the top of the head is the shoulder line. The cape lies over the body
                // only from behind, and the shield does the opposite.
                cape.push_back(entry(FRAME_WIDTH / 2.0, top + 46, facing_away));
                shield.push_back(entry(FRAME_WIDTH / 2.0 - 20, top + 80, !facing_away));
            }
            tracks[kind + "_" + dir] = {{"hat", hat}, {"cape", cape}, {"shield", shield}};
        }
    }
    return {{"tracks", std::move(tracks)}};
}

bool ClassArtWriter::write_accessory_visuals(const fs::path& out_root, std::vector<std::string>& written) {
    const Color felt{0.36, 0.22, 0.14, 1.0}, band{0.78, 0.62, 0.2, 1.0}, wool{0.42, 0.16, 0.2, 1.0},
        wood{0.55, 0.38, 0.2, 1.0}, rim{0.7, 0.72, 0.76, 1.0};
    // Results are gathered with &=, which still runs the call on its right, so one failure does
    // not stop the remaining files.
    bool ok = true;
    for (const AccessoryVisual& accessory : ACCESSORY_VISUALS) {
        const std::string folder = fs::path(std::string(accessory.record)).parent_path().string();
        Variant textures = Variant::object();
        Variant origin;
        for (size_t d = 0; d < ClassTable::DIRECTIONS.size(); ++d) {
            const double fx = FACE_X[d], fy = FACE_Y[d];
            const std::string dir(ClassTable::DIRECTIONS[d]);
            if (accessory.slot == "hat") {
                // Its origin is the middle of the brim, set on the top of the head.
                PixelCanvas c(48, 32);
                c.fill_rect(2, 22, 44, 6, felt);
                c.fill_ellipse(24 + fx * 2, 14, 13, 11, felt);
                c.fill_rect(11 + fx * 2, 18, 26, 4, band);
                // The origin is the same for all directions, so the record stores a single one for
                // the whole set.
                origin = Variant::array({24, 26});
                ok &= write_packaged_png(out_root, folder + "/" + dir + ".png", c, written);
            } else if (accessory.slot == "cape") {
                // Hung from the neck: seen from the back it covers the body, from the front it peeks out.
                PixelCanvas c(56, 72);
                // Half the width at the hem: 26 from behind, 22 facing s, 16.4 facing se and 14
                // facing e.
                const double width = fy < 0 ? 26 : 22 - 8 * std::abs(fx);
                // One row at a time, widening from 60% at the neck to about 99% at the hem; seen
                // from behind, the half width grows from 15.6 to 25.8.
                for (int row = 0; row < 66; ++row)
                    c.fill_rect(28 - width * (0.6 + 0.4 * row / 66.0), 4 + row, 2 * width * (0.6 + 0.4 * row / 66.0), 1,
                                wool);
                origin = Variant::array({28, 4});
                ok &= write_packaged_png(out_root, folder + "/" + dir + ".png", c, written);
            } else {
                PixelCanvas c(36, 44);
                // Turning sideways narrows the shield, by half as much when facing away: 16 for s
                // and n, 11.8 for se, 13.9 for ne, 10 for e.
                const double rx = 16 - 6 * std::abs(fx) * (fy >= 0 ? 1 : 0.5);
                c.fill_ellipse(18, 22, rx + 2, 20, rim);
                c.fill_ellipse(18, 22, rx, 18, wood);
                c.fill_ellipse(18, 22, 4, 4, rim);
                origin = Variant::array({18, 22});
                ok &= write_packaged_png(out_root, folder + "/" + dir + ".png", c, written);
            }
            textures[dir] = folder + "/" + dir + ".png";
        }
        const fs::path record = out_root / std::string(accessory.record);
        std::error_code ec;
        fs::create_directories(record.parent_path(), ec);
        std::ofstream out(record, std::ios::binary | std::ios::trunc);
        out << Variant{{"textures", textures}, {"origin", origin}}.dump(1, '\t') << '\n';
        // A failed record is reported and left out of the written list, and the next accessory is
        // still attempted.
        if (!out) {
            std::fprintf(stderr, "artgen : écriture de %s impossible\n", record.string().c_str());
            ok = false;
            continue;
        }
        written.emplace_back(accessory.record);
    }
    return ok;
}

bool ClassArtWriter::write_all() {
    Variant visuals = ClassTable::get_class_visuals(_class_id, _gender);
    bool ok = true;
    // An empty path in the table means the class has no hat variant.
    bool with_hat = !visuals["sprite_frames_hat"].get<std::string>().empty();
    for (bool hat : {false, true}) {
        if (hat && !with_hat) continue;
        for (const std::string& kind : kinds()) {
            for (size_t d = 0; d < ClassTable::DIRECTIONS.size(); ++d) {
                int n = frame_count(kind);
                PixelCanvas sheet(FRAME_WIDTH * n, FRAME_HEIGHT);
                for (int i = 0; i < n; ++i) paint_frame(sheet, i * FRAME_WIDTH, kind, d, i, hat);
                ok &= write_png(sheet_path(kind, ClassTable::DIRECTIONS[d], hat), sheet);
            }
        }
        ok &= write_json(strip_prefix(visuals[hat ? "sprite_frames_hat" : "sprite_frames"].get<std::string>()),
                         sprite_frames(hat));
    }
    PixelCanvas still(FRAME_WIDTH, FRAME_HEIGHT);
    // Direction 1 is se, and idle frame 0 has no bob, so this matches the first cell of the
    // bare-headed idle_se sheet.
    paint_frame(still, 0, "idle", 1, 0, false);
    ok &= write_png(strip_prefix(visuals["idle_se_texture"].get<std::string>()), still);
    ok &= write_json(strip_prefix(visuals["accessory_anchors"].get<std::string>()), anchors());
    return ok;
}

}  // namespace velmora::tools
