/*
 * Keeps a column with a toggle button and one card per group member in step with the party
 * manager. A change of the group runs rebuild, which matches the cards to the members; refresh
 * then fills in looks, statistics and zones, and update repeats it at an interval while the roster
 * is open. Entering the tree creates the toggle button, and rebuild does nothing before that or
 * before bind. A press on a card opens a menu whose buttons send requests to the manager; group
 * state is only read here.
 */
#include "game/community/party_roster.hpp"

#include <algorithm>

#include "engine/render/texture.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "game/community/party_context_menu.hpp"
#include "game/community/party_manager.hpp"
#include "game/community/party_member_card.hpp"
#include "game/community/popup_layer.hpp"
#include "game/community/roster_layout.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_entity.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/dialogue_manager.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Vec2;

PartyRoster::PartyRoster() : engine::UiBox(engine::UiBox::Orientation::Vertical, NODE_NAME) {
    set_pointer_mode(PointerMode::Ignore);
    set_spacing(4);
    // Stays hidden until rebuild finds a group.
    hide();
}

PartyRoster::~PartyRoster() = default;

void PartyRoster::on_enter_tree() {
    engine::UiBox::on_enter_tree();
    // The node can enter the tree more than once; a second entry must not add a second button.
    if (_toggle_button) return;
    place_at(AnchorPreset::TopLeft, 0);
    set_position(Vec2(RosterLayout::LEFT, RosterLayout::TOP));
    auto toggle = NpcUI::button("", false);
    toggle->set_name("Toggle");
    toggle->set_auto_translate(AutoTranslate::Off);
    toggle->set_tooltip("Afficher/masquer le groupe");
    toggle->set_h_flags(CELL_START);
    _toggle_button = add_child(std::move(toggle));
    _toggle_button->pressed.connect(this, [this] { this->toggle(); });
    set_update_enabled(true);
}

void PartyRoster::bind(PartyManager& parties) {
    _parties = &parties;
    parties.party_changed.connect(this, [this] { rebuild(); });
    // Brings new statistics to one card at once, without waiting for the next refresh. The
    // portrait and the away state are left to refresh.
    parties.member_stats_changed.connect(this, [this](int peer) {
        PartyManager* p = _parties.get();
        PartyMemberCard* card = card_of(peer);
        if (!p || !card) return;
        if (auto it = p->member_stats.find(peer); it != p->member_stats.end()) card->set_stats(it->second);
    });
    // Picks up a group that already existed before the signals were connected.
    rebuild();
}

std::vector<int> PartyRoster::card_peers() const { return _order; }

PartyMemberCard* PartyRoster::card_of(int peer) const {
    // Uses find, since indexing would insert a null card for an unknown peer, and the loops over
    // _cards call through the pointers unchecked.
    auto it = _cards.find(peer);
    return it == _cards.end() ? nullptr : it->second;
}

std::string PartyRoster::_member_name(int peer) const {
    if (const PartyManager* p = _parties.get())
        for (const auto& [member, name] : p->my_members)
            if (member == peer) return name;
    // Reached when the peer is not a member or the manager is gone.
    return "?";
}

void PartyRoster::_update_toggle() {
    const PartyManager* p = _parties.get();
    if (!_toggle_button || !p) return;
    _toggle_button->set_text(Loc::fill(
        Loc::t(TOGGLE_TEXT),
        {_collapsed ? "▸" : "▾", std::to_string(p->my_members.size()), std::to_string(PartyManager::MAX_PARTY_SIZE)}));
    // Also covers cards that rebuild has just created, so a member who joins while the roster is
    // folded stays hidden.
    for (auto& [peer, card] : _cards) card->set_visible(!_collapsed);
}

void PartyRoster::toggle() {
    _collapsed = !_collapsed;
    close_menu();
    _update_toggle();
    // Folded cards are not refreshed by update, so on unfolding they are brought up to date here
    // rather than at the next interval.
    refresh();
}

