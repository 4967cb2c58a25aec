/*
 * Builds one card's control tree once, in the constructor, after which every call only pushes
 * text, colours and values into it. An avatar in view and a relayed record each have their own
 * portrait path, but both reduce the look to one string key, and the preview is set up again only
 * when that key differs from the stored one. Statistics always arrive as a record through
 * set_stats; stats_of turns an avatar into the same shape. Hover and ownership colours share one
 * style object, and a press leaves as a signal carrying peer_id, which setup has to fill in first.
 */
#include "game/community/party_member_card.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/log.hpp"
#include "engine/render/font_library.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/item_data.hpp"
#include "game/data/json_value.hpp"
#include "game/player/character_preview.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/save/save_manager.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Color;
using engine::Variant;
using engine::Vec2;

namespace {
// Both portrait paths and look_key walk this list, so a slot added here enters the key and the
// preview together. The order is part of the key.
constexpr const char* LOOK_SLOTS[] = {"hat", "cape", "shield"};

// A field of a record as a finite number in range, else its default.
double field(const Variant& record, const char* key, double fallback) {
    // A record that is not an object, a missing key and a value with no number all give the
    // fallback. Large numbers are cut, so 5e12 becomes 1e9, which still fits the int casts in
    // set_stats.
    const Variant* v = record.is_object() ? JsonValue::member(record, key) : nullptr;
    std::optional<double> value = v ? JsonValue::to_real(*v) : std::nullopt;
    return value ? std::clamp(*value, -1e9, 1e9) : fallback;
}

// Both portrait sources write colours the same way, so their keys compare equal.
std::string colour_text(const Color& c) { return engine::format_text("%.3f,%.3f,%.3f,%.3f", c.r, c.g, c.b, c.a); }

// An empty slot still adds its separator, so the same path worn as a hat or as a cape gives two
// different keys. Colours that agree to three decimals count as equal and cause no rebuild.
std::string look_key(const std::string& class_id, const std::string& gender, const CharacterPreview::Colors& colors,
                     const std::map<std::string, ItemData>& items) {
    std::string key = class_id + "|" + gender;
    for (const Color& c : colors) key += "|" + colour_text(c);
    for (const char* slot : LOOK_SLOTS) {
        auto it = items.find(slot);
        key += "|" + (it == items.end() ? std::string() : it->second.template_path);
    }
    return key;
}
}  // namespace

// --- StatBar and Crown -------------------------------------------------------------------------

PartyMemberCard::StatBar::StatBar(Color fill, double height) : engine::UiControl("StatBar"), fill_color(fill) {
    set_requested_minimum(Vec2(0, height));
    set_pointer_mode(PointerMode::Ignore);
}

void PartyMemberCard::StatBar::set_values(double v, double max, std::string t) {
    value = v;
    // The floor of 1 keeps the division in draw_control away from zero.
    max_value = std::max(1.0, max);
    text = std::move(t);
}

void PartyMemberCard::StatBar::draw_control(engine::Canvas& canvas) {
    const Vec2 s = size();
    const double r = s.y / 2.0;
    canvas.fill_rounded_rect(engine::Rect(Vec2(), s), {r, r, r, r}, Color(0.12, 0.08, 0.05, 0.85));
    // Clamped because the value may exceed the maximum or be negative: 150 of 100 draws a full
    // bar, -5 an empty one.
    const double fraction = std::clamp(value / max_value, 0.0, 1.0);
    if (fraction > 0) {
        // A small remainder stays visible: 1 of 100 on a bar 150 wide would be 1.5 px and is
        // widened to 6. The light band is inset by 2 px on each side, so here it is 2 px wide.
        const engine::Rect fill(Vec2(), Vec2(std::max(6.0, s.x * fraction), s.y));
        canvas.fill_rounded_rect(fill, {r, r, r, r}, fill_color);
        canvas.fill_rect(engine::Rect(Vec2(2, 1), Vec2(std::max(0.0, fill.size.x - 4), s.y * 0.3)),
                         Color(1, 1, 1, 0.18));
    }
    engine::FontLibrary& fonts = engine::FontLibrary::shared();
    // Measured at the size it is drawn with, otherwise the halved remainder below would not centre
    // it.
    const Vec2 t = fonts.measure("", font_size, text);
    engine::TextStyle style;
    style.size = font_size;
    style.outline_size = 1;
    style.outline_color = Color(0.1, 0.05, 0.02, 1);
    canvas.draw_text(text, Vec2((s.x - t.x) / 2.0, (s.y - t.y) / 2.0), style);
}

