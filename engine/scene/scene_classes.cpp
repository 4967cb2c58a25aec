/*
 * Ties the names used in scene files to the C++ members behind them. Each add_class call names a
 * class and its parent, then chains the fields, signals and methods it adds. EntryReader and
 * SceneFile::build_node look the fields up to check and set them, connect_all uses the signals and
 * methods, and Capturer reads each field back to find what differs from a fresh node. A getter and
 * its setter therefore have to agree on one form of the value.
 */
#include "engine/scene/scene_classes.hpp"

#include "engine/scene/animated_sprite_node.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/draw_layer.hpp"
#include "engine/scene/sprite_node.hpp"
#include "engine/scene/tile_layer.hpp"
#include "engine/scene/view_camera.hpp"
#include "engine/scene/y_ordered_group.hpp"

namespace velmora::engine {

// Parents are registered before the classes that name them. The strings are part of the file
// format: renaming one makes EntryReader refuse files that still use the old name, and a property
// without a field here is not written by capture.
void SceneClasses::register_into(ClassRegistry& registry) {
    // delete_later has arity 0, and connect_all wants equal counts for a non-negative arity, so it
    // can only be connected to a signal that emits no arguments.
    registry.add_class<Node>("Node")
        .field("processing", &Node::processing, &Node::set_processing)
        .signal("ready", &Node::ready)
        .signal("tree_entered", &Node::tree_entered)
        .signal("tree_exiting", &Node::tree_exiting)
        .signal("tree_exited", &Node::tree_exited)
        .method("delete_later", 0, [](Node& n, const std::vector<Variant>&) { n.delete_later(); });

    registry.add_class<VisualNode>("VisualNode", "Node")
        .field("visible", &VisualNode::is_visible, &VisualNode::set_visible)
        .field("modulate", &VisualNode::modulate, &VisualNode::set_modulate)
        .field("self_modulate", &VisualNode::self_modulate, &VisualNode::set_self_modulate)
        .field("z_index", &VisualNode::z_index, &VisualNode::set_z_index)
        .field("z_relative", &VisualNode::is_z_relative, &VisualNode::set_z_relative)
        .field("render_layers", &VisualNode::render_layers, &VisualNode::set_render_layers)
        .signal("visibility_changed", &VisualNode::visibility_changed)
        .method("show", 0, [](VisualNode& n, const std::vector<Variant>&) { n.show(); })
        .method("hide", 0, [](VisualNode& n, const std::vector<Variant>&) { n.hide(); });

    // Position, rotation and scale are declared once here; the five classes below that name
    // WorldNode as parent do not repeat them.
    registry.add_class<WorldNode>("WorldNode", "VisualNode")
        .field("position", &WorldNode::position, &WorldNode::set_position)
        .field("rotation", &WorldNode::rotation, &WorldNode::set_rotation)
        .field("scale", &WorldNode::scale, &WorldNode::set_scale);

    registry.add_class<SpriteNode>("SpriteNode", "WorldNode")
        .field("texture", &SpriteNode::texture, &SpriteNode::set_texture)
        .field("region", &SpriteNode::region, &SpriteNode::set_region)
        .field("offset", &SpriteNode::offset, &SpriteNode::set_offset)
        .field("centred", &SpriteNode::is_centred, &SpriteNode::set_centred)
        .field("flip_h", &SpriteNode::flip_h, &SpriteNode::set_flip_h)
        .field("flip_v", &SpriteNode::flip_v, &SpriteNode::set_flip_v);

    registry.add_class<AnimatedSpriteNode>("AnimatedSpriteNode", "WorldNode")
        .field(
            "frames",
            [](const AnimatedSpriteNode& n) { return n.frames() ? n.frames()->resource_path : std::string{}; },
            [](AnimatedSpriteNode& n, const std::string& path) {
                // An empty path is a valid value: it clears the frames, and it is what the getter
                // gives for a node without any.
                if (path.empty()) {
                    n.set_frames(nullptr);
                    return true;
                }
                n.set_frames_path(path);
                return n.frames() != nullptr;
            })
        .field("animation", &AnimatedSpriteNode::animation,
               [](AnimatedSpriteNode& n, const std::string& name) {
                   if (name.empty() || name == n.animation()) return true;
                   n.set_animation(name);
                   // Reading the name back shows whether the node took it; if it did not, the
                   // setter reports failure.
                   return n.animation() == name;
               })
        .field("autoplay", &AnimatedSpriteNode::autoplay, &AnimatedSpriteNode::set_autoplay)
        .field("speed_scale", &AnimatedSpriteNode::speed_scale, &AnimatedSpriteNode::set_speed_scale)
        .field("offset", &AnimatedSpriteNode::offset, &AnimatedSpriteNode::set_offset)
        .field("centred", &AnimatedSpriteNode::is_centred, &AnimatedSpriteNode::set_centred)
        .field("flip_h", &AnimatedSpriteNode::flip_h, &AnimatedSpriteNode::set_flip_h)
        .field("flip_v", &AnimatedSpriteNode::flip_v, &AnimatedSpriteNode::set_flip_v)
        .signal("frame_changed", &AnimatedSpriteNode::frame_changed)
        .signal("animation_finished", &AnimatedSpriteNode::animation_finished)
        .signal("animation_changed", &AnimatedSpriteNode::animation_changed)
        .method("play", -1,
                [](AnimatedSpriteNode& n, const std::vector<Variant>& args) {
                    // Arity -1 lets a signal with any number of arguments connect here. Only a
                    // first argument that is text is used as the name: ("run", 2) passes "run",
                    // while (2) or no argument passes an empty name.
                    n.play(!args.empty() && args[0].is_string() ? args[0].get<std::string>() : std::string{});
                })
        .method("stop", 0, [](AnimatedSpriteNode& n, const std::vector<Variant>&) { n.stop(); });

    registry.add_class<ViewCamera>("ViewCamera", "WorldNode")
        .field("current", &ViewCamera::is_current, &ViewCamera::set_current)
        .field("zoom", &ViewCamera::zoom, &ViewCamera::set_zoom)
        .field("offset", &ViewCamera::offset, &ViewCamera::set_offset)
        .field(
            "anchor",
            [](const ViewCamera& c) {
                return std::string(c.anchor() == ViewCamera::Anchor::TopLeft ? "top_left" : "centre");
            },
            [](ViewCamera& c, const std::string& a) {
                // Only the two spellings the getter produces are accepted; other text returns
                // false and leaves the anchor as it was.
                if (a == "centre")
                    c.set_anchor(ViewCamera::Anchor::Centre);
                else if (a == "top_left")
                    c.set_anchor(ViewCamera::Anchor::TopLeft);
                else
                    return false;
                return true;
            })
        // [left, top, right, bottom] in world pixels.
        .field(
            "limits",
            [](const ViewCamera& c) {
                return Variant::array({c.limit_left(), c.limit_top(), c.limit_right(), c.limit_bottom()});
            },
            [](ViewCamera& c, const Variant& v, std::string& error) {
                // Read into locals first, so a list that fails part way leaves the camera's limits
                // untouched.
                int n[4] = {0, 0, 0, 0};
                bool ok = v.is_array() && v.size() == 4;
                // ok is part of the loop condition: a wrong size skips the loop, and the first
                // element read_as refuses ends it. The detail in why is dropped in favour of one
                // message for all these cases.
                for (size_t i = 0; ok && i < 4; ++i) {
                    std::string why;
                    ok = FieldCodec::read_as(v[i], n[i], why);
                }
                if (!ok) {
                    error = "quatre entiers [gauche, haut, droite, bas] attendus";
                    return false;
                }
                c.set_limits(n[0], n[1], n[2], n[3]);
                return true;
            });

    // The parent is Node, not VisualNode, so visible and visibility_changed are registered on
    // DrawLayer directly.
    registry.add_class<DrawLayer>("DrawLayer", "Node")
        .field("layer", &DrawLayer::layer, &DrawLayer::set_layer)
        .field("offset", &DrawLayer::offset, &DrawLayer::set_offset)
        .field("scale", &DrawLayer::scale, &DrawLayer::set_scale)
        .field("follows_camera", &DrawLayer::follows_camera, &DrawLayer::set_follows_camera)
        .field("visible", &DrawLayer::is_visible, &DrawLayer::set_visible)
        .signal("visibility_changed", &DrawLayer::visibility_changed);

    registry.add_class<YOrderedGroup>("YOrderedGroup", "WorldNode")
        .field("y_ordering", &YOrderedGroup::is_y_ordering, &YOrderedGroup::set_y_ordering);

    registry.add_class<TileLayer>("TileLayer", "WorldNode")
        .field("enabled", &TileLayer::is_enabled, &TileLayer::set_enabled)
        .field("collision_enabled", &TileLayer::is_collision_enabled, &TileLayer::set_collision_enabled)
        .signal("changed", &TileLayer::changed);
}

}  // namespace velmora::engine
