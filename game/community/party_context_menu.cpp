/*
 * One window is reused for whichever player was clicked last. Building it creates the title and
 * two buttons once, and opening it stores the peer and name, then refreshes the title and button
 * states before showing it. The button handlers read the stored values when pressed, so they act
 * on the player of the latest opening.
 */
#include "game/community/party_context_menu.hpp"

#include <algorithm>

#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/community/party_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

// One set of hooks shared by all menus, created at first use and returned by reference so that it
// can be filled from outside.
PartyContextMenu::Hooks& PartyContextMenu::hooks() {
    static Hooks hooks;
    return hooks;
}

PartyContextMenu::PartyContextMenu() : NpcWindow(NODE_NAME) {}
PartyContextMenu::~PartyContextMenu() = default;

void PartyContextMenu::build_frame() {
    NpcUI::WindowFrame frame = NpcUI::build_window(
        *this, "", "Joueur", [this] { close(); }, engine::Vec2(320, 180));
    _title = frame.title;
    // The title will hold a player's name, which must not be looked up as translatable text.
    _title->set_auto_translate(engine::UiControl::AutoTranslate::Off);
    auto* buttons =
        frame.body->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Vertical, "Actions"));
    buttons->set_spacing(8);
    _invite = buttons->add_child(NpcUI::button(INVITE_TEXT, true));
    _invite->set_name("InviteButton");
    _invite->pressed.connect(this, [this] {
        if (PartyManager* parties = PartyManager::of(this); parties && _peer > 0) parties->request_invite(_peer);
        if (NetworkManager* network = NetworkManager::of(this))
            network->show_system_message(Loc::fill(Loc::t(INVITE_SENT), {_name}));
        close();
    });
    _trade = buttons->add_child(NpcUI::button(TRADE_TEXT, false));
    _trade->set_name("TradeButton");
    _trade->pressed.connect(this, [this] {
        if (hooks().propose_trade && _peer > 0) hooks().propose_trade(*this, _peer);
        if (NetworkManager* network = NetworkManager::of(this))
            network->show_system_message(Loc::fill(Loc::t(TRADE_SENT), {_name}));
        close();
    });
}

void PartyContextMenu::open(int peer, const std::string& name) {
    // Outside the tree nothing changes, and the previous peer and name stay.
    if (!is_inside_tree()) return;
    _peer = peer;
    _name = name;
    _title->set_text(name);
    const PartyManager* parties = PartyManager::of(this);
    const bool grouped = parties && std::any_of(parties->my_members.begin(), parties->my_members.end(),
                                                [&](const auto& m) { return m.first == peer; });
    // Both outcomes are written at each opening, since the button may still carry the state of the
    // previous player.
    _invite->set_disabled(grouped);
    _invite->set_tooltip(grouped ? Loc::t(IN_GROUP_TIP) : std::string());
    // Tested at each opening, so a hook installed after the window was built still enables the
    // button.
    _trade->set_disabled(!hooks().propose_trade);
    show_opened();
}

}  // namespace velmora::game
