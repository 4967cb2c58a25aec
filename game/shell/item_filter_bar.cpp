/*
 * Builds a bar with a search field, a sort menu and a direction button, and turns their state into
 * an order for a list of items. A change made in the bar emits `changed`; `order` then keeps the
 * items whose text contains the search, builds a key list for each and sorts by it. The search and
 * the item names both pass through `fold`, so case and French accents make no difference. The sort
 * and direction are also stored in statics, so a new bar opens with the last choice made in any
 * bar.
 */
#include "game/shell/item_filter_bar.hpp"

#include <algorithm>
#include <numeric>

#include "engine/input/key_names.hpp"
#include "engine/input/player_input.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_option_button.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "game/data/paragon_system.hpp"
#include "game/text/chat_text.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

namespace {

// One code point of valid UTF-8 at `i` and its length; a stray byte stands for itself.
std::pair<char32_t, size_t> decode(std::string_view s, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(i);
    // The bounds are tested before the read, so a sequence cut off by the end of the text fails
    // here and its first byte counts as a stray.
    auto follow = [&](size_t n) {
        for (size_t k = 1; k <= n; ++k)
            if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) return false;
        return true;
    };
    if (b < 0x80) return {b, 1};
    // Lead bytes C0 and C1 could only spell ASCII in two bytes, which UTF-8 forbids, hence the
    // lower bound. For é, the bytes C3 A9 give 3 << 6 | 0x29 = 0xE9.
    if ((b & 0xE0) == 0xC0 && b >= 0xC2 && follow(1)) return {char32_t((b & 0x1F) << 6 | (byte(i + 1) & 0x3F)), 2};
    if ((b & 0xF0) == 0xE0 && follow(2))
        return {char32_t((b & 0x0F) << 12 | (byte(i + 1) & 0x3F) << 6 | (byte(i + 2) & 0x3F)), 3};
    if ((b & 0xF8) == 0xF0 && follow(3))
        return {
            char32_t((b & 0x07) << 18 | (byte(i + 1) & 0x3F) << 12 | (byte(i + 2) & 0x3F) << 6 | (byte(i + 3) & 0x3F)),
            4};
    // No branch above can produce this marker, as four bytes carry at most 21 bits. The length of
    // 1 keeps `fold` advancing.
    return {0xFFFFFFFF, 1};
}

// Capital and small letters lie 32 apart in both ranges: É is 0xC9 and é is 0xE9. The sign × must
// stay out because 0xD7 + 32 is 0xF7, the division sign.
char32_t lower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    // Latin-1 capitals (À..Þ without ×), Œ and Ÿ: the capitals French writes.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x152) return 0x153;
    if (c == 0x178) return 0xFF;
    return c;
}

// The plain form of an accented lower-case letter, or nothing.
std::string_view plain(char32_t c) {
    switch (c) {
        // clang-format off
        case U'à': case U'â': case U'ä': return "a";
        case U'é': case U'è': case U'ê': case U'ë': return "e";
        case U'î': case U'ï': return "i";
        case U'ô': case U'ö': return "o";
        case U'ù': case U'û': case U'ü': return "u";
        // clang-format on
        case U'ç': return "c";
        // One letter becomes two, so typing "oeuf" finds "œuf".
        case U'œ': return "oe";
        default: return {};
    }
}

template <class T, size_t N>
double position_in(const std::array<T, N>& order, T value) {
    // A value missing from the list gets the position past its end and so ranks after the listed
    // ones: 3.0 in a list of three.
    auto it = std::find(order.begin(), order.end(), value);
    return static_cast<double>(it - order.begin());
}

std::string trimmed(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

std::string_view direction_tooltip(ItemFilterBar::Sort mode, bool descending) {
    using Sort = ItemFilterBar::Sort;
    switch (mode) {
        case Sort::NAME: return descending ? "De Z à A" : "De A à Z";
        case Sort::TYPE: return descending ? "Familiers et ressources d'abord" : "Armes d'abord";
        case Sort::LEVEL: return descending ? "Plus haut niveau d'abord" : "Plus bas niveau d'abord";
        // The roll key is negated in `sort_keys`, so the ascending direction is the one that
        // starts with the best.
        case Sort::ROLL:
            return descending ? "Moins bon jet d'abord"
                              : "Meilleur jet d'abord (qualité du tirage, pondérée par le poids des caractéristiques)";
        case Sort::BAG: break;
    }
    return "Inverser l'ordre";
}

}  // namespace

