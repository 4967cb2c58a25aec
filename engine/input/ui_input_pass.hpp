#pragma once
// The seam between the input passes and the interface controls: the InputDispatcher hands
// each event that the first pass left to whatever implements this (the UI layer's
// UiEventRouter), and the third pass runs only when it answers false. Lives here so that
// the input layer needs nothing of the UI layer. Main thread, clients.
#include "engine/input/player_input.hpp"

namespace velmora::engine {

class UiInputPass {
public:
    virtual ~UiInputPass() = default;
    // True when a control consumed the event.
    virtual bool route_ui_input(const PlayerInput& event) = 0;
};

}  // namespace velmora::engine
