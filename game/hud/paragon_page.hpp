#pragma once
// ParagonPage: the character sheet's "Parangon" tab. It shows the account's paragon level
// and progress, lets the player plan points stat by stat (pending points, never sent one by
// one), sends the whole wanted allocation on "Valider" and asks for a paid reset after a
// confirmation. The avatar decides (the rules of the paragon system) and its answer comes
// back as a change of the confirmed points, which drops the pending ones; a refusal keeps
// them. The subject is the leader; hero subjects are read through `hero_subject_slots`,
// which lists none until heroes are in play, so their selector stays hidden. A reset asked
// for one subject is carried out only when that subject is still the one shown and listed.
// Owned by the sheet, which forwards the avatar's `paragon_changed`. Client main thread.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/input/player_input.hpp"
#include "engine/ui/ui_box.hpp"

namespace velmora::engine {
class UiButton;
class UiGrid;
class UiLabel;
class UiProgressBar;
}  // namespace velmora::engine

namespace velmora::game {

class PlayerCharacter;

class ParagonPage : public engine::UiBox {
public:
    static constexpr double PARAGON_LIST_HEIGHT = 380;
    static constexpr double PARAGON_LIST_MIN_HEIGHT = 160;
    static constexpr double PARAGON_CHROME_HEIGHT = 610;
    static constexpr engine::Color COL_PARAGON_FILL{0.25, 0.55, 0.85};
    static constexpr engine::Color COL_PARAGON_BONUS{0.1, 0.38, 0.55};
    static constexpr std::string_view MINUS_SIGN = "−";
    static constexpr std::array<std::string_view, 12> PARAGON_BASE_STATS = {"vitality_bonus",
                                                                            "mana_bonus",
                                                                            "vitality_regen_bonus",
                                                                            "mana_regen_bonus",
                                                                            "armor_bonus",
                                                                            "damage_bonus",
                                                                            "damage_bonus_percent",
                                                                            "heal_bonus",
                                                                            "heal_bonus_percent",
                                                                            "cooldown_reduction_percent",
                                                                            "movement_speed_percent",
                                                                            "xp_bonus_percent"};

    using Points = std::map<std::string, int64_t>;

    // The own hero slots the page may show as subjects (a hero present with its mirror),
    // ascending; with none the selector stays hidden and the leader is shown.
    std::vector<int> hero_subject_slots() const;
    // Shows the leader (-1) or the hero of that slot; pending points are dropped.
    void choose_subject(int slot);

    ParagonPage();

    void set_subject_owner(PlayerCharacter* player);
    // The avatar's confirmed points changed: a changed allocation drops the pending points.
    void confirmed_points_changed();
    void refresh();

    // The page's actions (its buttons call them).
    void change_pending(const std::string& stat, bool plus, engine::KeyModifiers modifiers = {});
    void validate();
    void cancel();
    void ask_reset();
    // The dialogue's answer for the subject that was shown when it asked.
    void answer_reset(int asked_slot, int option);

    int subject_slot() const { return s_hero_slot; }
    const Points& pending() const { return _pending; }
    Points confirmed() const;
    Points wanted() const;
    int64_t free_points() const;
    int64_t pending_count() const;

    engine::UiLabel* points_label() const { return _points; }
    engine::UiButton* validate_button() const { return _validate; }
    engine::UiButton* cancel_button() const { return _cancel; }
    engine::UiButton* reset_button() const { return _reset; }
    // The plus and minus buttons of a stat's row (null while the page is not built).
    engine::UiButton* plus_button(std::string_view stat) const;
    engine::UiButton* minus_button(std::string_view stat) const;

    // The cost line of a stat ("15 points = +1 %", "1 point = +2").
    static std::string cost_text(std::string_view stat);

private:
    void build_row(engine::UiGrid& grid, const std::string& stat, int64_t free);
    std::string stat_title(const std::string& stat, int64_t points) const;
    // A hero subject's paragon block of its mirror ({level, xp, points}), else empty.
    engine::Variant hero_paragon() const;
    std::string subject_name() const;
    void rebuild_hero_tabs(const std::vector<int>& heroes);
    std::vector<int> _shown_tabs;
    bool _mirror_watched = false;

    static inline int s_hero_slot = -1;

    engine::NodeRef<PlayerCharacter> _player;
    Points _pending;
    Points _seen;
    engine::UiBox* _hero_row = nullptr;
    engine::UiLabel* _title = nullptr;
    engine::UiProgressBar* _progress = nullptr;
    engine::UiLabel* _progress_label = nullptr;
    engine::UiLabel* _hint = nullptr;
    engine::UiLabel* _points = nullptr;
    engine::UiControl* _scroll = nullptr;
    engine::UiGrid* _grid = nullptr;
    engine::UiButton* _reset = nullptr;
    engine::UiButton* _cancel = nullptr;
    engine::UiButton* _validate = nullptr;
    engine::KeyModifiers _press_modifiers;
    std::map<std::string, std::pair<engine::NodeRef<engine::UiButton>, engine::NodeRef<engine::UiButton>>, std::less<>>
        _row_buttons;
};

}  // namespace velmora::game