ItemFilterBar::ItemFilterBar()
    : UiBox(Orientation::Horizontal, "ItemFilterBar"), _sort(s_last_sort), _descending(s_last_descending) {
    set_spacing(4);
    set_h_flags(CELL_EXPAND_FILL);

    _search = add_child(std::make_unique<engine::UiTextField>("Search"));
    _search->set_placeholder(std::string(SEARCH_PLACEHOLDER));
    _search->set_requested_minimum(engine::Vec2(90, 30));
    _search->set_h_flags(CELL_EXPAND_FILL);
    _search->text_edited.connect(this, [this](const std::string&) {
        if (!_resetting) changed.emit();
    });
    // Enter (the field takes it, keypad Enter too) leaves the field and does nothing else.
    _search->submitted.connect(this, [this](const std::string&) { _search->drop_focus(); });

    _menu = add_child(std::make_unique<engine::UiOptionButton>("Sort"));
    _menu->set_tooltip(std::string(SORT_TOOLTIP));
    _menu->set_requested_minimum(engine::Vec2(0, 30));
    _menu->set_font_size(13);
    // The id of an entry is its index here and is cast back to `Sort` on selection, so SORT_LABELS
    // must follow the values of that enum.
    for (size_t i = 0; i < SORT_LABELS.size(); ++i) _menu->add_item(std::string(SORT_LABELS[i]), static_cast<int>(i));
    _menu->select(_menu->index_of_id(static_cast<int>(_sort)));
    _menu->item_selected.connect(this, [this](int index) { choose_sort(static_cast<Sort>(_menu->item_id(index))); });

    _direction = add_child(std::make_unique<engine::UiButton>(std::string(), "Direction"));
    _direction->set_requested_minimum(engine::Vec2(32, 30));
    _direction->set_font_size(18);
    _direction->pressed.connect(this, [this] { toggle_direction(); });
    refresh_direction();
}

// True means the key was taken. Escape is claimed only while the search field has focus; otherwise
// it is left to the caller.
bool ItemFilterBar::handle_input(const engine::PlayerInput& event) {
    static const int32_t ESCAPE = engine::KeyNames::key_code_from_name("Escape");
    if (event.kind != engine::InputKind::Key || event.key_code != ESCAPE || !_search->has_focus()) return false;
    if (event.pressed) _search->drop_focus();
    return true;
}

std::string ItemFilterBar::search_text() const { return _search->text(); }

void ItemFilterBar::set_search_text(const std::string& text) { _search->set_text(text); }

void ItemFilterBar::choose_sort(Sort mode) {
    _sort = mode;
    s_last_sort = mode;
    // Keeps the menu in step when the sort was chosen by a call and not in the menu itself.
    _menu->select(_menu->index_of_id(static_cast<int>(mode)));
    refresh_direction();
    changed.emit();
}

void ItemFilterBar::toggle_direction() {
    _descending = !_descending;
    s_last_descending = _descending;
    refresh_direction();
    changed.emit();
}

void ItemFilterBar::reset() {
    // The window that resets rebuilds its list itself.
    _resetting = true;
    // While the flag is up, a `text_edited` raised by this change does not emit `changed`. The
    // sort and direction are left as they are.
    _search->set_text({});
    _resetting = false;
}

void ItemFilterBar::forget_last_choice() {
    s_last_sort = Sort::BAG;
    s_last_descending = false;
}

void ItemFilterBar::refresh_direction() {
    _direction->set_text(_descending ? "↓" : "↑");
    // Bag order has no direction: `order` returns before it reads `_descending`.
    _direction->set_disabled(_sort == Sort::BAG);
    _direction->set_tooltip(std::string(direction_tooltip(_sort, _descending)));
}

std::vector<const ItemData*> ItemFilterBar::filtered(const std::vector<const ItemData*>& items) const {
    std::vector<const ItemData*> out;
    for (size_t i : order(items)) out.push_back(items[i]);
    return out;
}

// Returns positions in `items`, so a caller can get back to its own entries. Null entries are
// skipped but still counted: a ring, a null and a hat in bag order give 0 and 2.
std::vector<size_t> ItemFilterBar::order(const std::vector<const ItemData*>& items) const {
    // Trimmed first, so a search of spaces alone becomes empty and filters nothing.
    const std::string needle = fold(trimmed(search_text()));
    std::vector<size_t> kept;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i]) continue;
        if (!needle.empty() && searchable_text(*items[i]).find(needle) == std::string::npos) continue;
        kept.push_back(i);
    }
    if (_sort == Sort::BAG) return kept;
    // Computed once per item, as the comparisons would otherwise repeat the translation and
    // folding. The list is indexed by position in `items`, like the values in `kept`, so the slots
    // of filtered items just stay empty.
    std::vector<SortKeys> keys(items.size());
    for (size_t i : kept) keys[i] = sort_keys(*items[i], _sort);
    // The direction flips the comparison instead of reversing the result, so items with equal keys
    // keep their bag order both ways.
    const int before = _descending ? 1 : -1;
    std::stable_sort(kept.begin(), kept.end(),
                     [&](size_t a, size_t b) { return compare_keys(keys[a], keys[b]) == before; });
    return kept;
}

