/*
 * Keeps a column of hero cards in step with the hero manager. The manager's signals and a timed
 * check in update both lead to _rebuild, which drops stale cards, adds new ones and ends in
 * refresh_now. refresh_now relabels the header and hands each card its mirror, its node and its
 * remaining knock-out time. _cards is ordered by slot, and the comparison in update relies on that
 * order.
 */
#include "game/hud/hero_roster.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/node_tree.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_button.hpp"
#include "game/community/party_roster.hpp"
#include "game/hero/hero_manager.hpp"
#include "game/hud/hero_card.hpp"
#include "game/hud/hero_order_input.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Color;
using engine::Vec2;

HeroRoster::HeroRoster() : engine::UiBox(engine::UiBox::Orientation::Vertical, NODE_NAME) {
    set_pointer_mode(PointerMode::Ignore);
    set_spacing(4);
    hide();
}

HeroRoster::~HeroRoster() = default;

int64_t HeroRoster::_now() const { return tree() ? tree()->clock().ticks_msec() : 0; }

void HeroRoster::on_enter_tree() {
    engine::UiBox::on_enter_tree();
    // The button doubles as the mark of a finished setup: entering the tree again stops here, so
    // no child is added and no signal connected twice.
    if (_toggle_button) return;
    add_to_group(GROUP);
    place_at(AnchorPreset::TopLeft, 0);
    set_position(Vec2(RosterLayout::LEFT, RosterLayout::TOP));
    auto toggle = NpcUI::button("", false);
    toggle->set_name("Toggle");
    toggle->set_auto_translate(AutoTranslate::Off);
    toggle->set_font_size(13);
    toggle->set_h_flags(CELL_START);
    toggle->set_requested_minimum(Vec2(0, 30));
    toggle->override_color("text_color", Color(0.35, 0.14, 0.05, 1));
    toggle->override_style("normal", NpcUI::style(Color(0.87, 0.82, 0.7, 0.9), Color(0.45, 0.33, 0.16, 1), 3, 10, 10));
    toggle->override_style("hover", NpcUI::style(Color(0.94, 0.89, 0.77, 0.9), Color(0.45, 0.33, 0.16, 1), 3, 10, 10));
    toggle->override_style("pressed", NpcUI::style(Color(0.8, 0.74, 0.6, 0.9), Color(0.45, 0.33, 0.16, 1), 3, 10, 10));
    toggle->set_tooltip("F1 / F2 / F3 : choisir le héros qui reçoit les ordres (F3 = les deux).");
    _toggle_button = add_child(std::move(toggle));
    _toggle_button->pressed.connect(this, [this] {
        _collapsed = !_collapsed;
        _update_toggle();
    });
    if (HeroManager* m = tree() ? HeroOrderInput::heroes(*tree()) : nullptr) {
        m->roster_changed.connect(this, [this] { _rebuild(); });
        m->mirror_changed.connect(this, [this](int slot) {
            // The arrival time is stored before the card is refreshed, since _refresh_card counts
            // the knock-out time down from it.
            _mirror_ms[slot] = _now();
            if (_cards.count(slot))
                _refresh_card(slot);
            else
                _rebuild();
        });
    }
    set_update_enabled(true);
    _rebuild();
}

std::vector<int> HeroRoster::_wanted_slots() const {
    // A hero both present and mirrored must give one card. The set removes the duplicate and sorts
    // the slots, so the result can be compared directly with card_slots.
    std::set<int> slots;
    if (engine::NodeTree* t = tree()) {
        for (int s : HeroOrderInput::present_slots(*t)) slots.insert(s);
        if (HeroManager* m = HeroOrderInput::heroes(*t))
            for (int s : m->mirror_slots()) slots.insert(s);
    }
    return {slots.begin(), slots.end()};
}

std::vector<int> HeroRoster::card_slots() const {
    std::vector<int> out;
    for (const auto& [slot, card] : _cards) out.push_back(slot);
    return out;
}

HeroCard* HeroRoster::card_of(int slot) const {
    auto it = _cards.find(slot);
    return it == _cards.end() ? nullptr : it->second;
}

