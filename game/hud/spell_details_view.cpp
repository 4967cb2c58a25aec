/*
 * Turns one spell into a column of controls appended to the caller's box, keeping no state between
 * calls. build() clears the box, asks PassiveSystem for the spell as the subject's passives change
 * it, then calls header(), class_passives(), tiles() and effects() in their order on screen.
 * header() reads the spell as given, class_passives() needs both forms, and the last two read the
 * changed one. Finished texts go through filled(), so that a label does not translate them a
 * second time. The effect list is worded by SpellEffectLines and only laid out here.
 */
#include "game/hud/spell_details_view.hpp"

#include <cmath>

#include "engine/render/texture.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_grid.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "game/data/passive_system.hpp"
#include "game/hud/spell_effect_lines.hpp"
#include "game/hud/spell_icon.hpp"
#include "game/hud/summon_estimate_cache.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

namespace {

using engine::Color;
using engine::UiBox;
using engine::UiControl;
using Lines = SpellEffectLines;

// A text made of blanks gives an empty string, which is what lets build() skip the description
// panel. For "  ab " the first kept index is 2 and the last is 3, so substr(2, 2) returns "ab".
std::string trimmed(const std::string& text) {
    const char* blank = " \t\r\n";
    size_t first = text.find_first_not_of(blank);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

// A filled text: translated already, so the label leaves it alone.
template <class T>
T* filled(T* label) {
    label->set_auto_translate(UiControl::AutoTranslate::Off);
    return label;
}

// The parent owns the new box; the returned pointer is for filling it and is good only while the
// parent keeps that child.
UiBox* hbox(engine::Node* parent, const char* name, int spacing) {
    auto* box = parent->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, name));
    box->set_spacing(spacing);
    return box;
}

UiBox* vbox(engine::Node* parent, const char* name, int spacing) {
    auto* box = parent->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, name));
    box->set_spacing(spacing);
    return box;
}

// A tile: a 24 px icon (or none), a small title and the value.
void tile(engine::Node* parent, std::string_view icon_constant, std::string_view title, const std::string& value) {
    auto* panel = parent->add_child(std::make_unique<engine::UiPanel>("Tile"));
    panel->set_style(NpcUI::style(NpcUI::COL_CARD, NpcUI::COL_SOFT_BORDER, 1, 8, 6));
    panel->set_h_flags(UiControl::CELL_EXPAND_FILL);
    auto* row = hbox(panel, "Row", 6);
    // The cast time tile passes an empty constant; its text column then takes the whole row.
    if (!icon_constant.empty()) {
        auto* icon = row->add_child(NpcUI::icon_rect(engine::Texture::load(StatIcons::icon_path(icon_constant)), 24));
        icon->set_v_flags(UiControl::CELL_CENTER);
    }
    auto* text = vbox(row, "Text", 0);
    text->set_h_flags(UiControl::CELL_EXPAND_FILL);
    text->add_child(NpcUI::label(std::string(title), 11, NpcUI::COL_MUTED));
    // The value arrives already formatted or translated, hence filled(), while the title above is
    // a French source left to its label.
    filled(text->add_child(NpcUI::wrapped(value, 15, NpcUI::COL_WOOD)))->set_name("Value");
}

// Stands in for a missing key name, so the ultimate's line reads "(touche ?)" instead of showing a
// gap.
std::string key_name_text(const std::string& key) { return key.empty() ? std::string("?") : key; }

}  // namespace

// There is no default case, so a compiler that warns about switches can point at an enumerator
// added later; the return below covers values outside the list. Callers pass the result through
// Loc::t(), as header() does.
std::string_view SpellDetailsView::type_label(SpellType type) {
    switch (type) {
        case SpellType::DAMAGE: return "Dégâts";
        case SpellType::HEAL: return "Soin";
        case SpellType::BUFF: return "Boost";
        case SpellType::DEBUFF: return "Malus";
        case SpellType::DISPLACEMENT: return "Déplacement";
        case SpellType::CHARGE: return "Charge";
        case SpellType::SUMMON: return "Invocation";
    }
    return "?";
}

