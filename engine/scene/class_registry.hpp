#pragma once
// The table of node classes by name: scene files and zone maps name a class ("Monster",
// "SpriteNode") and the registry makes the node and sets its fields. The engine's own
// scene classes are registered in the shared registry on first use; game classes (and
// other engine folders) register theirs at start through add_class. Tests may build a
// registry of their own. Filled on the main thread at start, read only afterwards (the
// background loaders of the resource cache read it from their threads).
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/scene/class_builder.hpp"
#include "engine/scene/node_class.hpp"

namespace velmora::engine {

class ClassRegistry {
public:
    ClassRegistry() = default;
    ClassRegistry(const ClassRegistry&) = delete;
    ClassRegistry& operator=(const ClassRegistry&) = delete;

    // The process-wide registry, holding the engine's scene classes from the start.
    static ClassRegistry& shared();

    // Declares class T under `name`, extending the registered class `base_name` (empty for
    // none; an unknown base is logged and ignored). Registering a name again keeps its
    // table and lets the builder add or replace entries.
    template <class T>
    ClassBuilder<T> add_class(const std::string& name, std::string_view base_name = {}) {
        static_assert(std::is_base_of_v<Node, T>);
        NodeClass& info = declare(name, base_name, typeid(T));
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            info._factory = [name] {
                auto node = std::make_unique<T>();
                node->set_name(name);
                return std::unique_ptr<Node>(std::move(node));
            };
        info._is_instance = [](const Node& node) { return dynamic_cast<const T*>(&node) != nullptr; };
        return ClassBuilder<T>(info);
    }

    const NodeClass* find(std::string_view name) const;
    bool has(std::string_view name) const { return find(name) != nullptr; }
    // The most derived registered class the node belongs to; nullptr when none matches.
    const NodeClass* class_of(const Node& node) const;
    std::vector<std::string> class_names() const;

    // A new node of a registered class; nullptr (and a French reason) otherwise.
    std::unique_ptr<Node> create(std::string_view name, std::string& error) const;

    // Sets or reads a field of a live node by name, through its class table.
    bool set_field(Node& node, std::string_view field, const Variant& value, std::string& error) const;
    // Same, logging the reason as an error line; true when set.
    bool set_field(Node& node, std::string_view field, const Variant& value) const;
    Variant get_field(const Node& node, std::string_view field) const;

private:
    NodeClass& declare(const std::string& name, std::string_view base_name, std::type_index type);

    std::map<std::string, std::unique_ptr<NodeClass>, std::less<>> _classes;
    std::map<std::type_index, NodeClass*> _by_type;
};

}  // namespace velmora::engine
