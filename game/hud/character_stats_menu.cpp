/*
 * Builds the character sheet's widget tree once, then refills it from the avatar's live
 * statistics. Signals from the avatar's statistics and progression only raise stale flags;
 * update() turns the flags of a visible window into a single refresh(), which writes the header
 * texts and calls the fill methods. Each fill method empties its own box and creates its rows
 * anew, so pointers to rows must not be kept between refreshes. The box pointers come from the
 * frame construction, and refresh() does nothing until they exist. The open tab and the show-all
 * choice are static, so they outlive any one window.
 */
#include "game/hud/character_stats_menu.hpp"

#include <cmath>
#include <cstdio>

#include "engine/render/texture.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/ui_progress_bar.hpp"
#include "engine/ui/ui_scroll_box.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/data/paragon_system.hpp"
#include "game/data/passive_system.hpp"
#include "game/hud/paragon_page.hpp"
#include "game/player/character_preview.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/shell/stat_icons.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Color;
using engine::UiBox;
using engine::UiControl;
using engine::UiLabel;

namespace {

// The template is translated first and filled afterwards, so the lookup key stays constant
// whatever the numbers are. Filling first would produce a different key for each value, such as
// one for level 12 and another for level 13.
std::string fill(std::string_view source, const std::vector<std::string>& values = {}) {
    return Loc::fill(Loc::t(source), values);
}

// Gives null when the icon has no file; row() and the gauges then leave the picture out instead of
// reserving a gap for it.
std::shared_ptr<const engine::Texture> icon_named(std::string_view constant) {
    const std::string path = StatIcons::icon_path(constant);
    return engine::Texture::exists(path) ? engine::Texture::try_load(path) : nullptr;
}

// An empty path counts as no icon, and it is tested first so that the file lookup never receives
// it.
std::shared_ptr<const engine::Texture> texture_at(const std::string& path) {
    return !path.empty() && engine::Texture::exists(path) ? engine::Texture::try_load(path) : nullptr;
}

// Each channel loses the given share and alpha is kept: red 0.62 darkened by 0.15 becomes 0.62 x
// 0.85 = 0.527.
Color darkened(const Color& c, double by) { return {c.r * (1 - by), c.g * (1 - by), c.b * (1 - by), c.a}; }

// Expects text that is already translated or that is plain data, such as a number. Automatic
// translation is switched off so that the finished text is not looked up a second time as if it
// were a key.
UiLabel* shown_label(engine::Node& parent, const std::string& translated, int size, Color colour) {
    auto* label = parent.add_child(NpcUI::label(translated, size, colour));
    label->set_auto_translate(UiControl::AutoTranslate::Off);
    return label;
}

// A stat absent from the totals counts as 0, which callers use to leave out the passive or paragon
// part altogether. The first entry with a matching name wins; duplicates are not added up.
double total_of(const StatAmounts& totals, std::string_view stat) {
    for (const auto& [name, value] : totals)
        if (name == stat) return value;
    return 0.0;
}

// A row: icon, label with an optional detail line, value at the right.
UiBox* row(UiBox& list, std::shared_ptr<const engine::Texture> icon, const std::string& label,
           const std::string& value) {
    // The nesting is Row panel, then Line, then Texts. Callers receive the Texts box and climb two
    // parents from it to reach the panel for a tooltip or dimming, so adding or removing a level
    // here breaks them.
    auto* panel = list.add_child(std::make_unique<engine::UiPanel>("Row"));
    panel->set_style(NpcUI::style(CharacterStatsMenu::COL_ROW, Color(0, 0, 0, 0), 0, 6, 5));
    auto* line = panel->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Line"));
    line->set_spacing(8);
    if (icon) {
        auto* image = line->add_child(NpcUI::icon_rect(std::move(icon), 22));
        image->set_v_flags(UiControl::CELL_CENTER);
    }
    auto* texts = line->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Texts"));
    texts->set_h_flags(UiControl::CELL_EXPAND_FILL);
    shown_label(*texts, label, 14, NpcUI::COL_TEXT)->set_name("Label");
    // An empty value creates no label at all; the passive rows use this, since their effects go
    // under the name instead.
    if (!value.empty()) shown_label(*line, value, 14, NpcUI::COL_WOOD)->set_name("Value");
    return texts;
}

}  // namespace

