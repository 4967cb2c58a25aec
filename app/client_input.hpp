#pragma once
// ClientInput: the drawing client's road from window events to the game. It owns the
// pressed-key state, the translation of SDL events into PlayerInput values and the three
// input passes (listeners before the interface, the interface's router, listeners after),
// adds the tree's interface router when there is none, and tells the own avatar where the
// pointer stands in the world (through the current camera) and whether it hovers a control.
// Made by main for a client with a window; main thread.
#include <SDL.h>

#include "engine/input/input_dispatcher.hpp"
#include "engine/input/input_state.hpp"
#include "engine/input/sdl_event_translator.hpp"

namespace velmora::engine {
class ActionMap;
class NodeTree;
class RenderWindow;
}  // namespace velmora::engine

namespace velmora::app {

class ClientInput {
public:
    ClientInput(engine::NodeTree& tree, engine::RenderWindow& window, const engine::ActionMap& actions);
    ~ClientInput();
    ClientInput(const ClientInput&) = delete;
    ClientInput& operator=(const ClientInput&) = delete;

    void handle(const SDL_Event& event);
    // Start of each frame: the keys' "just pressed" and "just released" marks are cleared.
    void begin_frame() { _state.begin_frame(); }

private:
    engine::NodeTree& _tree;
    engine::RenderWindow& _window;
    engine::InputState _state;
    engine::SdlEventTranslator _translator;
    engine::InputDispatcher _dispatcher;
};

}  // namespace velmora::app
