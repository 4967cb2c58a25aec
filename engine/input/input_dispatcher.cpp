#include "engine/input/input_dispatcher.hpp"

#include "engine/core/node.hpp"
#include "engine/input/input_listener.hpp"
#include "engine/input/input_state.hpp"
#include "engine/input/ui_input_pass.hpp"

namespace velmora::engine {

InputDispatcher::InputDispatcher(Node* root, InputState* state) : _root(root), _state(state) {}

void InputDispatcher::collect(Node* node, std::vector<NodeRef<Node>>& out) const {
    if (!node->can_process()) return;
    for (int i = node->child_count() - 1; i >= 0; --i) collect(node->child(i), out);
    if (dynamic_cast<InputListener*>(node)) out.emplace_back(node);
}

bool InputDispatcher::dispatch(const PlayerInput& event) {
    _last = Stage::None;
    if (_state) _state->feed(event);
    Node* root = _root.get();
    // The order is taken once: listeners freed or added by a handler take effect from the
    // next event, and a freed one is skipped rather than called.
    std::vector<NodeRef<Node>> listeners;
    if (root) collect(root, listeners);
    for (auto& ref : listeners) {
        auto* l = dynamic_cast<InputListener*>(ref.get());
        if (l && l->on_input_before_ui(event)) {
            _last = Stage::BeforeUi;
            return true;
        }
    }
    if (_ui && _ui->route_ui_input(event)) {
        _last = Stage::Ui;
        return true;
    }
    for (auto& ref : listeners) {
        auto* l = dynamic_cast<InputListener*>(ref.get());
        if (l && l->on_input_after_ui(event)) {
            _last = Stage::AfterUi;
            return true;
        }
    }
    return false;
}

}  // namespace velmora::engine
