#pragma once
// PartyRoster: the HUD column of the own party group (its child "PartyRoster"): a toggle
// button "Groupe (n/6)" and one PartyMemberCard per member, leader first, with portrait,
// level, vitality and mana, dimmed while the member is in another zone. A card press opens
// the member menu (marks, trade, lead, exclusion, leaving). Hidden outside a group. Cards
// are kept by peer id across group states, so a state with the same members rebuilds no
// portrait. Refreshed four times a second while shown and expanded. The hero roster stands
// under it. Main thread, clients.
#include <map>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/ui/ui_box.hpp"

namespace velmora::engine {
class UiButton;
class UiControl;
}  // namespace velmora::engine

namespace velmora::game {

class PartyManager;
class PartyMemberCard;

class PartyRoster : public engine::UiBox {
public:
    static constexpr const char* NODE_NAME = "PartyRoster";
    static constexpr double REFRESH_INTERVAL = 0.25;
    static constexpr const char* TOGGLE_TEXT = "%s Groupe (%d/%d)";
    static constexpr const char* MENU_NODE = "PartyMemberMenu";

    PartyRoster();
    ~PartyRoster() override;

    // Follows the party manager's group view and member records from now on.
    void bind(PartyManager& parties);
    // The peers of the cards shown, in order (tests).
    std::vector<int> card_peers() const;
    PartyMemberCard* card_of(int peer) const;
    engine::UiButton* toggle_button() const { return _toggle_button; }
    bool collapsed() const { return _collapsed; }
    void toggle();
    // The member menu of a card, at a screen point; closes the one open.
    void open_menu(int peer, engine::Vec2 at);
    void close_menu();
    engine::UiControl* menu() const { return _menu.get(); }
    void refresh();

protected:
    void on_enter_tree() override;
    void update(double delta) override;

private:
    void rebuild();
    void _update_toggle();
    std::string _member_name(int peer) const;

    engine::NodeRef<PartyManager> _parties;
    engine::UiButton* _toggle_button = nullptr;
    std::vector<int> _order;
    std::map<int, PartyMemberCard*> _cards;
    engine::NodeRef<engine::UiControl> _menu;
    bool _collapsed = false;
    double _refresh_left = 0.0;
};

}  // namespace velmora::game
