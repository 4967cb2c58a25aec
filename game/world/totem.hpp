#pragma once
// Totem: a clickable disc placed in a zone (group "totems"). A teleport totem opens the
// Travik window of the HUD for the player who activated it and lets the server grant
// Travik journeys near it; a reward totem (test zones only) asks the server for its
// experience or its items, which the server gives once per cooldown and peer. Its settings
// are map object properties. Declared to the scene registry with the world's classes; main
// thread, every peer.
#include <functional>
#include <string>
#include <vector>

#include "engine/math/color.hpp"
#include "engine/scene/world_node.hpp"
#include "game/player/activatable.hpp"

namespace velmora::engine {
class ClassRegistry;
class Painter;
}  // namespace velmora::engine

namespace velmora::game {

class Totem : public engine::WorldNode, public Activatable {
public:
    enum class EffectType { GIVE_XP = 0, GIVE_ITEMS = 1, TELEPORT = 2 };
    static constexpr const char* GROUP = "totems";
    static constexpr const char* CLASS_NAME = "Totem";
    static constexpr double RADIUS = 28.0;
    static constexpr double INTERACT_RADIUS = 45.0;
    static constexpr size_t MAX_ITEM_PATHS = 16;
    static constexpr const char* LABEL_NODE = "Label";

    explicit Totem(std::string name = "Totem");

    EffectType effect_type = EffectType::GIVE_XP;
    int64_t xp_amount = 10000;
    std::vector<std::string> item_template_paths;
    engine::Color totem_color{0.85, 0.65, 0.15, 1.0};
    std::string label_text = "Totem";

    engine::Vec2 get_interact_point() const override { return global_position(); }
    // A teleport totem opens the HUD's Travik window when one is installed; a reward totem
    // asks the player's inventory for its reward.
    void activate(PlayerCharacter& avatar) override;
    bool is_teleport() const { return effect_type == EffectType::TELEPORT; }

    // What activating a teleport totem does on a client: the assembly installs the HUD's
    // window opener; unset, a teleport totem does nothing.
    static std::function<void(PlayerCharacter&)>& teleport_opener();

    static void register_class(engine::ClassRegistry& registry);

protected:
    // A disc in its colour with a dark outline.
    void draw(engine::Painter& painter) override;
};

}  // namespace velmora::game
