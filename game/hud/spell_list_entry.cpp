/*
 * Makes one row of the spell list: a button with an icon, a name, an optional summary and an
 * optional badge, which can also be dragged. setup() stores the spell, its availability and the
 * caster, rebuilds the children and ends with apply_style(); set_selected() changes only its flag
 * and restyles. start_drag() reads that stored state when a drag begins. drag_data() writes the
 * payload and dragged_spell() takes it apart, so the two must agree on its keys.
 */
#include "game/hud/spell_list_entry.hpp"

#include "engine/render/font_library.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/utf8_text.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/hud/spell_effect_lines.hpp"
#include "game/hud/spell_icon.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

namespace {

using engine::Color;
using engine::UiControl;

// Moves each channel the given share of the way to white and leaves alpha alone: 0.6 by 0.25 gives
// 0.6 + 0.4 * 0.25 = 0.7.
Color lightened(const Color& c, double by) {
    return {c.r + (1 - c.r) * by, c.g + (1 - c.g) * by, c.b + (1 - c.b) * by, c.a};
}

// Everything inside the row lets the mouse through to the button.
template <class T>
T* passive(T* control) {
    control->set_pointer_mode(UiControl::PointerMode::Ignore);
    return control;
}

}  // namespace

SpellListEntry::SpellListEntry() : UiButton({}, "SpellListEntry") {
    set_focus_mode(FocusMode::Never);
    set_requested_minimum(engine::Vec2(0, MIN_HEIGHT));
    // The callback goes through `this` when it is called, so it sees what the latest setup()
    // stored and need not be set again.
    set_drag_source([this](engine::Vec2) { return start_drag(); });
}

std::string SpellListEntry::fitted(const std::string& text, const std::string& font, int size, double width) {
    engine::FontLibrary& fonts = engine::FontLibrary::shared();
    if (fonts.measure(font, size, text).x <= width) return text;
    static constexpr std::string_view MARK = "…";
    // The longest start of the text (whole characters) that leaves room for the mark.
    int low = 0;
    int high = engine::Utf8Text::length(text);
    while (low < high) {
        // Rounding up is what ends the loop: with low 3 and high 4, rounding down would give 3
        // again and `low = mid` would make no progress.
        const int mid = (low + high + 1) / 2;
        if (fonts.measure(font, size, engine::Utf8Text::slice(text, 0, mid) + std::string(MARK)).x <= width)
            low = mid;
        else
            high = mid - 1;
    }
    // If not even one character fits beside the mark, low is still 0 and the mark is returned
    // alone, whatever its own width.
    return engine::Utf8Text::slice(text, 0, low) + std::string(MARK);
}

engine::Variant SpellListEntry::drag_data(const std::string& spell_path) {
    return engine::Variant{{"kind", DRAG_KIND}, {"spell", spell_path}};
}

// Payloads of another shape or kind give nullopt, so a drop target can pass in whatever it
// receives. The type tests come before the strings are read.
std::optional<std::string> SpellListEntry::dragged_spell(const engine::Variant& data) {
    if (!data.is_object()) return std::nullopt;
    auto kind = data.find("kind");
    auto spell = data.find("spell");
    if (kind == data.end() || spell == data.end() || !kind->is_string() || !spell->is_string()) return std::nullopt;
    if (kind->get<std::string>() != DRAG_KIND) return std::nullopt;
    return spell->get<std::string>();
}

