#pragma once
// The table of node classes by name: scene files and zone maps name a class ("Monster",
// "SpriteNode") and the registry makes the node and sets its fields. The engine's own
// scene classes are registered in the shared registry on first use; game classes (and
// other engine folders) register theirs at start through add_class. Tests may build a
// registry of their own. Filled on the main thread at start, read only afterwards (the
// background loaders of the resource cache read it from their threads).
#include <functional>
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

    // Declares `name` as one configuration of class T, for several names that share one type
    // (characters that differ only by their settings): `make` builds a node of this
    // configuration and `is_of` tells its nodes from those of the type's other names, which is
    // how class_of answers for them.
    template <class T>
    ClassBuilder<T> add_configuration(const std::string& name, std::string_view base_name,
                                      std::function<std::unique_ptr<T>()> make, std::function<bool(const T&)> is_of) {
        static_assert(std::is_base_of_v<Node, T>);
        NodeClass& info = declare(name, base_name, typeid(T), true);
        info._factory = [name, make = std::move(make)] {
            auto node = make();
            node->set_name(name);
            return std::unique_ptr<Node>(std::move(node));
        };
        info._is_instance = [is_of = std::move(is_of)](const Node& node) {
            const auto* typed = dynamic_cast<const T*>(&node);
            return typed && is_of(*typed);
        };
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
    NodeClass& declare(const std::string& name, std::string_view base_name, std::type_index type,
                       bool configuration = false);

    std::map<std::string, std::unique_ptr<NodeClass>, std::less<>> _classes;
    std::map<std::type_index, NodeClass*> _by_type;
    // The names declared as configurations of one type, asked in turn.
    std::map<std::type_index, std::vector<NodeClass*>> _configurations;
};

}  // namespace velmora::engine
