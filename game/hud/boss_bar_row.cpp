/*
 * Builds the nodes of one boss's row in the constructor and afterwards only rewrites their
 * contents. A panel holds the name above the vitality bar, with the numbers laid over the bar, and
 * a centred line for effects sits under the panel. A refresh reads the monster's statistics and
 * writes to the nodes through references it checks first. The text builders are static and work
 * without a row, and the accessors read back what the nodes hold, or an empty or zero value once a
 * node is gone.
 */
#include "game/hud/boss_bar_row.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/ui_progress_bar.hpp"
#include "game/combat/character_stats.hpp"
#include "game/hud/boss_bar.hpp"
#include "game/hud/spell_effect_lines.hpp"
#include "game/monster/monster.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

namespace {

using engine::Color;
using engine::UiControl;

// Rounding up keeps a sliver of vitality from reading as 0: 0.2 is written as 1.
std::string rounded_up(double value) { return SpellEffectLines::whole(std::ceil(value)); }

}  // namespace

BossBarRow::BossBarRow() : UiBox(Orientation::Vertical, "BossRow") {
    set_spacing(4);
    set_pointer_mode(PointerMode::Ignore);
    auto* panel = add_child(std::make_unique<engine::UiPanel>("Panel"));
    panel->set_style(NpcUI::style(BossBar::COLOR_PANEL, BossBar::COLOR_BORDER, 2, 8, 6));
    panel->set_pointer_mode(PointerMode::Ignore);
    auto* column = panel->add_child(std::make_unique<UiBox>(Orientation::Vertical, "Column"));
    column->set_spacing(2);
    column->set_pointer_mode(PointerMode::Ignore);
    auto* name = column->add_child(NpcUI::label("", 16, BossBar::COLOR_NAME));
    name->set_name("Name");
    name->set_h_align(engine::UiLabel::HAlign::Center);
    // The text set here is already translated by name_text, so the label must not translate it
    // again.
    name->set_auto_translate(AutoTranslate::Off);
    name->set_pointer_mode(PointerMode::Ignore);
    _name = name;
    auto* bar = column->add_child(std::make_unique<engine::UiProgressBar>("Vitality"));
    bar->set_requested_minimum(engine::Vec2(0, 20));
    // The percentage is part of the numbers label, so the bar's own is turned off.
    bar->set_shows_percent(false);
    bar->override_style("track", NpcUI::style(BossBar::COLOR_BAR_BACK, {}, 0, 4, 0));
    bar->override_style("filled", NpcUI::style(BossBar::COLOR_BAR_FILL, {}, 0, 4, 0));
    bar->set_pointer_mode(PointerMode::Ignore);
    _bar = bar;
    // A child of the bar that covers it whole, so the text stays centred on it at any width; the
    // outline keeps white digits readable over both fill and track.
    auto* numbers = bar->add_child(NpcUI::label("", 13, Color(1, 1, 1)));
    numbers->set_name("Numbers");
    numbers->place_at(AnchorPreset::Whole);
    numbers->set_h_align(engine::UiLabel::HAlign::Center);
    numbers->set_v_align(engine::UiLabel::VAlign::Center);
    numbers->set_outline(4, Color(0, 0, 0));
    numbers->set_auto_translate(AutoTranslate::Off);
    numbers->set_pointer_mode(PointerMode::Ignore);
    _vitality = numbers;
    auto* effects = add_child(std::make_unique<UiBox>(Orientation::Horizontal, "Effects"));
    effects->set_spacing(4);
    effects->set_alignment(Alignment::Center);
    effects->set_pointer_mode(PointerMode::Ignore);
    _effects = effects;
}

std::string BossBarRow::name_text(const std::string& display_name, int64_t level) {
    // The level part is translated and filled first, then inserted as the second value of the
    // outer pattern.
    return Loc::fill(Loc::t("%s · %s"),
                     {Loc::t(display_name), SpellEffectLines::tr("Niv. %d", {std::to_string(level)})});
}

std::string BossBarRow::vitality_text(double vitality, double max_vitality) {
    // A maximum of at least 1 keeps the percentage from dividing by zero, and a vitality that is
    // not finite counts as 0. With 250.4 of 1000 the three numbers are 251, 1000 and 26, the last
    // from 25.04.
    const double top = std::isfinite(max_vitality) ? std::max(max_vitality, 1.0) : 1.0;
    const double now = std::isfinite(vitality) ? vitality : 0.0;
    return Loc::fill(Loc::t("%d / %d (%d %%)"), {rounded_up(now), rounded_up(top), rounded_up(100.0 * now / top)});
}

void BossBarRow::refresh(const Monster& boss) {
    const CharacterStats* stats = boss.stats();
    // A boss without statistics shows as level 1 with 0 of 1 vitality, the zero maximum being
    // raised to 1 further down.
    const double vitality = stats ? stats->vitality : 0.0;
    const double maximum = stats ? stats->max_vitality : 0.0;
    if (engine::UiLabel* name = _name.get())
        name->set_text(name_text(boss.boss_display_name(), stats ? stats->level : 1));
    if (engine::UiProgressBar* bar = _bar.get()) {
        // Uses the same fallbacks as vitality_text, so bar and numbers agree; the range goes first
        // so that the value is set against the current maximum.
        bar->set_range(0, std::isfinite(maximum) ? std::max(maximum, 1.0) : 1.0);
        bar->set_value(std::isfinite(vitality) ? vitality : 0.0);
    }
    if (engine::UiLabel* numbers = _vitality.get()) numbers->set_text(vitality_text(vitality, maximum));
}

std::string BossBarRow::name_line() const { return _name.valid() ? _name->text() : std::string(); }
std::string BossBarRow::vitality_line() const { return _vitality.valid() ? _vitality->text() : std::string(); }
double BossBarRow::bar_value() const { return _bar.valid() ? _bar->value() : 0.0; }
double BossBarRow::bar_maximum() const { return _bar.valid() ? _bar->maximum() : 0.0; }
engine::UiBox* BossBarRow::effects() const { return _effects.get(); }

}  // namespace velmora::game
