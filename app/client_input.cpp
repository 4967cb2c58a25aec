/*
 * Window events are translated into input values and passed one by one to the dispatcher, while
 * two hooks in AvatarInput's shared pointer record let the game ask for the pointer's place
 * whenever it needs it. The hooks capture this object, so they last from the constructor to the
 * destructor.
 */
#include "app/client_input.hpp"

#include "engine/core/node_tree.hpp"
#include "engine/render/render_window.hpp"
#include "engine/render/scene_drawer.hpp"
#include "engine/scene/view_camera.hpp"
#include "engine/ui/ui_control.hpp"
#include "engine/ui/ui_event_router.hpp"
#include "game/player/avatar_input.hpp"

namespace velmora::app {

ClientInput::ClientInput(engine::NodeTree& tree, engine::RenderWindow& window, const engine::ActionMap& actions)
    : _tree(tree), _window(window), _state(actions), _dispatcher(tree.root(), &_state) {
    auto* ui_router = dynamic_cast<engine::UiEventRouter*>(tree.first_in_group(engine::UiEventRouter::GROUP));
    if (!ui_router) ui_router = tree.root()->add_child(std::make_unique<engine::UiEventRouter>());
    _dispatcher.set_ui_pass(ui_router);
    auto& pointer = game::AvatarInput::pointer();
    pointer.world = [this] {
        // Camera and position are looked up on each call, so a camera change is followed. Without
        // a camera, the window position is returned unconverted.
        const engine::Vec2 at = _state.mouse_position();
        engine::ViewCamera* camera = engine::SceneDrawer::find_camera(_tree.root());
        return camera ? camera->view_to_world(at, _window.size()) : at;
    };
    pointer.over_ui = [this] {
        auto* router = dynamic_cast<engine::UiEventRouter*>(_tree.first_in_group(engine::UiEventRouter::GROUP));
        return router && router->hovered() != nullptr;
    };
}

ClientInput::~ClientInput() {
    auto& pointer = game::AvatarInput::pointer();
    pointer.world = nullptr;
    pointer.over_ui = nullptr;
}

void ClientInput::handle(const SDL_Event& event) {
    // Set before translating, so an event after a resize uses the current size.
    _translator.set_view_size(_window.size());
    for (const engine::PlayerInput& input : _translator.translate(event)) _dispatcher.dispatch(input);
}

}  // namespace velmora::app