// The order here is the order on screen, for groups and for stats within a group. Titles are
// French source texts translated when drawn, and stat names are the keys handed to
// CharacterStats::stat(), so they must match its spelling. The table is built at the first call
// and shared from then on; its views point at string literals, which live as long as the program.
const std::array<CharacterStatsMenu::Group, 6>& CharacterStatsMenu::SPECIALIZATION_GROUPS() {
    static const std::array<Group, 6> groups = {{
        {"Critique", {"crit_chance_bonus", "crit_damage_bonus_percent"}},
        {"Dégâts",
         {"final_damage_percent", "dot_damage_bonus_percent", "poison_damage_bonus_percent",
          "melee_damage_bonus_percent", "ranged_damage_bonus_percent", "armor_penetration_percent"}},
        {"Soins et soutien",
         {"final_heal_percent", "heal_over_time_bonus_percent", "buff_duration_bonus_percent",
          "buff_power_bonus_percent"}},
        {"Survie",
         {"life_steal_bonus_percent", "damage_reflect_percent", "dot_resistance_percent", "poison_resistance_percent",
          "melee_resistance_percent", "ranged_resistance_percent", "slow_resistance_percent", "crit_resistance_percent",
          "knockback_resistance_percent"}},
        {"Utilitaire", {"aoe_size_percent", "spell_range_bonus", "slow_duration_bonus_percent"}},
        {"Invocations", {"summon_count_bonus", "summon_power_bonus_percent"}},
    }};
    return groups;
}

CharacterStatsMenu::CharacterStatsMenu() : NpcWindow(std::string(NODE_NAME)) {}
CharacterStatsMenu::~CharacterStatsMenu() = default;

PlayerCharacter* CharacterStatsMenu::player() const { return _player.get(); }

// --- number forms ----------------------------------------------------------------------

std::string CharacterStatsMenu::_fmt(double value) {
    // Infinity and NaN are shown as 0, since the trimming below expects ordinary decimal digits.
    if (!std::isfinite(value)) return "0";
    char buffer[64];
    // Two decimals are always printed, so the trimming of zeros can only eat decimals: 12.5 gives
    // "12.50" then "12.5", and 100 gives "100.00", then "100." and finally "100", because the loop
    // stops at the point.
    std::snprintf(buffer, sizeof buffer, "%.2f", std::round(value * 100.0) / 100.0);
    std::string out = buffer;
    while (!out.empty() && out.back() == '0') out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
    // A tiny negative such as -0.001 rounds to negative zero, prints as "-0.00" and trims to "-0";
    // the sign is dropped here.
    if (out == "-0") out = "0";
    return out;
}

// The sign is chosen from the value and the digits from its magnitude, so _fmt never adds a second
// minus. Zero gets a plus: "+0".
std::string CharacterStatsMenu::_signed(double value) { return (value >= 0 ? "+" : "-") + _fmt(std::fabs(value)); }