PartyMemberCard::Crown::Crown() : engine::UiControl("Crown") {
    set_requested_minimum(Vec2(14, 11));
    set_pointer_mode(PointerMode::Ignore);
    set_v_flags(CELL_CENTER);
}

void PartyMemberCard::Crown::draw_control(engine::Canvas& canvas) {
    const Color gold(0.96, 0.76, 0.2);
    const Color dark(0.4, 0.25, 0.05);
    canvas.fill_rect(engine::Rect(Vec2(1, 7), Vec2(12, 4)), gold);
    // Each spike stands on y = 7, the top edge of the band. Neighbours overlap by one pixel, at x
    // 4 to 5 and 9 to 10, so no gap shows between them.
    const Vec2 spikes[3][3] = {{{1, 7}, {1, 1}, {5, 7}}, {{4, 7}, {7, 0}, {10, 7}}, {{9, 7}, {13, 1}, {13, 7}}};
    for (const auto& tri : spikes) canvas.fill_polygon(tri, gold);
    canvas.draw_line(Vec2(1, 11), Vec2(13, 11), dark, 1);
}

// --- the card -----------------------------------------------------------------------------------

PartyMemberCard::PartyMemberCard() : engine::UiPanel("PartyMemberCard") {
    // Kept as a member because setup recolours its border and the pointer handlers its background
    // while the card is alive.
    _style = NpcUI::style(COLOR_BG, COLOR_BORDER, 2, 8, 6);
    set_style(_style);
    set_requested_minimum(Vec2(CARD_WIDTH, 0));
    set_cursor_shape(engine::PointerCursor::Shape::Hand);
    auto* row = add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Horizontal, "Row"));
    row->set_spacing(6);
    // The inner containers and labels pass the pointer up so that a press on them still reaches
    // handle_input of the card; the portrait, crown and bars ignore it.
    row->set_pointer_mode(PointerMode::PassUp);
    // The parent control owns each child; the card only keeps the plain pointer that add_child
    // returns.
    _portrait_frame = row->add_child(std::make_unique<engine::UiPanel>("PortraitFrame"));
    _portrait_frame->set_style(NpcUI::style(Color(0.29, 0.22, 0.13), COLOR_BORDER, 1, 4, 0));
    _portrait_frame->set_requested_minimum(PORTRAIT_SIZE);
    _portrait_frame->set_clips_children(true);
    _portrait_frame->set_pointer_mode(PointerMode::PassUp);
    _portrait_frame->set_h_flags(CELL_START);
    _portrait_frame->set_v_flags(CELL_CENTER);
    _portrait = _portrait_frame->add_child(std::make_unique<CharacterPreview>("Portrait"));
    _portrait->set_pointer_mode(PointerMode::Ignore);
    // The bust is framed to the box, whatever the size of the picture it comes from.
    _portrait->set_ignore_picture_size(true);
    _portrait->set_requested_minimum(PORTRAIT_SIZE);
    _column = row->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Vertical, "Column"));
    _column->set_spacing(3);
    _column->set_h_flags(CELL_EXPAND_FILL);
    _column->set_pointer_mode(PointerMode::PassUp);
    _title_row = _column->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Horizontal, "Title"));
    _title_row->set_spacing(4);
    _title_row->set_pointer_mode(PointerMode::PassUp);
    _crown = _title_row->add_child(std::make_unique<Crown>());
    _crown->hide();
    _name_label = _title_row->add_child(NpcUI::label("", 13, COLOR_NAME));
    // A member's name is not a text to translate, and the level text has already been through Loc
    // in set_stats.
    _name_label->set_auto_translate(AutoTranslate::Off);
    _name_label->set_h_flags(CELL_EXPAND_FILL);
    _name_label->set_pointer_mode(PointerMode::PassUp);
    _level_label = _title_row->add_child(NpcUI::label("", 11, COLOR_LEVEL));
    _level_label->set_auto_translate(AutoTranslate::Off);
    _level_label->set_pointer_mode(PointerMode::PassUp);
    _hp_bar = _column->add_child(std::make_unique<StatBar>(COLOR_HP, 12));
    _mp_bar = _column->add_child(std::make_unique<StatBar>(COLOR_MP, 9));
}

