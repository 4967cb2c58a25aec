#pragma once
// SpellListEntry: one row of the spell book's list, a button showing a spell of the class
// book: its icon in a frame, its name, a summary line and one badge (the required level
// while the spell is out of reach, else the key it is equipped under). A press selects it
// (the book shows its details); a drag from an available row whose caster may change spells
// carries {"kind": "spell", "spell": <packaged path>} with the icon under the pointer, for
// the action bar's slots. The caster is held by reference and checked at each drag. Built by
// SpellBookMenu, read by the tutorial. Client main thread.
#include <optional>
#include <string>

#include "engine/core/node_ref.hpp"
#include "engine/core/variant.hpp"
#include "engine/ui/ui_button.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::game {

class PlayerSpellCaster;

class SpellListEntry : public engine::UiButton {
public:
    static constexpr double MIN_HEIGHT = 58;
    static constexpr double ICON_SIZE = 40;
    static constexpr std::string_view DRAG_KIND = "spell";
    static constexpr std::string_view TOOLTIP = "Glisse ce sort sur la barre d'action pour l'équiper.";
    static constexpr engine::Color LOCKED_BG{0.8, 0.75, 0.63};
    static constexpr engine::Color LOCKED_BADGE_BG{0.62, 0.55, 0.43};
    static constexpr engine::Color SELECTED_BORDER{0.55, 0.16, 0.06};
    // Room for the name and the badge in a row of the list at its narrowest.
    static constexpr double TEXT_ROOM = 280;

    SpellListEntry();

    void setup(SpellRef spell, bool available, PlayerSpellCaster* caster, const std::string& summary = {},
               const std::string& key_label = {});
    void set_selected(bool selected);

    const SpellRef& spell() const { return _spell; }
    bool available() const { return _available; }
    bool selected() const { return _selected; }
    // The badge's text ("" when none shows).
    const std::string& badge_text() const { return _badge_text; }

    // `text` as it fits in `width` pixels in that font: whole, or cut between characters
    // with "…" at its end.
    static std::string fitted(const std::string& text, const std::string& font, int size, double width);

    // The drag data of a spell of that packaged path.
    static engine::Variant drag_data(const std::string& spell_path);
    // The packaged path a drag of a spell carries; nothing for other drags.
    static std::optional<std::string> dragged_spell(const engine::Variant& data);

private:
    void apply_style();
    std::optional<DragStart> start_drag() const;

    SpellRef _spell;
    engine::NodeRef<PlayerSpellCaster> _caster;
    bool _available = true;
    bool _selected = false;
    std::string _badge_text;
};

}  // namespace velmora::game
