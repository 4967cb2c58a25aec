#pragma once
// BuffSlot: one running buff or debuff of a unit in a buff bar: the spell's icon (tinted red
// for a malus) and the seconds left, rounded up, with a tooltip of the spell's name and what
// it changes. The bar (ActiveBuffsBar) makes one per buff, sets its look once at creation
// and feeds it the time left every frame. Main thread, clients and offline.
#include <string>

#include "engine/ui/ui_control.hpp"
#include "game/combat/active_buff.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::engine {
class UiImage;
class UiLabel;
}  // namespace velmora::engine

namespace velmora::game {

class BuffSlot : public engine::UiControl {
public:
    static constexpr engine::Color MALUS_TINT{1, 0.55, 0.55, 1};
    static constexpr engine::Color MALUS_TEXT{1, 0.45, 0.4, 1};
    static constexpr double DEFAULT_SIZE = 32.0;

    BuffSlot();

    // The look, set once: the spell's icon (hidden without one), tinted for a malus.
    void setup(const SpellRef& spell, bool malus = false);
    // The seconds left, written rounded up as a whole number.
    void update_remaining(double seconds);
    // The tooltip: the translated spell name (with " (malus)") and one line per stat.
    void refresh_tooltip(const ActiveBuff& entry);

    // Whether the spell or the entry makes it a malus.
    static bool is_malus(const SpellData* spell, bool flagged);
    static std::string timer_text(double seconds);
    static std::string tooltip_text(const ActiveBuff& entry);

    engine::UiImage& icon() const { return *_icon; }
    engine::UiLabel& timer_label() const { return *_timer; }

private:
    engine::UiImage* _icon = nullptr;
    engine::UiLabel* _timer = nullptr;
    bool _malus = false;
};

}  // namespace velmora::game
