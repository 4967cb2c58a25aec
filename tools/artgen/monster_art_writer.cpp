/*
 * Reads a table of families and draws sprite sheets for each member, then a JSON file that tells
 * how to cut and play them. write_all settles each member's colour and passes it to write_member,
 * which lays out one sheet per animation and facing, calls paint for each frame, and records the
 * matching regions as it goes. KINDS and the DIR arrays drive both the pictures and the JSON, so
 * the two stay in step.
 */
#include "tools/artgen/monster_art_writer.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace velmora::tools {

namespace fs = std::filesystem;
using engine::Color;
using engine::Variant;

namespace {

// One row per animation. The frame count sets both the width of the sheet and the number of
// regions listed for it.
struct Kind {
    const char* name;
    int frames;
    int fps;
    bool loop;
};
constexpr Kind KINDS[] = {{"idle", 2, 3, true},
                          {"walk", 4, 8, true},
                          {"cast", 3, 10, false},
                          {"attack", 3, 12, false},
                          {"death", 4, 8, false}};
// Drawn facings and their direction vectors (screen y down).
constexpr const char* DIRS[] = {"e", "se", "s", "ne", "n"};
// Indexed like DIRS, so the three arrays must keep the same order and length. The diagonals use
// 0.7 to give them nearly the same length as the straight directions.
constexpr double DIR_X[] = {1.0, 0.7, 0.0, 0.7, 0.0};
constexpr double DIR_Y[] = {0.0, 0.7, 1.0, -0.7, -1.0};

// A factor above 1 lightens. The result may then exceed 1, which PixelCanvas::pack clamps. Alpha
// is forced to opaque.
Color shade(const Color& c, double f) { return {c.r * f, c.g * f, c.b * f, 1.0}; }

}  // namespace

MonsterArtWriter::MonsterArtWriter(fs::path bestiary, fs::path out_root)
    : _table(std::move(bestiary)), _root(std::move(out_root)) {}

// Draws one frame into the cell whose left edge is ox. The pose comes first, as shifts of the
// centre and radii, and the parts are then painted back to front from those values.
void MonsterArtWriter::paint(PixelCanvas& c, int ox, const std::string& kind, int dir, int frame, const Color& colour,
                             bool boss) const {
    const double scale = boss ? 1.0 : 0.75;
    double cx = ox + FRAME_SIZE / 2.0, cy = FRAME_SIZE * 0.62;
    double rx = 20 * scale, ry = 16 * scale;
    // y points down, so even frames lift the body by 2 pixels and odd ones lower it by 1.
    if (kind == "walk") cy += (frame % 2 == 0 ? -2 : 1);
    if (kind == "attack" || kind == "cast") {
        // The body leans further towards its facing with each frame: 0, 3, then 6 pixels when
        // facing east.
        cx += DIR_X[dir] * 3 * frame;
        cy += DIR_Y[dir] * 3 * frame;
    }
    if (kind == "death") {
        // The body flattens as it sinks: on frame 3 a boss's vertical radius goes from 16 to 6.4
        // and its centre drops 9 pixels.
        ry *= 1.0 - 0.2 * frame;
        cy += 3.0 * frame;
    }
    // The shadow is placed from the cell, not from cx and cy, so it stays on the ground while the
    // body moves. It goes first so that the body covers it.
    c.fill_ellipse(ox + FRAME_SIZE / 2.0, FRAME_SIZE * 0.85, rx * 0.9, 4, {0, 0, 0, 0.35});
    c.fill_ellipse(cx, cy, rx, ry, colour);
    c.fill_ellipse(cx, cy - ry * 0.9, rx * 0.6, ry * 0.6, shade(colour, 1.15));
    // The last two death frames end here, without an eye.
    if (kind == "death" && frame >= 2) return;
    // The eye looks where the monster faces; from behind (north) none shows.
    if (DIR_Y[dir] > -0.9)
        c.fill_ellipse(cx + DIR_X[dir] * rx * 0.45, cy - ry * 1.0 + DIR_Y[dir] * 2, 2.5, 2.5, {1, 1, 1, 1});
    if (kind == "cast") c.fill_ellipse(cx, cy - ry * 2.0, 3 + frame, 3 + frame, {1.0, 0.9, 0.4, 1});
    if (kind == "attack")
        c.stroke(cx, cy, cx + DIR_X[dir] * (rx + 6 * frame), cy + DIR_Y[dir] * (ry + 6 * frame), 3, shade(colour, 0.6));
}

// Returns false if any file failed, yet still tries all the others.
bool MonsterArtWriter::write_member(const std::string& id, const Color& colour, bool boss) {
    bool ok = true;
    Variant animations = Variant::array();
    for (const Kind& kind : KINDS) {
        for (int d = 0; d < 5; ++d) {
            const std::string sheet = "Art/monstre/" + id + "/" + kind.name + "_" + DIRS[d] + ".png";
            PixelCanvas canvas(FRAME_SIZE * kind.frames, FRAME_SIZE);
            Variant frames = Variant::array();
            for (int f = 0; f < kind.frames; ++f) {
                // The same offset is used to paint and to cut: frame 2 is drawn from x = 128 and
                // its region is 128, 0, 64, 64.
                paint(canvas, f * FRAME_SIZE, kind.name, d, f, colour, boss);
                frames.push_back({{"texture", "data://" + sheet},
                                  {"region", Variant::array({f * FRAME_SIZE, 0, FRAME_SIZE, FRAME_SIZE})}});
            }
            ok &= write_packaged_png(_root, sheet, canvas, _written);
            animations.push_back({{"name", std::string(kind.name) + "_" + DIRS[d]},
                                  {"fps", kind.fps},
                                  {"loop", kind.loop},
                                  {"frames", std::move(frames)}});
        }
    }
    const std::string frames_path = "Art/monstre/" + id + "/frames.json";
    // The JSON call stands left of && so that it runs even when a sheet has failed.
    return write_packaged_json(_root, frames_path, Variant{{"animations", std::move(animations)}}, _written) && ok;
}

bool MonsterArtWriter::write_all() {
    std::ifstream in(_table);
    // Exceptions are turned off for parsing, so a missing or malformed file gives a discarded
    // value, caught just below.
    const Variant table = Variant::parse(in, nullptr, false);
    if (table.is_discarded() || !table.contains("families")) {
        std::fprintf(stderr, "artgen : table des espèces illisible (%s)\n", _table.string().c_str());
        return false;
    }
    bool ok = true;
    for (const auto& [family, info] : table["families"].items()) {
        // Grey stays in use when the family's colour is not an array of three.
        Color colour{0.6, 0.6, 0.6, 1.0};
        if (const auto& c = info["colour"]; c.is_array() && c.size() == 3)
            colour = {c[0].get<double>(), c[1].get<double>(), c[2].get<double>(), 1.0};
        for (const auto& member : info["members"]) {
            // A member may wear its own colour, so that the species of one family stay apart.
            Color own = colour;
            if (const auto& c = member.value("colour", Variant()); c.is_array() && c.size() == 3)
                own = {c[0].get<double>(), c[1].get<double>(), c[2].get<double>(), 1.0};
            // A boss is darkened after its colour is chosen, so the factor applies to its own
            // colour as well as to the family's.
            ok &= write_member(member["id"].get<std::string>(), member.value("boss", false) ? shade(own, 0.8) : own,
                               member.value("boss", false));
        }
    }
    return ok;
}

}  // namespace velmora::tools
