#pragma once
// ColoristMenu: the colorist's window. One row of swatches for each of the avatar's four
// colours (outfit, hair, accent, skin), starting from the colours worn; a press picks a
// swatch. The detail shows the four chosen colours, the price against the purse and
// "Appliquer les couleurs", which asks the bag to recolour the avatar; the change shows as
// done once the avatar wears the chosen colours. Client main thread, a child of the zone's
// HUD.
#include <array>

#include "engine/math/color.hpp"
#include "game/hud/service_menu.hpp"

namespace velmora::game {

class ColoristMenu : public ServiceMenu {
public:
    static constexpr const char* NODE_NAME = "ColoristMenu";
    static constexpr const char* APPLY_TEXT = "Appliquer les couleurs";
    static constexpr const char* APPLIED_TEXT = "Nouvelles couleurs appliquées.";
    static constexpr std::array<const char*, 4> PARTS = {"Tenue", "Cheveux", "Accent", "Peau"};
    static constexpr std::array<engine::Color, 8> PALETTE = {{{0.8, 0.15, 0.12},
                                                              {0.9, 0.6, 0.15},
                                                              {0.95, 0.9, 0.3},
                                                              {0.2, 0.6, 0.25},
                                                              {0.2, 0.45, 0.85},
                                                              {0.5, 0.25, 0.7},
                                                              {0.35, 0.22, 0.12},
                                                              {0.92, 0.78, 0.64}}};

    ColoristMenu();
    void open(PlayerCharacter* avatar) { open_for(avatar); }
    const std::array<engine::Color, 4>& chosen() const { return _chosen; }
    void pick(size_t part, size_t swatch);
    void apply();

protected:
    void reset() override;
    void build_list(engine::UiBox& list) override;
    void build_detail(engine::UiBox& detail) override;

private:
    std::array<engine::Color, 4> _chosen{};
};

}  // namespace velmora::game
