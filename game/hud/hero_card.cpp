/*
 * Adds the hero's own widgets to a party member card, repaints them from the current state and
 * turns clicks into orders. The constructor creates the widgets once and keeps plain pointers to
 * them; setup_hero must then give the card its slot, which the name, level, stance and order
 * lookups use. refresh_hero only copies state into the widgets. Orders and stance changes leave
 * through HeroOrderInput and a dismissal through HeroManager; none of these handlers repaints the
 * card, so their result shows at a later refresh_hero.
 */
#include "game/hud/hero_card.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "game/combat/character_stats.hpp"
#include "game/hero/hero_manager.hpp"
#include "game/hud/hero_order_input.hpp"
#include "game/player/character_preview.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/dialogue_manager.hpp"
#include "game/shell/keybind_manager.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Color;
using engine::Variant;
using engine::Vec2;

HeroCard::GlyphButton::GlyphButton(std::string o, double side) : engine::UiControl("Order_" + o), order(std::move(o)) {
    set_requested_minimum(Vec2(side, side));
    set_cursor_shape(engine::PointerCursor::Shape::Hand);
    set_h_flags(CELL_START);
    set_v_flags(CELL_CENTER);
}

bool HeroCard::GlyphButton::handle_input(const engine::PlayerInput& event) {
    if (!event.is_mouse_press(engine::MouseButton::Left)) return false;
    // A disabled button stays silent but still reports the press as handled, so the click does not
    // count as one on the card behind it.
    if (!disabled) pressed.emit();
    return true;
}

void HeroCard::GlyphButton::draw_control(engine::Canvas& canvas) {
    const Vec2 s = size();
    // The 3 units kept free around the glyph are where the highlight shows: a side of 26 gives a
    // glyph radius of 10 and a disc of 13, which just reaches the edges.
    const double r = std::min(s.x, s.y) / 2.0 - 3;
    const Vec2 c = s * 0.5;
    // The active order's disc wins over the hover disc, so pointing at the current order does not
    // change its look.
    if (active)
        canvas.fill_circle(c, r + 3, COLOR_SELECTED, 24);
    else if (is_hovered())
        canvas.fill_circle(c, r + 3, Color(1, 1, 1, 0.5), 24);
    const HeroOrderInput::OrderText* text = HeroOrderInput::order_text(order);
    Color colour = text ? text->color : Color(1, 1, 1);
    colour.a = disabled ? 0.4 : 1.0;
    HeroOrderInput::draw_order_glyph(canvas, order, c, r, colour);
}

HeroCard::HeroCard() {
    set_name("HeroCard");
    _crown->hide();
    auto badge = NpcUI::label("", 11, Color(0.98, 0.93, 0.8));
    badge->set_auto_translate(AutoTranslate::Off);
    badge->override_style("normal", NpcUI::style(Color(0.36, 0.27, 0.15), Color(0, 0, 0, 0), 0, 4, 0));
    badge->set_pointer_mode(PointerMode::PassUp);
    _badge = _title_row->add_child(std::move(badge));
    // add_child puts the badge after what the base card already placed in the row; moving it to
    // index 0 sets it before the name.
    _title_row->move_child(_badge, 0);
    auto stance = NpcUI::button("", false);
    stance->set_name("Stance");
    stance->override_style("normal", NpcUI::style(Color(0, 0, 0, 0)));
    stance->set_icon_size(20);
    stance->set_requested_minimum(Vec2(22, 22));
    stance->set_cursor_shape(engine::PointerCursor::Shape::Hand);
    _stance_button = _title_row->add_child(std::move(stance));
    // The handler reads slot when clicked, not when connected, so it works although setup_hero
    // runs after the constructor. The tree check covers a card that is not in the scene.
    _stance_button->pressed.connect(this, [this] {
        if (tree()) HeroOrderInput::cycle_stance(*tree(), {slot});
    });
    auto dismiss = NpcUI::button("×", false);
    dismiss->set_name("Dismiss");
    dismiss->set_auto_translate(AutoTranslate::Off);
    dismiss->override_style("normal", NpcUI::style(Color(0, 0, 0, 0)));
    dismiss->set_requested_minimum(Vec2(20, 20));
    dismiss->set_font_size(16);
    dismiss->override_color("text_color", Color(0.66, 0.1, 0.06));
    dismiss->set_tooltip("Renvoyer ce héros (hors combat). Pour le reprendre : écran des personnages.");
    dismiss->set_cursor_shape(engine::PointerCursor::Shape::Hand);
    _dismiss_button = _title_row->add_child(std::move(dismiss));
    _dismiss_button->pressed.connect(this, [this] { _on_dismiss(); });
    auto ko = NpcUI::label("", 12, Color(1, 0.92, 0.85));
    ko->set_auto_translate(AutoTranslate::Off);
    ko->set_outline(4, Color(0, 0, 0, 1));
    ko->set_h_align(engine::UiLabel::HAlign::Center);
    ko->set_v_align(engine::UiLabel::VAlign::Center);
    ko->set_anchors(0, 0, 1, 1);
    ko->set_offsets(0, 0, 0, 0);
    ko->set_pointer_mode(PointerMode::Ignore);
    ko->hide();
    _ko_label = _portrait_frame->add_child(std::move(ko));
    auto* row = _column->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Horizontal, "Orders"));
    row->set_spacing(2);
    row->set_pointer_mode(PointerMode::PassUp);
    auto label = NpcUI::label("", 10, Color(0.85, 0.82, 0.75));
    label->set_auto_translate(AutoTranslate::Off);
    label->set_requested_minimum(Vec2(44, 0));
    label->set_pointer_mode(PointerMode::PassUp);
    _order_label = row->add_child(std::move(label));
    const KeybindManager* keys = KeybindManager::current();
    // Read once, while the card is built: turning the virtual joysticks on later leaves the
    // buttons of an existing card at 26 units, and only a new card gets the 34 meant for fingers.
    const bool touch = (keys && keys->virtual_joysticks_enabled()) || engine::Platform::shared().has_touch_screen();
    for (size_t i = 0; i < BUTTON_ORDERS.size(); ++i) {
        auto button = std::make_unique<GlyphButton>(BUTTON_ORDERS[i], touch ? 34 : 26);
        const HeroOrderInput::OrderText* text = HeroOrderInput::order_text(BUTTON_ORDERS[i]);
        button->set_tooltip(text ? std::string(text->tip) : std::string());
        const std::string order = BUTTON_ORDERS[i];
        button->pressed.connect(this, [this, order] { _on_order_button(order); });
        _order_buttons[i] = row->add_child(std::move(button));
    }
}

