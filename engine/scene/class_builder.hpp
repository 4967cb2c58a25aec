#pragma once
// Fills the table of one registered class from typed C++: getters and setters (member
// functions or lambdas) become fields, Signal members become signals connectable by
// name, lambdas become methods callable by name. Returned by ClassRegistry::add_class;
// engine folders and game classes use it once at start:
//   registry.add_class<Monster>("Monster", "CharacterBody")
//       .field("speed", &Monster::speed, &Monster::set_speed)
//       .signal("died", &Monster::died)
//       .method("interrupt_movement", 0, [](Monster& m, const auto&) { m.interrupt_movement(); });
// Main thread, at start.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/scene/field_codec.hpp"
#include "engine/scene/node_class.hpp"

namespace velmora::engine {

template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(NodeClass& info) : _info(info) {}

    // `getter` is callable with const T& and returns the value; `setter` is callable with
    // (T&, value) and returns void or bool (false = refused), or with (T&, value, reason)
    // to give a French reason with its refusal.
    template <class G, class S>
    ClassBuilder& field(std::string name, G getter, S setter) {
        using V = std::remove_cvref_t<std::invoke_result_t<G, const T&>>;
        NodeClass::Field f;
        f.name = std::move(name);
        f.type = FieldCodec::type_of<V>();
        f.nullable = FieldCodec::is_nullable<V>();
        f.get = [getter](const Node& node) -> Variant {
            return FieldCodec::write_as<V>(std::invoke(getter, static_cast<const T&>(node)));
        };
        f.set = [setter](Node& node, const Variant& value, std::string& error) -> bool {
            V v{};
            if (!FieldCodec::read_as(value, v, error)) return false;
            T& self = static_cast<T&>(node);
            if constexpr (std::is_invocable_v<S, T&, V&&, std::string&>)
                return std::invoke(setter, self, std::move(v), error);
            else if constexpr (std::is_same_v<std::invoke_result_t<S, T&, V&&>, bool>)
                return std::invoke(setter, self, std::move(v));
            else {
                std::invoke(setter, self, std::move(v));
                return true;
            }
        };
        put(_info._fields, std::move(f));
        return *this;
    }

    template <class C, class... Args>
    ClassBuilder& signal(std::string name, Signal<Args...> C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        NodeClass::SignalEntry s;
        s.name = std::move(name);
        s.arity = static_cast<int>(sizeof...(Args));
        s.connect = [member](Node& emitter, Node* owner, NodeClass::SignalHandler handler) {
            Signal<Args...>& sig = static_cast<T&>(emitter).*member;
            auto fn = [handler = std::move(handler)](Args... args) {
                handler(std::vector<Variant>{to_argument(args)...});
            };
            return owner ? sig.connect(owner, std::move(fn)) : sig.connect(std::move(fn));
        };
        put(_info._signals, std::move(s));
        return *this;
    }

    // `arity` is the number of arguments the method takes (-1: any).
    ClassBuilder& method(std::string name, int arity, std::function<void(T&, const std::vector<Variant>&)> fn) {
        NodeClass::Method m;
        m.name = std::move(name);
        m.arity = arity;
        m.call = [fn = std::move(fn)](Node& node, const std::vector<Variant>& args) {
            fn(static_cast<T&>(node), args);
        };
        put(_info._methods, std::move(m));
        return *this;
    }

    NodeClass& info() { return _info; }

private:
    // Registering the same name again replaces the entry (tests and hot reload register
    // classes more than once).
    template <class E>
    static void put(std::vector<E>& list, E entry) {
        for (E& e : list)
            if (e.name == entry.name) {
                e = std::move(entry);
                return;
            }
        list.push_back(std::move(entry));
    }

    template <class A>
    static Variant to_argument(const A& arg) {
        using D = std::remove_cvref_t<A>;
        if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Node, std::remove_pointer_t<D>>)
            return arg ? Variant(arg->path()) : Variant(nullptr);
        else
            return FieldCodec::write_as<D>(arg);
    }

    NodeClass& _info;
};

}  // namespace velmora::engine
