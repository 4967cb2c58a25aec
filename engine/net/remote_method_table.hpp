#pragma once
// The remote methods of one node class, declared once with their rules: who may call
// (anyone, or the server only), the delivery mode, and whether a call also runs on the
// caller. Each entry keeps a typed handler: the arguments that arrive are converted with
// ArgCodec and the call is refused (nothing runs) on a wrong count or type.
//
//   const RemoteMethodTable& Chest::remote_methods() const {
//       static const RemoteMethodTable table = RemoteMethodTable::build<Chest>()
//           .add("_request_open", &Chest::_request_open)
//           .add("_opened", &Chest::_opened, RemoteAccess::server_only, Delivery::reliable, RunsOnCaller::yes);
//       return table;
//   }
//
// Built once per class (a function-local static) on the main thread, read by
// MultiplayerSession on every peer.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"
#include "engine/net/arg_codec.hpp"
#include "engine/net/delivery.hpp"

namespace velmora::engine {

enum class RemoteAccess : uint8_t { anyone, server_only };
enum class RunsOnCaller : uint8_t { no, yes };

struct RemoteMethod {
    std::string name;
    RemoteAccess access = RemoteAccess::anyone;
    Delivery mode = Delivery::reliable;
    bool runs_on_caller = false;
    size_t arity = 0;
    // Converts the arguments and runs the handler on `node`; false (and nothing run) when
    // the node is of another class or an argument does not convert.
    std::function<bool(Node& node, const Variant& args)> invoke;
};

class RemoteMethodTable {
public:
    template <class T>
    class Builder;

    template <class T>
    static Builder<T> build();

    const RemoteMethod* find(std::string_view name) const {
        auto it = _index.find(name);
        return it == _index.end() ? nullptr : &_methods[it->second];
    }
    const std::vector<RemoteMethod>& methods() const { return _methods; }

private:
    void add_method(RemoteMethod m) {
        auto it = _index.find(m.name);
        if (it != _index.end()) {
            _methods[it->second] = std::move(m);  // a subclass redeclares a base method
            return;
        }
        _index.emplace(m.name, _methods.size());
        _methods.push_back(std::move(m));
    }

    std::vector<RemoteMethod> _methods;
    std::map<std::string, size_t, std::less<>> _index;
};

template <class T>
class RemoteMethodTable::Builder {
public:
    // Takes every method of a base class's table (a subclass adds its own after).
    Builder& include(const RemoteMethodTable& base) {
        for (const auto& m : base.methods()) _table.add_method(m);
        return *this;
    }

    template <class R, class... A>
    Builder& add(std::string name, R (T::*fn)(A...), RemoteAccess access = RemoteAccess::anyone,
                 Delivery mode = Delivery::reliable, RunsOnCaller local = RunsOnCaller::no) {
        return add_entry<A...>(std::move(name), access, mode, local,
                               [fn](T& self, auto&&... args) { (self.*fn)(std::forward<decltype(args)>(args)...); });
    }
    template <class R, class... A>
    Builder& add(std::string name, R (T::*fn)(A...) const, RemoteAccess access = RemoteAccess::anyone,
                 Delivery mode = Delivery::reliable, RunsOnCaller local = RunsOnCaller::no) {
        return add_entry<A...>(std::move(name), access, mode, local,
                               [fn](T& self, auto&&... args) { (self.*fn)(std::forward<decltype(args)>(args)...); });
    }

    operator RemoteMethodTable() const { return _table; }

private:
    template <class... A, class Call>
    Builder& add_entry(std::string name, RemoteAccess access, Delivery mode, RunsOnCaller local, Call call) {
        RemoteMethod m;
        m.name = std::move(name);
        m.access = access;
        m.mode = mode;
        m.runs_on_caller = local == RunsOnCaller::yes;
        m.arity = sizeof...(A);
        m.invoke = [call](Node& node, const Variant& args) -> bool {
            T* self = dynamic_cast<T*>(&node);
            if (!self || !args.is_array() || args.size() != sizeof...(A)) return false;
            return invoke_with<A...>(*self, call, args, std::index_sequence_for<A...>{});
        };
        _table.add_method(std::move(m));
        return *this;
    }

    template <class... A, class Call, size_t... I>
    static bool invoke_with(T& self, const Call& call, const Variant& args, std::index_sequence<I...>) {
        std::tuple<std::decay_t<A>...> values;
        const bool ok = (ArgCodec<std::decay_t<A>>::read(args[I], std::get<I>(values)) && ...);
        if (!ok) return false;
        call(self, std::forward<A>(std::get<I>(values))...);
        return true;
    }

    RemoteMethodTable _table;
};

template <class T>
RemoteMethodTable::Builder<T> RemoteMethodTable::build() {
    return Builder<T>();
}

}  // namespace velmora::engine
