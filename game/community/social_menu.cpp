/*
 * Draws the social list as rows of name, level and zone with two buttons. build_frame creates the
 * row box and subscribes show_list to the network manager's reply signal; open and the refresh
 * button only send a request, so the rows change when a reply arrives. show_list rebuilds the box
 * on each reply and checks the entries field by field. The network and party managers are looked
 * up again at each use and may be absent, in which case a click does nothing.
 */
#include "game/community/social_menu.hpp"

#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/community/party_context_menu.hpp"
#include "game/community/party_manager.hpp"
#include "game/data/json_value.hpp"
#include "game/net/network_manager.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::UiBox;

SocialMenu::SocialMenu() : NpcWindow(NODE_NAME) {}
SocialMenu::~SocialMenu() = default;

void SocialMenu::build_frame() {
    NpcUI::WindowFrame frame = NpcUI::build_window(
        *this, TITLE, SUBTITLE, [this] { close(); }, engine::Vec2(560, 360));
    auto* refresh = frame.body->add_child(NpcUI::button(REFRESH, false));
    refresh->pressed.connect(this, [this] {
        if (NetworkManager* network = NetworkManager::of(this)) network->request_social_list();
    });
    _rows = frame.body->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Players"));
    _rows->set_spacing(4);
    // _rows is set before this subscription, so a reply finds a box to fill. With no network
    // manager at this point nothing is subscribed, and open does not connect later.
    if (NetworkManager* network = NetworkManager::of(this))
        network->social_list_received.connect(this, [this](engine::Variant players) { show_list(players); });
}

void SocialMenu::open() {
    if (!is_inside_tree()) return;
    show_opened();
    if (NetworkManager* network = NetworkManager::of(this)) network->request_social_list();
}

void SocialMenu::show_list(const engine::Variant& players) {
    if (!_rows) return;
    NpcUI::clear(_rows);
    const NetworkManager* network = NetworkManager::of(this);
    const int own = network ? network->own_peer_id() : 0;
    size_t shown = 0;
    if (players.is_array())
        for (const engine::Variant& entry : players) {
            // The cap counts rows drawn, not entries read, so skipped entries do not use it up.
            if (shown >= MAX_ROWS) break;
            if (!entry.is_object()) continue;
            const engine::Variant* pid_v = JsonValue::member(entry, "pid");
            const std::optional<int64_t> pid = pid_v ? JsonValue::to_int64(*pid_v) : std::nullopt;
            // The range test comes before the cast to int: an id of 4294967298 would otherwise
            // wrap to peer 2. With no network manager own is 0, which the lower bound already
            // excludes.
            if (!pid || *pid <= 1 || *pid > INT32_MAX || *pid == own) continue;
            const int peer = static_cast<int>(*pid);
            const engine::Variant* name_v = JsonValue::member(entry, "name");
            const engine::Variant* zone_v = JsonValue::member(entry, "zone");
            const engine::Variant* level_v = JsonValue::member(entry, "level");
            const std::string name = name_v ? JsonValue::to_text(*name_v, 80).value_or("?") : "?";
            const std::string zone = zone_v ? JsonValue::to_text(*zone_v, 120).value_or("") : "";
            const int64_t level = level_v ? std::clamp<int64_t>(JsonValue::to_int64(*level_v).value_or(0), 0, 9999) : 0;
            const engine::Variant* same_v = JsonValue::member(entry, "same_group");
            const bool same_group = same_v && same_v->is_boolean() && same_v->get<bool>();

            auto* row = _rows->add_child(
                std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Row" + std::to_string(shown)));
            row->set_spacing(10);
            auto* label = row->add_child(
                NpcUI::label(name + "  " + std::to_string(level) + "  " + Loc::t(zone), 14, NpcUI::COL_TEXT));
            // The text joins a player's name with a zone already passed through Loc::t, so a
            // second translation of the whole label must not happen.
            label->set_auto_translate(UiControl::AutoTranslate::Off);
            label->set_h_flags(CELL_EXPAND_FILL);
            auto* invite = row->add_child(NpcUI::button(INVITE, true));
            invite->set_disabled(same_group);
            invite->set_tooltip(same_group ? Loc::t(IN_GROUP) : std::string());
            invite->pressed.connect(this, [this, peer] {
                if (PartyManager* parties = PartyManager::of(this)) parties->request_invite(peer);
            });
            auto* trade = row->add_child(NpcUI::button(TRADE, false));
            // Decided when the row is drawn: a hook installed later enables the button only at the
            // next list. The handler tests the hook again because it may be gone by the click.
            trade->set_disabled(!PartyContextMenu::hooks().propose_trade);
            trade->pressed.connect(this, [this, peer] {
                if (PartyContextMenu::hooks().propose_trade) PartyContextMenu::hooks().propose_trade(*this, peer);
            });
            ++shown;
        }
    // Also reached when players is not an array or when each entry was skipped.
    if (shown == 0) _rows->add_child(NpcUI::label(NOBODY, 13, NpcUI::COL_MUTED));
}

}  // namespace velmora::game
