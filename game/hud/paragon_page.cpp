/*
 * Draws the paragon page from two layers: the confirmed points, read from the leader's progression
 * or a hero's mirror, and `_pending`, the unsent additions laid over them. The buttons change
 * `_pending` and call `refresh`, which recomputes the header and rebuilds the rows; `validate`
 * sends the sum of both layers. An answer is noticed by comparing the confirmed points with
 * `_seen`, so `confirmed_points_changed` has to run before the `refresh` that should show the
 * result. The shown subject is a static slot shared by every page object, with -1 for the leader,
 * and a new page starts on the last one chosen.
 */
#include "game/hud/paragon_page.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_grid.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/ui_progress_bar.hpp"
#include "engine/ui/ui_scroll_box.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/paragon_system.hpp"
#include "game/data/stat_table.hpp"
#include "game/hero/hero_manager.hpp"
#include "game/hud/character_stats_menu.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/dialogue_manager.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Color;
using engine::UiBox;
using engine::UiControl;
using engine::UiLabel;

namespace {

// Translates the source text first and puts the values in afterwards, so the lookup uses the text
// with its placeholders and not one that varies with each number.
std::string fill(std::string_view source, const std::vector<std::string>& values = {}) {
    return Loc::fill(Loc::t(source), values);
}

// Takes text that is already translated or filled with names and numbers; automatic translation is
// switched off so that the result is not looked up again as a source text.
UiLabel* shown_label(engine::Node& parent, const std::string& translated, int size, Color colour) {
    auto* label = parent.add_child(NpcUI::label(translated, size, colour));
    label->set_auto_translate(UiControl::AutoTranslate::Off);
    return label;
}

// The part of a stat label after its first ": ".
std::string after_colon(const std::string& label) {
    // "Armure : +5" gives "+5"; a label without ": " comes back whole.
    const size_t colon = label.find(": ");
    return colon == std::string::npos ? label : label.substr(colon + 2);
}

// Entries at zero or below are left out, so a stat whose points are all gone counts as absent, and
// `empty()` on the result means that nothing is allocated.
ParagonAllocation allocation_of(const ParagonPage::Points& points) {
    ParagonAllocation out;
    for (const auto& [stat, n] : points)
        if (n > 0) out.emplace_back(stat, n);
    return out;
}

}  // namespace

// A hero whose mirror has no "id" yet is left out, since its name and points could not be read.
// Without a hero manager the list is empty, which `refresh` treats as leader only.
std::vector<int> ParagonPage::hero_subject_slots() const {
    std::vector<int> out;
    const HeroManager* heroes = HeroManager::of(this);
    if (!heroes) return out;
    for (const auto& [slot, node] : heroes->local_heroes())
        if (heroes->mirror(slot).contains("id")) out.push_back(slot);
    return out;
}

// Gives an empty object for the leader, without a manager, or when the mirror's "paragon" is
// missing or no object, so callers can use `contains` on the result without testing its type.
engine::Variant ParagonPage::hero_paragon() const {
    const HeroManager* heroes = HeroManager::of(this);
    if (s_hero_slot < 0 || !heroes) return engine::Variant::object();
    const engine::Variant m = heroes->mirror(s_hero_slot);
    return m.contains("paragon") && m["paragon"].is_object() ? m["paragon"] : engine::Variant::object();
}

// Names the subject in the reset question. A hero slot without a hero manager falls through to the
// avatar's name, and without an avatar the name is empty.
std::string ParagonPage::subject_name() const {
    if (s_hero_slot >= 0)
        if (const HeroManager* heroes = HeroManager::of(this))
            return engine::variant_string(heroes->mirror(s_hero_slot), "character_name");
    PlayerCharacter* p = _player.get();
    return p ? p->character_name : std::string();
}

// The slot is set before `confirmed()` is read, because that call looks at `s_hero_slot`; the
// other order would store the previous subject's points in `_seen`. Choosing the subject already
// shown returns early and keeps its pending points.
void ParagonPage::choose_subject(int slot) {
    if (slot == s_hero_slot) return;
    s_hero_slot = slot;
    _pending.clear();
    _seen = confirmed();
    _shown_tabs.clear();
    refresh();
}

