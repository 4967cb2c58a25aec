/*
 * Builds the ranking window once and refills its rows whenever an answer arrives. build_frame
 * makes the widgets and connects both answer signals, open sends the two requests, and show_ladder
 * and show_records turn what comes back into rows. The dungeon and arena tabs share one page and
 * one box of rows. The last records payload is therefore kept in _records, and a change of tab or
 * dungeon redraws from it without a new request. The ladder answer is not kept, only the rows made
 * from it.
 */
#include "game/hud/ladder_menu.hpp"

#include <cmath>

#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_option_button.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/ui_scroll_box.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/net/ladder_service.hpp"
#include "game/net/network_manager.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::UiBox;
using engine::UiControl;
using engine::Variant;

LadderMenu::LadderMenu() : NpcWindow(NODE_NAME) {}

// Negative values are shown as 0, so no minus sign ever enters the grouping.
std::string LadderMenu::grouped_digits(int64_t value) {
    const std::string digits = std::to_string(value < 0 ? 0 : value);
    std::string out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        // A space goes in wherever the digits left are a multiple of three: in 12345, at i = 2,
        // three are left, giving "12 345". Without the i > 0 test, 123456 would start with a
        // space.
        if (i > 0 && (n - i) % 3 == 0) out += ' ';
        out += digits[static_cast<size_t>(i)];
    }
    return out;
}

// The pointers kept here are borrowed: the widget tree owns the controls. The order of add_child
// calls is the order in the window: tabs, the two pages, then the message.
void LadderMenu::build_frame() {
    NpcUI::WindowFrame frame = NpcUI::build_window(*this, "Classement", SUBTITLES[0], [this] { close(); }, {620, 620});
    _subtitle = frame.subtitle;
    NpcUI::TabRow tabs = NpcUI::tabs_and_resources({TAB_NAMES.begin(), TAB_NAMES.end()}, {});
    _tabs = tabs.tabs;
    for (int i = 0; i < static_cast<int>(_tabs.size()); ++i) {
        // The index is captured by value, so each button opens its own tab after the loop has
        // moved on.
        _tabs[static_cast<size_t>(i)]->pressed.connect(this, [this, i] { show_tab(i); });
    }
    frame.body->add_child(std::move(tabs.row));
    _experience_page = frame.body->add_child(std::make_unique<engine::UiScrollBox>("ExperiencePage"));
    _experience_page->set_scroll_enabled(false, true);
    _experience_page->set_v_flags(UiControl::CELL_EXPAND_FILL);
    _experience_rows = _experience_page->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Rows"));
    _experience_rows->set_spacing(4);
    _experience_rows->set_h_flags(UiControl::CELL_EXPAND_FILL);
    _records_page = frame.body->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "RecordsPage"));
    _records_page->set_spacing(6);
    _records_page->set_v_flags(UiControl::CELL_EXPAND_FILL);
    _selector = _records_page->add_child(std::make_unique<engine::UiOptionButton>("DungeonSelector"));
    // The index the signal carries is ignored because draw_records reads the choice from the
    // selector itself.
    _selector->item_selected.connect(this, [this](int) { draw_records(); });
    auto* scroll = _records_page->add_child(std::make_unique<engine::UiScrollBox>("RecordsScroll"));
    scroll->set_scroll_enabled(false, true);
    scroll->set_v_flags(UiControl::CELL_EXPAND_FILL);
    _record_rows = scroll->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Rows"));
    _record_rows->set_spacing(4);
    _record_rows->set_h_flags(UiControl::CELL_EXPAND_FILL);
    _message = NpcUI::message_label(frame.body);
    if (NetworkManager* nm = NetworkManager::of(this))
        nm->ladder().ladder_received.connect(this, [this](Variant entries) { show_ladder(entries); });
    if (DungeonManager* dungeons = DungeonManager::of(this))
        dungeons->records_received.connect(this, [this](Variant payload) { show_records(payload); });
    // Comes last because it sets the subtitle, the tab buttons and the visibility of pages that
    // must exist by then.
    show_tab(0);
}

void LadderMenu::open() {
    show_opened();
    // The tab of the last opening is shown again, with the rows of earlier answers until new ones
    // replace them.
    show_tab(_tab);
    NpcUI::say(_message, Loc::t(LOADING), true);
    if (NetworkManager* nm = NetworkManager::of(this)) nm->ladder().request_ladder();
    if (DungeonManager* dungeons = DungeonManager::of(this)) dungeons->request_records();
}

