#pragma once
// HudStyle: the looks the HUD's parts share: the slot panels, key and cooldown labels, the
// cooldown cover and the colours of the action bar. Static only; called by the HUD's layout
// and its slots as they are made. Main thread, every peer (the dedicated server builds the
// HUD without drawing it).
#include <memory>

#include "engine/math/color.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::engine {
class FlatBoxStyle;
class UiColorBlock;
class UiImage;
class UiLabel;
}  // namespace velmora::engine

namespace velmora::game {

class HudStyle {
public:
    static constexpr engine::Color COOLDOWN_COVER{0.0, 0.0, 0.0, 0.6};
    static constexpr engine::Color SLOT_BACKGROUND{0.16, 0.1, 0.05, 0.92};
    static constexpr engine::Color SLOT_BORDER{0.45, 0.33, 0.16, 1};
    static constexpr engine::Color BAR_BACKGROUND{0.1, 0.07, 0.04, 0.82};
    static constexpr engine::Color PLAIN_DISC{0.72, 0.6, 0.38, 1};
    static constexpr engine::Color GOLD{0.95, 0.8, 0.35, 1};

    // A "Background" panel filling the slot, under everything else the slot holds.
    static void slot_background(engine::UiControl& slot);
    // "Icon": the slot's picture filling it less `inset` on each side, aspect kept, deaf to
    // the pointer (the slot takes the clicks and drops).
    static std::unique_ptr<engine::UiImage> slot_icon(double inset);
    // "KeyLabel": the key's name in the slot's top-left corner.
    static std::unique_ptr<engine::UiLabel> key_label();
    // "CooldownOverlay": the cover darkening a slot that cannot be used now, inside its
    // border, deaf to the pointer, hidden at first.
    static std::unique_ptr<engine::UiColorBlock> cooldown_cover();
    // "CooldownLabel": the seconds left, centred, hidden at first.
    static std::unique_ptr<engine::UiLabel> cooldown_label();
    static std::shared_ptr<engine::FlatBoxStyle> panel(engine::Color background, engine::Color border,
                                                       double border_width, double radius);
};

}  // namespace velmora::game