// Keep the cases in step with type_label(): header() uses both for the same chip. The colour is a
// background under the pale CHIP_TYPE_TEXT, so a new one has to be dark enough to read against.
Color SpellDetailsView::type_color(SpellType type) {
    switch (type) {
        case SpellType::DAMAGE: return {0.62, 0.16, 0.1};
        case SpellType::HEAL: return {0.15, 0.45, 0.2};
        case SpellType::BUFF: return {0.62, 0.45, 0.08};
        case SpellType::DEBUFF: return {0.42, 0.2, 0.5};
        case SpellType::DISPLACEMENT: return {0.15, 0.35, 0.55};
        case SpellType::CHARGE: return {0.55, 0.3, 0.1};
        case SpellType::SUMMON: return {0.3, 0.42, 0.2};
    }
    return NpcUI::COL_WOOD;
}

// The panel is returned unattached and belongs to the caller until it is given to a parent. The
// text must be translated beforehand, because the label's own translation is turned off.
std::unique_ptr<engine::UiPanel> SpellDetailsView::chip(const std::string& text, Color background, Color ink) {
    auto panel = std::make_unique<engine::UiPanel>("Chip");
    auto style = std::make_shared<engine::FlatBoxStyle>(background, Color(0, 0, 0, 0), 0, 8, 0);
    style->set_content_margins({9, 2, 9, 3});
    panel->set_style(style);
    panel->set_h_flags(UiControl::CELL_START);
    filled(panel->add_child(NpcUI::label(text, 13, ink)));
    return panel;
}

// The radius serves as the length of lines, cones and crosses too, so it is worded once for all
// the shapes. Sizes go through whole(), so a radius of 149.8 reads as 149.
std::string SpellDetailsView::area_text(const SpellData& shown, const UnitStatsView* stats) {
    const std::string length = Lines::whole(shown.aoe_radius_for(stats));
    switch (shown.aoe_shape) {
        case AoeShape::LINE:
            return Lines::tr("ligne de %d px sur %d px de large", {length, Lines::whole(shown.aoe_width_for(stats))});
        case AoeShape::CONE:
            return Lines::tr("cône de %d px sur %d°", {length, Lines::whole(shown.aoe_cone_angle_for(stats))});
        case AoeShape::CROSS:
            return Lines::tr("croix de %d px de long sur %d px de large",
                             {length, Lines::whole(shown.aoe_width_for(stats))});
        // The circle's wording sits after the switch, so a shape value outside the enumeration
        // also gets a text instead of running off the end of the function.
        case AoeShape::CIRCLE: break;
    }
    return Lines::tr("cercle de %d px", {length});
}

void SpellDetailsView::build(UiBox& box, const SpellRef& spell, const Context& context) {
    // Cleared before the null test, so the placeholder never appears below the details of the
    // previous spell.
    NpcUI::clear(&box);
    if (!spell) {
        NpcUI::placeholder(&box, std::string(PLACEHOLDER));
        return;
    }
    // A null result falls back to the spell as given. `used` only refers to one of the two
    // handles, so `shown` has to stay in scope until effects() has returned.
    const SpellRef shown = PassiveSystem::effective_spell(spell, context.passives);
    const SpellRef& used = shown ? shown : spell;
    header(box, *spell, context);
    // Trimmed after translation, so a translation made of blanks hides the panel just as an empty
    // description does.
    if (std::string text = trimmed(Loc::t(spell->description)); !text.empty()) {
        auto* panel = box.add_child(std::make_unique<engine::UiPanel>("Description"));
        panel->set_style(NpcUI::style(NpcUI::COL_CARD, NpcUI::COL_SOFT_BORDER, 1, 8, 8));
        filled(panel->add_child(NpcUI::wrapped(text, 14, NpcUI::COL_TEXT)));
    }
    class_passives(box, *spell, *used, context);
    tiles(box, *used, context);
    effects(box, used, context);
}