std::string CharacterStatsMenu::_thousands(int64_t value) {
    const bool negative = value < 0;
    std::string digits = std::to_string(value);
    // The minus is cut from the text rather than by negating the number, because the lowest 64-bit
    // value has no positive counterpart.
    if (negative) digits.erase(0, 1);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A space goes in wherever the digits still to come are a multiple of three, but not
        // before the first. For 1234567 that happens with 6 and then 3 digits left, giving "1 234
        // 567".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

// --- frame -----------------------------------------------------------------------------

void CharacterStatsMenu::build_frame() {
    // Title and subtitle start empty because refresh() writes them. The tree owns every widget
    // added below; the members keep plain pointers to those that are refilled later.
    NpcUI::WindowFrame frame = NpcUI::build_window(
        *this, "", "", [this] { close(); }, MIN_SIZE);
    _title = frame.title;
    // The title will hold the character's name, which is data and must not be looked up as a
    // translation key.
    _title->set_auto_translate(AutoTranslate::Off);
    _subtitle = frame.subtitle;

    auto* band = frame.body->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Summary"));
    band->set_spacing(14);
    auto* frame_box = band->add_child(std::make_unique<engine::UiPanel>("PreviewFrame"));
    frame_box->set_style(NpcUI::style(Color(0.18, 0.13, 0.08), NpcUI::COL_GOLD, 2, 6, 4));
    auto preview = std::make_unique<CharacterPreview>("Preview");
    // The preview reserves 64 x 100 times 2, that is 128 x 200.
    preview->set_requested_minimum(PREVIEW_SIZE * PREVIEW_ZOOM);
    _preview = frame_box->add_child(std::move(preview));

    auto* summary = band->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Figures"));
    summary->set_h_flags(CELL_EXPAND_FILL);
    summary->set_spacing(8);
    auto* level_line = summary->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "LevelLine"));
    level_line->set_spacing(10);
    _level = shown_label(*level_line, "", 24, NpcUI::COL_WOOD);
    _level->set_name("Level");
    _class = shown_label(*level_line, "", 15, NpcUI::COL_MUTED);
    _class->set_v_flags(CELL_END);
    auto bar = std::make_unique<engine::UiProgressBar>("XpBar");
    bar->set_shows_percent(false);
    bar->set_requested_minimum(engine::Vec2(0, 24));
    bar->override_style("track", NpcUI::style(COL_XP_BG, NpcUI::COL_BORDER, 1, 6, 0));
    bar->override_style("filled", NpcUI::style(COL_XP_FILL, Color(0, 0, 0, 0), 0, 6, 0));
    _xp_bar = summary->add_child(std::move(bar));
    _xp_label = shown_label(*_xp_bar, "", 13, Color(1, 1, 1));
    _xp_label->set_outline(3, Color(0, 0, 0));
    // The text is a child of the bar, stretched over its whole area and centred, with an outline
    // that keeps it legible over both the filled and the empty part.
    _xp_label->set_anchors(0, 0, 1, 1);
    _xp_label->set_h_align(UiLabel::HAlign::Center);
    _xp_label->set_v_align(UiLabel::VAlign::Center);
    _xp_label->set_pointer_mode(PointerMode::Ignore);
    _gauges = summary->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Gauges"));
    _gauges->set_spacing(10);

    auto* tabs = frame.body->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Tabs"));
    tabs->set_spacing(8);
    const std::array<const char*, 2> names = {"Caractéristiques", "Parangon"};
    for (size_t i = 0; i < names.size(); ++i) {
        auto* tab = tabs->add_child(NpcUI::button(names[i], false));
        tab->set_requested_minimum(engine::Vec2(160, 34));
        // Index 1 is the paragon tab, a convention select_tab() shares. The flag is captured by
        // value because the callback runs long after the loop variable is gone.
        const bool paragon = i == 1;
        tab->pressed.connect(this, [this, paragon] { select_tab(paragon); });
        _tabs[i] = tab;
    }

    auto* page = frame.body->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "StatsPage"));
    page->set_spacing(12);
    page->set_v_flags(CELL_EXPAND_FILL);
    _stats_page = page;
    auto* left = page->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Left"));
    left->set_requested_minimum(engine::Vec2(420, 0));
    left->set_spacing(4);
    NpcUI::section(left, "Caractéristiques");
    _combat = left->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Combat"));
    _combat->set_spacing(3);
    NpcUI::section(left, "Passifs");
    _passives = left->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Passives"));
    _passives->set_spacing(3);
    auto* right = page->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Right"));
    right->set_h_flags(CELL_EXPAND_FILL);
    right->set_spacing(4);
    auto* head = right->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Head"));
    NpcUI::section(head, "Spécialisations")->set_h_flags(CELL_EXPAND_FILL);
    auto check = NpcUI::button("Tout afficher", false);
    check->set_name("ShowAll");
    check->set_toggles(true);
    // The remembered choice is restored before the callback is connected, so doing this cannot set
    // off a refresh while the frame is still half built.
    check->set_pressed(s_show_all);
    check->pressed.connect(this, [this] {
        if (_show_all) set_show_all(_show_all->is_pressed());
    });
    _show_all = head->add_child(std::move(check));
    auto* scroll = right->add_child(std::make_unique<engine::UiScrollBox>("SpecScroll"));
    scroll->set_scroll_enabled(false, true);
    scroll->set_v_flags(CELL_EXPAND_FILL);
    _specs = scroll->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Specializations"));
    _specs->set_h_flags(CELL_EXPAND_FILL);
    _specs->set_spacing(3);

    auto paragon = std::make_unique<ParagonPage>();
    paragon->set_v_flags(CELL_EXPAND_FILL);
    // Starts hidden like the other half of a switch: select_tab() shows either this page or the
    // stats page, and open() calls it each time.
    paragon->hide();
    _paragon = frame.body->add_child(std::move(paragon));
    // The deferred rebuild happens in update(), so without frame updates the stale flags would
    // never be acted on.
    set_update_enabled(true);
}

