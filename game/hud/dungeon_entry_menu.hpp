#pragma once
// DungeonEntryMenu: the window a dungeon gatekeeper opens at its entrance. It names the
// dungeon, lets the party leader (or a player without a party) choose the instance's
// difficulty from a grid of the thirty levels, shows what the level shown does to the
// monsters and the rewards (the dungeon manager's own factors, so the percentages are the
// monsters' real ones), lists the keys entering takes with how many the bag holds, and
// offers "Entrer", which hands over to the gatekeeper's key use. The server owns the level
// and the entry: the window only asks and shows the answers, and nothing changes before
// the server's state arrives. Made by the zone HUD on the first request; client main thread.
#include <array>
#include <string>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/math/color.hpp"
#include "game/shell/npc_window.hpp"

namespace velmora::engine {
class UiBox;
class UiButton;
class UiLabel;
}  // namespace velmora::engine

namespace velmora::game {

class Orsinel;
class PlayerCharacter;

class DungeonEntryMenu : public NpcWindow {
public:
    static constexpr const char* NODE_NAME = "DungeonEntryMenu";
    static constexpr int GRID_COLUMNS = 5;
    static constexpr engine::Color EASY_COLOR{0.33, 0.47, 0.2};
    static constexpr engine::Color HARD_COLOR{0.6, 0.13, 0.07};
    static constexpr engine::Color EASIEST_COLOR{0.16, 0.42, 0.5};
    static constexpr engine::Color CREAM{0.98, 0.93, 0.8};
    struct Effect {
        const char* label;
        double (*multiplier)(int);
        bool higher_is_worse;
    };
    static const std::array<Effect, 4> EFFECTS;

    DungeonEntryMenu();

    void open(Orsinel* gatekeeper, PlayerCharacter* player);
    static std::vector<int> levels();
    bool can_choose() const;

    // What the window shows, for the checks.
    int shown_difficulty() const { return _difficulty; }
    bool locked() const { return _locked; }
    bool state_known() const { return _state_known; }
    engine::UiLabel* heading() const { return _heading; }
    engine::UiLabel* status_line() const { return _status; }
    engine::UiLabel* message() const { return _message; }
    const std::vector<engine::UiLabel*>& value_labels() const { return _values; }
    const std::vector<engine::UiButton*>& level_buttons() const { return _level_buttons; }
    engine::UiButton* enter_button() const { return _enter; }
    engine::UiBox* keys_box() const { return _keys; }
    // The bonus of an effect row at a level, in whole percent (halves away from zero).
    static int bonus_percent(const Effect& effect, int level);

protected:
    void build_frame() override;

private:
    void on_state(const std::string& scene, int difficulty, bool locked, const std::string& refusal);
    void press_level(int level);
    void press_enter();
    void refresh();
    void paint(engine::UiButton& button, int level, bool selected);
    std::string status_text() const;
    bool online() const;

    engine::NodeRef<Orsinel> _npc;
    engine::NodeRef<PlayerCharacter> _player;
    int _difficulty = 1;
    bool _locked = false;
    bool _state_known = false;
    engine::UiLabel* _title = nullptr;
    engine::UiLabel* _subtitle = nullptr;
    engine::UiLabel* _status = nullptr;
    engine::UiLabel* _heading = nullptr;
    engine::UiLabel* _message = nullptr;
    engine::UiBox* _keys = nullptr;
    engine::UiButton* _enter = nullptr;
    std::vector<engine::UiButton*> _level_buttons;
    std::vector<engine::UiLabel*> _values;
    bool _connected = false;
    const void* _inventory_bound = nullptr;
};

}  // namespace velmora::game
