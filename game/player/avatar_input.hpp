#pragma once
// AvatarInput: turns the player's keys, clicks and touches into the own avatar's moves,
// interactions and casts. It owns the spell keys' routing with the aiming preview (the
// previewed key), the joysticks' aim override, and the searches that pick what lies under a
// point: an enemy (near the point, else by its drawn body), the nearest living enemy, a
// ground item, an NPC, a save point, a totem, another player's nameplate. The avatar's child
// "AvatarInput", made with it: it hears the events the interface left unconsumed and sets
// the cursor every frame, on the avatar's controlling process only and never for a hero.
// Main thread, clients and offline.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/input/input_listener.hpp"
#include "engine/input/player_input.hpp"
#include "engine/math/rect.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::engine {
class ActionMap;
}  // namespace velmora::engine

namespace velmora::game {

class SpellAreaIndicator;

class PlayerCharacter;

class AvatarInput : public engine::Node, public engine::InputListener {
public:
    static constexpr const char* NODE_NAME = "AvatarInput";
    static constexpr std::array<std::string_view, 5> SPELL_KEYS = {"1", "2", "3", "4", "R"};
    static constexpr int ULTIMATE_INDEX = 5;
    static constexpr std::string_view ULTIMATE_KEY = "ULT";
    static constexpr double ATTACK_TARGET_RADIUS = 40.0;
    static constexpr double BODY_TARGET_MAX_DISTANCE = 600.0;
    static constexpr double BODY_TARGET_SHRINK = 0.08;
    static constexpr double NPC_INTERACT_RANGE = 40.0;
    static constexpr double SAVEPOINT_ACTIVATE_RANGE = 40.0;
    static constexpr double TOTEM_INTERACT_RANGE = 40.0;

    explicit AvatarInput(PlayerCharacter& avatar) : engine::Node(NODE_NAME), _avatar(avatar) {
        set_update_enabled(true);
    }

    // The process's pointer and key bindings, set once by the client's wiring (window,
    // camera, interface): where the world sees the pointer, whether it hovers an interface
    // control, and the named actions. Unset, the pointer is at the world origin over
    // nothing, and only the mouse buttons are heard.
    struct Pointer {
        std::function<engine::Vec2()> world;
        std::function<bool()> over_ui;
        const engine::ActionMap* actions = nullptr;
    };
    static Pointer& pointer();
    // This avatar's own stand-ins for the pointer (tests); unset, `pointer()` answers.
    std::function<engine::Vec2()> mouse_world;
    std::function<bool()> mouse_over_ui;
    const engine::ActionMap* actions = nullptr;

    // Set by the on-screen joysticks; none means the mouse.
    std::optional<engine::Vec2> aim_override;
    const std::string& previewed_key() const { return _previewed_key; }

    // One event the interface did not consume; true when the avatar used it.
    bool route(const engine::PlayerInput& event);
    void cast_input(std::string_view key, bool pressed);
    void cast_key_now(std::string_view key);
    void touch_cast_begin(int slot);
    void touch_cast_end(int slot, bool cancelled);
    void end_preview();
    // The click at a world point.
    void click_at(engine::Vec2 world_point);
    // The cursor for what lies under the pointer (every frame).
    void update_cursor();

    engine::Vec2 aim_point() const;
    engine::Vec2 pointer_world() const;
    bool pointer_over_ui() const;
    // -1 for a key outside the spell keys.
    static int slot_for_key(std::string_view key);
    static std::string key_for_slot(int slot);

    // --- searches ------------------------------------------------------------------------
    engine::Node* pick_enemy_target(engine::Vec2 point) const;
    engine::Node* nearest_enemy_within(double radius) const;
    engine::Node* find_ground_item(engine::Vec2 point) const;
    // Group "npcs", "save_points" or "totems": the nearest interaction point within 40 px.
    engine::Node* find_near_interact_point(std::string_view group, engine::Vec2 point) const;
    // "enemies", or "allies" when the avatar is itself in "enemies".
    std::string_view opposing_group() const;

    // Whether a world point lies on the drawn body of a unit (its animated sprite's current
    // frame, opaque part, shrunk by 8 % of its smaller side).
    static bool sprite_body_contains(const engine::Node* unit, engine::Vec2 world_point);

    // Whether this process reads input for the avatar: it controls it and it is no hero.
    bool listens() const;

protected:
    bool on_input_after_ui(const engine::PlayerInput& event) override { return listens() && route(event); }
    void update(double delta) override;
    void on_exit_tree() override;

private:
    bool action(const engine::PlayerInput& event, std::string_view name) const;
    bool skipped_by_zone(const engine::Node* unit) const;

    // The aim's picture while a key is held: made with the preview, gone with it.
    void begin_preview(std::string key, int slot);

    PlayerCharacter& _avatar;
    std::string _previewed_key;
    engine::NodeRef<SpellAreaIndicator> _indicator;
    bool _sets_cursor = false;
};

}  // namespace velmora::game