// The choice is stored before refresh(), which reads it while choosing rows. It may be set before
// the frame exists: the button is then skipped, and the frame picks up the stored value when it is
// built.
void CharacterStatsMenu::set_show_all(bool on) {
    s_show_all = on;
    if (_show_all) _show_all->set_pressed(on);
    refresh();
}

// Records the choice for the next opening, then highlights one tab and shows its page. The
// comparison is true for index 1 when paragon is wanted and for index 0 when it is not. The
// paragon page is refreshed on either choice, so its owner must be set beforehand.
void CharacterStatsMenu::select_tab(bool paragon) {
    s_paragon_tab_open = paragon;
    for (size_t i = 0; i < _tabs.size(); ++i)
        if (_tabs[i]) NpcUI::set_tab_active(*_tabs[i], (i == 1) == paragon);
    if (_stats_page) _stats_page->set_visible(!paragon);
    if (_paragon) {
        _paragon->set_visible(paragon);
        _paragon->refresh();
    }
}

// --- opening ---------------------------------------------------------------------------

void CharacterStatsMenu::toggle(PlayerCharacter* player) {
    // Opening is handed over as a callback, so the base class settles whether this call opens the
    // window, and the avatar is only bound when it does.
    NpcWindow::toggle([this, player] { open(player); });
}

// The order matters. The avatar is stored first because refresh() reads it, and the paragon page
// gets its owner before select_tab() refreshes that page. The closing refresh() is a full one,
// since changes that arrived while the window was hidden were not marked. With a null avatar the
// window is shown but neither the preview nor the figures are filled.
void CharacterStatsMenu::open(PlayerCharacter* player) {
    _player = player;
    listen_to(player);
    if (_paragon) _paragon->set_subject_owner(player);
    select_tab(s_paragon_tab_open);
    show_opened();
    if (player) build_preview(*player);
    refresh();
}

void CharacterStatsMenu::listen_to(PlayerCharacter* player) {
    bind_context(player, [this, player](std::vector<engine::Connection>& out) {
        if (!player) return;
        // An avatar without statistics still gets the progression connections below; refresh()
        // then returns early until statistics exist.
        if (CharacterStats* stats = player->stats()) {
            out.push_back(stats->xp_changed.connect(this, [this](int64_t, int64_t) { mark_stale(); }));
            out.push_back(stats->leveled_up.connect(this, [this](int64_t) { mark_stale(); }));
            out.push_back(stats->stats_changed.connect(this, [this] { mark_stale(); }));
            out.push_back(stats->vitality_changed.connect(this, [this](double, double) { mark_stale(); }));
            out.push_back(stats->mana_changed.connect(this, [this](double, double) { mark_stale(); }));
        }
        out.push_back(player->progression().passives_changed.connect(this, [this] { mark_stale(); }));
        // The page is told of the confirmed points at once, even while hidden, whereas its
        // redrawing waits for the next update. The separate flag is what tells update() that this
        // page needs rebuilding too.
        out.push_back(player->progression().paragon_changed.connect(this, [this] {
            if (_paragon) _paragon->confirmed_points_changed();
            _paragon_stale = true;
            mark_stale();
        }));
    });
}

void CharacterStatsMenu::mark_stale() {
    // Changes heard while hidden are dropped, which loses nothing because open() rebuilds
    // everything.
    if (is_visible()) _stale = true;
}

void CharacterStatsMenu::update(double delta) {
    NpcWindow::update(delta);
    // Several signals within one frame end up as one rebuild here, since they all raise the same
    // flag.
    if (!_stale || !is_visible()) return;
    // Vitality and mana move every frame while they regenerate: the paragon page, whose
    // buttons are under the pointer, is rebuilt only when its own figures changed.
    const bool paragon = _paragon_stale;
    _paragon_stale = false;
    refresh(paragon);
}

void CharacterStatsMenu::build_preview(PlayerCharacter& player) {
    // Runs from open() only, so the figure shows the equipment worn at that moment and does not
    // follow later changes while the sheet stays open.
    if (!_preview) return;
    // A copy of what is worn: the preview keeps nothing of the inventory.
    const std::map<std::string, ItemData> worn = player.inventory().equipped;
    if (_preview->setup_character(player.class_id, player.gender, player.get_colors(), worn))
        _preview->frame_feet(PREVIEW_SIZE, PREVIEW_SCALE, PREVIEW_FEET_AT);
}

