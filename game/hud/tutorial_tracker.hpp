#pragma once
// TutorialTracker: what the local player sees while its tutorial is not done, an overlay
// at draw layer 40 (above the HUD and its windows, below the dialogue box). A panel at the
// top of the screen shows the step count, the objective, the hint, the progress, the Morbel
// visit checklist and short notes, with the buttons to skip or finish; the welcome and skip
// dialogues ask the player; its pointer (TutorialPointer, the full-screen child "Overlay")
// pulses over the controls to use and points at the current target in the world. It only
// reads the state the authority pushes (the avatar's `tutorial_done` / `tutorial_state`)
// and sends "start", "skip" and "finish" through the network manager's tutorial road. The
// avatar's child "TutorialTracker", made by `ensure_for`; it removes itself when the
// tutorial ends or its avatar goes. Client main thread.
#include <string>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/math/color.hpp"
#include "engine/scene/draw_layer.hpp"

namespace velmora::engine {
class UiBox;
class UiButton;
class UiLabel;
class UiPanel;
}  // namespace velmora::engine

namespace velmora::game {

class PlayerCharacter;
class TutorialPointer;

class TutorialTracker : public engine::DrawLayer {
public:
    static constexpr const char* NODE_NAME = "TutorialTracker";
    static constexpr int LAYER = 40;
    static constexpr const char* STEP_SOUND_PATH = "audio/sfx/pings/ping_ici";
    static constexpr double STEP_SOUND_DB = -8.0;
    static constexpr const char* GUIDE_NAME = "Maître Guide";
    static constexpr double PANEL_WIDTH = 440.0;
    static constexpr double WELCOME_DELAY = 2.0;
    static constexpr double FLASH_SECONDS = 1.6;
    static constexpr double VISIT_NOTE_SECONDS = 12.0;
    static constexpr double LEVEL_NOTE_SECONDS = 8.0;
    static constexpr double TEXT_REFRESH = 0.25;
    static constexpr engine::Color DONE_COLOR{0.18, 0.5, 0.15};
    static constexpr engine::Color TEXT_COLOR{0.22, 0.16, 0.1};
    static constexpr engine::Color TITLE_COLOR{0.35, 0.14, 0.05};
    static constexpr engine::Color BORDER_COLOR{0.45, 0.33, 0.16};
    static constexpr engine::Color BG_COLOR{0.87, 0.82, 0.7, 0.96};

    TutorialTracker();

    // Adds a tracker to the avatar when it needs one: its tutorial not done, no dedicated
    // server, none there yet, and online only the local player's own avatar, no hero.
    static void ensure_for(PlayerCharacter& avatar);

    PlayerCharacter* player() const { return _player.get(); }
    int shown_step() const { return _shown_step; }
    const std::string& selected_visit() const { return _selected_visit; }
    // The visit the arrow leads to at MORBEL: the picked open row, else the open row whose
    // character stands nearest; "" when none.
    std::string current_visit_key() const;
    // Picks a checklist row (what its press does).
    void pick_visit(const std::string& key);
    // The zone tests of the hints and targets.
    bool in_tutorial_zone() const;
    bool in_morbel() const;
    bool panel_shown() const;
    double time() const { return _time; }

    engine::UiPanel* panel() const { return _panel; }
    engine::UiLabel* header_label() const { return _header; }
    engine::UiLabel* objective_label() const { return _objective; }
    engine::UiLabel* hint_label() const { return _hint; }
    engine::UiLabel* progress_label() const { return _progress; }
    engine::UiLabel* note_label() const { return _note; }
    engine::UiBox* checklist() const { return _checklist; }
    engine::UiButton* skip_button() const { return _skip; }
    engine::UiButton* finish_button() const { return _finish; }
    TutorialPointer* pointer() const { return _pointer; }

    // The state change (the avatar's `tutorial_changed`, and once at start).
    void on_state_changed();
    void refresh_texts();
    void ask_skip();

protected:
    void on_enter_tree() override;
    void update(double delta) override;

private:
    void build();
    void end();
    void announce_new_visits();
    void on_level_up();
    void show_note(const std::string& text, double seconds);
    void play_step_sound();
    void tick_welcome(double delta);
    void ask_welcome();
    void send(const std::string& action);
    std::string hint_text(int step) const;
    std::string progress_text(int step) const;
    void rebuild_checklist();
    void place_panel();
    std::string zone_shown() const;

    engine::NodeRef<PlayerCharacter> _player;
    int _shown_step = -1;
    double _welcome_timer = 0.0;
    bool _welcome_asked = false;
    std::string _selected_visit;
    double _flash_left = 0.0;
    double _note_left = 0.0;
    double _time = 0.0;
    double _text_refresh = 0.0;
    std::vector<std::string> _seen_visits;
    std::string _checklist_signature;
    bool _ended = false;

    engine::UiPanel* _panel = nullptr;
    engine::UiLabel* _header = nullptr;
    engine::UiLabel* _objective = nullptr;
    engine::UiLabel* _hint = nullptr;
    engine::UiLabel* _progress = nullptr;
    engine::UiBox* _checklist = nullptr;
    engine::UiLabel* _note = nullptr;
    engine::UiButton* _skip = nullptr;
    engine::UiButton* _finish = nullptr;
    TutorialPointer* _pointer = nullptr;
};

}  // namespace velmora::game