// The selected slot is appended to the hero list to make the comparison key: heroes 0 and 2 with
// the leader shown give {0, 2, -1}, and choosing hero 2 gives {0, 2, 2}. A new selection therefore
// rebuilds the tabs and their highlight even when the roster is the same.
void ParagonPage::rebuild_hero_tabs(const std::vector<int>& heroes) {
    std::vector<int> wanted = heroes;
    wanted.push_back(s_hero_slot);
    if (wanted == _shown_tabs) return;
    _shown_tabs = wanted;
    // A tab may be the one being pressed: the old ones go at the end of the frame.
    for (int i = 0; i < _hero_row->child_count(); ++i) {
        _hero_row->child(i)->delete_later();
        // The old tabs remain children until the frame ends, so they are hidden to keep them from
        // showing beside the new ones.
        if (auto* old = dynamic_cast<engine::UiControl*>(_hero_row->child(i))) old->hide();
    }
    // The handlers hold a node reference and not a bare pointer, and do nothing once the page is
    // gone.
    engine::NodeRef<ParagonPage> self(this);
    PlayerCharacter* p = _player.get();
    auto tab = [&](int slot, const std::string& name) {
        engine::UiButton* b = _hero_row->add_child(NpcUI::button(name, slot == s_hero_slot));
        b->set_name(slot < 0 ? "LeaderTab" : "HeroTab" + std::to_string(slot));
        b->pressed.connect(this, [self, slot] {
            if (ParagonPage* page = self.get()) page->choose_subject(slot);
        });
    };
    tab(-1, p ? p->character_name : std::string());
    const HeroManager* manager = HeroManager::of(this);
    for (int slot : heroes)
        tab(slot, manager ? engine::variant_string(manager->mirror(slot), "character_name") : std::string());
}

// Builds the fixed frame once: hero tabs, header, scrolling grid and footer. Texts that depend on
// the subject start empty and the grid has no rows until the first `refresh` that finds an avatar
// and a visible page. The node tree owns the widgets; the members are plain pointers to them.
ParagonPage::ParagonPage() : UiBox(Orientation::Vertical, "ParagonPage") {
    set_spacing(8);
    _hero_row = add_child(std::make_unique<UiBox>(Orientation::Horizontal, "HeroTabs"));
    _hero_row->hide();
    auto* head = add_child(std::make_unique<engine::UiPanel>("Head"));
    head->set_style(NpcUI::style(NpcUI::COL_CARD, NpcUI::COL_SOFT_BORDER, 1, 8, 10));
    auto* head_line = head->add_child(std::make_unique<UiBox>(Orientation::Horizontal, "HeadLine"));
    head_line->set_spacing(12);
    auto* left = head_line->add_child(std::make_unique<UiBox>(Orientation::Vertical, "Left"));
    left->set_h_flags(CELL_EXPAND_FILL);
    left->set_spacing(6);
    _title = shown_label(*left, "", 18, NpcUI::COL_WOOD);
    auto bar = std::make_unique<engine::UiProgressBar>("ParagonBar");
    // The bar's own percentage is off because `_progress_label`, stretched over the whole bar by
    // its anchors, shows the XP and the percentage together.
    bar->set_shows_percent(false);
    bar->set_requested_minimum(engine::Vec2(0, 22));
    bar->override_style("track", NpcUI::style(NpcUI::COL_SUNKEN, NpcUI::COL_BORDER, 1, 6, 0));
    bar->override_style("filled", NpcUI::style(COL_PARAGON_FILL, Color(0, 0, 0, 0), 0, 6, 0));
    _progress = left->add_child(std::move(bar));
    _progress_label = shown_label(*_progress, "", 12, Color(1, 1, 1));
    _progress_label->set_outline(3, Color(0, 0, 0));
    _progress_label->set_anchors(0, 0, 1, 1);
    _progress_label->set_h_align(UiLabel::HAlign::Center);
    _progress_label->set_v_align(UiLabel::VAlign::Center);
    _hint = left->add_child(NpcUI::wrapped("", 12, NpcUI::COL_MUTED));
    _hint->set_auto_translate(AutoTranslate::Off);
    _points = shown_label(*head_line, "", 16, COL_PARAGON_BONUS);
    _points->set_name("Points");
    _points->set_requested_minimum(engine::Vec2(230, 0));
    _points->set_h_align(UiLabel::HAlign::Right);

    auto scroll = std::make_unique<engine::UiScrollBox>("ParagonScroll");
    scroll->set_scroll_enabled(false, true);
    scroll->set_requested_minimum(engine::Vec2(0, PARAGON_LIST_HEIGHT));
    _scroll = add_child(std::move(scroll));
    // Two columns: the groups in `refresh` pad their cells to match, so a change here needs a
    // change there.
    _grid = NpcUI::grid(_scroll, 2);
    _grid->set_h_flags(CELL_EXPAND_FILL);

    auto* footer = add_child(std::make_unique<UiBox>(Orientation::Horizontal, "Footer"));
    footer->set_spacing(8);
    // These amounts are the ones `change_pending` derives from the modifier keys; the text and
    // that code have to agree.
    shown_label(*footer, Loc::t("Clic : 1 point  ·  Maj : 10  ·  Ctrl : 100"), 12, NpcUI::COL_MUTED)
        ->set_h_flags(CELL_EXPAND_FILL);
    _reset = footer->add_child(NpcUI::button("", false));
    _reset->set_name("Reset");
    _reset->set_auto_translate(AutoTranslate::Off);
    _reset->pressed.connect(this, [this] { ask_reset(); });
    _cancel = footer->add_child(NpcUI::button("Annuler", false));
    _cancel->set_name("Cancel");
    _cancel->pressed.connect(this, [this] { cancel(); });
    _validate = footer->add_child(NpcUI::button("", true));
    _validate->set_name("Validate");
    _validate->set_auto_translate(AutoTranslate::Off);
    _validate->set_requested_minimum(engine::Vec2(170, 36));
    _validate->pressed.connect(this, [this] { validate(); });
}

