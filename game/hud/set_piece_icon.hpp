#pragma once
// SetPieceIcon: one piece of an item set in the inventory window's set panel: its icon at
// full colour when the piece is worn, greyed and crossed out in red when it is not, with
// the piece's name (and "(non équipé)") as its tooltip. Client main thread.
#include <memory>
#include <string>

#include "engine/ui/ui_control.hpp"

namespace velmora::game {

class SetPieceIcon : public engine::UiControl {
public:
    static constexpr double SIZE = 40;
    static constexpr engine::Color MISSING_TINT{0.55, 0.55, 0.55};
    static constexpr engine::Color CROSS_COLOR{0.85, 0.1, 0.1, 0.9};

    SetPieceIcon();
    void setup(std::shared_ptr<const engine::Texture> icon, const std::string& item_name, bool equipped);
    bool missing() const { return _missing; }
    const std::shared_ptr<const engine::Texture>& icon() const { return _icon; }

    void draw_control(engine::Canvas& canvas) override;

private:
    std::shared_ptr<const engine::Texture> _icon;
    bool _missing = false;
};

}  // namespace velmora::game
