#pragma once
// SmeltMenu: the smith's window. The left column lists the bag's equipment that may be
// smelted (never a worn, locked, cosmetic item or a pet); a press adds a tile to the
// selection or takes it out. The detail shows what the selection yields (powder by tier,
// socketed gems back) and "Fondre", which asks the bag to smelt the selected uids; a
// selection of ARM_COUNT items or more asks twice. The smelt shows as done once none of the
// selected uids is left in the bag. Client main thread, a child of the zone's HUD.
#include <cstdint>
#include <vector>

#include "game/hud/service_menu.hpp"

namespace velmora::game {

class SmeltMenu : public ServiceMenu {
public:
    static constexpr const char* NODE_NAME = "SmeltMenu";
    static constexpr const char* SMELT_TEXT = "Fondre";
    static constexpr const char* CONFIRM_TEXT = "Confirmer la fonte de %d objets";
    static constexpr const char* SMELTED_TEXT = "Fonte réussie : %d objets fondus.";
    static constexpr size_t ARM_COUNT = 24;

    SmeltMenu();
    void open(PlayerCharacter* avatar) { open_for(avatar); }
    const std::vector<int64_t>& selection() const { return _selected; }
    void toggle_item(int64_t uid);
    void smelt();

protected:
    void reset() override;
    void resolve() override;
    void build_list(engine::UiBox& list) override;
    void build_detail(engine::UiBox& detail) override;

private:
    std::vector<int64_t> _selected;
    bool _armed = false;
};

}  // namespace velmora::game