void SpellDetailsView::header(UiBox& box, const SpellData& spell, const Context& context) {
    auto* row = hbox(&box, "Header", 12);
    auto* frame = row->add_child(std::make_unique<engine::UiPanel>("IconFrame"));
    frame->set_style(NpcUI::style(NpcUI::TILE_OUTLINE, NpcUI::COL_GOLD, 2, 8, 4));
    frame->set_v_flags(UiControl::CELL_START);
    // SpellIcon reads the picture during construction and does not keep the pointer, so the
    // control may outlive the spell.
    frame->add_child(std::make_unique<SpellIcon>(&spell, 64));
    auto* column = vbox(row, "Titles", 6);
    column->set_h_flags(UiControl::CELL_EXPAND_FILL);
    auto* name = filled(column->add_child(NpcUI::wrapped(Loc::t(spell.spell_name), 22, NpcUI::COL_WOOD)));
    name->set_name("Name");
    auto* chips = hbox(column, "Chips", 6);
    // The required level itself is enough: for a spell of level 5, a subject of level 4 sees the
    // chip in COL_BAD and one of level 5 sees it in the normal ink.
    const bool locked = spell.level_required > context.level;
    chips->add_child(chip(Lines::tr("Niveau %d requis", {std::to_string(spell.level_required)}), COL_CHIP,
                          locked ? NpcUI::COL_BAD : NpcUI::COL_TEXT));
    chips->add_child(chip(Loc::t(type_label(spell.spell_type)), type_color(spell.spell_type), CHIP_TYPE_TEXT));
    if (spell.is_ultimate) chips->add_child(chip(Loc::t("Ultime"), NpcUI::COL_WOOD, NpcUI::COL_GOLD));
    // The delivery mode is a single value, so a spell gets one of these two chips at most; other
    // modes get none.
    if (spell.delivery_mode == DeliveryMode::TRAP)
        chips->add_child(chip(Loc::t("Piège"), COL_CHIP, NpcUI::COL_TEXT));
    else if (spell.delivery_mode == DeliveryMode::AURA)
        chips->add_child(chip(Loc::t("Aura"), COL_CHIP, NpcUI::COL_TEXT));
    if (!context.key_label.empty())
        chips->add_child(chip(Lines::tr("Équipé : %s", {context.key_label}), NpcUI::COL_WOOD, NpcUI::COL_GOLD));
}

// Lists the class's passives that target this spell, active or not. `spell` supplies the resource
// path to match on, while `shown` is read only for the id of the passive in effect.
void SpellDetailsView::class_passives(UiBox& box, const SpellData& spell, const SpellData& shown,
                                      const Context& context) {
    std::vector<std::string> ids;
    // The empty-path test keeps a spell without a path from matching a passive whose own spell
    // path is empty.
    for (const std::string& id : PassiveSystem::available_for(context.class_id))
        if (!spell.resource_path.empty() && PassiveSystem::spell_of(id) == spell.resource_path) ids.push_back(id);
    if (ids.empty()) return;
    NpcUI::section(&box, "Passif de classe");
    for (const std::string& id : ids) {
        // The shown form holds a single id, so when several passives target the spell at most one
        // of those ids is marked active.
        const bool active = shown.class_passive_id == id;
        auto* card = box.add_child(std::make_unique<engine::UiPanel>("PassiveCard"));
        Color inactive = NpcUI::COL_CARD;
        // Scales the alpha instead of setting it, so any transparency COL_CARD already has is
        // kept: 1 becomes 0.6, 0.5 becomes 0.3.
        inactive.a *= 0.6;
        card->set_style(active ? NpcUI::style(ACTIVE_CARD, NpcUI::COL_GOLD, 2, 8, 8)
                               : NpcUI::style(inactive, {}, 0, 8, 8));
        auto* column = vbox(card, "Column", 3);
        auto* title = hbox(column, "Title", 8);
        filled(title->add_child(NpcUI::label(PassiveSystem::display_name(id), 15, NpcUI::COL_WOOD)));
        title->add_child(active ? chip(Loc::t("Actif"), NpcUI::COL_WOOD, NpcUI::COL_GOLD)
                                : chip(Loc::t("Onglet Passifs"), COL_CHIP, NpcUI::COL_TEXT));
        // A passive with no spell modifier, or with an empty effect text, gets no line here rather
        // than a blank one.
        if (const SpellModifier* mod = PassiveSystem::spell_mod(id); mod && !mod->effect.empty())
            filled(column->add_child(NpcUI::wrapped(Loc::t(mod->effect), 13, NpcUI::COL_TEXT)));
        if (std::string cost = PassiveSystem::mana_cost_label(id); !cost.empty())
            filled(column->add_child(NpcUI::label(cost, 12, NpcUI::COL_MUTED)));
    }
}