int ItemFilterBar::compare(const ItemData& a, const ItemData& b, Sort mode) {
    return compare_keys(sort_keys(a, mode), sort_keys(b, mode));
}

int ItemFilterBar::compare_keys(const SortKeys& a, const SortKeys& b) {
    // The first differing entry decides: level 5 "cape" comes before level 5 "coiffe", and both
    // before level 6.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] == b[i]) continue;
        return a[i] < b[i] ? -1 : 1;  // numbers by value, names by character codes
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The lists of one mode have the same length and the same kind of value at each place, which
// `compare_keys` relies on. The name is translated before folding, so the order follows the text
// the player reads.
ItemFilterBar::SortKeys ItemFilterBar::sort_keys(const ItemData& item, Sort mode) {
    std::string name = fold(Loc::t(item.item_name));
    double level = static_cast<double>(item.level_required);
    switch (mode) {
        case Sort::TYPE: {
            bool equipment = item.category == ItemData::Category::EQUIPMENT;
            // Category first, then the slot for equipment (0 for the rest), ordinary items before
            // cosmetic ones, then level and name.
            return {position_in(CATEGORY_ORDER, item.category),
                    equipment ? position_in(SLOT_ORDER, item.equip_slot) : 0.0, item.is_cosmetic ? 1.0 : 0.0, level,
                    name};
        }
        case Sort::LEVEL: return {level, name};
        case Sort::ROLL: {
            double q = roll_quality(&item);
            // The first entry puts items without a roll behind the others: qualities 0.9, 0.5 and
            // none give {0, -0.9}, {0, -0.5} and {1, 1}, in ascending order.
            return {q < 0 ? 1.0 : 0.0, -q, name};
        }
        case Sort::NAME:
        case Sort::BAG: break;
    }
    return {name, level};
}

// Lowers before removing accents, because `plain` knows only small letters: "Épée" becomes "epee".
// Bytes that do not decode are copied unchanged.
std::string ItemFilterBar::fold(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto [c, length] = decode(text, i);
        if (c == 0xFFFFFFFF) {
            out += text[i];
        } else {
            c = lower(c);
            std::string_view p = plain(c);
            if (p.empty())
                ChatText::append_utf8(out, c);
            else
                out += p;
        }
        i += length;
    }
    return out;
}

// These words are searched without passing through `fold`, so they must be written in lower case
// and without accents.
std::string_view ItemFilterBar::slot_name(Slot slot) {
    switch (slot) {
        case Slot::OVALINE: return "ovaline";
        case Slot::RING: return "anneau";
        case Slot::SHIELD: return "bouclier";
        case Slot::WEAPON: return "arme";
        case Slot::HAT: return "coiffe";
        case Slot::CAPE: return "cape";
        case Slot::AMULET: return "amulette";
        case Slot::BELT: return "ceinture";
        case Slot::BOOTS: return "bottes";
        case Slot::PET: return "familier";
        case Slot::NONE: break;
    }
    return {};
}

// Adding the slot lets a search for "anneau" find each ring, whatever its name.
std::string ItemFilterBar::searchable_text(const ItemData& item) {
    std::string text = fold(Loc::t(item.item_name));
    if (item.category == ItemData::Category::EQUIPMENT) {
        text += ' ';
        text += slot_name(item.equip_slot);
    }
    return text;
}

double ItemFilterBar::stat_weight(std::string_view stat) { return ParagonSystem::weight_of(stat); }

// Gives the weighted share of the best possible roll, or -1 when the item has nothing to measure.
// The ranges come from the template when it loads, otherwise from the item itself.
double ItemFilterBar::roll_quality(const ItemData* item, engine::ResourceCache& cache) {
    if (!item || item->category != ItemData::Category::EQUIPMENT || item->is_cosmetic || item->is_pet()) return -1.0;
    // Declared out here because `reference` may point into it until the end of the method.
    std::shared_ptr<const ItemData> loaded;
    if (!item->template_path.empty()) loaded = ItemData::load_template(item->template_path, cache);
    const ItemData& reference = loaded ? *loaded : *item;
    double rolled = 0.0, best = 0.0;
    for (size_t i = 0; i < BONUS_STATS.size(); ++i) {
        double high = reference.stat_max[i], low = reference.stat_min[i];
        // A stat with a fixed value or no positive maximum says nothing about luck and counts on
        // neither side.
        if (high <= 0 || low >= high) continue;
        double w = stat_weight(BONUS_STATS[i]);
        rolled += item->stats[i] * w;
        best += high * w;
    }
    // With weights 2 and 1, maxima 10 and 20 and rolls 5 and 20, this is (10 + 20) / (20 + 20) =
    // 0.75.
    return best > 0 ? rolled / best : -1.0;
}

}  // namespace velmora::game
