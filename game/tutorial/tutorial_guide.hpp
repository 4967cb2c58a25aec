#pragma once
// TutorialGuide: the guide of the tutorial zone, a talking character (groups "npcs" and
// "tutorial_guide"). Talking to him shows the introduction and the gift dialogue and sends
// the actions "start" and "talk_guide" through the network manager's tutorial road; the
// authority decides. TutorialSite is the map layer that groups the tutorial's places (where
// the training monster appears, the hunting ground). Declared to the scene registry with
// the world's classes; main thread, every peer.
#include <string>

#include "engine/scene/world_node.hpp"
#include "game/player/interactable.hpp"

namespace velmora::engine {
class ClassRegistry;
class Painter;
}  // namespace velmora::engine

namespace velmora::game {

class TutorialGuide : public engine::WorldNode, public Interactable {
public:
    static constexpr const char* CLASS_NAME = "TutorialGuide";
    static constexpr engine::Vec2 INTERACT_OFFSET{0, -70};

    explicit TutorialGuide(std::string name = "Guide");

    std::string npc_name = "Maître Guide";

    engine::Vec2 get_interact_point() const override { return global_position() + INTERACT_OFFSET; }
    void interact(PlayerCharacter& avatar) override;

    // The guide and the tutorial site.
    static void register_classes(engine::ClassRegistry& registry);

protected:
    void draw(engine::Painter& painter) override;

private:
    void gift(PlayerCharacter& avatar);
};

class TutorialSite : public engine::WorldNode {
public:
    static constexpr const char* CLASS_NAME = "TutorialSite";
    explicit TutorialSite(std::string name = "SiteTutoriel");
};

}  // namespace velmora::game
