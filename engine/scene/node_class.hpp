#pragma once
// What the engine knows of one node class by name: how to make one, which class it
// extends, and its table of fields (typed properties set and read by name), signals
// (connectable by name) and methods (callable by name with Variant arguments). Scene
// files and zone maps build nodes through it, and game code sets designer values by name
// ("speed" to 120). Made by ClassRegistry and filled through ClassBuilder at start; read
// only afterwards, so loaders on worker threads may read it. Any thread once filled.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/scene/field_codec.hpp"

namespace velmora::engine {

class NodeClass {
public:
    struct Field {
        std::string name;
        FieldType type = FieldType::Any;
        bool nullable = false;
        // The value has passed FieldCodec::accepts for `type`; false (with a French reason)
        // when the node refuses it.
        std::function<bool(Node&, const Variant&, std::string&)> set;
        std::function<Variant(const Node&)> get;
    };
    using SignalHandler = std::function<void(const std::vector<Variant>&)>;
    struct SignalEntry {
        std::string name;
        int arity = 0;
        // Connects `handler` to the emitter's signal; the connection dies with `owner`.
        std::function<Connection(Node& emitter, Node* owner, SignalHandler handler)> connect;
    };
    struct Method {
        std::string name;
        int arity = -1;  // -1: any number of arguments
        std::function<void(Node&, const std::vector<Variant>&)> call;
    };

    NodeClass(std::string name, const NodeClass* base) : _name(std::move(name)), _base(base) {}

    const std::string& name() const { return _name; }
    const NodeClass* base() const { return _base; }
    // This class or one it extends.
    bool is_a(const NodeClass* other) const;
    bool is_a(std::string_view class_name) const;
    // Steps up to the first registered class (0 for a class without base).
    int depth() const;

    // A fresh node of this class; nullptr for a class that cannot be made alone.
    std::unique_ptr<Node> create() const { return _factory ? _factory() : nullptr; }
    bool can_create() const { return static_cast<bool>(_factory); }
    // Whether `node` is of this class (or a class derived from it, registered or not).
    bool is_instance(const Node& node) const { return _is_instance && _is_instance(node); }

    // Own entries first looked up here, then in the base classes.
    const Field* find_field(std::string_view name) const;
    const SignalEntry* find_signal(std::string_view name) const;
    const Method* find_method(std::string_view name) const;
    // Every field, those of the base classes first, in declaration order.
    std::vector<const Field*> fields() const;

    // Checks the node's class and the value against the field's type, then sets it; false
    // with a French reason (node of another class, unknown field, wrong type, refused value).
    bool set_field(Node& node, std::string_view name, const Variant& value, std::string& error) const;
    // The field's value; null for an unknown field or a node of another class.
    Variant get_field(const Node& node, std::string_view name) const;

private:
    friend class ClassRegistry;
    template <class T>
    friend class ClassBuilder;

    std::string _name;
    const NodeClass* _base = nullptr;
    std::function<std::unique_ptr<Node>()> _factory;
    std::function<bool(const Node&)> _is_instance;
    std::vector<Field> _fields;
    std::vector<SignalEntry> _signals;
    std::vector<Method> _methods;
};

}  // namespace velmora::engine