PartyMemberCard::~PartyMemberCard() = default;

// May be called again on a live card: the crown and border are set in both directions, so a former
// leader loses the crown. Portrait and statistics are left alone.
void PartyMemberCard::setup(int member_peer_id, const std::string& member_name, bool is_self, bool is_leader) {
    peer_id = member_peer_id;
    _name_label->set_text(member_name);
    _crown->set_visible(is_leader);
    _style->set_border_color(is_self ? COLOR_BORDER_SELF : COLOR_BORDER);
    _style->set_border_width_all(is_self ? 3 : 2);
}

bool PartyMemberCard::crown_shown() const { return _crown->is_visible(); }

Variant PartyMemberCard::stats_of(const PlayerCharacter& avatar) {
    // The cast only satisfies the parameter type; the statistics are just read. Without them the
    // result is an empty object, which set_stats shows through its fallbacks as vitality 0 and
    // level 1.
    const CharacterStats* stats = CharacterStats::of(const_cast<PlayerCharacter*>(&avatar));
    if (!stats) return Variant::object();
    return Variant{{"vitality", stats->vitality},
                   {"max_vitality", stats->max_vitality},
                   {"mana", stats->mana},
                   {"max_mana", stats->max_mana},
                   {"level", stats->level}};
}

void PartyMemberCard::set_stats(const Variant& stats) {
    const double vitality = field(stats, "vitality", 0.0);
    const double max_vitality = std::max(1.0, field(stats, "max_vitality", 1.0));
    const double mana = field(stats, "mana", 0.0);
    const double max_mana = std::max(1.0, field(stats, "max_mana", 1.0));
    const int level = static_cast<int>(std::clamp(field(stats, "level", 1.0), 1.0, 1000.0));
    _level_label->set_text(Loc::fill(Loc::t("Niv. %d"), {std::to_string(level)}));
    const bool dead = vitality <= 0;
    // Rounded up so that a living member never reads 0: 0.3 of 100 shows as 1. The cap stops the
    // round-up from passing the maximum: 100.4 of 100.4 would give 101 and shows "100 / 100".
    const int shown = static_cast<int>(std::min(std::ceil(vitality), std::round(max_vitality)));
    _hp_bar->set_values(
        vitality, max_vitality,
        dead ? Loc::t("Mort") : engine::format_text("%d / %d", shown, static_cast<int>(std::round(max_vitality))));
    // Mana is rounded down instead, so 9.9 reads 9 and a cost of 10 does not look affordable.
    _mp_bar->set_values(mana, max_mana,
                        engine::format_text("%d / %d", static_cast<int>(std::floor(std::max(0.0, mana))),
                                            static_cast<int>(std::round(max_mana))));
    // Set on each update, not only on death, so the colours return once vitality is above 0.
    _set_tint(dead);
}

// Acts on the portrait alone, while set_away fades the whole card, so neither state overwrites the
// other.
void PartyMemberCard::_set_tint(bool grey) {
    _portrait->set_modulate(grey ? Color(0.45, 0.45, 0.45, 1) : Color(1, 1, 1, 1));
}