void HeroRoster::_rebuild() {
    const std::vector<int> wanted = _wanted_slots();
    for (auto it = _cards.begin(); it != _cards.end();) {
        if (std::find(wanted.begin(), wanted.end(), it->first) == wanted.end()) {
            // The map entry goes at once while the node's deletion is deferred, so later steps
            // here no longer see the card.
            it->second->delete_later();
            it = _cards.erase(it);
        } else {
            ++it;
        }
    }
    for (int slot : wanted) {
        // operator[] inserts a null pointer for a new slot, and that null is what tells a missing
        // card from one to keep.
        HeroCard*& card = _cards[slot];
        if (card) continue;
        card = add_child(std::make_unique<HeroCard>());
        card->set_name("HeroCard" + std::to_string(slot));
        card->setup_hero(slot);
        card->pressed.connect(this, [this](int s) { _on_card_pressed(s); });
    }
    int index = 1;
    // Index 0 belongs to the toggle button. Cards for slots 0 and 2 go to indexes 1 and 2.
    for (const auto& [slot, card] : _cards) move_child(card, index++);
    // Visibility is set before the refresh because refresh_now returns at once on a hidden roster.
    set_visible(!_cards.empty());
    refresh_now();
}

void HeroRoster::_update_toggle() {
    if (!_toggle_button || !tree()) return;
    const int selection = HeroOrderInput::selection();
    // A selection without a card, such as -1, reads as everyone.
    const std::string who = _cards.count(selection) ? HeroOrderInput::hero_name(*tree(), selection) : Loc::t("tous");
    _toggle_button->set_text(Loc::fill(Loc::t("%s Héros (ordres : %s)"), {_collapsed ? "▸" : "▾", who}));
    for (auto& [slot, card] : _cards) card->set_visible(!_collapsed);
}

void HeroRoster::refresh_now() {
    if (!is_visible()) return;
    _update_toggle();
    for (const auto& [slot, card] : _cards) _refresh_card(slot);
}

void HeroRoster::_refresh_card(int slot) {
    HeroCard* card = card_of(slot);
    engine::NodeTree* t = tree();
    if (!card || !t) return;
    HeroManager* m = HeroOrderInput::heroes(*t);
    const engine::Variant mirror = m ? m->mirror(slot) : engine::Variant::object();
    // A negative value means that no knock-out time is known, while 0 is a countdown that has run
    // out.
    double left = mirror.is_object() && mirror.contains("ko_remaining")
                      ? engine::variant_number(mirror, "ko_remaining", -1)
                      : -1.0;
    if (left >= 0) {
        auto it = _mirror_ms.find(slot);
        // The mirror holds the time left when it arrived, so the time since then is subtracted.
        // With 8 seconds mirrored 2500 ms ago, 5.5 remain. Without a stored arrival time nothing
        // is subtracted.
        const double since = it == _mirror_ms.end() ? 0.0 : static_cast<double>(_now() - it->second) / 1000.0;
        left = std::max(0.0, left - since);
    }
    card->refresh_hero(mirror, HeroOrderInput::hero_node(*t, slot), left);
}

void HeroRoster::_on_card_pressed(int slot) {
    if (!tree()) return;
    // Pressing the selected hero's card again sets -1, which selects every hero.
    HeroOrderInput::set_selection(*tree(), HeroOrderInput::selection() == slot ? -1 : slot);
    refresh_now();
}

void HeroRoster::update(double delta) {
    if (get_parent()) {
        const Vec2 at = RosterLayout::place_in(*get_parent()).heroes;
        // Offsets of half a unit or less are ignored, so the position is not set again each frame.
        if ((position() - at).length() > 0.5) set_position(at);
    }
    _refresh_timer -= delta;
    if (_refresh_timer > 0) return;
    _refresh_timer = REFRESH_INTERVAL;
    // Catches slots that came or went without a signal. This runs even while the roster is hidden,
    // or a first hero found this way could not show it.
    if (_wanted_slots() != card_slots()) {
        _rebuild();
        return;
    }
    if (is_visible() && !_collapsed) refresh_now();
}

}  // namespace velmora::game
