#pragma once
// Hands each input event through the three passes, in order: `on_input_before_ui` of the input
// listeners of the tree, then the interface controls (through the UiInputPass), then
// `on_input_after_ui` of the listeners. Within a pass, later siblings go first and
// children before their parent (what is drawn on top hears first). The first consumer
// stops the event. Before any pass the InputState sees the event, so pressed queries stay
// true to the keyboard whoever consumed it. The client loop owns one and feeds it the
// translated window events; tests feed it made-up events. Main thread, clients.
#include <memory>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/input/player_input.hpp"

namespace velmora::engine {

class Node;
class InputState;
class UiInputPass;

class InputDispatcher {
public:
    enum class Stage { None, BeforeUi, Ui, AfterUi };

    // `root` is the subtree whose listeners hear events (usually the tree's root); `state`
    // may be null.
    InputDispatcher(Node* root, InputState* state);

    void set_ui_pass(UiInputPass* pass) { _ui = pass; }
    void set_state(InputState* state) { _state = state; }

    // True when some pass consumed the event.
    bool dispatch(const PlayerInput& event);
    // The pass that consumed the last event, None when nothing did.
    Stage last_stage() const { return _last; }

private:
    void collect(Node* node, std::vector<NodeRef<Node>>& out) const;

    NodeRef<Node> _root;
    InputState* _state;
    UiInputPass* _ui = nullptr;
    Stage _last = Stage::None;
};

}  // namespace velmora::engine
