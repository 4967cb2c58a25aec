#pragma once
// SpellEffect: the animated sprite inside a spell's effect scene. Designers set the
// animation to play, whether it plays backwards, whether it keeps upright when the effect
// turns along the aim, and whether it is drawn beneath the units. Built from effect scene
// files on clients and offline (effects are never shown by a dedicated server).
#include <string>

#include "engine/scene/animated_sprite_node.hpp"

namespace velmora::game {

class SpellEffect : public engine::AnimatedSpriteNode {
public:
    SpellEffect();

    std::string animation_name = "default";
    bool reversed = false;
    bool keep_upright = false;
    bool draw_under_units = false;

protected:
    void on_enter_tree() override;

private:
    void settle();
};

}  // namespace velmora::game
