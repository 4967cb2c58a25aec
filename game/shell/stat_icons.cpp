/*
 * Words item stats for display and draws the small pictures that go with them. item_tooltip builds
 * the ordered lines of an item and marks stat lines as malus or boost; the text and entry variants
 * are both built on it. Plain text can't carry those marks, so item_tooltip_text also stores them
 * in a process-wide registry keyed by the text, and make_tooltip_control finds them again through
 * tooltip_kinds. A text can therefore be coloured only after item_tooltip_text has registered it,
 * and only until the registry is cleared. The registry has no lock, so its callers must stay on
 * one thread. The badge functions keep their state in the holder control itself, as named children
 * that are shown or hidden.
 */
#include "game/shell/stat_icons.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <unordered_map>

#include "engine/render/image.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "game/data/gem_system.hpp"
#include "game/data/sacrifice_system.hpp"
#include "game/shell/item_filter_bar.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

namespace {

// Stateless adapter that forwards to the static StatIcons functions, so a rule class such as
// GemSystem can word a bonus through the StatVocabulary interface.
class ShellVocabulary final : public StatVocabulary {
public:
    std::string stat_label(std::string_view stat, double value) const override {
        return StatIcons::stat_label(stat, value);
    }
    std::string stat_icon(std::string_view stat) const override { return StatIcons::stat_icon_path(stat); }
    std::string mana_icon() const override { return StatIcons::icon_path("MANA"); }
};

// The default tooltip's panel, holding one label per line instead of one for the text.
class ItemTooltipPanel final : public engine::UiPanel {
public:
    ItemTooltipPanel() : UiPanel("ItemTooltip") {}
    std::string_view theme_type() const override { return "UiTooltip"; }
};

// Translates first and fills afterwards: the lookup key must be the source text with its
// placeholders still in it, not the finished sentence.
std::string tr(std::string_view source, const std::vector<std::string>& values = {}) {
    return Loc::fill(Loc::t(source), values);
}

// Halves round away from zero, so 87.5 reads "88".
std::string whole(double value) { return std::to_string(static_cast<int64_t>(std::llround(value))); }

// "renard_roux" -> "Renard Roux".
std::string family_label(const std::string& family) {
    // An empty family still needs something visible between the parentheses of the feeding line.
    if (family.empty()) return "?";
    std::string out = family;
    bool start = true;
    for (char& c : out) {
        if (c == '_') c = ' ';
        // Only ASCII a to z is raised, by the fixed distance of 32; bytes of accented UTF-8
        // letters fall outside that range and pass through unchanged.
        if (start && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        start = c == ' ';
    }
    return out;
}

// Registered tooltips by normalised text, in registration order.
struct Registry {
    std::vector<std::pair<std::string, std::map<int, std::string>>> entries;
    // Maps a key to its position in entries. The two containers must change together, since a
    // stale position would point at another tooltip's kinds or past the end.
    std::unordered_map<std::string, size_t> index;

    void clear() {
        entries.clear();
        index.clear();
    }
    void put(std::string key, std::map<int, std::string> kinds) {
        // A known text keeps its position and only has its kinds replaced, so showing the same
        // item repeatedly does not grow the registry.
        if (auto it = index.find(key); it != index.end()) {
            entries[it->second].second = std::move(kinds);
            return;
        }
        // The index takes its copy of the key before the next line moves it away, and reads the
        // size while it still equals the position of the coming entry.
        index.emplace(key, entries.size());
        entries.emplace_back(std::move(key), std::move(kinds));
    }
};

Registry& registry() {
    static Registry r;
    return r;
}

// Compares with the translated word, as item_tooltip writes the line from translated text too.
// Registration and lookup share this test, so both leave out the same lines.
bool is_quantity_line(const std::string& line) { return line.rfind(Loc::t("Quantité"), 0) == 0; }

// Keeps empty lines, including one after a final line break, and gives one empty line for empty
// text. join therefore restores the exact input, and line numbers stay comparable between callers.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

}  // namespace

// Rounds to two decimals, then strips what carries no information: 2.5 prints as "2.50" and
// becomes "2.5", while 10 prints as "10.00", shrinks to "10." and ends as "10". Infinities and NaN
// read "0".
std::string StatIcons::fmt(double value) {
    if (!std::isfinite(value)) return "0";
    double rounded = std::round(value * 100.0) / 100.0;
    if (rounded == 0.0) rounded = 0.0;  // no "-0"
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", rounded);
    std::string out = buffer;
    // The zeros are stripped only when there is a point; without that test "100" would shrink to
    // "1".
    if (size_t dot = out.find('.'); dot != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    return out;
}

std::string StatIcons::signed_amount(double value) {
    std::string digits = fmt(std::fabs(value));
    // The sign follows what is shown: a value that rounds to 0 reads "+0".
    return (value < 0 && digits != "0" ? "-" : "+") + digits;
}

const StatIcons::StatEntry* StatIcons::find(std::string_view stat) {
    for (const StatEntry& e : STATS)
        if (e.key == stat) return &e;
    return nullptr;
}

std::string StatIcons::stat_label(std::string_view stat, double value) {
    const StatEntry* e = find(stat);
    if (!e) return std::string(stat);
    return tr(e->format, {signed_amount(value)});
}

// Cuts the unfilled format, so the placeholder after the colon goes with the rest: "Mana: %s"
// gives "Mana". A label without a colon is returned whole.
std::string StatIcons::stat_name(std::string_view stat) {
    const StatEntry* e = find(stat);
    if (!e) return std::string(stat);
    std::string label = Loc::t(e->format);
    return label.substr(0, label.find(':'));
}

std::string StatIcons::stat_icon_path(std::string_view stat) {
    const StatEntry* e = find(stat);
    return e && !e->icon.empty() ? icon_path(e->icon) : std::string();
}

std::shared_ptr<const engine::Texture> StatIcons::stat_icon(std::string_view stat) {
    std::string path = stat_icon_path(stat);
    return path.empty() ? nullptr : engine::Texture::load(path);
}

std::unique_ptr<engine::UiImage> StatIcons::make_icon(std::shared_ptr<const engine::Texture> texture) {
    auto image = std::make_unique<engine::UiImage>(std::move(texture), "StatIcon");
    // With the picture's own size ignored, the requested minimum decides the space taken, so icons
    // of different resolutions line up.
    image->set_ignore_picture_size(true);
    image->set_stretch(engine::UiImage::Stretch::FitCentered);
    image->set_requested_minimum(engine::Vec2(ICON_SIZE, ICON_SIZE));
    return image;
}

// The initialiser runs on the first call and the result is kept, so every holder's padlock shares
// one texture.
const std::shared_ptr<const engine::Texture>& StatIcons::lock_texture() {
    static const std::shared_ptr<const engine::Texture> texture = [] {
        const engine::Color outline(0.18, 0.11, 0.05), shackle(0.8, 0.8, 0.84), light(1.0, 0.88, 0.45),
            body(0.93, 0.7, 0.2), hole(0.25, 0.15, 0.05), shade(0.72, 0.48, 0.12);
        engine::Image small(12, 12);
        // Both ends are included: span(0, 3, 8, outline) paints six pixels of row 0.
        auto span = [&](int row, int from, int to, const engine::Color& c) {
            for (int x = from; x <= to; ++x) small.set_pixel(x, row, c);
        };
        span(0, 3, 8, outline);
        span(1, 2, 2, outline), span(1, 9, 9, outline), span(1, 3, 8, shackle);
        span(2, 1, 1, outline), span(2, 4, 7, outline), span(2, 10, 10, outline);
        span(2, 2, 3, shackle), span(2, 8, 9, shackle);
        for (int row : {3, 4}) {
            for (int x : {1, 3, 8, 10}) span(row, x, x, outline);
            span(row, 2, 2, shackle), span(row, 9, 9, shackle);
        }
        span(5, 0, 11, outline);
        span(6, 0, 0, outline), span(6, 11, 11, outline), span(6, 1, 10, light);
        for (int row : {7, 8}) {
            span(row, 0, 0, outline), span(row, 11, 11, outline);
            span(row, 1, 4, body), span(row, 7, 10, body), span(row, 5, 6, hole);
        }
        span(9, 0, 0, outline), span(9, 11, 11, outline), span(9, 1, 5, body), span(9, 7, 10, body),
            span(9, 6, 6, hole);
        span(10, 0, 0, outline), span(10, 11, 11, outline), span(10, 1, 10, shade);
        span(11, 0, 11, outline);
        engine::Image big(24, 24);
        // Doubles the drawing without smoothing: integer division sends each 2 x 2 block to one
        // source pixel, so x = 22 and x = 23 both read column 11.
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) big.set_pixel(x, y, small.pixel(x / 2, y / 2));
        return engine::Texture::from_image(std::move(big), "lock_badge");
    }();
    return texture;
}

std::unique_ptr<engine::UiImage> StatIcons::mystic_line_badge() {
    auto badge = std::make_unique<engine::UiImage>(engine::Texture::load(MYSTIC_MARK), "MysticLineBadge");
    badge->set_ignore_picture_size(true);
    badge->set_stretch(engine::UiImage::Stretch::FitCentered);
    badge->set_requested_minimum(engine::Vec2(16, 16));
    badge->set_v_flags(engine::UiControl::CELL_CENTER);
    badge->set_pointer_mode(engine::UiControl::PointerMode::PassUp);
    badge->set_tooltip("Ligne retouchée par la Mystique : c'est la seule ligne de cet objet qui peut encore changer.");
    return badge;
}

namespace {

// The holder's badge of that name, made on first need; nullptr while none is needed.
engine::UiImage* badge(engine::UiControl& holder, std::string_view name, bool wanted,
                       const std::function<std::shared_ptr<const engine::Texture>()>& texture, double size,
                       bool right) {
    // Looking the badge up by name is what makes repeated refreshes reuse one child instead of
    // stacking new ones.
    auto* existing = dynamic_cast<engine::UiImage*>(holder.find_child(name));
    if (!existing && !wanted) return nullptr;
    if (!existing) {
        // The texture comes from a callback so that it is loaded or drawn only when a badge is
        // really created. Size and corner are also fixed here; a later call with another size
        // changes visibility alone.
        existing = holder.add_child(std::make_unique<engine::UiImage>(texture(), std::string(name)));
        existing->set_ignore_picture_size(true);
        existing->set_stretch(engine::UiImage::Stretch::FitCentered);
        existing->set_pointer_mode(engine::UiControl::PointerMode::Ignore);
        if (right) {
            // Anchored to the right edge, so the offsets are negative: size 16 spans -17 to -1
            // across and 1 to 17 down, a one-pixel margin that follows the holder when it is
            // resized.
            existing->set_anchors(1, 0, 1, 0);
            existing->set_offsets(-1 - size, 1, -1, 1 + size);
        } else {
            existing->set_anchors(0, 0, 0, 0);
            existing->set_offsets(1, 1, 1 + size, 1 + size);
        }
    }
    existing->set_visible(wanted);
    return existing;
}

}  // namespace

// A null item counts as not locked, so refreshing an emptied slot hides the padlock left by its
// previous item.
void StatIcons::refresh_lock_badge(engine::UiControl& holder, const ItemData* item, double badge_size) {
    badge(
        holder, LOCK_BADGE, item && item->locked, [] { return lock_texture(); }, badge_size, false);
}

void StatIcons::refresh_mystic_badge(engine::UiControl& holder, const ItemData* item, double badge_size) {
    refresh_lock_badge(holder, item, badge_size);
    badge(
        holder, MYSTIC_BADGE, item && !item->mystic_stat.empty(), [] { return engine::Texture::load(MYSTIC_MARK); },
        badge_size, true);
}

const StatVocabulary& StatIcons::vocabulary() {
    static const ShellVocabulary v;
    return v;
}

// The sign is tested first: a boosted stat whose value is negative is still a malus. The views
// returned refer to static constants, so they stay valid after the item is gone.
std::string_view StatIcons::stat_kind(const ItemData* item, std::string_view stat, double value) {
    if (value < 0) return MALUS;
    if (item && std::find(item->boosted_stats.begin(), item->boosted_stats.end(), stat) != item->boosted_stats.end())
        return BOOST;
    return {};
}

// An empty or unknown kind takes the fallback. The dark variants are lighter tones of the same two
// colours, to stay readable on a dark panel.
engine::Color StatIcons::kind_color(std::string_view kind, const engine::Color& fallback, bool dark_bg) {
    if (kind == MALUS) return dark_bg ? MALUS_COLOR_DARK : MALUS_COLOR;
    if (kind == BOOST) return dark_bg ? BOOST_COLOR_DARK : BOOST_COLOR;
    return fallback;
}

// Cosmetic is tested before overmax, so an item that is both gets the cosmetic colour. A fully
// transparent colour means no special frame.
engine::Color StatIcons::item_frame_color(const ItemData* item) {
    if (!item) return {0, 0, 0, 0};
    if (item->is_cosmetic) return COSMETIC_FRAME_COLOR;
    if (SacrificeSystem::is_overmax(item)) return OVERMAX_FRAME_COLOR;
    return {0, 0, 0, 0};
}

std::string StatIcons::overmax_suffix(const ItemData& item, std::string_view stat) {
    // Read-only on purpose: a tooltip must never record a first roll on the item it shows.
    double cap = SacrificeSystem::overmax_cap(&item, stat);
    // A negative cap means there is none to show; a cap of 0 is still written.
    return cap >= 0 ? tr(" | Overmax: %s", {fmt(cap)}) : std::string();
}

// Gives, for example, " (2 - 5.5)". The suffix is empty for a key that is not a bonus stat and for
// equal bounds, where a range would say nothing.
std::string StatIcons::stat_range_suffix(const ItemData& item, std::string_view stat) {
    int i = bonus_stat_index(stat);
    if (i < 0) return {};
    double low = item.stat_min[static_cast<size_t>(i)], high = item.stat_max[static_cast<size_t>(i)];
    if (low == high) return {};
    return " (" + fmt(low) + " - " + fmt(high) + ")";
}

std::string StatIcons::mystic_text(const ItemData* item) {
    if (!item || item->mystic_stat.empty()) return {};
    return tr("Retouché par la Mystique : seule la ligne \"%s\" peut encore changer", {stat_name(item->mystic_stat)});
}

// Line order matters beyond looks: kinds refers to lines by index, so a line inserted before one
// that is already marked would shift the colours.
StatIcons::Tooltip StatIcons::item_tooltip(const ItemData& item) {
    Tooltip out;
    auto& lines = out.lines;
    lines.push_back(Loc::t(item.item_name));
    if (item.quantity > 1) lines.push_back(tr("Quantité: %d", {std::to_string(item.quantity)}));
    // A cosmetic item stops here, so its tooltip has no level, lock, quality or stat lines and no
    // kinds, and is never registered.
    if (item.is_cosmetic) {
        lines.push_back(Loc::t("Cosmétique : change seulement l'apparence"));
        return out;
    }
    if (item.category == ItemData::Category::EQUIPMENT)
        lines.push_back(tr("Niveau requis: %d", {std::to_string(item.level_required)}));
    if (item.locked) lines.push_back(Loc::t(LOCKED_TEXT));
    // A negative quality means there is none to show. Otherwise it is a fraction: 0.87 reads as 87
    // %.
    if (double q = ItemFilterBar::roll_quality(&item); q >= 0)
        lines.push_back(tr("Qualité du jet : %d %%", {whole(q * 100.0)}));
    if (!item.mystic_stat.empty()) lines.push_back(mystic_text(&item));
    if (item.is_pet()) {
        lines.push_back(tr("Nourrissage (%s): %d / %d", {family_label(item.pet_family), std::to_string(item.pet_kills),
                                                         std::to_string(item.pet_kills_to_max)}));
        if (item.pet_overmax > 0) {
            std::string pct = whole(SacrificeSystem::MAX_BONUS_PCT * item.pet_overmax * 100.0);
            lines.push_back(tr("Overmax: +%d%%", {pct}));
            lines.push_back(tr("Vitesse et rayon de ramassage: +%d%%", {pct}));
        }
    }
    for (size_t i = 0; i < BONUS_STATS.size(); ++i) {
        std::string_view stat = BONUS_STATS[i];
        double value = item.stats[i], high = item.stat_max[i];
        std::string line;
        std::string_view kind;
        // A pet's stat is judged by its fully fed value, so the line shows even while the current
        // value is 0. With a maximum of 12, vitality reads "+3 (max 12)" at 3, and "+12" followed
        // by the once-fully-fed wording at 0. A pet stat without a maximum is handled like any
        // other item's.
        if (item.is_pet() && high != 0) {
            kind = stat_kind(&item, stat, high);
            line = value != 0 ? stat_label(stat, value) + tr(" (max %s)", {fmt(high)})
                              : stat_label(stat, high) + Loc::t(" une fois nourri au maximum");
        } else if (value != 0) {
            kind = stat_kind(&item, stat, value);
            line = stat_label(stat, value) + stat_range_suffix(item, stat);
            if (stat == item.mystic_stat) line += Loc::t(" — Mystique");
        } else {
            continue;
        }
        // Taken before the push, the size of lines is the index the new line is about to get.
        if (!kind.empty()) out.kinds[static_cast<int>(lines.size())] = std::string(kind);
        lines.push_back(std::move(line));
    }
    if (item.is_gem())
        lines.push_back(Loc::t("Enchâssée : ") + GemSystem::bonus_text(item.gem_type, item.gem_rank, vocabulary()));
    if (!item.socketed_gem_path.empty()) {
        GemBonus bonus = GemSystem::bonus_of_path(item.socketed_gem_path);
        auto gem = ItemData::load_gem(item.socketed_gem_path);
        // The line needs both the bonus and the gem's name; if either can't be had it is left out.
        if (!bonus.empty() && gem)
            lines.push_back(tr("Gemme (%s) : %s", {Loc::t(gem->item_name), stat_label(bonus.stat, bonus.value)}));
    }
    return out;
}

std::string StatIcons::item_tooltip_text(const ItemData& item) {
    Tooltip tip = item_tooltip(item);
    if (!tip.kinds.empty()) {
        Registry& reg = registry();
        // Clearing comes before the put, so the tooltip being built survives it. Texts registered
        // earlier lose their colours until they are built again.
        if (reg.entries.size() > REGISTRY_LIMIT) reg.clear();
        std::vector<std::string> kept;
        std::map<int, std::string> kinds;
        for (size_t i = 0; i < tip.lines.size(); ++i) {
            if (is_quantity_line(tip.lines[i])) continue;
            if (auto k = tip.kinds.find(static_cast<int>(i)); k != tip.kinds.end())
                kinds[static_cast<int>(kept.size())] = k->second;
            kept.push_back(tip.lines[i]);
        }
        reg.put(join(kept), std::move(kinds));
    }
    return join(tip.lines);
}

// Pairs the lines with their kinds directly, for callers that draw them themselves; nothing is
// registered.
std::vector<std::pair<std::string, std::string>> StatIcons::item_tooltip_entries(const ItemData& item) {
    Tooltip tip = item_tooltip(item);
    std::vector<std::pair<std::string, std::string>> out;
    for (size_t i = 0; i < tip.lines.size(); ++i) {
        auto k = tip.kinds.find(static_cast<int>(i));
        out.emplace_back(tip.lines[i], k == tip.kinds.end() ? std::string() : k->second);
    }
    return out;
}

// Finds the registered tooltip that the text is or contains, then translates its line numbers back
// to those of the text. This also works when other words come before or after the tooltip.
std::map<int, std::string> StatIcons::tooltip_kinds(const std::string& text) {
    Registry& reg = registry();
    if (reg.entries.empty()) return {};
    std::vector<std::string> lines = split_lines(text);
    std::vector<std::string> normalised;
    // Position of each line once quantity lines are dropped, or -1 for a dropped line, which so
    // never gets a colour.
    std::vector<int> normal_index(lines.size(), -1);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (is_quantity_line(lines[i])) continue;
        normal_index[i] = static_cast<int>(normalised.size());
        normalised.push_back(lines[i]);
    }
    const std::string haystack = join(normalised);
    // The tooltip itself when it was registered whole, else the longest registered tooltip
    // inside the text: a shorter one that is the start of a longer one must not colour it.
    const std::pair<std::string, std::map<int, std::string>>* match = nullptr;
    size_t at = 0;
    if (auto exact = reg.index.find(haystack); exact != reg.index.end()) {
        match = &reg.entries[exact->second];
    } else {
        for (auto& entry : reg.entries) {
            // Between keys of equal length the one registered first wins, as only a strictly
            // longer key replaces a match.
            if (match && entry.first.size() <= match->first.size()) continue;
            size_t pos = haystack.find(entry.first);
            if (pos == std::string::npos) continue;
            match = &entry;
            at = pos;
        }
    }
    if (!match) return {};
    const int first = static_cast<int>(std::count(haystack.begin(), haystack.begin() + static_cast<long>(at), '\n'));
    std::map<int, std::string> out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (normal_index[i] < 0) continue;
        if (auto k = match->second.find(normal_index[i] - first); k != match->second.end())
            out[static_cast<int>(i)] = k->second;
    }
    return out;
}

