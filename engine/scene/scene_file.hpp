#pragma once
// One of our JSON scene files (unit scenes, effect scenes, menus): a tree of nodes of
// registered classes with their field values, groups and metadata, child scenes named by
// packaged path, and signal connections by name. Loaded once per packaged path through
// the resource cache, checked whole at load (classes, fields, value types, child scenes,
// cycles, size), then shared read-only: every build_tree makes a fresh node tree.
// Read on any thread (background loads), built into nodes on the main thread, every peer.
//
// File form:
//   {"version": 1,
//    "root": {"class": "WorldNode", "name": "Gobelin",
//             "fields": {"position": {"x": 0, "y": 0}},
//             "groups": ["enemies"], "meta": {"family": "gobelins"},
//             "children": [{"class": "AnimatedSpriteNode", "name": "Sprite", "fields": {...}},
//                          {"scene": "Scenes/units/ombre", "name": "Ombre"}]},
//    "connections": [{"from": "Sprite", "signal": "animation_finished",
//                     "to": ".", "method": "delete_later"}]}
// A child given by "scene" takes that scene's tree; its "fields" set the child scene's
// root, its "children" are added after the child scene's own. Paths of connections are
// relative to the root ("." is the root itself).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/core/variant.hpp"

namespace velmora::engine {

class ClassRegistry;
class NodeClass;

class SceneFile : public Resource {
public:
    static constexpr int FORMAT_VERSION = 1;
    // A scene, child scenes expanded, may not build more nodes than this nor nest deeper.
    static constexpr size_t MAX_NODES = 100'000;
    static constexpr int MAX_DEPTH = 64;
    static constexpr size_t MAX_NAME_LENGTH = 256;
    // Metadata key under which a built root keeps the packaged path of its scene.
    static constexpr const char* SCENE_PATH_META = "_scene_path";

    struct NodeEntry {
        std::string class_name;                  // the node's class (for a child scene: its root's)
        std::shared_ptr<const SceneFile> scene;  // set for a child scene
        std::string name;                        // empty: the class's or child scene's own name
        Variant fields = Variant::object();
        std::vector<std::string> groups;
        Variant meta = Variant::object();
        std::vector<NodeEntry> children;
    };
    struct ConnectionEntry {
        std::string from;
        std::string signal;
        std::string to;
        std::string method;
        bool operator==(const ConnectionEntry&) const = default;
    };
    // Gives the child scene at a packaged path, or nothing with a French reason.
    using ChildLoader = std::function<std::shared_ptr<const SceneFile>(const std::string& path, std::string& error)>;

    const NodeEntry& root() const { return _root; }
    const std::vector<ConnectionEntry>& connections() const { return _connections; }
    // Nodes one build_tree makes, child scenes included.
    size_t node_count() const { return _node_count; }
    int depth() const { return _depth; }
    const ClassRegistry& registry() const { return *_registry; }

    // Checks and reads a scene from its JSON; nothing and a French reason when anything is
    // wrong. Child scenes come through `children` (none given: a child scene is an error).
    static std::shared_ptr<SceneFile> from_variant(const Variant& data, const ClassRegistry& registry,
                                                   const ChildLoader& children, std::string& error);
    // The file form of this scene (child scenes by path).
    Variant to_variant() const;

    // A new node tree, or nullptr when a node refuses a value or a connection cannot be
    // made (one French error line naming the scene). The root carries SCENE_PATH_META.
    std::unique_ptr<Node> build_tree() const;
    // Loads through the cache and builds the tree; nullptr (logged) on any failure.
    static std::unique_ptr<Node> build_path(std::string_view packaged_path,
                                            ResourceCache& cache = ResourceCache::shared());

    // The file form of a live tree: each node's registered class, its name, the fields that
    // differ from a fresh node of its class, its groups and metadata (those whose name
    // begins with '_' are the engine's own and are left out), its children. A node below
    // the root that was built from a scene is written as that child scene with the
    // fields that differ from it; its own children come from that scene. Signal
    // connections are not visible in a live tree and are not written. Nothing and a French
    // reason when a node is of no registered class.
    static std::optional<Variant> capture(const Node& root, const ClassRegistry& registry, std::string& error,
                                          ResourceCache& cache = ResourceCache::shared());

    // The packaged path a node was built from; nothing for other nodes.
    static std::optional<std::string> scene_path_of(const Node& node);

    // Registers the ".json" loader of scenes with the cache; child scenes load through the
    // same cache and `registry` checks classes and fields.
    static void register_loader(ResourceCache& cache, const ClassRegistry& registry);

private:
    std::unique_ptr<Node> build_node(const NodeEntry& entry, std::string& error) const;
    bool connect_all(Node& root, std::string& error) const;

    NodeEntry _root;
    std::vector<ConnectionEntry> _connections;
    const ClassRegistry* _registry = nullptr;
    size_t _node_count = 0;
    int _depth = 0;
};

}  // namespace velmora::engine