// Sets the owner before reading `confirmed()`, which depends on it. The shown slot is kept and
// nothing is redrawn, so a `refresh` has to follow once the page is visible.
void ParagonPage::set_subject_owner(PlayerCharacter* player) {
    _player = player;
    // Every opening starts from what the server confirmed.
    _pending.clear();
    _seen = confirmed();
}

// Both sources go through `ParagonSystem::cleaned` before use. Without an avatar, or with a hero
// whose mirror holds no points, the result is empty.
ParagonPage::Points ParagonPage::confirmed() const {
    Points out;
    if (s_hero_slot >= 0) {
        // A hero's points are its owner's mirror of it.
        const engine::Variant paragon = hero_paragon();
        if (paragon.contains("points"))
            for (const auto& [stat, n] : ParagonSystem::cleaned(paragon["points"])) out[stat] = n;
        return out;
    }
    if (PlayerCharacter* p = _player.get())
        for (const auto& [stat, n] : ParagonSystem::cleaned(p->progression().paragon_points)) out[stat] = n;
    return out;
}

// Adds the pending points to a copy of the confirmed ones: 5 confirmed and 3 pending give 8, and a
// stat with pending points alone starts from 0.
ParagonPage::Points ParagonPage::wanted() const {
    Points out = confirmed();
    for (const auto& [stat, n] : _pending) out[stat] += n;
    return out;
}

// The budget is the avatar's paragon level, one point per level, for a hero subject too; each
// subject spends that same total separately. At level 20 with 12 points wanted, 8 are free.
// Pending points already count as spent.
int64_t ParagonPage::free_points() const {
    PlayerCharacter* p = _player.get();
    return p ? p->progression().paragon_level - ParagonSystem::spent(allocation_of(wanted())) : 0;
}

// Measures the pending points as the difference between the two allocations, so that it uses the
// same count as `free_points`.
int64_t ParagonPage::pending_count() const {
    return ParagonSystem::spent(allocation_of(wanted())) - ParagonSystem::spent(allocation_of(confirmed()));
}

// A notification that leaves the allocation as it was, such as an XP gain, returns early and keeps
// the player's plan. It does not redraw; the caller refreshes afterwards.
void ParagonPage::confirmed_points_changed() {
    const Points now = confirmed();
    if (now == _seen) return;
    _seen = now;
    _pending.clear();
}

