#pragma once
// SacrificeMenu: the librarian's window. The left column lists the bag's equipment; the
// first press picks the item to raise, and then the copies of its template that may be
// sacrificed to it (never the target, never more than SACRIFICE_MAX) are added or taken out
// by their own presses. The detail shows the target and its copies and "Sacrifier", which
// asks the bag to sacrifice those uids to the target's uid; it shows as done once none of
// the copies is left in the bag. Client main thread, a child of the zone's HUD.
#include <cstdint>
#include <vector>

#include "game/hud/service_menu.hpp"

namespace velmora::game {

class SacrificeMenu : public ServiceMenu {
public:
    static constexpr const char* NODE_NAME = "SacrificeMenu";
    static constexpr const char* SACRIFICE_TEXT = "Sacrifier";
    static constexpr const char* SACRIFICED_TEXT = "Sacrifice accompli : %d copie(s).";

    SacrificeMenu();
    void open(PlayerCharacter* avatar) { open_for(avatar); }
    // The target when none is chosen, else a copy in or out of the list (the target itself
    // clears the choice).
    void press_item(int64_t uid);
    void sacrifice();

protected:
    void reset() override;
    void resolve() override;
    void build_list(engine::UiBox& list) override;
    void build_detail(engine::UiBox& detail) override;

private:
    int64_t _target = 0;
    std::vector<int64_t> _copies;
};

}  // namespace velmora::game
