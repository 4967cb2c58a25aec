#pragma once
// HeroRoster: the HUD column of the own hero companions (its child "HeroRoster"), placed by
// RosterLayout under the party roster, or beside the chat when the column would reach it: a header naming who receives
// the orders, and one HeroCard per hero slot the hero manager knows (present, or mirrored
// only), in slot order. A card press selects that hero, or every hero again. Follows the
// hero manager's roster and mirrors, and refreshes four times a second. Hidden without a
// hero. Main thread, clients.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/ui/ui_box.hpp"
#include "game/community/roster_layout.hpp"

namespace velmora::engine {
class UiButton;
}

namespace velmora::game {

class HeroCard;

class HeroRoster : public engine::UiBox {
public:
    static constexpr const char* NODE_NAME = RosterLayout::HERO_ROSTER;
    static constexpr const char* GROUP = "hero_roster";
    static constexpr double REFRESH_INTERVAL = 0.25;

    HeroRoster();
    ~HeroRoster() override;

    // Relabels the header and refreshes every card while shown.
    void refresh_now();
    std::vector<int> card_slots() const;
    HeroCard* card_of(int slot) const;
    engine::UiButton* toggle_button() const { return _toggle_button; }

protected:
    void on_enter_tree() override;
    void update(double delta) override;

private:
    std::vector<int> _wanted_slots() const;
    void _rebuild();
    void _update_toggle();
    void _refresh_card(int slot);
    void _on_card_pressed(int slot);
    int64_t _now() const;

    engine::UiButton* _toggle_button = nullptr;
    std::map<int, HeroCard*> _cards;
    std::map<int, int64_t> _mirror_ms;
    bool _collapsed = false;
    double _refresh_timer = 0.0;
};

}  // namespace velmora::game