std::string ParagonPage::cost_text(std::string_view stat) {
    const double w = ParagonSystem::weight_of(stat);
    std::string unit = after_colon(StatIcons::stat_label(stat, 1));
    if (auto at = unit.find("+1"); at != std::string::npos) unit.erase(at, 2);
    while (!unit.empty() && unit.front() == ' ') unit.erase(0, 1);
    while (!unit.empty() && unit.back() == ' ') unit.pop_back();
    const std::string suffix = unit.empty() ? "" : " " + unit;
    // Whole weights above 1 take the plural form. Others, 2.5 for example, are shown per point as
    // 1 / 2.5 = 0.4; a weight of zero or less shows 0 and avoids the division.
    if (w > 1 && std::floor(w) == w) return fill("%d points = +1%s", {std::to_string(static_cast<int64_t>(w)), suffix});
    return fill("1 point = +%s%s", {CharacterStatsMenu::_fmt(w > 0 ? 1.0 / w : 0.0), suffix});
}

// The figure after the name is the stat value those points buy, not the number of points, and it
// is left out at zero points.
std::string ParagonPage::stat_title(const std::string& stat, int64_t points) const {
    // The map keeps the source texts and each call translates them; storing translated names in
    // this static would fix them to the language of the first call.
    static const std::map<std::string, std::string, std::less<>> short_names = {{"damage_bonus", "Dommages fixes"},
                                                                                {"damage_bonus_percent", "Dommages %"},
                                                                                {"heal_bonus", "Soins fixes"},
                                                                                {"heal_bonus_percent", "Soins %"}};
    auto it = short_names.find(stat);
    std::string name = it != short_names.end() ? Loc::t(it->second) : StatIcons::stat_name(stat);
    if (points > 0) name += " : " + after_colon(StatIcons::stat_label(stat, ParagonSystem::value_of(stat, points)));
    return name;
}