// An index outside the tabs falls back to 0. The null checks let this run before the frame is
// built.
void LadderMenu::show_tab(int index) {
    if (index < 0 || index >= static_cast<int>(TAB_NAMES.size())) index = 0;
    _tab = index;
    if (_subtitle) _subtitle->set_text(SUBTITLES[static_cast<size_t>(index)]);
    for (size_t i = 0; i < _tabs.size(); ++i) NpcUI::set_tab_active(*_tabs[i], static_cast<int>(i) == index);
    if (_experience_page) _experience_page->set_visible(index == 0);
    // One page serves tabs 1 and 2; only the selector tells them apart, since the arena has no
    // dungeon to choose.
    if (_records_page) _records_page->set_visible(index != 0);
    if (_selector) _selector->set_visible(index == 1);
    // The shared rows still hold the previous tab's results, so each switch must redraw them.
    draw_records();
}

// Header and entries go through the same fixed CELL_WIDTHS, which is what lines the columns up.
// Clipping keeps a long name from running over the next cell.
void LadderMenu::add_row(const std::array<std::string, 5>& cells, bool header) {
    auto* panel = _experience_rows->add_child(std::make_unique<engine::UiPanel>(header ? "Header" : "Row"));
    panel->set_style(NpcUI::style(header ? NpcUI::COL_WOOD : NpcUI::COL_CARD, NpcUI::COL_BORDER, 1, 6, 6));
    auto* row = panel->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Cells"));
    for (size_t i = 0; i < cells.size(); ++i) {
        auto* cell = row->add_child(NpcUI::label(cells[i], 14, header ? NpcUI::COL_GOLD : NpcUI::COL_TEXT));
        cell->set_requested_minimum({static_cast<double>(CELL_WIDTHS[i]), 0});
        cell->set_clips_children(true);
        // Names are shown as they are; only the header and class names are translated.
        if (!header && (i == 1 || i == 3 || i == 4)) cell->set_auto_translate(UiControl::AutoTranslate::Off);
        // The last two columns, level and total experience, are numbers and align on their last
        // digit.
        if (i >= 3) cell->set_h_align(engine::UiLabel::HAlign::Right);
    }
}

// Anything but a filled array counts as an empty ladder: the header is still drawn and the message
// says EMPTY. Otherwise the empty text wipes the loading message.
void LadderMenu::show_ladder(const Variant& entries) {
    if (!_experience_rows) return;
    NpcUI::clear(_experience_rows);
    const bool any = entries.is_array() && !entries.empty();
    NpcUI::say(_message, any ? std::string() : Loc::t(EMPTY), true);
    add_row({"#", "Pseudo", "Classe", "Niv.", "XP totale"}, true);
    if (!any) return;
    int place = 0;
    for (const Variant& entry : entries) {
        // The place grows only with a drawn row, so a skipped entry leaves no gap: an object, a
        // string and an object give places 1 and 2.
        if (!entry.is_object() || place >= LadderService::LADDER_SIZE) continue;
        // Fields are read as Variant and checked for type before conversion, so a level sent as
        // "12" or 12.5 shows as 0.
        const Variant level = entry.value("level", Variant(0));
        const Variant xp = entry.value("xp", Variant(0));
        const int64_t lv = level.is_number_integer() ? level.get<int64_t>() : 0;
        const int64_t total = xp.is_number_integer() ? xp.get<int64_t>() : 0;
        add_row({std::to_string(++place), engine::variant_string(entry, "name"), engine::variant_string(entry, "class"),
                 std::to_string(lv), grouped_digits(total)},
                false);
    }
}

// A payload that is not an object leaves the former records and selection untouched.
void LadderMenu::show_records(const Variant& payload) {
    if (!payload.is_object() || !_selector) return;
    _records = payload;
    // Read before the items are cleared, so that the choice can be put back afterwards.
    const int kept = _selector->selected();
    _selector->clear_items();
    const Variant dungeons = payload.value("dungeons", Variant::array());
    int id = 0;
    // Each array element adds one item, "?" standing for a missing name, because draw_records uses
    // the selected position as an index into this same array.
    if (dungeons.is_array())
        for (const Variant& d : dungeons) _selector->add_item(Loc::t(engine::variant_string(d, "name", "?")), id++);
    // With index 4 kept and only three dungeons now, the first is selected; with none, the
    // selection is -1.
    _selector->select(kept >= 0 && kept < _selector->item_count() ? kept : (_selector->item_count() > 0 ? 0 : -1));
    draw_records();
}

