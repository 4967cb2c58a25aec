#include "game/community/party_roster.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/ui_progress_bar.hpp"
#include "game/community/party_manager.hpp"
#include "game/data/json_value.hpp"
#include "game/shell/npc_ui.hpp"

namespace velmora::game {

namespace {
// A field of a member's record as a finite number in 0 .. 1e9, else its default.
double field(const engine::Variant& record, const char* key, double fallback) {
    const engine::Variant* v = record.is_object() ? JsonValue::member(record, key) : nullptr;
    std::optional<double> value = v ? JsonValue::to_real(*v) : std::nullopt;
    return value ? std::clamp(*value, 0.0, PartyManager::STAT_MAX) : fallback;
}
}  // namespace

PartyRoster::PartyRoster() : engine::UiControl(NODE_NAME) {
    set_pointer_mode(PointerMode::Ignore);
    hide();
}

PartyRoster::~PartyRoster() = default;

void PartyRoster::on_enter_tree() {
    if (_list) return;
    place_at(AnchorPreset::TopLeft, 0);
    set_position(engine::Vec2(12, 40));
    _list = add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Vertical, "Cards"));
    _list->set_spacing(6);
    _list->set_pointer_mode(PointerMode::Ignore);
}

void PartyRoster::bind(PartyManager& parties) {
    _parties = &parties;
    parties.party_changed.connect(this, [this] { rebuild(); });
    parties.member_stats_changed.connect(this, [this](int peer) { refresh(peer); });
    rebuild();
}

std::vector<int> PartyRoster::card_peers() const { return _order; }

void PartyRoster::rebuild() {
    PartyManager* parties = _parties.get();
    if (!parties || !_list) return;
    std::vector<int> order;
    const int own = parties->own_peer();
    for (const auto& [peer, name] : parties->my_members)
        if (peer != own) order.push_back(peer);
    if (parties->my_group_id < 0) order.clear();
    // The same members keep their cards; only a change of members builds them again.
    if (order != _order) {
        NpcUI::clear(_list);
        _cards.clear();
        _order = order;
        for (int peer : _order) {
            auto* panel = _list->add_child(std::make_unique<engine::UiPanel>("Card" + std::to_string(peer)));
            panel->set_style(NpcUI::style(engine::Color(0.1, 0.08, 0.06, 0.75), NpcUI::COL_BORDER, 1, 6, 6));
            panel->set_requested_minimum(engine::Vec2(CARD_WIDTH, 0));
            panel->set_pointer_mode(PointerMode::Ignore);
            auto* lines =
                panel->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Vertical, "Lines"));
            lines->set_spacing(2);
            Card card;
            card.root = panel;
            card.name = lines->add_child(NpcUI::label("", 13, NpcUI::COL_GOLD));
            card.name->set_auto_translate(AutoTranslate::Off);
            auto bar = std::make_unique<engine::UiProgressBar>("Vitality");
            bar->set_shows_percent(false);
            bar->set_requested_minimum(engine::Vec2(CARD_WIDTH - 14, 8));
            bar->override_style("track",
                                NpcUI::style(engine::Color(0.2, 0.05, 0.05), engine::Color(0, 0, 0, 0), 0, 3, 0));
            bar->override_style("filled",
                                NpcUI::style(engine::Color(0.8, 0.15, 0.12), engine::Color(0, 0, 0, 0), 0, 3, 0));
            card.vitality = lines->add_child(std::move(bar));
            card.figures = lines->add_child(NpcUI::label("", 11, engine::Color(0.95, 0.9, 0.8)));
            card.figures->set_auto_translate(AutoTranslate::Off);
            _cards[peer] = card;
        }
    }
    for (int peer : _order) refresh(peer);
    if (_order.empty())
        hide();
    else
        show();
}

void PartyRoster::refresh(int peer) {
    PartyManager* parties = _parties.get();
    auto card = _cards.find(peer);
    if (!parties || card == _cards.end()) return;
    std::string name = "?";
    for (const auto& [member, member_name] : parties->my_members)
        if (member == peer) name = member_name;
    auto stats = parties->member_stats.find(peer);
    const engine::Variant record = stats == parties->member_stats.end() ? engine::Variant() : stats->second;
    const double max_vitality = field(record, "max_vitality", 0.0);
    const double vitality = std::min(field(record, "vitality", 0.0), max_vitality);
    card->second.name->set_text(name);
    card->second.vitality->set_range(0.0, std::max(1.0, max_vitality));
    card->second.vitality->set_value(vitality);
    card->second.figures->set_text(
        max_vitality > 0 ? engine::format_text("%.0f / %.0f", std::round(vitality), std::round(max_vitality))
                         : std::string("…"));
}

}  // namespace velmora::game