// Does nothing without an avatar or while the page is hidden, so changes made meanwhile appear at
// the next call on a visible page. Otherwise it redraws everything from the current state and can
// be called repeatedly.
void ParagonPage::refresh() {
    PlayerCharacter* p = _player.get();
    if (!p || !is_visible_in_tree() || !_grid) return;
    const double view_h = UiControl::view_size().y;
    // The list takes what the view leaves after the chrome, within its limits: a view 900 high
    // gives 900 - 610 = 290, 1080 gives 470 cut to 380, and 700 gives 90 raised to 160.
    _scroll->set_requested_minimum(
        engine::Vec2(0, std::clamp(view_h - PARAGON_CHROME_HEIGHT, PARAGON_LIST_MIN_HEIGHT, PARAGON_LIST_HEIGHT)));
    // Hero subjects: none listed yet, so the selector stays hidden and the leader is shown.
    const std::vector<int> heroes = hero_subject_slots();
    // A hero that is no longer listed gives way to the leader, which also drops its pending
    // points. `choose_subject` runs a nested `refresh`; that one sees slot -1, skips this test and
    // so cannot recurse further.
    if (s_hero_slot >= 0 && std::find(heroes.begin(), heroes.end(), s_hero_slot) == heroes.end()) choose_subject(-1);
    _hero_row->set_visible(!heroes.empty());
    if (!heroes.empty()) rebuild_hero_tabs(heroes);
    // The flag keeps repeated refreshes from connecting the handlers again. It stays false while
    // there is no manager, so a later refresh tries once more.
    if (!_mirror_watched)
        if (HeroManager* manager = HeroManager::of(this)) {
            _mirror_watched = true;
            manager->mirror_changed.connect(this, [this](int slot) {
                if (slot != s_hero_slot) return;
                // Comes before the redraw so that accepted points are not counted twice, once as
                // confirmed and once as pending.
                confirmed_points_changed();
                refresh();
            });
            manager->roster_changed.connect(this, [this] { refresh(); });
        }

    // Level and XP come from the avatar whichever subject is shown; the free and pending counts
    // below follow the subject.
    const int64_t total = p->progression().paragon_level;
    const int64_t free = free_points();
    const int64_t pending = pending_count();
    _title->set_text(fill("Parangon %d", {std::to_string(total)}));
    // A requirement of zero shows an empty bar and avoids a division by zero; 250 XP out of 1000
    // gives 25, and a surplus stops at 100.
    const int64_t needed = ParagonSystem::xp_for_level(total);
    const double percent =
        needed > 0 ? std::clamp(100.0 * static_cast<double>(p->progression().paragon_xp) / static_cast<double>(needed),
                                0.0, 100.0)
                   : 0.0;
    _progress->set_value(percent);
    _progress_label->set_text(fill(
        "%s / %s XP  (%d %%)", {CharacterStatsMenu::_thousands(p->progression().paragon_xp),
                                CharacterStatsMenu::_thousands(needed), std::to_string(static_cast<int>(percent))}));
    const CharacterStats* stats = p->stats();
    const bool max_level = stats && stats->level >= 100;
    _hint->set_text(Loc::t(max_level ? "Ton xp au-delà du niveau 100 fait monter le parangon du compte : 1 point par "
                                       "niveau, à répartir sur chacun de tes personnages."
                                     : "Le parangon est lié au compte : seul un personnage niveau 100 le fait monter "
                                       "(les héros n'en gagnent pas), mais chaque personnage du compte répartit ses "
                                       "points ici."));
    _points->set_text(fill("%d point(s) libre(s) sur %d", {std::to_string(free), std::to_string(total)}));
    _validate->set_text(pending > 0 ? fill("Valider (%d point(s))", {std::to_string(pending)}) : Loc::t("Valider"));
    _validate->set_disabled(pending <= 0);
    _cancel->set_disabled(pending <= 0);
    // The reset price and button look at the confirmed points alone: pending ones have not been
    // sent, and `cancel` drops them without a request.
    const ParagonAllocation held = allocation_of(confirmed());
    _reset->set_text(
        fill("Réinitialiser (%s sivres)", {CharacterStatsMenu::_thousands(ParagonSystem::reset_cost(held))}));
    _reset->set_disabled(held.empty());
    _reset->set_tooltip(
        fill("Remet tous les points de parangon de ce personnage à zéro : %d sivres par point attribué.",
             {std::to_string(ParagonSystem::RESET_SIVRES_PER_POINT)}));

    NpcUI::clear(_grid);
    // Cleared together with the rows, so that `plus_button` and `minus_button` do not hand out a
    // button of the previous build.
    _row_buttons.clear();
    // The title and an empty cell fill one line of the two-column grid, and an odd group gets one
    // more empty cell. Five stats take six cells, so the next title starts in the left column
    // again.
    auto group = [&](std::string_view title, const std::vector<std::string>& stats_of_group) {
        if (stats_of_group.empty()) return;
        shown_label(*_grid, Loc::t(title), 13, NpcUI::COL_MUTED);
        _grid->add_child(std::make_unique<UiControl>("Empty"));
        for (const std::string& stat : stats_of_group) build_row(*_grid, stat, free);
        if (stats_of_group.size() % 2) _grid->add_child(std::make_unique<UiControl>("Empty"));
    };
    std::vector<std::string> listed;
    std::vector<std::string> base(PARAGON_BASE_STATS.begin(), PARAGON_BASE_STATS.end());
    group("Base", base);
    listed = base;
    for (const auto& g : CharacterStatsMenu::SPECIALIZATION_GROUPS()) {
        std::vector<std::string> stats_of_group(g.stats.begin(), g.stats.end());
        group(g.title, stats_of_group);
        listed.insert(listed.end(), stats_of_group.begin(), stats_of_group.end());
    }
    // Whatever `BONUS_STATS` holds beyond the groups above lands here, so a stat added to that
    // table gets a row without a change to this page. With nothing left over the group is skipped,
    // title included.
    std::vector<std::string> others;
    for (std::string_view stat : BONUS_STATS)
        if (std::find(listed.begin(), listed.end(), stat) == listed.end()) others.emplace_back(stat);
    group("Autres", others);
}