std::unique_ptr<engine::UiControl> StatIcons::make_tooltip_control(const std::string& text) {
    // Spares the splitting and searching when nothing is registered.
    if (registry().entries.empty()) return nullptr;
    std::map<int, std::string> kinds = tooltip_kinds(text);
    if (kinds.empty()) return nullptr;
    auto panel = std::make_unique<ItemTooltipPanel>();
    panel->set_pointer_mode(engine::UiControl::PointerMode::Ignore);
    auto* column = panel->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Vertical, "Lines"));
    column->set_spacing(0);
    // Splits the same text as tooltip_kinds did, quantity lines included, so the indices of kinds
    // fit these labels.
    std::vector<std::string> lines = split_lines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        auto* label = column->add_child(std::make_unique<engine::UiLabel>(lines[i]));
        label->set_auto_translate(engine::UiControl::AutoTranslate::Off);  // already translated
        label->set_font_size(panel->theme_font_size());
        // Lines without a kind keep the label's own colour. The fallback passed here is never
        // used, because stored kinds are either malus or boost.
        if (auto k = kinds.find(static_cast<int>(i)); k != kinds.end())
            label->set_font_color(kind_color(k->second, engine::Color(), true));
    }
    return panel;
}

size_t StatIcons::registry_size() { return registry().entries.size(); }

void StatIcons::clear_registry() { registry().clear(); }

}  // namespace velmora::game
