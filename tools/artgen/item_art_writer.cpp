/*
 * Draws an icon for each item file under the data folder's Items and for each entry of the
 * passives table. write_all collects and filters the input, and write_item and write_passive turn
 * one JSON object into one picture. Shape comes from the item's kind or the passive's statistic,
 * and hue from a hash of its path or id, so no colour has to be stored in the data. Input that
 * cannot be parsed or is of another type is passed over without failing the run; only a failed
 * write does that.
 */
#include "tools/artgen/item_art_writer.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>

namespace velmora::tools {

using engine::Color;
using nlohmann::json;

namespace {

constexpr Color OUTLINE{0.08, 0.06, 0.05, 1};
constexpr Color BACKDROP{0.16, 0.14, 0.13, 1};

// Scales the colour channels and leaves alpha alone; a factor below 1 darkens.
Color darker(const Color& c, double f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// Maps a key to one of 360 hues from 0 up to just under 1: a hash of 725 gives 5 / 360 = 0.014.
// Different keys may share a hue.
double hue_of(const std::string& key) { return static_cast<double>(std::hash<std::string>{}(key) % 360) / 360.0; }

// A missing key, a null, a string or a fraction reads as 0. For the callers that means category 0
// (equipment), slot 0 (the plain bundle) or level 0 (no pips).
int integer(const json& item, const char* key) {
    auto it = item.find(key);
    return it != item.end() && it->is_number_integer() ? it->get<int>() : 0;
}

// The silhouette of an item's kind, in `body` with `accent` details.
void draw_kind(PixelCanvas& c, int category, int slot, bool gem, const Color& body, const Color& accent) {
    // Checked before category and slot, so a gem looks like a gem whatever those say.
    if (gem) {
        c.fill_ellipse(16, 17, 10, 10, OUTLINE);
        c.fill_ellipse(16, 17, 8, 8, body);
        c.fill_ellipse(13, 14, 3, 2, accent);
        return;
    }
    if (category == 1) {  // potion: a round flask with a cork
        c.fill_rect(13, 5, 6, 6, OUTLINE);
        c.fill_rect(14, 4, 4, 3, darker(accent, 0.6));
        c.fill_ellipse(16, 20, 9, 9, OUTLINE);
        c.fill_ellipse(16, 20, 7, 7, body);
        c.fill_ellipse(13, 17, 2, 2, accent);
        return;
    }
    if (category != 0) {  // resources: a little heap of powder
        c.fill_ellipse(16, 22, 11, 6, OUTLINE);
        c.fill_ellipse(16, 21, 9, 5, body);
        c.fill_ellipse(12, 19, 2, 1.5, accent);
        c.fill_ellipse(19, 18, 2, 1.5, accent);
        return;
    }
    // Only category 0 gets here. Most shapes are painted in OUTLINE first and then about a pixel
    // smaller in the body colour, so the order of the calls makes the border.
    switch (slot) {
        case 1:  // ovaline: an egg-shaped charm
            c.fill_ellipse(16, 17, 8, 11, OUTLINE);
            c.fill_ellipse(16, 17, 6, 9, body);
            c.stroke(16, 9, 16, 25, 1.5, accent);
            break;
        case 2:  // ring
            c.stroke_ring(16, 19, 7, 3, body);
            c.fill_ellipse(16, 10, 4, 4, OUTLINE);
            c.fill_ellipse(16, 10, 3, 3, accent);
            break;
        case 3:  // shield
            c.fill_rect(8, 6, 16, 12, OUTLINE);
            c.fill_ellipse(16, 18, 8, 10, OUTLINE);
            c.fill_rect(9, 7, 14, 11, body);
            c.fill_ellipse(16, 18, 7, 9, body);
            c.stroke(16, 8, 16, 26, 2, accent);
            break;
        case 4:  // weapon: a blade and its guard
            c.stroke(9, 24, 23, 8, 4, OUTLINE);
            c.stroke(9, 24, 23, 8, 2, body);
            c.stroke(8, 18, 14, 24, 3, accent);
            break;
        case 5:  // hat: a brim and a crown
            c.fill_ellipse(16, 22, 13, 4, OUTLINE);
            c.fill_ellipse(16, 22, 12, 3, body);
            c.fill_rect(10, 9, 12, 12, OUTLINE);
            c.fill_rect(11, 10, 10, 11, body);
            c.fill_rect(11, 17, 10, 2, accent);
            break;
        case 6:  // cape
            c.fill_rect(9, 6, 14, 3, accent);
            c.stroke(11, 8, 7, 26, 3, OUTLINE);
            c.stroke(21, 8, 25, 26, 3, OUTLINE);
            c.fill_rect(10, 8, 12, 18, body);
            c.fill_rect(7, 22, 18, 4, body);
            break;
        case 7:  // amulet: a chain and its stone
            c.stroke(8, 6, 16, 17, 1.5, accent);
            c.stroke(24, 6, 16, 17, 1.5, accent);
            c.fill_ellipse(16, 21, 6, 6, OUTLINE);
            c.fill_ellipse(16, 21, 4.5, 4.5, body);
            break;
        case 8:  // belt
            c.fill_rect(4, 13, 24, 7, OUTLINE);
            c.fill_rect(5, 14, 22, 5, body);
            c.fill_rect(13, 12, 6, 9, accent);
            break;
        case 9:  // boots
            c.fill_rect(8, 7, 7, 16, OUTLINE);
            c.fill_rect(8, 20, 14, 6, OUTLINE);
            c.fill_rect(9, 8, 5, 15, body);
            c.fill_rect(9, 21, 12, 4, body);
            c.fill_rect(9, 11, 5, 2, accent);
            break;
        case 10:  // pet: a paw
            c.fill_ellipse(16, 21, 6, 5, OUTLINE);
            c.fill_ellipse(16, 21, 5, 4, body);
            for (double x : {9.0, 14.0, 18.0, 23.0}) {
                // The two outer toes sit 3 pixels lower than the inner ones. Comparing doubles for
                // equality works because x is one of the literals in the list.
                c.fill_ellipse(x, x == 9.0 || x == 23.0 ? 14 : 11, 2.5, 3, OUTLINE);
                c.fill_ellipse(x, x == 9.0 || x == 23.0 ? 14 : 11, 1.6, 2, accent);
            }
            break;
        default:  // a plain bundle
            c.fill_rect(8, 10, 16, 14, OUTLINE);
            c.fill_rect(9, 11, 14, 12, body);
            c.stroke(9, 11, 23, 23, 1.5, accent);
    }
}

// A glyph per family of statistic, so passives of one kind look alike.
void stat_glyph(PixelCanvas& c, const std::string& stat, const Color& ink) {
    // Matches anywhere in the name, and the first matching branch wins: a name holding both "heal"
    // and "mana" gets the cross, not the drop.
    auto has = [&](const char* word) { return stat.find(word) != std::string::npos; };
    if (has("vitality") || has("heal")) {
        c.fill_rect(14, 9, 4, 14, ink);
        c.fill_rect(9, 14, 14, 4, ink);
    } else if (has("mana")) {
        c.fill_ellipse(16, 19, 5, 5, ink);
        c.stroke(16, 8, 12, 17, 2.5, ink);
        c.stroke(16, 8, 20, 17, 2.5, ink);
    } else if (has("armor") || has("resist")) {
        c.fill_rect(11, 9, 10, 8, ink);
        c.fill_ellipse(16, 17, 5, 7, ink);
    } else if (has("speed") || has("movement")) {
        c.stroke(9, 11, 22, 16, 2.5, ink);
        c.stroke(9, 21, 22, 16, 2.5, ink);
    } else if (has("crit")) {
        c.stroke(16, 8, 16, 24, 2, ink);
        c.stroke(8, 16, 24, 16, 2, ink);
        c.stroke(10, 10, 22, 22, 2, ink);
        c.stroke(22, 10, 10, 22, 2, ink);
    } else {  // damage and the rest: a blade
        // A passive without statistics arrives with an empty name and also ends here.
        c.stroke(10, 22, 22, 10, 3, ink);
        c.stroke(9, 17, 15, 23, 2.5, ink);
    }
}

}  // namespace

bool ItemArtWriter::write_all() {
    namespace fs = std::filesystem;
    bool ok = true;
    std::error_code ec;
    std::vector<fs::path> files;
    // With the error code, a missing Items folder yields no entries instead of throwing.
    for (const auto& entry : fs::recursive_directory_iterator(_data / "Items", ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    // The same order on every machine, whatever the file system's.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::ifstream in(file);
        // Exceptions are turned off, so broken JSON gives a discarded value, which is not an
        // object and is skipped by the next test.
        const json item = json::parse(in, nullptr, false);
        if (!item.is_object() || item.value("resource_type", std::string()) != "ItemData") continue;
        std::string path = fs::relative(file, _data).generic_string();
        // Drops the extension: "Items/hats/a.json" becomes "Items/hats/a", which serves both as
        // the hue key and as the icon's path below ITEM_FOLDER.
        path.resize(path.size() - file.extension().string().size());
        ok &= write_item(path, item);
    }
    std::ifstream passives_in(_data / "Resources/passifs.json");
    // A missing or broken table also parses to a discarded value, so no passive icons are drawn
    // and the result stays as it was.
    const json table = json::parse(passives_in, nullptr, false);
    if (table.is_object() && table.contains("passives") && table["passives"].is_array())
        for (const json& passive : table["passives"]) ok &= write_passive(passive);
    return ok;
}

bool ItemArtWriter::write_item(const std::string& template_path, const json& item) {
    PixelCanvas c(ICON_SIZE, ICON_SIZE);
    const int level = integer(item, "level_required");
    // Higher level bands are deeper in colour; each item keeps a hue of its own.
    const double value = std::clamp(0.95 - level / 200.0, 0.5, 0.95);
    const Color body = hsv_color(hue_of(template_path), 0.55, value);
    // Half a turn round the colour wheel from the body's hue, so details stand out. The sum can
    // pass 1 and is handed to hsv_color as it is.
    const Color accent = hsv_color(hue_of(template_path) + 0.5, 0.35, 1.0);
    // The key may be present but null, so only a string marks a gem.
    const bool gem = item.contains("gem_type") && item["gem_type"].is_string();
    draw_kind(c, integer(item, "category"), integer(item, "equip_slot"), gem, body, accent);
    // Equipment tells its band of ten levels by pips along the bottom edge, so two pieces of
    // one kind read apart at a glance whatever their hues.
    if (integer(item, "category") == 0 && !gem && level > 0) {
        // Levels 1 to 9 give one pip, 10 gives two, 37 gives four, and from 90 on the count stays
        // at ten. The tenth starts at x = 29.
        const int pips = std::clamp(level / 10 + 1, 1, 10);
        for (int i = 0; i < pips; ++i) {
            // Each pip is a dark 2 by 2 square whose upper row is then repainted in the accent,
            // leaving a dark lower edge.
            c.fill_rect(2 + i * 3, 28, 2, 2, OUTLINE);
            c.fill_rect(2 + i * 3, 28, 2, 1, accent);
        }
    }
    return write_packaged_png(_root, std::string(ITEM_FOLDER) + "/" + template_path + ".png", c, _written);
}

bool ItemArtWriter::write_passive(const json& passive) {
    // An entry without a string id has no file name to go to; returning true skips it without
    // marking the run as failed.
    if (!passive.is_object() || !passive.contains("id") || !passive["id"].is_string()) return true;
    const std::string id = passive["id"].get<std::string>();
    std::string stat;
    // Only the first statistic picks the glyph. This json type keeps its keys sorted, so that is
    // the first by name, not the first in the file.
    if (passive.contains("stats") && passive["stats"].is_object() && !passive["stats"].empty())
        stat = passive["stats"].begin().key();
    PixelCanvas c(ICON_SIZE, ICON_SIZE);
    // Three discs on one centre leave a dark rim 2 pixels wide and a coloured ring 3 wide around
    // the backdrop.
    c.fill_ellipse(16, 16, 15, 15, OUTLINE);
    c.fill_ellipse(16, 16, 13, 13, hsv_color(hue_of(id), 0.5, 0.55));
    c.fill_ellipse(16, 16, 10, 10, BACKDROP);
    // Same hue as the ring, but paler and at full brightness, so the glyph stands out from the
    // dark backdrop.
    stat_glyph(c, stat, hsv_color(hue_of(id), 0.25, 1.0));
    return write_packaged_png(_root, std::string(PASSIVE_FOLDER) + "/" + id + ".png", c, _written);
}

}  // namespace velmora::tools
