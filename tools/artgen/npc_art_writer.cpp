/*
 * Draws one standing figure for each name in NpcClasses::CLASS_NAMES and saves it as a PNG.
 * write_all walks the names, figure looks up the colours in LOOKS and paints the same body for
 * each, and write_packaged_png saves it and records its path. Only the colours differ between
 * figures.
 */
#include "tools/artgen/npc_art_writer.hpp"

#include <array>

#include "game/hud/npc_classes.hpp"

namespace velmora::tools {

using engine::Color;

namespace {

// The name is the lookup key and must match the one in CLASS_NAMES exactly.
struct Look {
    std::string_view class_name;
    Color robe;
    Color hat;
    Color sign;  // the small thing held in front: a flask, a coin, a book...
};

// clang-format off
constexpr std::array<Look, 14> LOOKS = {{
    {"Alchimiste",     {0.25, 0.55, 0.30, 1}, {0.15, 0.35, 0.20, 1}, {0.85, 0.20, 0.25, 1}},
    {"Banquiere",      {0.55, 0.45, 0.20, 1}, {0.35, 0.28, 0.12, 1}, {0.95, 0.80, 0.25, 1}},
    {"Bibliothecaire", {0.35, 0.25, 0.50, 1}, {0.22, 0.15, 0.32, 1}, {0.75, 0.60, 0.45, 1}},
    {"Bijoutiere",     {0.70, 0.30, 0.55, 1}, {0.45, 0.18, 0.35, 1}, {0.40, 0.85, 0.95, 1}},
    {"Coloriste",      {0.85, 0.50, 0.20, 1}, {0.20, 0.45, 0.80, 1}, {0.90, 0.25, 0.60, 1}},
    {"Forgeron",       {0.40, 0.40, 0.42, 1}, {0.25, 0.18, 0.12, 1}, {0.60, 0.62, 0.66, 1}},
    {"HotelDeVente",   {0.60, 0.15, 0.15, 1}, {0.38, 0.08, 0.08, 1}, {0.95, 0.85, 0.55, 1}},
    {"Mystique",       {0.20, 0.20, 0.45, 1}, {0.45, 0.30, 0.75, 1}, {0.75, 0.55, 0.95, 1}},
    {"Vendeuse",       {0.30, 0.55, 0.70, 1}, {0.85, 0.75, 0.45, 1}, {0.60, 0.42, 0.25, 1}},
    {"ConteurForet",   {0.30, 0.40, 0.20, 1}, {0.45, 0.30, 0.15, 1}, {0.95, 0.75, 0.20, 1}},
    {"Orsinel",        {0.28, 0.32, 0.40, 1}, {0.16, 0.18, 0.24, 1}, {0.90, 0.72, 0.30, 1}},
    {"Ladder",         {0.45, 0.30, 0.15, 1}, {0.30, 0.18, 0.08, 1}, {0.96, 0.80, 0.38, 1}},
    {"PasseurDonjon",  {0.22, 0.36, 0.30, 1}, {0.12, 0.22, 0.18, 1}, {0.55, 0.85, 0.70, 1}},
    {"ArenaNpc",       {0.62, 0.20, 0.12, 1}, {0.78, 0.62, 0.20, 1}, {0.80, 0.82, 0.86, 1}},
}};
// clang-format on

const Look& look_of(std::string_view class_name) {
    for (const Look& look : LOOKS)
        if (look.class_name == class_name) return look;
    // A name without a row takes the first row's colours, so a newly added class still gets a
    // picture, but looks like that one until it has a row here.
    return LOOKS[0];
}

}  // namespace

// Paints from back to front: each call overwrites the pixels beneath it, so the order of the lines
// decides what shows. It touches no file.
PixelCanvas NpcArtWriter::figure(std::string_view class_name) {
    const Look& look = look_of(class_name);
    const Color skin{0.93, 0.78, 0.62, 1};
    const Color outline{0.12, 0.10, 0.09, 1};
    PixelCanvas c(WIDTH, HEIGHT);
    c.fill_ellipse(16, 46, 10, 2, {0, 0, 0, 0.35});  // shadow at the feet
    // Outlines come from painting a dark shape and then a smaller one over it: 18 by 25 here, then
    // 16 by 23 starting one pixel further in, leaves a one-pixel border.
    c.fill_rect(7, 20, 18, 25, outline);             // robe, outlined
    c.fill_rect(8, 21, 16, 23, look.robe);
    c.fill_rect(8, 30, 16, 2, look.hat);    // belt
    c.fill_ellipse(16, 14, 7, 7, outline);  // head
    c.fill_ellipse(16, 14, 6, 6, skin);
    c.fill_rect(12, 13, 2, 2, outline);  // eyes
    c.fill_rect(18, 13, 2, 2, outline);
    // The hat follows the head because it hides its top. It ends at row 9, clear of the eyes on
    // rows 13 and 14, and its brim is two pixels wider than the crown on each side.
    c.fill_rect(8, 4, 16, 5, look.hat);  // hat
    c.fill_rect(6, 8, 20, 2, look.hat);
    // Comes after the robe and belt, since it lies over both.
    c.fill_ellipse(16, 35, 4, 4, outline);  // the sign of its trade
    c.fill_ellipse(16, 35, 3, 3, look.sign);
    return c;
}

bool NpcArtWriter::write_all() {
    bool ok = true;
    for (std::string_view name : game::NpcClasses::CLASS_NAMES) {
        // Folder and name are joined with nothing between them, so the folder constant must
        // already end with its separator.
        const std::string packaged = std::string(game::NpcClasses::FIGURE_FOLDER) + std::string(name) + ".png";
        ok &= write_packaged_png(_root, packaged, figure(name), _written);
    }
    return ok;
}

}  // namespace velmora::tools
