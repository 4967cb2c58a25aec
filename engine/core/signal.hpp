#pragma once
// Observer signals, declared as members of the nodes that raise them (`Signal<int> died;`).
// A Signal owns its connections. A connection made with an owner node dies with that node:
// it is never called once the owner is freed. Emitting is re-entrant and tolerant: handlers
// connected during an emission wait for the next one, handlers disconnected during it are
// skipped, and if the signal itself is destroyed by a handler (its node freed) the emission
// stops after that handler returns. Main thread only, on every peer.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/node_ref.hpp"

namespace velmora::engine {

namespace detail {
// What a Connection needs to reach its signal without knowing the argument types.
class SignalStateBase {
public:
    virtual ~SignalStateBase() = default;
    virtual void disconnect_id(uint64_t id) = 0;
    virtual bool has_id(uint64_t id) const = 0;
};
// The lifetime block of a node, for owner-bound connections (defined with Node).
const std::shared_ptr<NodeLife>& life_of(const Node* node);
}  // namespace detail

// A handle on one connection; copying it does not duplicate the connection. It stays safe
// to use after the signal is gone (it then reports not connected).
class Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<detail::SignalStateBase> state, uint64_t id) : _state(std::move(state)), _id(id) {}
    void disconnect() {
        if (auto s = _state.lock()) s->disconnect_id(_id);
        _state.reset();
    }
    bool connected() const {
        auto s = _state.lock();
        return s && s->has_id(_id);
    }

private:
    std::weak_ptr<detail::SignalStateBase> _state;
    uint64_t _id = 0;
};

template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal() {
        if (_state) _state->destroyed = true;
    }

    Connection connect(Handler fn) { return add(nullptr, std::move(fn), false); }
    // The connection dies with `owner`: no call after the owner is freed.
    Connection connect(Node* owner, Handler fn) { return add(owner, std::move(fn), false); }
    // Called at most once, then disconnected (before the call, so re-emitting inside it is safe).
    Connection connect_once(Handler fn) { return add(nullptr, std::move(fn), true); }
    Connection connect_once(Node* owner, Handler fn) { return add(owner, std::move(fn), true); }
    void disconnect(Connection& c) { c.disconnect(); }
    // Drops every connection bound to `owner`.
    void disconnect_owner(const Node* owner) {
        if (!_state) return;
        for (auto& slot : _state->slots)
            if (slot->owner && slot->owner->node == owner) slot->alive = false;
        _state->compact();
    }
    void disconnect_all() {
        if (!_state) return;
        for (auto& slot : _state->slots) slot->alive = false;
        _state->compact();
    }

    // Live connections (owner still alive, not disconnected).
    int connection_count() const {
        if (!_state) return 0;
        int n = 0;
        for (auto& slot : _state->slots) n += slot->live() ? 1 : 0;
        return n;
    }

    void emit(Args... args) {
        if (!_state || _state->slots.empty()) return;
        // Holding the state keeps it valid if a handler destroys this signal.
        std::shared_ptr<State> state = _state;
        const size_t count = state->slots.size();  // later connections wait for the next emit
        ++state->emitting;
        for (size_t i = 0; i < count && !state->destroyed; ++i) {
            Slot& slot = *state->slots[i];
            if (!slot.live()) continue;
            if (slot.once) slot.alive = false;
            slot.fn(args...);
        }
        --state->emitting;
        if (!state->destroyed) state->compact();
    }

private:
    struct Slot {
        uint64_t id = 0;
        Handler fn;
        std::shared_ptr<detail::NodeLife> owner;  // null for unbound connections
        bool once = false;
        bool alive = true;
        bool live() const { return alive && (!owner || owner->node); }
    };
    struct State final : detail::SignalStateBase {
        std::vector<std::unique_ptr<Slot>> slots;
        uint64_t next_id = 1;
        int emitting = 0;
        bool destroyed = false;
        size_t sweep_at = 16;

        void disconnect_id(uint64_t id) override {
            for (auto& slot : slots)
                if (slot->id == id) slot->alive = false;
            compact();
        }
        bool has_id(uint64_t id) const override {
            for (auto& slot : slots)
                if (slot->id == id) return slot->live();
            return false;
        }
        // Slots are only erased outside emissions, so indices stay put while handlers run.
        void compact() {
            if (emitting > 0) return;
            std::erase_if(slots, [](const std::unique_ptr<Slot>& s) { return !s->live(); });
        }
    };

    Connection add(Node* owner, Handler fn, bool once) {
        if (!_state) _state = std::make_shared<State>();
        // Connections of freed owners pile up on signals that rarely fire: sweep them as
        // the list doubles, which keeps connecting amortised constant time.
        if (_state->slots.size() >= _state->sweep_at) {
            _state->compact();
            _state->sweep_at = std::max<size_t>(16, _state->slots.size() * 2);
        }
        auto slot = std::make_unique<Slot>();
        slot->id = _state->next_id++;
        slot->fn = std::move(fn);
        if (owner) slot->owner = detail::life_of(owner);
        slot->once = once;
        _state->slots.push_back(std::move(slot));
        return Connection(_state, _state->slots.back()->id);
    }

    std::shared_ptr<State> _state;
};

}  // namespace velmora::engine