// --- refresh ---------------------------------------------------------------------------

void CharacterStatsMenu::refresh(bool with_paragon) {
    // Cleared before the guard, so a refresh that cannot draw does not leave the window retrying
    // every frame.
    _stale = false;
    PlayerCharacter* player = _player.get();
    CharacterStats* stats = player ? player->stats() : nullptr;
    // Past this point the fill methods dereference the statistics without testing them, so they
    // must be reached through this guard. The level label stands for the whole frame: if it is
    // null, nothing has been built.
    if (!player || !stats || !_level) return;
    ++_refreshes;
    _title->set_text(player->character_name);
    _subtitle->set_text(Loc::t("Fiche de personnage"));
    _level->set_text(fill("Niveau %d", {std::to_string(stats->level)}));
    const auto book = player->class_spellbook();
    _class->set_text(book ? Loc::t(book->class_display_name) : std::string());
    // At level 100 no further experience is needed and 0 selects the full bar below. The same
    // branch catches a requirement of 0 or less, which keeps the division away from zero.
    const int64_t needed = stats->level < MAX_LEVEL ? stats->xp_required_for_next_level() : 0;
    if (needed > 0) {
        // With 250 of 1000 experience this is 25. The clamp holds the bar within 0 to 100 if
        // experience exceeds the requirement, and the text drops the decimals, so 99.9 reads 99.
        const double percent =
            std::clamp(100.0 * static_cast<double>(stats->xp) / static_cast<double>(needed), 0.0, 100.0);
        _xp_bar->set_value(percent);
        _xp_label->set_text(fill("%s / %s XP  (%d %%)", {_thousands(stats->xp), _thousands(needed),
                                                         std::to_string(static_cast<int64_t>(percent))}));
    } else {
        _xp_bar->set_value(100);
        _xp_label->set_text(fill("Niveau maximum atteint : l'xp va au parangon (%d)",
                                 {std::to_string(player->progression().paragon_level)}));
    }
    fill_gauges(*player);
    fill_combat(*player);
    fill_passives(*player);
    fill_specializations(*player);
    if (_paragon && with_paragon) _paragon->refresh();
}

void CharacterStatsMenu::fill_gauges(PlayerCharacter& player) {
    NpcUI::clear(_gauges);
    const CharacterStats& s = *player.stats();
    const StatAmounts passive = PassiveSystem::totals(player.progression().passives);
    // The spent points go through cleaned() before being totalled, here and in fill_combat(), so
    // both show paragon parts computed the same way.
    const StatAmounts paragon = ParagonSystem::totals(ParagonSystem::cleaned(player.progression().paragon_points));
    std::string vitality_tip =
        fill("Niveau : +%s\nÉquipement : +%s", {_fmt(s.level_vitality_bonus), _fmt(s.equipment_vitality_bonus)});
    // Level and equipment lines are in the tooltip even at zero; passive and paragon lines appear
    // only when they contribute something.
    if (double p = total_of(passive, "vitality_bonus"); p != 0)
        vitality_tip += "\n" + fill("Passifs : %s", {_signed(p)});
    if (double p = total_of(paragon, "vitality_bonus"); p != 0)
        vitality_tip += "\n" + fill("Parangon : %s", {_signed(p)});
    const double reduction = s.armor_damage_reduction_percent();
    const std::string armor_tip =
        reduction > 0 ? fill("Dégâts subis : -%s%%", {_fmt(reduction)}) : Loc::t("Aucune réduction des dégâts subis");
    struct Gauge {
        const char* icon;
        const char* title;
        std::string value;
        std::string tip;
        Color colour;
    };
    const std::array<Gauge, 3> gauges = {{
        {"VITALITE", "Vitalité", _fmt(s.vitality) + " / " + _fmt(s.effective_max_vitality()), vitality_tip,
         COL_VITALITY},
        {"MANA", "Mana", _fmt(s.mana) + " / " + _fmt(s.effective_max_mana()), "", COL_MANA},
        {"ARMURE", "Armure", _fmt(s.armor), armor_tip, COL_ARMOR},
    }};
    for (const Gauge& g : gauges) {
        // The icon constant also makes the node name unique, as in "GaugeMANA". The inner names
        // Line, Texts, Title and Value form the path gauge_value() searches, so they must change
        // together.
        auto* panel = _gauges->add_child(std::make_unique<engine::UiPanel>(std::string("Gauge") + g.icon));
        panel->set_style(NpcUI::style(NpcUI::COL_CARD, g.colour, 2, 8, 6));
        panel->set_h_flags(CELL_EXPAND_FILL);
        panel->set_tooltip(g.tip);
        auto* line = panel->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Line"));
        line->set_spacing(8);
        if (auto icon = icon_named(g.icon)) line->add_child(NpcUI::icon_rect(std::move(icon), 30));
        auto* texts = line->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Texts"));
        shown_label(*texts, Loc::t(g.title), 13, NpcUI::COL_MUTED)->set_name("Title");
        shown_label(*texts, g.value, 17, darkened(g.colour, 0.15))->set_name("Value");
    }
}

