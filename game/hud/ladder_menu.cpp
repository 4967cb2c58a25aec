#include "game/hud/ladder_menu.hpp"

#include <cmath>

#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/ui_scroll_box.hpp"
#include "game/net/ladder_service.hpp"
#include "game/net/network_manager.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::UiBox;
using engine::UiControl;
using engine::Variant;

LadderMenu::LadderMenu() : NpcWindow(NODE_NAME) {}

std::string LadderMenu::grouped_digits(int64_t value) {
    const std::string digits = std::to_string(value < 0 ? 0 : value);
    std::string out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ' ';
        out += digits[static_cast<size_t>(i)];
    }
    return out;
}

void LadderMenu::build_frame() {
    NpcUI::WindowFrame frame = NpcUI::build_window(*this, "Classement", SUBTITLES[0], [this] { close(); }, {620, 620});
    _subtitle = frame.subtitle;
    NpcUI::TabRow tabs = NpcUI::tabs_and_resources({TAB_NAMES.begin(), TAB_NAMES.end()}, {});
    _tabs = tabs.tabs;
    for (int i = 0; i < static_cast<int>(_tabs.size()); ++i) {
        _tabs[static_cast<size_t>(i)]->pressed.connect(this, [this, i] { show_tab(i); });
        // The dungeon and arena records come with their own subsystems.
        if (i > 0) {
            _tabs[static_cast<size_t>(i)]->set_disabled(true);
            _tabs[static_cast<size_t>(i)]->set_tooltip(NOT_YET);
        }
    }
    frame.body->add_child(std::move(tabs.row));
    _experience_page = frame.body->add_child(std::make_unique<engine::UiScrollBox>("ExperiencePage"));
    _experience_page->set_scroll_enabled(false, true);
    _experience_page->set_v_flags(UiControl::CELL_EXPAND_FILL);
    _experience_rows = _experience_page->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Rows"));
    _experience_rows->set_spacing(4);
    _experience_rows->set_h_flags(UiControl::CELL_EXPAND_FILL);
    _message = NpcUI::message_label(frame.body);
    if (NetworkManager* nm = NetworkManager::of(this))
        nm->ladder().ladder_received.connect(this, [this](Variant entries) { show_ladder(entries); });
    show_tab(0);
}

void LadderMenu::open() {
    show_opened();
    show_tab(_tab);
    NpcUI::say(_message, Loc::t(LOADING), true);
    if (NetworkManager* nm = NetworkManager::of(this)) nm->ladder().request_ladder();
}

void LadderMenu::show_tab(int index) {
    // Only the experience tab has records to show until the dungeon and arena ones are kept.
    if (index != 0) index = 0;
    _tab = index;
    if (_subtitle) _subtitle->set_text(SUBTITLES[static_cast<size_t>(index)]);
    for (size_t i = 0; i < _tabs.size(); ++i) NpcUI::set_tab_active(*_tabs[i], static_cast<int>(i) == index);
    if (_experience_page) _experience_page->set_visible(index == 0);
}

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
        if (i >= 3) cell->set_h_align(engine::UiLabel::HAlign::Right);
    }
}

void LadderMenu::show_ladder(const Variant& entries) {
    if (!_experience_rows) return;
    NpcUI::clear(_experience_rows);
    const bool any = entries.is_array() && !entries.empty();
    NpcUI::say(_message, any ? std::string() : Loc::t(EMPTY), true);
    add_row({"#", "Pseudo", "Classe", "Niv.", "XP totale"}, true);
    if (!any) return;
    int place = 0;
    for (const Variant& entry : entries) {
        if (!entry.is_object() || place >= LadderService::LADDER_SIZE) continue;
        const Variant level = entry.value("level", Variant(0));
        const Variant xp = entry.value("xp", Variant(0));
        const int64_t lv = level.is_number_integer() ? level.get<int64_t>() : 0;
        const int64_t total = xp.is_number_integer() ? xp.get<int64_t>() : 0;
        add_row({std::to_string(++place), engine::variant_string(entry, "name"), engine::variant_string(entry, "class"),
                 std::to_string(lv), grouped_digits(total)},
                false);
    }
}

int LadderMenu::ladder_rows() const { return _experience_rows ? _experience_rows->child_count() : 0; }

}  // namespace velmora::game