// Can be called again on the same row, since the old children are cleared first. A null spell
// gives an empty name. The selected flag is not reset, so a reused row keeps its highlight until
// set_selected() is called.
void SpellListEntry::setup(SpellRef spell, bool available, PlayerSpellCaster* caster, const std::string& summary,
                           const std::string& key_label) {
    _spell = std::move(spell);
    _available = available;
    _caster = caster;
    set_tooltip(available ? std::string(TOOLTIP) : std::string());
    NpcUI::clear(this);

    auto* row = passive(add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Horizontal, "Row")));
    row->place_at(AnchorPreset::Whole);
    row->set_offsets(8, 6, -8, -6);
    row->set_spacing(10);
    auto* frame = passive(row->add_child(std::make_unique<engine::UiPanel>("IconFrame")));
    frame->set_style(NpcUI::style(NpcUI::TILE_OUTLINE, available ? NpcUI::COL_GOLD : NpcUI::COL_SOFT_BORDER, 2, 6, 2));
    frame->set_v_flags(CELL_CENTER);
    auto* icon = frame->add_child(std::make_unique<SpellIcon>(_spell.get(), ICON_SIZE));
    if (!available) icon->set_modulate(Color(0.55, 0.55, 0.55));

    auto* text = passive(row->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Vertical, "Text")));
    text->set_h_flags(CELL_EXPAND_FILL);
    text->set_v_flags(CELL_CENTER);
    text->set_spacing(2);
    text->set_clips_children(true);
    auto* name = passive(text->add_child(NpcUI::label(_spell ? Loc::t(_spell->spell_name) : std::string(), 15,
                                                      available ? NpcUI::COL_TEXT : NpcUI::COL_MUTED)));
    name->set_name("Name");
    name->set_auto_translate(AutoTranslate::Off);
    if (!summary.empty()) {
        auto* line = passive(text->add_child(NpcUI::label(summary, 12, NpcUI::COL_MUTED)));
        line->set_name("Summary");
        line->set_auto_translate(AutoTranslate::Off);
    }

    _badge_text.clear();
    double name_room = TEXT_ROOM;
    Color badge_ink = NpcUI::COL_GOLD;
    Color badge_bg = NpcUI::COL_WOOD;
    // A locked spell's badge gives the level it needs and ignores key_label. Otherwise the badge
    // is the key, and an empty key_label means no badge.
    if (!available && _spell) {
        _badge_text = SpellEffectLines::tr("Niv. %d", {std::to_string(_spell->level_required)});
        badge_ink = NpcUI::COL_BAD;
        badge_bg = LOCKED_BADGE_BG;
    } else {
        _badge_text = key_label;
    }
    if (!_badge_text.empty()) {
        auto* badge = passive(row->add_child(std::make_unique<engine::UiPanel>("Badge")));
        auto style = std::make_shared<engine::FlatBoxStyle>(badge_bg, Color(0, 0, 0, 0), 0, 6, 0);
        style->set_content_margins({8, 2, 8, 2});
        badge->set_style(style);
        badge->set_v_flags(CELL_CENTER);
        auto* label = passive(badge->add_child(NpcUI::label(_badge_text, 12, badge_ink)));
        label->set_auto_translate(AutoTranslate::Off);
        // Takes off the badge's text width, its two side margins of 8 and the row's spacing of 10:
        // a 40 px text costs the name 66 px.
        name_room -= engine::FontLibrary::shared().measure(label->theme_font(), 12, _badge_text).x + 16 + 10;
    }
    // Done last, because the room is known only once the badge has been measured. The size 15 has
    // to match the one the name label was made with.
    name->set_text(fitted(name->text(), name->theme_font(), 15, name_room));
    apply_style();
}

void SpellListEntry::set_selected(bool selected) {
    _selected = selected;
    apply_style();
}

// Reads both _available and _selected, so it has to run after either changes. The four button
// states are overridden together: pressed and disabled look like normal, and only hover lightens
// the background.
void SpellListEntry::apply_style() {
    const Color bg = _available ? NpcUI::COL_DETAIL : LOCKED_BG;
    Color soft = NpcUI::COL_SOFT_BORDER;
    soft.a *= 0.5;
    const Color border = _selected ? SELECTED_BORDER : soft;
    const int width = _selected ? 2 : 1;
    const Color hover_border = _selected ? SELECTED_BORDER : NpcUI::COL_BORDER;
    override_style("normal", NpcUI::style(bg, border, width, 8, 0));
    override_style("pressed", NpcUI::style(bg, border, width, 8, 0));
    override_style("hover", NpcUI::style(lightened(bg, 0.25), hover_border, width, 8, 0));
    override_style("disabled", NpcUI::style(bg, border, width, 8, 0));
    queue_redraw();
}

// The conditions are tested when the drag begins, not in setup(), because the caster may be gone
// or its answer may have changed by then. Returning nullopt means no drag. The payload carries the
// spell's resource path, not a pointer to it.
std::optional<engine::UiControl::DragStart> SpellListEntry::start_drag() const {
    PlayerSpellCaster* caster = _caster.get();
    if (!_spell || !_available || !caster || !caster->can_change_spells()) return std::nullopt;
    DragStart start;
    start.data = drag_data(_spell->resource_path);
    start.preview = std::make_unique<SpellIcon>(_spell.get(), ICON_SIZE);
    return start;
}

}  // namespace velmora::game
