#pragma once
// The role of a node that wants input events outside the interface controls: the avatar's
// keys and clicks in the world, wheels that zoom the camera, touch overlays. A node derives
// from it next to Node; the InputDispatcher finds it with dynamic_cast. `on_input_before_ui` runs
// before the controls see the event, `on_input_after_ui` after, when no control took it.
// Returning true consumes the event: no later listener and no later pass gets it.
// Main thread, clients.
#include "engine/input/player_input.hpp"

namespace velmora::engine {

class InputListener {
public:
    virtual ~InputListener() = default;
    virtual bool on_input_before_ui(const PlayerInput& event) {
        (void)event;
        return false;
    }
    virtual bool on_input_after_ui(const PlayerInput& event) {
        (void)event;
        return false;
    }
};

}  // namespace velmora::engine
