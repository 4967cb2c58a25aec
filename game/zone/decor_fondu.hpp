#pragma once
// DecorFondu: fades the tall decor pictures of a zone that stand in front of the local
// avatar and cover it, so a player walking behind a tree or a pillar still sees their
// character. Its direct children are the decor sprites it serves; when it enters the tree
// it keeps those whose picture is at least `hauteur_min` pixels tall (texture height times
// the absolute y scale), once, and every frame moves each of them towards `opacite` while
// it hides the avatar, back towards full opacity otherwise, at FADE_SPEED per second.
//
// A sprite hides the avatar when it stands lower on screen than the avatar's feet (its
// global y is greater) and its drawn rectangle holds the feet or the head point
// (`hauteur_tete` above the feet). The avatar is `local_player` of the NetworkManager;
// without one every picture returns to full opacity.
//
// Client only: on a headless process it switches its per-frame work off for good.
// Authored in zone scenes; main thread.
#include <string>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/scene/world_node.hpp"

namespace velmora::engine {
class ClassRegistry;
class SpriteNode;
}  // namespace velmora::engine

namespace velmora::game {

class DecorFondu : public engine::WorldNode {
public:
    // Opacity change per second: a full fade from 1.0 to 0.35 takes about 0.22 s.
    static constexpr double FADE_SPEED = 3.0;

    explicit DecorFondu(std::string name = "DecorFondu");

    // Settings authored per node.
    double hauteur_min = 140.0;  // px
    double opacite = 0.35;
    double hauteur_tete = 45.0;  // px above the feet

    // The sprites found tall enough when the node entered the tree.
    const std::vector<engine::NodeRef<engine::SpriteNode>>& managed_sprites() const { return _managed; }

    // Declares "DecorFondu" (a WorldNode) with its three settings, for zone scenes.
    static void register_class(engine::ClassRegistry& registry);

protected:
    void on_enter_tree() override;
    void update(double delta) override;

private:
    // The local avatar's feet, when it counts (exists, valid, in the tree).
    bool avatar_feet(engine::Vec2& feet) const;

    std::vector<engine::NodeRef<engine::SpriteNode>> _managed;
    bool _collected = false;
};

}  // namespace velmora::game
