#pragma once
// A reference to a node that outlives it safely. Every Node carries a small lifetime block
// shared with its references; the node clears it when it is freed and flags it when it is
// queued for deletion. Game code keeps NodeRef<T> across frames instead of raw pointers and
// asks valid() before use. Main thread only, on every peer.
#include <memory>

namespace velmora::engine {

class Node;

namespace detail {
// The shared lifetime block of one node.
struct NodeLife {
    Node* node = nullptr;  // null once the node is freed
    bool queued = false;   // delete_later was called
};
}  // namespace detail

template <class T = Node>
class NodeRef {
public:
    NodeRef() = default;
    NodeRef(std::nullptr_t) {}
    // T must derive from Node; a null pointer makes an empty reference.
    NodeRef(T* node) : _life(node ? node->life_token() : nullptr) {}
    // Widening from a reference to a derived class.
    template <class U>
    NodeRef(const NodeRef<U>& other) : _life(other.life_token()) {
        static_assert(std::is_base_of_v<T, U>);
    }

    // Alive and not queued for deletion.
    bool valid() const { return _life && _life->node && !_life->queued; }
    // Still allocated, even if queued for deletion (freed at the end of the frame).
    bool alive() const { return _life && _life->node; }
    // The node while valid(), else nullptr.
    T* get() const { return valid() ? static_cast<T*>(_life->node) : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return valid(); }
    void reset() { _life.reset(); }

    const std::shared_ptr<detail::NodeLife>& life_token() const { return _life; }
    // Two references to the same node compare equal, whatever its state.
    template <class U>
    bool operator==(const NodeRef<U>& o) const {
        return _life == o.life_token();
    }

private:
    std::shared_ptr<detail::NodeLife> _life;
};

}  // namespace velmora::engine