void PartyMemberCard::set_away(bool away) {
    set_modulate(Color(1, 1, 1, away ? 0.6 : 1.0));
    set_tooltip(away ? AWAY_TIP : "");
}

// Only compares and stores; the caller builds when this returns true. The key is stored before the
// build, so a failed setup_character is not tried again until the look changes. The first key
// always differs from the initial empty one, as look_key puts in separators.
bool PartyMemberCard::_take_key(const std::string& key) {
    if (key == _portrait_key) return false;
    _portrait_key = key;
    return true;
}

void PartyMemberCard::refresh_portrait(const PlayerCharacter* player) {
    // Without an avatar the present portrait stays.
    if (!player) return;
    std::map<std::string, ItemData> items;
    for (const char* slot : LOOK_SLOTS)
        if (const ItemData* item = const_cast<PlayerCharacter*>(player)->inventory().visible_item(slot))
            items[slot] = *item;
    const std::string key = look_key(player->class_id, player->gender, player->colors, items);
    if (!_take_key(key)) return;
    // Counts the builds started, whether or not setup_character succeeds. The bust is framed only
    // after a success.
    ++_portrait_builds;
    if (_portrait->setup_character(player->class_id, player->gender, player->colors, items))
        _portrait->frame_bust(PORTRAIT_SIZE, PORTRAIT_BODY_FRACTION, PORTRAIT_HEAD_MARGIN, PORTRAIT_MAX_SCALE);
}

void PartyMemberCard::refresh_portrait_look(const Variant& look) {
    // An incomplete look keeps the present portrait instead of blanking it. PartyRoster::refresh
    // relies on this when it passes an empty object. Colours beyond the fourth are ignored.
    if (!look.is_object() || !look.contains("colors") || !look["colors"].is_array() || look["colors"].size() < 4)
        return;
    CharacterPreview::Colors colors{};
    for (size_t i = 0; i < 4; ++i) colors[i] = SaveManager::dict_to_color(look["colors"][i], Color(1, 1, 1, 1));
    std::map<std::string, ItemData> items;
    const Variant& worn = look.contains("items") ? look["items"] : Variant();
    for (const char* slot : LOOK_SLOTS) {
        const std::string path = worn.is_object() ? engine::variant_string(worn, slot) : std::string();
        if (path.empty()) continue;
        // A template that does not load leaves its slot empty in both the picture and the key. If
        // it loads on a later call, the key changes and the portrait is rebuilt.
        if (std::shared_ptr<const ItemData> item = ItemData::load_template(path)) items[slot] = *item;
    }
    const std::string class_id = engine::variant_string(look, "class_id");
    const std::string gender = engine::variant_string(look, "gender");
    // Made from the loaded items, not from the paths in the record, so it is comparable with the
    // key refresh_portrait makes from the worn items.
    const std::string key = look_key(class_id, gender, colors, items);
    if (!_take_key(key)) return;
    ++_portrait_builds;
    if (_portrait->setup_character(class_id, gender, colors, items))
        _portrait->frame_bust(PORTRAIT_SIZE, PORTRAIT_BODY_FRACTION, PORTRAIT_HEAD_MARGIN, PORTRAIT_MAX_SCALE);
}

bool PartyMemberCard::handle_input(const engine::PlayerInput& event) {
    if (event.is_mouse_press(engine::MouseButton::Left) || event.is_mouse_press(engine::MouseButton::Right)) {
        // Stored before the signal goes out, because the roster's handler reads it to place the
        // menu.
        last_press = event.position;
        pressed.emit(peer_id);
        return true;
    }
    return false;
}

// Touches the background only, so the border that setup chose survives hovering.
void PartyMemberCard::on_pointer_entered() { _style->set_background(COLOR_BG_HOVER); }
void PartyMemberCard::on_pointer_left() { _style->set_background(COLOR_BG); }

}  // namespace velmora::game
