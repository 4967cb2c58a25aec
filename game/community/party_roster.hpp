#pragma once
// PartyRoster: the cards of the other members of the own party group, under the top-left
// corner of the HUD (its child "PartyRoster"): each member's name, level and vitality as
// the member last reported it, in member order. Hidden outside a group. Cards are kept by
// peer id: a group state with the same members only refreshes their lines. Main thread,
// clients.
#include <map>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::engine {
class UiBox;
class UiLabel;
class UiProgressBar;
}  // namespace velmora::engine

namespace velmora::game {

class PartyManager;

class PartyRoster : public engine::UiControl {
public:
    static constexpr const char* NODE_NAME = "PartyRoster";
    static constexpr double CARD_WIDTH = 170.0;

    PartyRoster();
    ~PartyRoster() override;

    // Follows the party manager's group view and member records from now on.
    void bind(PartyManager& parties);
    // The peers of the cards shown, in order (tests).
    std::vector<int> card_peers() const;

protected:
    void on_enter_tree() override;

private:
    struct Card {
        engine::UiLabel* name = nullptr;
        engine::UiProgressBar* vitality = nullptr;
        engine::UiLabel* figures = nullptr;
        engine::UiControl* root = nullptr;
    };
    void rebuild();
    void refresh(int peer);

    engine::NodeRef<PartyManager> _parties;
    engine::UiBox* _list = nullptr;
    std::vector<int> _order;
    std::map<int, Card> _cards;
};

}  // namespace velmora::game
