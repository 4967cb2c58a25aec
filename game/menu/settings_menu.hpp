#pragma once
// SettingsMenu: the settings window. It shows every setting of the settings store
// (KeybindManager) on four tabs, "Jeu", "Son", "Affichage" and "Raccourcis", changes each at
// once through the store's setters, and rebinds the 20 actions by capturing one key press:
// the captured press is consumed whatever it is, Escape keeps the key, a key another action
// holds shows "Déjà utilisée !" for a second, any other key is stored and `keybinds_changed`
// is emitted (also after "Tout réinitialiser", which rebuilds the pages). The tab shown
// last is remembered for the whole run. Full screen over a dimmed backdrop that closes it
// on any mouse press; the options window's settings button opens it. Built hidden by the
// game assembly on clients that draw; main thread.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/core/signal.hpp"
#include "engine/input/input_listener.hpp"
#include "engine/ui/ui_control.hpp"
#include "game/shell/closable.hpp"

namespace velmora::engine {
class UiBox;
class UiButton;
class UiScrollBox;
}  // namespace velmora::engine

namespace velmora::game {

class KeybindManager;

class SettingsMenu : public engine::UiControl, public engine::InputListener, public Closable {
public:
    static constexpr std::string_view NODE_NAME = "SettingsMenu";
    static constexpr int TAB_COUNT = 4;
    static constexpr std::array<std::string_view, TAB_COUNT> TABS = {"Jeu", "Son", "Affichage", "Raccourcis"};
    static constexpr int KEYS_TAB = 3;
    static constexpr std::array<std::string_view, 6> AUTO_APPROACH_LABELS = {"Sort 1", "Sort 2",     "Sort 3",
                                                                             "Sort 4", "Clic droit", "Ultime"};
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> EFFECT_ROWS = {{
        {"self", "Mes sorts (et mes invocations)"},
        {"allies", "Alliés (et leurs invocations)"},
        {"enemies", "Ennemis (et leurs invocations)"},
    }};
    static constexpr std::array<std::string_view, 4> CHAT_SIZE_LABELS = {"Petite", "Normale", "Grande", "Très grande"};
    struct KeyGroup {
        std::string_view title;
        std::string_view subtitle;
        std::vector<std::string_view> actions;
    };
    static const std::array<KeyGroup, 4> KEY_GROUPS;
    static constexpr std::string_view TITLE = "Réglages";
    static constexpr std::string_view SAVED_HINT = "Les réglages sont enregistrés tout de suite.";
    static constexpr std::string_view RESET_TEXT = "Tout réinitialiser";
    static constexpr std::string_view CAPTURE_HINT =
        "Clique sur une touche, puis appuie sur la nouvelle (Échap pour annuler).";
    static constexpr std::string_view LISTENING_TEXT = "Appuie sur une touche...";
    static constexpr double TAKEN_SECONDS = 1.0;

    SettingsMenu();
    // Beside the options window, in its layer.
    static SettingsMenu* install(engine::NodeTree& tree);
    static SettingsMenu* of(engine::NodeTree& tree);

    // Shows the remembered tab (ending any capture), then the window.
    void open();
    // Ends any capture, hides the window.
    void close() override;
    bool is_open() const { return is_visible(); }

    void show_tab(int index);
    static int current_tab() { return _current_tab; }
    // The key button of an action was pressed: its key is captured from the next key press.
    void start_capture(std::string_view action);
    const std::string& listening_action() const { return _listening_action; }
    // Every setting back to its default, the pages rebuilt on the same tab.
    void reset_all();

    engine::UiButton* key_button(std::string_view action) const;
    engine::UiButton* tab_button(int index) const;
    engine::UiControl* page(int index) const;
    engine::UiButton* reset_button() const { return _reset.get(); }

    // After an accepted rebind and after "Tout réinitialiser"; nothing else emits it.
    engine::Signal<> keybinds_changed;

    bool on_input_before_ui(const engine::PlayerInput& event) override;

private:
    void build_pages();
    void build_game_page(engine::UiBox& page, KeybindManager& keys);
    void build_sound_page(engine::UiBox& page, KeybindManager& keys);
    void build_display_page(engine::UiBox& page, KeybindManager& keys);
    void build_keys_page(engine::UiBox& page, KeybindManager& keys);
    void end_capture();
    void show_key(const std::string& action);
    void refuse_key(const std::string& action);

    // Kept for the whole run, so the next zone's window opens on the tab used last.
    static int _current_tab;
    std::string _listening_action;
    std::map<std::string, engine::NodeRef<engine::UiButton>, std::less<>> _key_buttons;
    std::array<engine::NodeRef<engine::UiButton>, TAB_COUNT> _tab_buttons;
    std::array<engine::NodeRef<engine::UiScrollBox>, TAB_COUNT> _pages;
    engine::NodeRef<engine::UiControl> _page_frame;
    engine::NodeRef<engine::UiButton> _reset;
    // Each refusal of an action's key; a "Déjà utilisée !" text is undone only by the
    // timer of the latest one.
    std::map<std::string, int, std::less<>> _refusals;
};

}  // namespace velmora::game