void HeroCard::setup_hero(int hero_slot) {
    slot = hero_slot;
    peer_id = hero_slot;
    // Slots count from 0 and the badge from 1, so slot 2 is shown as 3 here and in the tooltip.
    _badge->set_text(std::to_string(hero_slot + 1));
    _badge->set_tooltip(Loc::fill(Loc::t(HeroOrderInput::HERO_NAME), {std::to_string(hero_slot + 1)}));
}

// Gives null for an order that has no button, such as "free".
HeroCard::GlyphButton* HeroCard::order_button(std::string_view order) const {
    for (GlyphButton* b : _order_buttons)
        if (b && b->order == order) return b;
    return nullptr;
}

const Color& HeroCard::border_color() const { return _style->border_color(); }

Variant HeroCard::visible_items(const Variant& mirror) {
    Variant items = Variant::object();
    // The conditional yields a temporary, which this const reference keeps alive to the end of the
    // function. A mirror without "equipped" gives a null value and so an empty look.
    const Variant& equipped = mirror.is_object() && mirror.contains("equipped") ? mirror["equipped"] : Variant();
    if (!equipped.is_object()) return items;
    for (const char* slot : {"hat", "cape", "shield"}) {
        const std::string cosmetic = std::string("cosm_") + slot;
        // The cosmetic slot hides the ordinary one: with both "cosm_hat" and "hat" present, the
        // cosmetic's template is stored under "hat". The choice goes by the key's presence alone,
        // so a cosmetic entry without a template_path leaves that piece out and does not fall back
        // to the ordinary item.
        const Variant& entry = equipped.contains(cosmetic) ? equipped[cosmetic]
                               : equipped.contains(slot)   ? equipped[slot]
                                                           : Variant();
        if (entry.is_object() && entry.contains("template_path")) items[slot] = entry["template_path"];
    }
    return items;
}