// An empty tooltip, as the "no result" rows pass, sets no tooltip and leaves translation on. The
// last cell takes the width the first two leave.
void LadderMenu::add_record_row(const std::string& place, const std::string& score, const std::string& players,
                                const std::string& tooltip) {
    auto* panel = _record_rows->add_child(std::make_unique<engine::UiPanel>("Record"));
    panel->set_style(NpcUI::style(NpcUI::COL_CARD, NpcUI::COL_BORDER, 1, 6, 6));
    if (!tooltip.empty()) panel->set_tooltip(tooltip);
    auto* row = panel->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Cells"));
    const std::array<std::pair<std::string, double>, 3> cells = {{{place, 28}, {score, 90}, {players, 0}}};
    for (size_t i = 0; i < cells.size(); ++i) {
        auto* cell = row->add_child(NpcUI::label(cells[i].first, 14, NpcUI::COL_TEXT));
        cell->set_requested_minimum({cells[i].second, 0});
        cell->set_clips_children(true);
        if (i == 2) {
            cell->set_h_flags(UiControl::CELL_EXPAND_FILL);
            // Names are shown as they are.
            if (!tooltip.empty()) cell->set_auto_translate(UiControl::AutoTranslate::Off);
        }
    }
}

// The rows are cleared before any check, so missing or malformed records leave an empty page
// instead of another tab's results. _records is an object from the start, which lets value() be
// called before the first answer.
void LadderMenu::draw_records() {
    if (!_record_rows) return;
    NpcUI::clear(_record_rows);
    const bool arena = _tab == 2;
    Variant record;
    if (arena) {
        record = _records.value("arena", Variant());
    } else {
        const Variant dungeons = _records.value("dungeons", Variant::array());
        const int chosen = _selector ? _selector->selected() : -1;
        if (!dungeons.is_array() || chosen < 0 || chosen >= static_cast<int>(dungeons.size())) return;
        record = dungeons[static_cast<size_t>(chosen)];
    }
    if (!record.is_object() || !record.contains("categories") || !record["categories"].is_object()) return;
    const Variant& categories = record["categories"];
    // The order comes from this fixed list, not from the payload, and a category without results
    // still gets its header and a placeholder row.
    for (const char* category : DungeonRecords::CATEGORY_ORDER) {
        auto* header = _record_rows->add_child(std::make_unique<engine::UiPanel>("Category"));
        header->set_style(NpcUI::style(NpcUI::COL_WOOD, NpcUI::COL_BORDER, 1, 6, 6));
        header->add_child(NpcUI::label(DungeonRecords::category_label(category), 15, NpcUI::COL_GOLD));
        const Variant entries = categories.value(category, Variant::array());
        if (!entries.is_array() || entries.empty()) {
            add_record_row("", "—", Loc::t(arena ? NO_SCORE : NO_TIME), "");
            continue;
        }
        int place = 0;
        // Nothing is sorted here: the payload's order is the ranking, cut at RECORDS_SHOWN drawn
        // rows.
        for (const Variant& e : entries) {
            if (!e.is_object() || place >= DungeonRecords::RECORDS_SHOWN) continue;
            const Variant value = e.value(arena ? "waves" : "ms", Variant(0));
            const int64_t n = value.is_number_integer() ? value.get<int64_t>() : 0;
            const std::string score =
                arena ? Loc::fill(Loc::t("%d vagues"), {std::to_string(n)}) : DungeonRecords::format_time(n);
            std::string names;
            std::string tip;
            const Variant players = e.value("players", Variant::array());
            if (players.is_array())
                for (const Variant& p : players) {
                    const std::string name = engine::variant_string(p, "name", "?");
                    // Players "A" and "B" give "A, B" in the row, and one tooltip line each with
                    // class and level.
                    names += (names.empty() ? "" : ", ") + name;
                    tip += (tip.empty() ? "" : "\n") +
                           Loc::fill(Loc::t("%s (%s, niv. %d)"), {name, Loc::t(engine::variant_string(p, "class")),
                                                                  std::to_string(engine::variant_int(p, "level", 1))});
                }
            add_record_row(std::to_string(++place), score, names, tip);
        }
    }
}

// The pointers are borrowed and last only until the next draw_records clears the rows.
std::vector<const UiControl*> LadderMenu::record_rows() const {
    std::vector<const UiControl*> out;
    if (!_record_rows) return out;
    for (int i = 0; i < _record_rows->child_count(); ++i)
        if (const auto* c = dynamic_cast<const UiControl*>(_record_rows->child(i))) out.push_back(c);
    return out;
}

// The header counts too: an empty ladder gives 1 and three entries give 4, while 0 means no answer
// was drawn yet.
int LadderMenu::ladder_rows() const { return _experience_rows ? _experience_rows->child_count() : 0; }

}  // namespace velmora::game
