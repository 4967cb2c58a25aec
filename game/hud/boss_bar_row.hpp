#pragma once
// BossBarRow: one boss in the boss bar: a parchment panel with the boss's name and level and
// its vitality as a bar with the numbers written in it, and below the panel the holder
// of the boss's running effects. The bar refreshes it every frame from the boss it shows;
// it ignores the mouse throughout, so it never blocks a click on the world. Built and freed
// by BossBar. Client main thread.
#include <cstdint>
#include <string>

#include "engine/core/node_ref.hpp"
#include "engine/ui/ui_box.hpp"

namespace velmora::engine {
class UiLabel;
class UiProgressBar;
}  // namespace velmora::engine

namespace velmora::game {

class Monster;

class BossBarRow : public engine::UiBox {
public:
    BossBarRow();

    void refresh(const Monster& boss);

    // "%s · %s": the boss's name and "Niv. %d", translated.
    static std::string name_text(const std::string& display_name, int64_t level);
    // "%d / %d (%d %%)": vitality, maximum (at least 1) and percent, each rounded up.
    static std::string vitality_text(double vitality, double max_vitality);

    std::string name_line() const;
    std::string vitality_line() const;
    double bar_value() const;
    double bar_maximum() const;
    // Where the boss's effects go.
    engine::UiBox* effects() const;

private:
    engine::NodeRef<engine::UiLabel> _name;
    engine::NodeRef<engine::UiProgressBar> _bar;
    engine::NodeRef<engine::UiLabel> _vitality;
    engine::NodeRef<engine::UiBox> _effects;
};

}  // namespace velmora::game
