#pragma once
// OptionsMenu: the small in-game menu: the settings window, back to the character screen,
// or out of the program, over a dimmed backdrop that closes it on any mouse press. It stands hidden at the
// tree root of a client that draws; Escape (or the HUD's options button, through `toggle`)
// opens it while a zone is shown, never on the start screen. Back releases the played
// character on the server and keeps the connection and the login; while the avatar is dead
// both back and quit are disabled, so leaving cannot skip the respawn. Built by the game
// assembly; main thread, clients that draw.
#include <string_view>

#include "engine/input/input_listener.hpp"
#include "engine/ui/ui_control.hpp"
#include "game/shell/toggleable.hpp"

namespace velmora::engine {
class UiButton;
}

namespace velmora::game {

class OptionsMenu : public engine::UiControl, public engine::InputListener, public Toggleable {
public:
    static constexpr std::string_view NODE_NAME = "OptionsMenu";

    // The options and settings windows stand in this layer at the tree root, drawn and
    // picked above every zone and its HUD.
    static constexpr std::string_view LAYER_NAME = "MenuLayer";
    static constexpr int LAYER = 40;
    static engine::Node* menu_layer(engine::NodeTree& tree);

    OptionsMenu();
    static OptionsMenu* install(engine::NodeTree& tree);
    // The tree's options window, or null.
    static OptionsMenu* of(engine::NodeTree& tree);

    void open();
    void close();
    void toggle() override;
    bool is_open() const { return is_visible(); }

    // Back to the character screen; quit the program.
    void go_back();
    void quit();

    // Whoever builds the settings window connects it.
    engine::UiButton* settings_button() const { return _settings; }
    engine::UiButton* back_button() const { return _back; }
    engine::UiButton* quit_button() const { return _quit; }

    bool on_input_before_ui(const engine::PlayerInput& event) override;

private:
    bool avatar_dead() const;

    engine::UiButton* _settings = nullptr;
    engine::UiButton* _back = nullptr;
    engine::UiButton* _quit = nullptr;
};

}  // namespace velmora::game