void HeroCard::refresh_hero(const Variant& mirror, engine::Node* avatar, double ko_left) {
    engine::NodeTree* t = tree();
    if (!t) return;
    _name_label->set_text(HeroOrderInput::hero_name(*t, slot));
    _level_label->set_text(Loc::fill(Loc::t("Niv. %d"), {std::to_string(HeroOrderInput::hero_level(*t, slot))}));
    // A live avatar is the preferred model for the portrait. Without one the look is put together
    // from the mirror, and if that has no class_id either, the portrait stays as it was.
    auto* hero = dynamic_cast<PlayerCharacter*>(avatar);
    if (hero)
        refresh_portrait(hero);
    else if (std::string class_id = engine::variant_string(mirror, "class_id"); !class_id.empty())
        refresh_portrait_look(Variant{{"class_id", class_id},
                                      {"gender", engine::variant_string(mirror, "gender")},
                                      {"colors", mirror.contains("colors") ? mirror["colors"] : Variant::array()},
                                      {"items", visible_items(mirror)}});
    CharacterStats* stats = avatar ? CharacterStats::of(avatar) : nullptr;
    // The mirror's "ko" decides whenever it is present, even when it is false and the avatar is
    // dead; the avatar's own flag counts only when the mirror says nothing.
    const bool ko =
        mirror.is_object() && mirror.contains("ko") ? engine::variant_bool(mirror, "ko") : (stats && stats->is_dead);
    if (stats) {
        const double max_vitality = std::max(1.0, stats->max_vitality);
        // Rounding up keeps a living hero from reading 0: a vitality of 0.3 shows 1. The cap then
        // stops the rounding from passing the maximum: 100.2 of 100.2 would read 101 / 100, but
        // shows 100 / 100.
        const int shown = static_cast<int>(std::min(std::ceil(stats->vitality), std::round(max_vitality)));
        _hp_bar->set_values(
            ko ? 0.0 : stats->vitality, max_vitality,
            ko ? Loc::t("K.O.") : engine::format_text("%d / %d", shown, static_cast<int>(std::round(max_vitality))));
        // Mana is rounded down, unlike vitality, so the text does not promise a point that is not
        // there yet: 9.8 shows 9.
        _mp_bar->set_values(stats->mana, stats->max_mana,
                            engine::format_text("%d / %d", static_cast<int>(std::floor(std::max(0.0, stats->mana))),
                                                static_cast<int>(std::round(std::max(1.0, stats->max_mana)))));
    }
    _set_tint(false);
    _portrait->set_modulate(ko ? Color(0.4, 0.4, 0.4, 1) : Color(1, 1, 1, 1));
    _ko_label->set_visible(ko);
    if (ko) {
        // The dungeon case comes first because such a hero gets up on leaving the dungeon, so a
        // countdown passed in ko_left is not shown.
        if (engine::variant_bool(mirror, "ko_dungeon")) {
            _ko_label->set_text(Loc::t("K.O.\ndonjon"));
            _ko_label->set_tooltip("Mort en donjon : relevé à ta sortie du donjon.");
        } else {
            // Seconds are rounded up, so 12.2 reads 13 and 0 appears only when no time is left. A
            // negative ko_left means no count is running and shows the combat text.
            _ko_label->set_text(
                ko_left >= 0 ? Loc::fill(Loc::t("K.O.\n%d s"), {std::to_string(static_cast<int>(std::ceil(ko_left)))})
                             : Loc::t("K.O.\ncombat"));
            _ko_label->set_tooltip(
                Loc::fill(Loc::t("Relevé après %d s sans combat."),
                          {std::to_string(static_cast<int>(HeroManager::REVIVE_OUT_OF_COMBAT_SEC))}));
        }
    }
    const std::string stance = HeroOrderInput::hero_stance(*t, slot);
    _stance_button->set_icon(engine::Texture::load(HeroManager::stance_icon(stance)));
    const std::string_view label = HeroOrderInput::stance_label(stance);
    _stance_button->set_tooltip(Loc::fill(Loc::t("Posture : %s (clic : posture suivante)"),
                                          {label.empty() ? stance : Loc::t(std::string(label))}));
    std::string order = HeroOrderInput::hero_order(*t, slot);
    // No order is treated as "free", which has no button, so the loop below leaves all five unlit.
    // An order without a text entry shows its raw id.
    if (order.empty()) order = "free";
    const HeroOrderInput::OrderText* text = HeroOrderInput::order_text(order);
    _order_label->set_text(text ? Loc::t(std::string(text->label)) : order);
    _order_label->override_color("text_color", text && order != "free" ? text->color : Color(0.85, 0.82, 0.75));
    _order_label->set_tooltip(text ? std::string(text->tip) : std::string());
    for (GlyphButton* b : _order_buttons) b->active = b->order == order;
    const bool selected = HeroOrderInput::selection() == slot;
    // Selection wins over K.O. for the border colour; a selected hero who is down is still
    // recognisable by the dimmed portrait and the label over it.
    _style->set_border_color(selected ? COLOR_SELECTED : ko ? COLOR_KO : COLOR_BORDER);
    _style->set_border_width_all(selected ? 3 : 2);
}

void HeroCard::_on_order_button(const std::string& order) {
    engine::NodeTree* t = tree();
    if (!t) return;
    // These two orders need a target, so the click only starts the targeting with this hero's
    // slot; without an input layer nothing happens. The other orders go out at once with an empty
    // payload.
    if (order == "hold" || order == "focus") {
        if (HeroOrderInput* layer = HeroOrderInput::instance()) layer->begin_targeting(order, {slot});
        return;
    }
    HeroOrderInput::send_order(*t, order, Variant::object(), {slot});
}

void HeroCard::_on_dismiss() {
    DialogueManager* dialog = DialogueManager::current();
    engine::NodeTree* t = tree();
    if (!dialog || !t) return;
    // The answer may come after the card has been removed, so the callback holds a checked
    // reference and not a bare this. The slot is copied when the question is asked, so the hero
    // named in it is the one dismissed even if the card has since been given another slot. Choice
    // 0 is the first button, "Renvoyer"; any other answer changes nothing.
    dialog->ask(Loc::t("Renvoyer un héros"),
                Loc::fill(Loc::t("Renvoyer %s ? Il quitte l'équipe jusqu'à ta prochaine sélection de personnage."),
                          {HeroOrderInput::hero_name(*t, slot)}),
                {Loc::t("Renvoyer"), Loc::t("Annuler")}, [ref = engine::NodeRef<HeroCard>(this), s = slot](int choice) {
                    HeroCard* card = ref.get();
                    if (!card || choice != 0 || !card->tree()) return;
                    if (HeroManager* m = HeroOrderInput::heroes(*card->tree())) m->request_dismiss(s);
                });
}

}  // namespace velmora::game