// With three columns, the first row is mana, cooldown and range. The second holds the cast time,
// when there is one, then the duration, which moves into the first cell for an instant spell.
void SpellDetailsView::tiles(UiBox& box, const SpellData& shown, const Context& context) {
    engine::UiGrid* grid = NpcUI::grid(&box, 3);
    grid->set_name("Tiles");
    tile(grid, "MANA", "Coût en mana", Lines::whole(shown.mana_cost));
    // An ultimate depends on its gauge, so the gauge's name replaces the cooldown figure whatever
    // the data holds.
    tile(grid, "REDUC_COOLDOWN", "Recharge",
         shown.is_ultimate ? Loc::t("Jauge d'ultime") : Lines::seconds(shown.cooldown));
    tile(grid, "PORTEE", "Portée", Lines::tr("%d px", {Lines::whole(shown.cast_range)}));
    if (shown.cast_time > 0) tile(grid, "", "Incantation", Lines::seconds(shown.cast_time));
    tile(grid, "DUREE_BUFFS", "Durée du sort", Lines::seconds(shown.duration));
    // Displacement, charge and summon spells get no area tile, even when their data has a radius.
    const bool area_type = shown.spell_type == SpellType::DAMAGE || shown.spell_type == SpellType::HEAL ||
                           shown.spell_type == SpellType::BUFF || shown.spell_type == SpellType::DEBUFF;
    // The test reads the radius in the data, while area_text() shows it as the statistics widen
    // it, so statistics alone cannot bring up the tile for a radius of 0. Its own row below the
    // grid gives the longer text the full width.
    if (area_type && shown.aoe_radius > 0) {
        auto* wide = hbox(&box, "AreaTile", 0);
        tile(wide, "ZONE", "Zone d'effet", area_text(shown, context.stats));
    }
}

void SpellDetailsView::effects(UiBox& box, const SpellRef& shown, const Context& context) {
    SummonEstimateCache* summons = context.summons;
    const UnitStatsView* stats = context.stats;
    // The estimator copies the two pointers, and the builder ends with this call, so the cache and
    // the statistics need only outlive build(). Without a cache it returns nullopt, and the list
    // goes without its estimate lines.
    SpellEffectLines builder(
        key_name_text(context.ultimate_key),
        [summons, stats](const SpellRef& spell) -> std::optional<SpellEffectLines::SummonEstimates> {
            if (!summons) return std::nullopt;
            return summons->get(spell, stats);
        });
    const std::vector<EffectLine> lines = builder.lines(shown);
    // Tested before the section title is added, so a spell with no lines leaves no bare heading.
    if (lines.empty()) return;
    NpcUI::section(&box, "Effets");
    auto* list = vbox(&box, "Effects", 4);
    for (const EffectLine& line : lines) {
        auto* row = hbox(list, "Line", 6);
        if (!line.icon.empty()) {
            auto* icon = row->add_child(NpcUI::icon_rect(engine::Texture::load(line.icon), 22));
            icon->set_v_flags(UiControl::CELL_START);
        } else {
            auto* bullet = row->add_child(NpcUI::label("•", 14, NpcUI::COL_WOOD));
            // The bullet reserves the 22 px an icon would take, so the texts of both kinds of row
            // start at the same place.
            bullet->set_requested_minimum(engine::Vec2(22, 0));
            bullet->set_h_align(engine::UiLabel::HAlign::Center);
            bullet->set_v_flags(UiControl::CELL_START);
        }
        auto* text = filled(row->add_child(NpcUI::wrapped(line.text, 14, NpcUI::COL_TEXT)));
        text->set_name("Text");
        text->set_h_flags(UiControl::CELL_EXPAND_FILL);
    }
}

}  // namespace velmora::game