std::string CharacterStatsMenu::gauge_value(std::string_view title) const {
    if (!_gauges) return {};
    for (int i = 0; i < _gauges->child_count(); ++i) {
        engine::Node* gauge = _gauges->child(i);
        auto* t = dynamic_cast<UiLabel*>(gauge->find("Line/Texts/Title"));
        auto* v = dynamic_cast<UiLabel*>(gauge->find("Line/Texts/Value"));
        // Gauges awaiting deletion are passed over, so a value from before the last refresh is not
        // returned. The given title is translated before comparing because the label holds
        // translated text; no match gives an empty string.
        if (t && v && !gauge->is_queued_for_deletion() && t->text() == Loc::t(title)) return v->text();
    }
    return {};
}

void CharacterStatsMenu::fill_combat(PlayerCharacter& player) {
    NpcUI::clear(_combat);
    const CharacterStats& s = *player.stats();
    const StatAmounts passive = PassiveSystem::totals(player.progression().passives);
    const StatAmounts paragon = ParagonSystem::totals(ParagonSystem::cleaned(player.progression().paragon_points));
    // Adds the breakdown under a row's label. With 10 from level, 5 from equipment and nothing
    // else, it reads "Niveau +10%" and "Équipement +5%" in French; the passive and paragon parts
    // join only when they are not zero.
    auto parts = [&](UiBox& texts, double level, double equipment, std::string_view stat) {
        auto* line = texts.add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Parts"));
        line->set_spacing(8);
        shown_label(*line, fill("Niveau %s", {_signed(level) + "%"}), 11, COL_LEVEL_BONUS);
        shown_label(*line, fill("Équipement %s", {_signed(equipment) + "%"}), 11, COL_EQUIPMENT_BONUS);
        if (double p = total_of(passive, stat); p != 0)
            shown_label(*line, fill("Passifs %s", {_signed(p) + "%"}), 11, COL_PASSIVE_BONUS);
        if (double p = total_of(paragon, stat); p != 0)
            shown_label(*line, fill("Parangon %s", {_signed(p) + "%"}), 11, COL_PARAGON_BONUS);
    };
    row(*_combat, icon_named("REGEN_VITA"), Loc::t("Régén. vitalité / sec"), _fmt(s.vitality_regen));
    row(*_combat, icon_named("REGEN_MANA"), Loc::t("Régén. mana / sec"), _fmt(s.mana_regen));
    row(*_combat, icon_named("DEGATS_FIXES"), Loc::t("Dommages fixes"), _signed(s.damage_bonus));
    // row() returns its text column, which is where the breakdown line belongs.
    parts(*row(*_combat, icon_named("DEGATS_POURCENT"), Loc::t("Dommages %"), _signed(s.damage_bonus_percent) + "%"),
          s.level_damage_bonus_percent, s.equipment_damage_bonus_percent, "damage_bonus_percent");
    row(*_combat, icon_named("SOINS_FIXES"), Loc::t("Soins fixes"), _signed(s.heal_bonus));
    parts(*row(*_combat, icon_named("SOINS_POURCENT"), Loc::t("Soins %"), _signed(s.heal_bonus_percent) + "%"),
          s.level_heal_bonus_percent, s.equipment_heal_bonus_percent, "heal_bonus_percent");
    row(*_combat, icon_named("REDUC_COOLDOWN"), Loc::t("Réduction cooldown %"),
        _signed(s.cooldown_reduction_percent) + "%");
    row(*_combat, icon_named("VITESSE"), Loc::t("Vitesse de déplacement %"), _signed(s.movement_speed_percent) + "%");
    row(*_combat, icon_named("EXPERIENCE"), Loc::t("Expérience %"), _signed(s.xp_bonus_percent) + "%");
}