// `points` includes the pending ones, so the row previews the allocation as it would be after
// validation. `free` is computed once by `refresh` and passed to each row.
void ParagonPage::build_row(engine::UiGrid& grid, const std::string& stat, int64_t free) {
    const Points all = wanted();
    const int64_t points = all.count(stat) ? all.at(stat) : 0;
    const int64_t pending = _pending.count(stat) ? _pending.at(stat) : 0;
    const int64_t limit = ParagonSystem::max_points(stat);
    const int64_t step = ParagonSystem::step_of(stat);
    // A whole step has to fit under the limit: with a step of 2 and a limit of 25, a stat at 24 is
    // already capped.
    const bool capped = points + step > limit;
    auto* panel = grid.add_child(std::make_unique<engine::UiPanel>("Row_" + stat));
    panel->set_style(
        NpcUI::style(CharacterStatsMenu::COL_ROW, pending > 0 ? COL_PARAGON_FILL : Color(0, 0, 0, 0), 1, 6, 4));
    panel->set_h_flags(CELL_EXPAND_FILL);
    // A negative result means that the stat has no cap to show, and the row gets no tooltip.
    if (const int64_t cap = ParagonSystem::points_to_cap(stat); cap >= 0)
        panel->set_tooltip(fill("Plafond (équipement compris) : %s",
                                {after_colon(StatIcons::stat_label(stat, ParagonSystem::value_of(stat, cap)))}));
    auto* line = panel->add_child(std::make_unique<UiBox>(Orientation::Horizontal, "Line"));
    line->set_spacing(6);
    if (auto icon = StatIcons::stat_icon(stat)) line->add_child(StatIcons::make_icon(std::move(icon)));
    auto* texts = line->add_child(std::make_unique<UiBox>(Orientation::Vertical, "Texts"));
    texts->set_h_flags(CELL_EXPAND_FILL);
    shown_label(*texts, stat_title(stat, points), 13, points > 0 ? COL_PARAGON_BONUS : NpcUI::COL_TEXT);
    std::string cost = cost_text(stat);
    if (capped)
        cost += "  ·  " + Loc::t(limit < ParagonSystem::MAX_POINTS_PER_STAT ? "plafond atteint" : "maximum atteint");
    shown_label(*texts, cost, 11, NpcUI::COL_MUTED);
    // `pressed` carries no modifier keys, so they are noted from the mouse press that precedes it.
    // Releases are ignored, as they would overwrite the keys held at the press.
    auto watch = [this](engine::UiButton& b) {
        b.input_received.connect(this, [this](const engine::PlayerInput& e) {
            if (e.is_mouse_button() && e.pressed) _press_modifiers = e.modifiers;
        });
    };
    auto* minus = line->add_child(NpcUI::button(std::string(MINUS_SIGN), false));
    minus->set_auto_translate(AutoTranslate::Off);
    minus->set_requested_minimum(engine::Vec2(30, 28));
    minus->set_disabled(pending <= 0);
    minus->set_tooltip("Retirer un point en attente (un point validé ne se retire qu'en réinitialisant)");
    watch(*minus);
    // The handler copies `stat`, because the string passed in belongs to a list that `refresh`
    // destroys when it returns.
    minus->pressed.connect(this, [this, stat] { change_pending(stat, false, _press_modifiers); });
    auto* count = shown_label(*line, std::to_string(points) + "/" + std::to_string(limit), 13, NpcUI::COL_TEXT);
    count->set_requested_minimum(engine::Vec2(64, 0));
    count->set_h_align(UiLabel::HAlign::Center);
    count->set_tooltip(
        fill("Au plus %d points de parangon par statistique.", {std::to_string(ParagonSystem::MAX_POINTS_PER_STAT)}));
    auto* plus = line->add_child(NpcUI::button("+", true));
    plus->set_auto_translate(AutoTranslate::Off);
    plus->set_requested_minimum(engine::Vec2(30, 28));
    plus->set_disabled(free < step || capped);
    watch(*plus);
    plus->pressed.connect(this, [this, stat] { change_pending(stat, true, _press_modifiers); });
    // The order in the pair is minus, then plus; the two lookups below rely on it.
    _row_buttons[stat] = {engine::NodeRef<engine::UiButton>(minus), engine::NodeRef<engine::UiButton>(plus)};
}

// Null for a stat without a row and for a button that no longer exists, so the caller has to test
// the result.
engine::UiButton* ParagonPage::plus_button(std::string_view stat) const {
    auto it = _row_buttons.find(stat);
    return it == _row_buttons.end() ? nullptr : it->second.second.get();
}

engine::UiButton* ParagonPage::minus_button(std::string_view stat) const {
    auto it = _row_buttons.find(stat);
    return it == _row_buttons.end() ? nullptr : it->second.first.get();
}

