/*
 * Keeps actions in a vector searched by name, so every listing comes out in the order actions were
 * added. Changes go through find, or get_or_add where an unknown action should come into being,
 * and emit the action's name once the bindings are in their new state. Event look-ups ask each
 * ActionBinding in turn and store nothing about what is held.
 */
#include "engine/input/action_map.hpp"

#include <algorithm>

namespace velmora::engine {

ActionMap::Action* ActionMap::find(std::string_view action) {
    for (auto& a : _actions)
        if (a.name == action) return &a;
    return nullptr;
}

const ActionMap::Action* ActionMap::find(std::string_view action) const {
    for (const auto& a : _actions)
        if (a.name == action) return &a;
    return nullptr;
}

// The reference points into _actions, so adding or removing an action may invalidate it.
ActionMap::Action& ActionMap::get_or_add(std::string_view action) {
    if (Action* a = find(action)) return *a;
    _actions.push_back({std::string(action), {}});
    return _actions.back();
}

void ActionMap::declare_action(std::string_view action) {
    if (find(action)) return;
    _actions.push_back({std::string(action), {}});
}

bool ActionMap::knows_action(std::string_view action) const { return find(action) != nullptr; }

void ActionMap::forget_action(std::string_view action) {
    std::erase_if(_actions, [&](const Action& a) { return a.name == action; });
}

std::vector<std::string> ActionMap::actions() const {
    std::vector<std::string> out;
    out.reserve(_actions.size());
    for (const auto& a : _actions) out.push_back(a.name);
    return out;
}

void ActionMap::add_binding(std::string_view action, const ActionBinding& binding) {
    Action& a = get_or_add(action);
    // A duplicate returns before the signal, since nothing changed for listeners.
    if (std::find(a.bindings.begin(), a.bindings.end(), binding) != a.bindings.end()) return;
    a.bindings.push_back(binding);
    bindings_changed.emit(a.name);
}

void ActionMap::erase_binding(std::string_view action, const ActionBinding& binding) {
    Action* a = find(action);
    if (!a) return;
    // The size before and after tells whether the binding was there; only a real removal is
    // announced.
    auto before = a->bindings.size();
    std::erase(a->bindings, binding);
    if (a->bindings.size() != before) bindings_changed.emit(a->name);
}

void ActionMap::clear_bindings(std::string_view action) {
    Action* a = find(action);
    if (!a || a->bindings.empty()) return;
    a->bindings.clear();
    bindings_changed.emit(a->name);
}

const std::vector<ActionBinding>& ActionMap::bindings(std::string_view action) const {
    // Being static, the empty list outlives the call and can be returned by reference for an
    // unknown action.
    static const std::vector<ActionBinding> none;
    const Action* a = find(action);
    return a ? a->bindings : none;
}

void ActionMap::rebind_key(std::string_view action, int32_t key_code) {
    Action& a = get_or_add(action);
    // Mouse, touch and physical key bindings go too, not just the old key. The signal follows even
    // if the same key is set again.
    a.bindings.clear();
    if (key_code != 0) a.bindings.push_back(ActionBinding::key(key_code));
    bindings_changed.emit(a.name);
}

int32_t ActionMap::first_key(std::string_view action) const {
    const Action* a = find(action);
    if (!a) return 0;
    // Bindings of other kinds are skipped: with a mouse button first and key 97 second, the answer
    // is 97.
    for (const auto& b : a->bindings)
        if (b.kind == ActionBinding::Kind::Key) return b.code;
    return 0;
}

std::vector<std::string> ActionMap::actions_with_key(int32_t key_code, std::string_view except) const {
    std::vector<std::string> out;
    // Actions without a key must not count as sharing key 0.
    if (key_code == 0) return out;
    for (const auto& a : _actions) {
        if (a.name == except) continue;
        for (const auto& b : a.bindings)
            if (b.kind == ActionBinding::Kind::Key && b.code == key_code) {
                out.push_back(a.name);
                // One matching binding is enough; going on could list the action twice.
                break;
            }
    }
    return out;
}

std::string ActionMap::binding_display_name(std::string_view action) const {
    // Only the first binding is shown, so the order in which bindings were added decides what the
    // player reads.
    const auto& list = bindings(action);
    return list.empty() ? std::string("?") : list.front().display_name();
}

bool ActionMap::event_matches(const PlayerInput& event, std::string_view action) const {
    const Action* a = find(action);
    if (!a) return false;
    for (const auto& b : a->bindings)
        if (b.matches(event)) return true;
    return false;
}

std::vector<std::string> ActionMap::actions_for(const PlayerInput& event) const {
    std::vector<std::string> out;
    for (const auto& a : _actions)
        for (const auto& b : a.bindings)
            if (b.matches(event)) {
                out.push_back(a.name);
                break;
            }
    return out;
}

}  // namespace velmora::engine