void PartyRoster::rebuild() {
    PartyManager* parties = _parties.get();
    if (!parties || !_toggle_button) return;
    close_menu();
    // A negative id means no group. The cards leave the map at once although their deletion is
    // deferred. The folded state is kept for the next group.
    if (parties->my_group_id < 0) {
        for (auto& [peer, card] : _cards) card->delete_later();
        _cards.clear();
        _order.clear();
        hide();
        return;
    }
    // The leader comes first and the others keep the manager's order: members 4, 7, 9 with leader
    // 7 give 7, 4, 9.
    std::vector<int> order;
    for (const auto& [peer, name] : parties->my_members)
        if (peer != parties->my_leader) order.push_back(peer);
    // A leader id that is not among the members gets no card.
    if (std::any_of(parties->my_members.begin(), parties->my_members.end(),
                    [&](const auto& m) { return m.first == parties->my_leader; }))
        order.insert(order.begin(), parties->my_leader);
    // A card is kept by peer id while its member stays: its portrait is not built again.
    for (auto it = _cards.begin(); it != _cards.end();) {
        if (std::find(order.begin(), order.end(), it->first) == order.end()) {
            it->second->delete_later();
            // erase returns the next entry, so only the other branch advances the iterator.
            it = _cards.erase(it);
        } else {
            ++it;
        }
    }
    const int own = parties->own_peer();
    // Child 0 is the toggle button, so the cards start at 1.
    int index = 1;
    for (int peer : order) {
        // A reference into the map: a new peer gets a null entry, which the code below fills with
        // the new card.
        PartyMemberCard*& card = _cards[peer];
        if (!card) {
            card = add_child(std::make_unique<PartyMemberCard>());
            card->set_name("Card" + std::to_string(peer));
            // Connected only on creation, so a kept card does not open its menu twice. The handler
            // copies the card pointer, not the reference to the map entry.
            card->pressed.connect(
                this, [this, card](int member) { open_menu(member, card->global_position() + card->last_press); });
        }
        // Runs for kept cards too, because the leader or a name may have changed.
        card->setup(peer, _member_name(peer), peer == own, peer == parties->my_leader);
        move_child(card, index++);
    }
    _order = order;
    // Has to come before refresh, which returns early while the roster is hidden.
    show();
    _update_toggle();
    refresh();
}

void PartyRoster::update(double delta) {
    if (!is_visible()) return;
    if (get_parent()) {
        const Vec2 at = RosterLayout::place_in(*get_parent()).party;
        // Moves only when more than half a pixel off, so a settled layout is not set again each
        // frame. This precedes the folded check because the toggle button must follow the layout
        // too.
        if ((position() - at).length() > 0.5) set_position(at);
    }
    if (_collapsed) return;
    _refresh_left -= delta;
    if (_refresh_left > 0) return;
    // Restarts at the full interval, so one long frame causes a single refresh, not several.
    _refresh_left = REFRESH_INTERVAL;
    refresh();
}

void PartyRoster::refresh() {
    PartyManager* parties = _parties.get();
    const NetworkManager* network = NetworkManager::of(this);
    if (!parties || !network || !is_visible()) return;
    const int own = parties->own_peer();
    auto* self = dynamic_cast<PlayerCharacter*>(network->player_of(own));
    const ZoneEntity* own_zone = ZoneEntity::of(self);
    for (const auto& [peer, card] : _cards) {
        auto* avatar = dynamic_cast<PlayerCharacter*>(network->player_of(peer));
        auto record = parties->member_stats.find(peer);
        // An avatar in view is preferred for the look. With neither avatar nor recorded look, the
        // empty object leaves the portrait as it is.
        if (avatar)
            card->refresh_portrait(avatar);
        else
            card->refresh_portrait_look(record != parties->member_stats.end() && record->second.is_object() &&
                                                record->second.contains("look")
                                            ? record->second["look"]
                                            : engine::Variant::object());
        // The own card reads the live avatar first. For others the record comes first and the
        // avatar only fills in when there is none. With neither, the card keeps its last values.
        if (peer == own && avatar)
            card->set_stats(PartyMemberCard::stats_of(*avatar));
        else if (record != parties->member_stats.end())
            card->set_stats(record->second);
        else if (avatar)
            card->set_stats(PartyMemberCard::stats_of(*avatar));
        const ZoneEntity* zone = ZoneEntity::of(avatar);
        // Nobody is marked away while the own avatar is missing, and the own card never is.
        // Otherwise a member counts as away without an avatar, when either zone is unknown, or
        // when the zones differ.
        card->set_away(self && peer != own &&
                       (!avatar || !zone || !own_zone || zone->current_zone != own_zone->current_zone));
    }
}

void PartyRoster::close_menu() {
    // Can be called with no menu open, as toggle and rebuild do.
    if (engine::UiControl* menu = _menu.get()) menu->delete_later();
    _menu.reset();
}