// Changes the plan locally and sends nothing. Minus takes back pending points alone and stops at
// zero, so confirmed points cannot be lowered here; plus is limited by the free points and the
// stat's maximum.
void ParagonPage::change_pending(const std::string& stat, bool plus, engine::KeyModifiers modifiers) {
    PlayerCharacter* p = _player.get();
    if (!p) return;
    // Forgets the noted keys so that a later activation without a mouse press counts as a plain
    // click. `modifiers` is a copy and keeps its value.
    _press_modifiers = {};
    const int64_t step = ParagonSystem::step_of(stat);
    // Ctrl wins over Shift. The amount is then rounded down to whole steps, with one step as the
    // least: for a step of 15, a plain click or Shift gives 15 and Ctrl gives 90.
    int64_t amount = modifiers.ctrl ? 100 : modifiers.shift ? 10 : 1;
    amount = std::max(step, amount / step * step);
    int64_t& held = _pending[stat];
    if (!plus) {
        held = std::max<int64_t>(0, held - amount);
    } else {
        const Points all = wanted();
        const int64_t have = all.count(stat) ? all.at(stat) : 0;
        // Room is the smaller of the free points and the distance to the maximum, in whole steps.
        // Level 40 with 12 spent leaves 28; a stat at 30 of 50 leaves 20; a step of 15 makes that
        // 15, so a Ctrl click for 90 adds 15. A negative room adds nothing.
        int64_t room = p->progression().paragon_level - ParagonSystem::spent(allocation_of(all));
        room = std::min(room, ParagonSystem::max_points(stat) - have);
        room = room / step * step;
        held += std::clamp<int64_t>(amount, 0, std::max<int64_t>(room, 0));
    }
    // `_pending[stat]` above creates the entry even when nothing is added; removing it at zero
    // keeps the map to stats with a real change.
    if (held <= 0) _pending.erase(stat);
    // Stays last: it replaces the rows, including the button just pressed, whose handler holds the
    // string behind `stat`.
    refresh();
}

// Sends the totals per stat, not the additions: 5 confirmed and 3 pending are sent as 8, and stats
// without pending points are included with their confirmed value.
void ParagonPage::validate() {
    PlayerCharacter* p = _player.get();
    if (!p || pending_count() <= 0) return;
    engine::Variant request = engine::Variant::object();
    for (const auto& [stat, n] : wanted())
        if (n > 0) request[stat] = n;
    // The pending points stay until the confirmed ones change: a refusal keeps them.
    if (s_hero_slot >= 0) {
        if (HeroManager* heroes = HeroManager::of(this)) heroes->request_set_paragon(s_hero_slot, request);
        return;
    }
    p->progression().request_paragon_points(request);
}

// Drops the plan without a request; the confirmed points are not touched.
void ParagonPage::cancel() {
    _pending.clear();
    refresh();
}

// Asks the question and changes nothing itself. The price and the number of points shown are those
// of the confirmed allocation when the dialogue opens.
void ParagonPage::ask_reset() {
    PlayerCharacter* p = _player.get();
    DialogueManager* dialogue = DialogueManager::current();
    const ParagonAllocation held = allocation_of(confirmed());
    if (!p || held.empty()) return;
    // The slot is copied because the player can switch subject before answering, and the page is
    // held by reference because it may be gone by then.
    const int asked = s_hero_slot;
    engine::NodeRef<ParagonPage> kept(this);
    const std::string message = fill(
        "Remettre à zéro les %d point(s) de parangon de %s pour %s sivres ?\nTu pourras ensuite les répartir à "
        "nouveau.",
        {std::to_string(ParagonSystem::spent(held)), subject_name(),
         CharacterStatsMenu::_thousands(ParagonSystem::reset_cost(held))});
    if (!dialogue) return;
    dialogue->ask("Parangon", message, {"Réinitialiser", "Annuler"}, [kept, asked](int option) {
        if (ParagonPage* page = kept.get()) page->answer_reset(asked, option);
    });
}

// Option 0 is the first choice given to the dialogue, "Réinitialiser"; other values leave
// everything as it was.
void ParagonPage::answer_reset(int asked_slot, int option) {
    PlayerCharacter* p = _player.get();
    if (option != 0 || !p) return;
    // The answer belongs to the subject that was shown when the question was asked.
    const std::vector<int> heroes = hero_subject_slots();
    // The leader counts as listed without a search, since `hero_subject_slots` holds hero slots
    // alone.
    const bool listed = asked_slot < 0 || std::find(heroes.begin(), heroes.end(), asked_slot) != heroes.end();
    if (asked_slot != s_hero_slot || !listed) return;
    // The plan was made on top of points about to be reset, so it goes at once. The confirmed
    // points stay on screen until the answer changes them.
    _pending.clear();
    if (asked_slot >= 0) {
        if (HeroManager* manager = HeroManager::of(this)) manager->request_reset_paragon(asked_slot);
    } else {
        p->progression().request_paragon_reset();
    }
    refresh();
}

}  // namespace velmora::game