void CharacterStatsMenu::fill_passives(PlayerCharacter& player) {
    NpcUI::clear(_passives);
    bool any = false;
    for (const std::string& id : player.progression().passives) {
        // An empty id is not a chosen passive: it gets no row and does not prevent the hint below.
        if (id.empty()) continue;
        any = true;
        UiBox* texts = row(*_passives, texture_at(PassiveSystem::icon_of(id, StatIcons::vocabulary())),
                           PassiveSystem::display_name(id), "");
        // The tooltip goes on the whole row panel, two levels above the text column, so it also
        // covers the icon.
        if (auto* panel = dynamic_cast<UiControl*>(texts->get_parent() ? texts->get_parent()->get_parent() : nullptr))
            panel->set_tooltip(PassiveSystem::description(id));
        std::string effects;
        for (const EffectLine& line : PassiveSystem::effect_lines(id, StatIcons::vocabulary()))
            effects += (effects.empty() ? "" : ", ") + line.text;
        // The effects are already joined into one line of finished text, hence the wrapping and
        // the disabled translation.
        auto* wrapped = texts->add_child(NpcUI::wrapped(effects, 12, COL_PASSIVE_BONUS));
        wrapped->set_auto_translate(AutoTranslate::Off);
    }
    if (any) return;
    // The level is 64-bit and the slot lookup takes an int, so it is clamped before narrowing. The
    // hint then tells either how many slots are open or at which level the first one comes.
    const int open =
        PassiveSystem::unlocked_slots(static_cast<int>(std::clamp<int64_t>(player.stats()->level, 0, 1000)));
    const std::string hint =
        open > 0 ? fill(
                       "Aucun passif choisi : choisis-les dans l'onglet Passifs du Grimoire (%d emplacement(s) "
                       "débloqué(s)).",
                       {std::to_string(open)})
                 : fill("Premier emplacement de passif au niveau %d (Grimoire, onglet Passifs).",
                        {std::to_string(PassiveSystem::SLOT_LEVELS[0])});
    NpcUI::hint(_passives, hint)->set_auto_translate(AutoTranslate::Off);
}

void CharacterStatsMenu::fill_specializations(PlayerCharacter& player) {
    NpcUI::clear(_specs);
    const CharacterStats& s = *player.stats();
    bool shown_any = false;
    for (const Group& group : SPECIALIZATION_GROUPS()) {
        std::vector<std::string_view> rows;
        // Rows are gathered before anything is drawn, so a group with nothing to show leaves no
        // title behind. If only crit_chance_bonus is non-zero, the first group gets one row, or
        // both when everything is shown.
        for (std::string_view stat : group.stats)
            if (s_show_all || s.stat(stat) != 0.0) rows.push_back(stat);
        if (rows.empty()) continue;
        // The gap goes between groups: it is skipped until an earlier group has drawn a row.
        if (shown_any) _specs->add_child(std::make_unique<UiControl>("Gap"))->set_requested_minimum({0, 4});
        shown_label(*_specs, Loc::t(group.title), 13, NpcUI::COL_MUTED);
        for (std::string_view stat : rows) {
            const double value = s.stat(stat);
            std::string shown = "—";
            if (value != 0.0) {
                const std::string label = StatIcons::stat_label(stat, value);
                // The stat's name already stands at the left, so only the part after the first ":
                // " is kept: "X: +5%" becomes "+5%". A label without that separator is shown
                // whole.
                const size_t colon = label.find(": ");
                shown = colon == std::string::npos ? label : label.substr(colon + 2);
            }
            UiBox* texts = row(*_specs, StatIcons::stat_icon(stat), StatIcons::stat_name(stat), shown);
            // Zero rows exist only while everything is shown; they carry a dash and are faded to
            // 0.4 so that the active stats stand out.
            if (value == 0.0)
                if (auto* panel = dynamic_cast<UiControl*>(texts->get_parent()->get_parent()))
                    panel->set_modulate(Color(1, 1, 1, DIMMED_ALPHA));
            shown_any = true;
        }
    }
    // Reached only when the show-all choice is off and every listed stat is zero, since showing
    // all gives each group its rows.
    if (!shown_any)
        NpcUI::placeholder(_specs,
                           "Aucune spécialisation pour l'instant.\nCertains équipements en donnent (critique, "
                           "poison, vol de vie...).");
}

}  // namespace velmora::game
