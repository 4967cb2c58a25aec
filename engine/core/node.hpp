#pragma once
// The building block of every scene: a named element of the node tree that owns its
// children (in order), belongs to groups, carries metadata, and gets per-frame and
// fixed-rate callbacks while its processing is on. Subclasses override the lifecycle hooks
// and the two update callbacks. Nodes are made and used on the main thread, on every peer;
// the NodeTree that holds the root calls the hooks. Keep a NodeRef, never a raw Node*,
// across frames.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"

namespace velmora::engine {

class NodeTree;
namespace detail {
struct TaskControl;
}

class Node {
public:
    explicit Node(std::string name = "Node");
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // --- name and place -------------------------------------------------------------
    const std::string& name() const { return _name; }
    // Sibling names are unique: a clashing name gets a number appended ("Timer2").
    // '/' cannot appear in a name (it separates path segments) and becomes '_'.
    void set_name(std::string name);
    Node* get_parent() const { return _parent; }
    NodeTree* tree() const { return _tree; }
    bool is_inside_tree() const { return _tree != nullptr; }
    // Absolute path such as "/root/Zones/Zone_Morbel"; empty outside the tree.
    std::string path() const;
    bool is_ancestor_of(const Node* other) const;

    // --- children -------------------------------------------------------------------
    // Appends the child (which must have no parent) and returns it with its own type. When
    // this node is in the tree the child subtree enters now, and becomes ready at once
    // unless this node is itself still waiting for its first ready.
    template <class T>
    T* add_child(std::unique_ptr<T> child) {
        T* raw = child.get();
        add_child_node(std::unique_ptr<Node>(std::move(child)));
        return raw;
    }
    // Takes the child out (leaving the tree first) and hands ownership back; nullptr when
    // `child` is not a child of this node.
    std::unique_ptr<Node> remove_child(Node* child);
    // Moves a child to `index` among its siblings (clamped; negative counts from the end).
    void move_child(Node* child, int index);
    int child_count() const { return static_cast<int>(_children.size()); }
    // nullptr when out of range; negative counts from the end.
    Node* child(int i) const;
    int index_in_parent() const { return _index; }
    Node* find_child(std::string_view name) const;

    // Relative ("A/B", "..", "./A") or absolute ("/root/Zones/Zone_Morbel"); nullptr when
    // nothing is there.
    Node* find(std::string_view path) const;
    template <class T>
    T* find_as(std::string_view path) const {
        return dynamic_cast<T*>(find(path));
    }

    // --- groups and metadata --------------------------------------------------------
    void add_to_group(const std::string& group);
    void remove_from_group(std::string_view group);
    bool is_in_group(std::string_view group) const;
    std::vector<std::string> groups() const;

    void set_meta(const std::string& key, Variant value);
    Variant get_meta(std::string_view key, const Variant& fallback = nullptr) const;
    bool has_meta(std::string_view key) const;
    void remove_meta(std::string_view key);
    // Every metadata key, sorted (scene capture writes them out).
    std::vector<std::string> meta_keys() const;

    // --- lifetime -------------------------------------------------------------------
    // Frees the node (with its subtree) at the end of the current frame. From now on
    // NodeRefs to it report invalid and it gets no more update callbacks. Outside a tree
    // only the flag is set: whoever holds the node frees it.
    void delete_later();
    bool is_queued_for_deletion() const { return _life->queued; }
    bool is_ready() const { return _ready_done; }
    const std::shared_ptr<detail::NodeLife>& life_token() const { return _life; }

    // --- processing -----------------------------------------------------------------
    // Off by default so that idle nodes cost nothing per frame.
    void set_update_enabled(bool on);
    bool is_update_enabled() const { return _update_enabled; }
    void set_fixed_update_enabled(bool on);
    bool is_fixed_update_enabled() const { return _fixed_enabled; }
    // Lower runs first; equal priorities run in tree order.
    void set_update_priority(int priority);
    int update_priority() const { return _update_priority; }
    void set_fixed_update_priority(int priority);
    int fixed_update_priority() const { return _fixed_priority; }
    // The node's own processing switch. Off also stops every descendant: no update, no
    // fixed_update, their Timers and Tweens pause. On again, they resume where they were.
    void set_processing(bool on);
    bool processing() const { return _processing; }
    // True when this node and all its ancestors have processing on.
    bool can_process() const { return _can_process; }

    // --- network ownership ----------------------------------------------------------
    // The peer that owns this node for the multiplayer layer (engine/net; 1 is the server).
    // A node without its own inherits its parent's; the top of a chain without one is the
    // server's. 0 or less clears the node's own value.
    void set_authority_peer(int peer_id) { _authority_peer = peer_id > 0 ? peer_id : 0; }
    int authority_peer() const {
        for (const Node* n = this; n; n = n->_parent)
            if (n->_authority_peer > 0) return n->_authority_peer;
        return 1;
    }
    // The node's own value (0 = inherited).
    int own_authority_peer() const { return _authority_peer; }

    // --- signals --------------------------------------------------------------------
    Signal<> tree_entered;  // after on_enter_tree
    Signal<> ready;         // after on_ready
    Signal<> tree_exiting;  // before on_exit_tree, still inside
    Signal<> tree_exited;   // once out of the tree

protected:
    // Enter: parents before children. Ready: once per node, children before parents.
    // Exit: children before parents.
    virtual void on_enter_tree() {}
    virtual void on_ready() {}
    virtual void on_exit_tree() {}
    virtual void update(double delta) { (void)delta; }
    virtual void fixed_update(double delta) { (void)delta; }

private:
    friend class NodeTree;
    friend struct detail::TaskControl;

    // Rarely used parts live behind one pointer so that plain nodes stay small.
    struct Extras {
        std::vector<std::string> groups;
        std::map<std::string, Variant, std::less<>> meta;
        std::vector<std::shared_ptr<detail::TaskControl>> tasks;
        std::unordered_map<std::string, int> name_suffix;  // last number given per clashing name
    };
    Extras& extras();

    void add_child_node(std::unique_ptr<Node> child);
    std::string unique_child_name(std::string wanted, const Node* self);
    void index_child_name(Node* child);
    void unindex_child_name(Node* child);
    void renumber_children(size_t from);
    void enter_subtree(NodeTree* tree);
    void ready_subtree();
    void exit_subtree();
    void refresh_can_process();
    void add_active(int delta);
    void cancel_tasks();
    bool active_self() const { return _update_enabled || _fixed_enabled; }

    std::string _name;
    Node* _parent = nullptr;
    NodeTree* _tree = nullptr;
    std::vector<std::unique_ptr<Node>> _children;
    std::shared_ptr<detail::NodeLife> _life;
    std::unique_ptr<Extras> _extras;
    // Child look-up by name, built once a node has many children.
    std::unique_ptr<std::unordered_map<std::string_view, Node*>> _name_index;
    int _index = -1;
    int _update_priority = 0;
    int _fixed_priority = 0;
    int _authority_peer = 0;
    // Nodes in this subtree (self included) with update or fixed_update on: lets the tree
    // skip idle subtrees when it rebuilds its callback lists.
    int _active_count = 0;
    bool _update_enabled = false;
    bool _fixed_enabled = false;
    bool _processing = true;
    bool _can_process = true;
    bool _ready_done = false;
    // Entered a tree once: entering again is a move, which changes its subtree's paths.
    bool _been_in_tree = false;
};

}  // namespace velmora::engine
