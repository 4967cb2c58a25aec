/*
 * Paints an icon and a four-frame effect for each spell the catalog reads, and writes them under
 * the output root. Both pictures start from one hue computed from the spell's hashes, so they
 * match in colour. Delivery mode, spell type and area shape then pick the shapes by string
 * comparison, with a fallback for values not listed. A failed write lowers the result but does not
 * stop the remaining pictures.
 */
#include "tools/artgen/spell_art_writer.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>

namespace velmora::tools {

using engine::Color;

namespace {

constexpr Color OUTLINE{0.08, 0.06, 0.05, 1};
constexpr Color CLEAR{0, 0, 0, 0};

// The class's hue moved a little per spell.
double hue_of(const SpellEntry& spell) {
    // The first term is the class hue in whole degrees, the second shifts it from -0.06 to just
    // under +0.06 of a turn. With group_hash 725 and hash 0 the result is 5/360 - 0.06, about
    // -0.046; a negative hue is fine because hsv_color takes any real number of turns.
    return (spell.group_hash % 360) / 360.0 + ((spell.hash % 64) / 64.0 - 0.5) * 0.12;
}

// The coordinates are fixed for a 32 px canvas centred on (16, 16) and do not follow ICON_SIZE. A
// type that matches no branch gets the blade.
void type_glyph(PixelCanvas& c, const std::string& type, const Color& ink) {
    if (type == "HEAL") {
        c.fill_rect(14, 8, 4, 16, ink);
        c.fill_rect(8, 14, 16, 4, ink);
    } else if (type == "BUFF") {
        c.stroke(16, 24, 16, 9, 3, ink);
        c.stroke(16, 8, 10, 14, 3, ink);
        c.stroke(16, 8, 22, 14, 3, ink);
    } else if (type == "DEBUFF") {
        c.stroke(16, 8, 16, 23, 3, ink);
        c.stroke(16, 24, 10, 18, 3, ink);
        c.stroke(16, 24, 22, 18, 3, ink);
    } else if (type == "DISPLACEMENT") {
        c.stroke(8, 22, 16, 10, 3, ink);
        c.stroke(16, 10, 24, 22, 3, ink);
        c.fill_ellipse(16, 24, 3, 2, ink);
    } else if (type == "CHARGE") {
        c.stroke(7, 16, 24, 16, 3, ink);
        c.stroke(24, 16, 18, 10, 3, ink);
        c.stroke(24, 16, 18, 22, 3, ink);
    } else if (type == "SUMMON") {
        c.fill_ellipse(16, 12, 4, 4, ink);
        c.fill_ellipse(16, 22, 7, 4, ink);
    } else {  // damage: a blade
        c.stroke(9, 23, 23, 9, 3, ink);
        c.stroke(8, 18, 14, 24, 2.5, ink);
    }
}

}  // namespace

bool SpellArtWriter::write_all() {
    bool ok = true;
    for (const SpellEntry& spell : SpellCatalog::read(_spells_dir)) {
        // &= evaluates its right side even when ok is already false, so a failed icon does not
        // keep the effect from being written.
        ok &= write_icon(spell);
        ok &= write_effect(spell);
    }
    return ok;
}

bool SpellArtWriter::write_icon(const SpellEntry& spell) {
    const double hue = hue_of(spell);
    PixelCanvas c(ICON_SIZE, ICON_SIZE);
    c.fill_rect(0, 0, ICON_SIZE, ICON_SIZE, OUTLINE);
    c.fill_rect(2, 2, ICON_SIZE - 4, ICON_SIZE - 4, hsv_color(hue, 0.6, 0.45));
    c.fill_ellipse(16, 16, 12, 12, hsv_color(hue, 0.55, 0.8));
    // The rim tells the delivery mode at a glance.
    const Color rim = spell.delivery_mode == "PROJECTILE" ? Color{0.95, 0.85, 0.3, 1}
                      : spell.delivery_mode == "TRAP"     ? Color{0.7, 0.35, 0.9, 1}
                      : spell.delivery_mode == "AURA"     ? Color{0.95, 0.75, 0.2, 1}
                                                          : hsv_color(hue, 0.3, 1.0);
    // Drawn after the disc of the same radius so that it covers the disc's edge: later shapes
    // replace the pixels of earlier ones.
    c.stroke_ring(16, 16, 12, 1.5, rim);
    type_glyph(c, spell.spell_type, Color{1, 0.97, 0.9, 1});
    return write_packaged_png(_root, spell.asset_path(ICON_FOLDER, ".png"), c, _written);
}

bool SpellArtWriter::write_effect(const SpellEntry& spell) {
    const double hue = hue_of(spell);
    const Color core = hsv_color(hue, 0.35, 1.0);
    const Color glow = hsv_color(hue + 0.04, 0.7, 0.9);
    nlohmann::json frames = nlohmann::json::array();
    bool ok = true;
    for (int f = 0; f < FRAMES; ++f) {
        // Runs 0.25, 0.5, 0.75, 1, so the growing shapes already have some size in the first
        // frame.
        const double k = (f + 1.0) / FRAMES;  // the animation's progress
        const double mid = FRAME_SIZE / 2.0;
        PixelCanvas c(FRAME_SIZE, FRAME_SIZE);
        if (spell.delivery_mode == "PROJECTILE") {
            // A bolt flying east, its tail flickering.
            c.fill_ellipse(mid - 8, mid, 14 - 2 * (f % 2), 5, glow);
            c.fill_ellipse(mid + 6, mid, 9, 6, glow);
            c.fill_ellipse(mid + 7, mid, 5, 3.5, core);
        } else if (spell.delivery_mode == "TRAP") {
            c.stroke_ring(mid, mid, 20, 2, glow);
            for (int s = 0; s < 3; ++s) {
                // Three spokes 120 degrees apart, turned 0.3 radians further with each frame.
                const double a = s * 2.0 * std::numbers::pi / 3.0 + f * 0.3;
                c.stroke(mid + 8 * std::cos(a), mid + 8 * std::sin(a), mid + 18 * std::cos(a), mid + 18 * std::sin(a),
                         2, core);
            }
        } else if (spell.delivery_mode == "AURA") {
            c.stroke_ring(mid, mid, 24 + 2 * (f % 2), 3, glow);
            c.stroke_ring(mid, mid, 16, 1.5, core);
        } else if (spell.aoe_shape == "LINE" || spell.aoe_shape == "CONE") {
            // Drawn along +x from the caster; the effect turns toward the aim.
            const double reach = 10 + 50 * k;
            c.stroke(4, mid, reach, mid, 6 + 6 * k, glow);
            c.stroke(4, mid, reach, mid, 3, core);
        } else if (spell.aoe_shape == "CROSS") {
            c.stroke(mid - 28 * k, mid, mid + 28 * k, mid, 6, glow);
            c.stroke(mid, mid - 28 * k, mid, mid + 28 * k, 6, glow);
            c.fill_ellipse(mid, mid, 5, 5, core);
        } else {
            // A burst that opens and fades into its ring.
            c.stroke_ring(mid, mid, 6 + 22 * k, 3 - k, glow);
            // The ring's radius grows 11.5, 17, 22.5, 28; the core has radius 10, then 6, and
            // stops there, since at f = 3 the formula would go negative.
            if (f < 2) c.fill_ellipse(mid, mid, 10 - 4 * f, 10 - 4 * f, core);
        }
        const std::string frame_path = spell.asset_path(EFFECT_FOLDER, "_" + std::to_string(f) + ".png");
        ok &= write_packaged_png(_root, frame_path, c, _written);
        // The reference reuses the path the frame was written to, so the set and the files agree
        // on names.
        frames.push_back({{"texture", "data://" + frame_path}});
    }
    // The three lasting delivery modes loop; the other effects play once, 0.4 seconds for four
    // frames at 10 fps.
    const nlohmann::json set = {{"animations", nlohmann::json::array({{{"name", "default"},
                                                                       {"fps", 10},
                                                                       {"loop", spell.delivery_mode == "PROJECTILE" ||
                                                                                    spell.delivery_mode == "AURA" ||
                                                                                    spell.delivery_mode == "TRAP"},
                                                                       {"frames", frames}}})}};
    const std::string packaged = spell.asset_path(EFFECT_FOLDER, ".json");
    // The write stands before && so that the set is still attempted when a frame has failed.
    return write_packaged_json(_root, packaged, set, _written) && ok;
}

}  // namespace velmora::tools
