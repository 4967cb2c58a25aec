/*
 * Shows a modal options panel with buttons to close it, change character or quit, kept hidden in a
 * draw layer of its own under the tree's root. install() creates the layer and the menu once, of()
 * finds them again by name, and Escape or the buttons drive them from there. Opening reads whether
 * the avatar is dead and disables both ways out accordingly. go_back() and quit() check that state
 * again, then choose how to leave from the network manager's state.
 */
#include "game/menu/options_menu.hpp"

#include <SDL2/SDL_keycode.h>

#include <memory>

#include "engine/core/node_tree.hpp"
#include "engine/scene/draw_layer.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "game/combat/character_stats.hpp"
#include "game/menu/character_menu.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/save/save_manager.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::game {

using engine::UiBox;
using engine::UiButton;

// Covers the whole parent, so presses outside the panel reach this control. It starts hidden and
// open() shows it.
OptionsMenu::OptionsMenu() : engine::UiControl(std::string(NODE_NAME)) {
    set_anchors(0, 0, 1, 1);
    set_offsets(0, 0, 0, 0);
    engine::UiPanel* panel = NpcUI::modal_frame(*this, "Panneau", {300, 0});
    // Presses around the panel come up here through the centring box: they close it.
    input_received.connect(this, [this](const engine::PlayerInput& event) {
        if (event.is_mouse_button() && event.pressed) close();
    });
    auto column = std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Colonne");
    column->set_anchors(0, 0, 1, 1);
    column->set_offsets(16, 12, -16, -12);
    column->set_spacing(8);
    auto title = std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "TitleRow");
    auto name = std::make_unique<engine::UiLabel>("Options", "Title");
    name->set_h_flags(CELL_EXPAND_FILL);
    title->add_child(std::move(name));
    UiButton* close_button = title->add_child(std::make_unique<UiButton>("Fermer", "CloseButton"));
    column->add_child(std::move(title));
    _settings = column->add_child(std::make_unique<UiButton>("Réglages", "SettingsButton"));
    _back = column->add_child(std::make_unique<UiButton>("Changer de personnage", "BackButton"));
    _quit = column->add_child(std::make_unique<UiButton>("Quitter le jeu", "DisconnectButton"));
    panel->add_child(std::move(column));
    set_visible(false);

    close_button->pressed.connect(this, [this] { close(); });
    _back->pressed.connect(this, [this] { go_back(); });
    _quit->pressed.connect(this, [this] { quit(); });
}

engine::Node* OptionsMenu::menu_layer(engine::NodeTree& tree) {
    // An existing layer is reused, so calling this again adds no second one.
    if (engine::Node* existing = tree.root()->find_child(LAYER_NAME)) return existing;
    auto layer = std::make_unique<engine::DrawLayer>(std::string(LAYER_NAME));
    layer->set_layer(LAYER);
    return tree.root()->add_child(std::move(layer));
}

// Only looks, creating nothing: null when the layer or the menu is not there yet.
OptionsMenu* OptionsMenu::of(engine::NodeTree& tree) {
    engine::Node* layer = tree.root()->find_child(LAYER_NAME);
    return layer ? dynamic_cast<OptionsMenu*>(layer->find_child(NODE_NAME)) : nullptr;
}

OptionsMenu* OptionsMenu::install(engine::NodeTree& tree) {
    // Makes repeated calls harmless: the tree keeps one menu, which the layer owns.
    if (OptionsMenu* existing = of(tree)) return existing;
    return menu_layer(tree)->add_child(std::make_unique<OptionsMenu>());
}

// Each missing link (no network manager, no local player, another node type, no stats) counts as
// not dead, so the buttons stay usable without an avatar.
bool OptionsMenu::avatar_dead() const {
    NetworkManager* network = NetworkManager::of(this);
    auto* avatar = network ? dynamic_cast<PlayerCharacter*>(network->local_player.get()) : nullptr;
    CharacterStats* stats = avatar ? avatar->stats() : nullptr;
    return stats && stats->is_dead;
}

void OptionsMenu::open() {
    // The start screen has no options: it is where they lead.
    if (dynamic_cast<CharacterMenu*>(ZoneLoader::current_scene(tree()))) return;
    const bool dead = avatar_dead();
    // A dead avatar may neither change character nor quit from here; closing the menu stays
    // possible.
    _back->set_disabled(dead);
    _quit->set_disabled(dead);
    // Drawn over the zone and its HUD.
    if (Node* up = get_parent()) up->move_child(this, -1);
    set_visible(true);
}

void OptionsMenu::close() { set_visible(false); }

void OptionsMenu::toggle() { is_open() ? close() : open(); }

bool OptionsMenu::on_input_before_ui(const engine::PlayerInput& event) {
    // A held key sends repeats, which would make the menu flicker open and shut.
    if (!event.is_key_press(SDLK_ESCAPE) || event.repeat) return false;
    // On the start screen the key is left to others, unless the menu is still open and has to be
    // closed.
    if (!is_open() && dynamic_cast<CharacterMenu*>(ZoneLoader::current_scene(tree()))) return false;
    toggle();
    return true;
}

void OptionsMenu::go_back() {
    // Guards calls that do not come from a press on the button.
    if (_back->is_disabled()) return;
    close();
    NetworkManager* network = NetworkManager::of(this);
    // The tree is taken before leaving, since the last step still needs it.
    engine::NodeTree* road = tree();
    if (network && network->is_active() && network->logged_in) {
        // Hides the avatar at once instead of leaving it on screen until the leave is done.
        if (auto* avatar = dynamic_cast<engine::VisualNode*>(network->local_player.get())) avatar->set_visible(false);
        // The hook of the leave brings the character screen, which finds the login still up.
        network->request_leave_character();
    } else if (network && network->is_active()) {
        // Connected but not logged in: there is no character to leave, so the connection itself is
        // dropped.
        network->leave_game();
    } else if (network) {
        // Without an active network there is nothing to leave, only the current player to save.
        network->save_manager().save_current_player();
    }
    // Leaving may already have brought up the character screen; a second one must not be stacked
    // on it.
    if (!dynamic_cast<CharacterMenu*>(ZoneLoader::current_scene(road))) CharacterMenu::show(*road);
}

void OptionsMenu::quit() {
    if (_quit->is_disabled()) return;
    NetworkManager* network = NetworkManager::of(this);
    // The order is leave, save, then ask the tree to quit. The save runs whether or not a
    // connection was active.
    if (network && network->is_active()) network->leave_game();
    if (network) network->save_manager().save_current_player();
    tree()->request_quit(0);
}

}  // namespace velmora::game