void PartyRoster::open_menu(int peer, Vec2 at) {
    close_menu();
    PartyManager* parties = _parties.get();
    engine::Node* host = get_parent();
    if (!parties || !host) return;
    // Opens 8 px to the right of the press.
    auto layer = std::make_unique<PopupLayer>(MENU_NODE, at + Vec2(8, 0), "Column");
    engine::UiBox* column = layer->column();
    column->set_spacing(6);
    const std::string name = _member_name(peer);
    auto* title = column->add_child(NpcUI::label(name, 15, NpcUI::COL_WOOD));
    title->set_auto_translate(AutoTranslate::Off);
    column->add_child(NpcUI::label("Marquer", 12, NpcUI::COL_MUTED));
    auto* marks = column->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Horizontal, "Marks"));
    marks->set_spacing(2);
    // A member without a mark gives an empty string, which matches no highlighted button and
    // leaves out the clear action below.
    auto current = parties->my_marks.find(peer);
    const std::string worn = current == parties->my_marks.end() ? std::string() : current->second;
    // Every button closes the menu first, then acts on the manager it still finds.
    auto act = [this](std::function<void(PartyManager&)> fn) {
        // The pressed button belongs to the menu being closed. Deletion is deferred, and the
        // handler holds its own copy of fn.
        return [this, fn] {
            close_menu();
            if (PartyManager* p = _parties.get()) fn(*p);
        };
    };
    for (const PartyManager::MarkRow& mark : PartyManager::MARKS) {
        auto button = NpcUI::button("", false);
        button->set_name(std::string("Mark_") + mark.id);
        button->set_icon(engine::Texture::load(PartyManager::mark_image(mark.id)));
        button->set_icon_size(22);
        button->set_requested_minimum(Vec2(30, 30));
        button->set_tooltip(mark.label);
        // The marks not worn get a transparent background, so the worn one stands out by keeping
        // the normal style.
        if (worn != mark.id) button->override_style("normal", NpcUI::style(engine::Color(0, 0, 0, 0)));
        // Copied so that the handler owns its text.
        const std::string id = mark.id;
        button->pressed.connect(this, act([peer, id](PartyManager& p) { p.request_set_mark(peer, id); }));
        marks->add_child(std::move(button));
    }
    auto add_action = [&](const char* text, const char* node, std::function<void()> fn) {
        engine::UiButton* b = column->add_child(NpcUI::button(text, false));
        b->set_name(node);
        b->pressed.connect(this, std::move(fn));
    };
    if (!worn.empty())
        add_action("Retirer la marque", "ClearMark", act([peer](PartyManager& p) { p.request_set_mark(peer, ""); }));
    // The own entry offers leaving; another member offers a trade, and promotion and exclusion
    // only when the own player leads.
    if (peer == parties->own_peer()) {
        add_action("Quitter le groupe", "Leave", act([](PartyManager& p) { p.request_leave(); }));
    } else {
        add_action("Échanger", "Trade", act([peer](PartyManager& p) {
                       // With no hook installed, the button just closes the menu.
                       if (PartyContextMenu::hooks().propose_trade) PartyContextMenu::hooks().propose_trade(p, peer);
                   }));
        if (parties->is_leader()) {
            // Wraps a leader's action in a question. Choice 0 is the confirming answer and
            // "Annuler" is 1, so any other result sends nothing, and without a dialogue manager no
            // request is made either.
            auto confirm = [peer, name](const char* heading, const char* text, const char* yes, bool kick) {
                return [peer, name, heading, text, yes, kick](PartyManager& p) {
                    DialogueManager* dialog = DialogueManager::current();
                    if (!dialog) return;
                    dialog->ask(Loc::t(heading), Loc::fill(Loc::t(text), {name}), {Loc::t(yes), Loc::t("Annuler")},
                                [ref = engine::NodeRef<PartyManager>(&p), peer, kick](int choice) {
                                    // The answer arrives later, when the manager may be gone, so
                                    // it is looked up again through the reference.
                                    PartyManager* manager = ref.get();
                                    if (!manager || choice != 0) return;
                                    if (kick)
                                        manager->request_kick(peer);
                                    else
                                        manager->request_promote(peer);
                                });
                };
            };
            add_action("Nommer chef", "Promote",
                       act(confirm("Nommer chef", "Faire de %s le chef du groupe ?", "Nommer", false)));
            add_action("Exclure du groupe", "Kick",
                       act(confirm("Exclure du groupe", "Exclure %s du groupe ?", "Exclure", true)));
        }
    }
    // Added to the parent rather than to this box, which would lay it out as one more row among
    // the cards.
    _menu = host->add_child(std::move(layer));
}

}  // namespace velmora::game
