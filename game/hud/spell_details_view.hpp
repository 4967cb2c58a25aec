#pragma once
// SpellDetailsView: the right column of the spell book, built from one spell: the header
// (the spell itself: icon, name, chips for the required level, the type, "Ultime", trap or
// aura, and the key it is equipped under), the description, the class passives that change
// the spell, the tiles (mana, cooldown, range, cast time, duration, area) and the effect
// lines, these last three of the shown form (the spell as the subject's passives change
// it). Static builders over a context the window fills; built on demand (an opening, a
// press on a row), never per frame. Client main thread.
#include <memory>
#include <string>
#include <vector>

#include "engine/math/color.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::engine {
class UiBox;
class UiPanel;
}  // namespace velmora::engine

namespace velmora::game {

class SummonEstimateCache;
class UnitStatsView;

class SpellDetailsView {
public:
    SpellDetailsView() = delete;

    static constexpr engine::Color COL_CHIP{0.75, 0.68, 0.52};
    static constexpr engine::Color CHIP_TYPE_TEXT{0.98, 0.93, 0.8};
    static constexpr engine::Color ACTIVE_CARD{0.93, 0.84, 0.6};
    static constexpr std::string_view PLACEHOLDER = "Clique sur un sort à gauche pour voir ses détails ici.";

    // What the details need of the subject.
    struct Context {
        int level = 1;
        std::string class_id;
        std::vector<std::string> passives;
        // The leader's statistics (area sizes and the "mine" summon estimate); may be null.
        const UnitStatsView* stats = nullptr;
        // The key the spell is equipped under ("" when it is not).
        std::string key_label;
        // The key name of "cast_ultimate".
        std::string ultimate_key;
        SummonEstimateCache* summons = nullptr;
    };

    // Empties `box` and fills it with the spell's details, or the placeholder for none.
    static void build(engine::UiBox& box, const SpellRef& spell, const Context& context);

    // The type's label (French source) and chip colour; "?" on wood for an unknown type.
    static std::string_view type_label(SpellType type);
    static engine::Color type_color(SpellType type);
    // A label of size 13 in a rounded panel of those colours.
    static std::unique_ptr<engine::UiPanel> chip(const std::string& text, engine::Color background, engine::Color ink);
    // The area's shape and sizes, as the statistics widen them.
    static std::string area_text(const SpellData& shown, const UnitStatsView* stats);

private:
    static void header(engine::UiBox& box, const SpellData& spell, const Context& context);
    static void class_passives(engine::UiBox& box, const SpellData& spell, const SpellData& shown,
                               const Context& context);
    static void tiles(engine::UiBox& box, const SpellData& shown, const Context& context);
    static void effects(engine::UiBox& box, const SpellRef& shown, const Context& context);
};

}  // namespace velmora::game
