#pragma once
// AndroidBackButton: what the system's back button does, first match winning: a focused
// text field loses the focus (and the on-screen keyboard goes); an open question of the
// dialogue box stays as it is; away from a zone (no node of group "hud") the player is asked
// whether to quit; else the latest shown window among the HUD's children whose name ends in
// "Menu" closes the way its own close does (`Closable`), those of the menu layer above the
// HUD first; else the options window toggles
// (`Toggleable`). The pack loader makes it its child on Android only; it hears the back key
// before the controls and consumes it. Client main thread.
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/core/node.hpp"
#include "engine/input/input_listener.hpp"

namespace velmora::engine {
class NodeTree;
}

namespace velmora::game {

class AndroidBackButton : public engine::Node, public engine::InputListener {
public:
    static constexpr std::string_view NODE_NAME = "AndroidBackButton";
    static constexpr std::string_view HUD_GROUP = "hud";
    static constexpr std::string_view WINDOW_SUFFIX = "Menu";
    static constexpr std::string_view OPTIONS_MENU = "OptionsMenu";
    static constexpr std::string_view QUIT_TITLE = "Velmora";
    static constexpr std::string_view QUIT_MESSAGE = "Quitter Velmora ?";
    static constexpr std::string_view QUIT_OPTION = "Quitter";
    static constexpr std::string_view CANCEL_OPTION = "Annuler";

    // What the button reaches above its folder (installed by the game assembly): the
    // options window of the tree, or null (unset, the HUD's child "OptionsMenu" serves); and
    // the layer of windows drawn above the HUD, whose windows close before the HUD's.
    struct Hooks {
        std::function<engine::Node*(engine::NodeTree& tree)> options_menu;
        std::function<engine::Node*(engine::NodeTree& tree)> menu_layer;
    };
    static Hooks& hooks();

    // The key the platform sends for the system's back button.
    static int32_t back_key_code();

    AndroidBackButton();

    // One press of the back button.
    void on_back();

    bool on_input_before_ui(const engine::PlayerInput& event) override;

private:
    bool drop_text_focus();
    // Closes the last shown window among `parent`'s children; false when none closed.
    static bool close_top_window(engine::Node* parent);
    void ask_to_quit();
    engine::Node* options_menu(engine::Node& hud) const;
};

}  // namespace velmora::game
