#pragma once
// The named actions of the game ("cast_spell_1", "toggle_minimap"...) and the bindings that
// trigger each, kept in the order actions were added. The game's key binding store fills
// and rebinds it; the InputState and the controls ask it whether an event means an action.
// It holds no pressed state and writes no file: whoever owns the settings saves them.
// Main thread, clients (the server builds it too and never feeds it).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/input/action_binding.hpp"

namespace velmora::engine {

class ActionMap {
public:
    // Adding an action that exists keeps it (and its bindings) unchanged.
    void declare_action(std::string_view action);
    bool knows_action(std::string_view action) const;
    void forget_action(std::string_view action);
    std::vector<std::string> actions() const;

    // Unknown actions are created; a binding already on the action is not added twice.
    void add_binding(std::string_view action, const ActionBinding& binding);
    void erase_binding(std::string_view action, const ActionBinding& binding);
    void clear_bindings(std::string_view action);
    // Empty for an unknown action.
    const std::vector<ActionBinding>& bindings(std::string_view action) const;

    // Rebinding: the key becomes the action's only binding (0 leaves it with none).
    void rebind_key(std::string_view action, int32_t key_code);
    // The first logical key bound to the action, 0 when it has none.
    int32_t first_key(std::string_view action) const;
    // The actions (other than `except`) that hold that logical key.
    std::vector<std::string> actions_with_key(int32_t key_code, std::string_view except = {}) const;
    // The name of the action's first binding, "?" without any.
    std::string binding_display_name(std::string_view action) const;

    bool event_matches(const PlayerInput& event, std::string_view action) const;
    // Every action that `event` triggers, in action order.
    std::vector<std::string> actions_for(const PlayerInput& event) const;

    // Emitted with the action's name after any change of its bindings.
    Signal<std::string> bindings_changed;

private:
    struct Action {
        std::string name;
        std::vector<ActionBinding> bindings;
    };
    Action* find(std::string_view action);
    const Action* find(std::string_view action) const;
    Action& get_or_add(std::string_view action);

    std::vector<Action> _actions;
};

}  // namespace velmora::engine
