#pragma once
// The running scene: owns the root node ("root"), drives the per-frame and fixed-rate
// callbacks in priority then tree order, keeps the group registry, the one-shot tree
// timers, the tweens, the coroutine tasks waiting for the next frame, the deferred calls
// and the queue of nodes to free. The MainLoop (or a test) calls process_fixed and
// process_frame; game code reaches the tree through Node::tree(). One per process, main
// thread, on every peer.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"

namespace velmora::engine {

class Tween;
namespace detail {
struct TaskControl;
}

// A one-shot countdown owned by the tree (create_timer). It runs whatever the processing
// of any node, and is dropped by the tree once it has fired.
class TreeTimer {
public:
    explicit TreeTimer(double seconds) : _left(seconds) {}
    Signal<> timeout;
    double time_left() const { return _left > 0.0 ? _left : 0.0; }
    bool has_fired() const { return _fired; }

private:
    friend class NodeTree;
    double _left;
    bool _fired = false;
};

class NodeTree {
public:
    // A loop of deferred calls that keep queueing more must not hang the frame: past this
    // many calls in one flush the rest waits for the next frame.
    static constexpr int MAX_DEFERRED_PER_FLUSH = 100'000;

    explicit NodeTree(Clock& clock);
    ~NodeTree();
    NodeTree(const NodeTree&) = delete;
    NodeTree& operator=(const NodeTree&) = delete;

    Node* root() const { return _root.get(); }
    Clock& clock() const { return _clock; }

    // One frame: update callbacks, tasks waiting for this frame, tweens, tree timers, the
    // deferred calls, then the nodes queued by delete_later are freed.
    void process_frame(double delta);
    // One fixed-rate step: fixed_update callbacks.
    void process_fixed(double delta);

    // Runs `fn` at the end of this frame, in FIFO order. Calls queued while the queue is
    // being run go in the same flush (up to MAX_DEFERRED_PER_FLUSH).
    void call_deferred(std::function<void()> fn);
    size_t deferred_pending() const { return _deferred.size(); }

    // Group members in tree order. call_group skips members freed or removed from the
    // group by an earlier call of the same pass.
    void call_group(std::string_view group, const std::function<void(Node*)>& fn);
    Node* first_in_group(std::string_view group);
    std::vector<Node*> nodes_in_group(std::string_view group);
    int group_size(std::string_view group) const;

    std::shared_ptr<TreeTimer> create_timer(double seconds);
    // A tween bound to `owner` (the root when null): it pauses with the owner's processing
    // and dies with it.
    std::shared_ptr<Tween> create_tween(Node* owner);

    // Frames completed by process_frame.
    uint64_t frame_count() const { return _frame_count; }
    // Nodes currently inside the tree, root included.
    int node_count() const { return _node_count; }
    size_t tree_timer_count() const { return _timers.size(); }
    size_t tween_count() const { return _tweens.size(); }

    // Grows whenever the path of a node already in this tree may have changed: a node in it
    // renamed, or a node that had left a tree entering this one (a move, its subtree with
    // it). New nodes entering and nodes leaving or freed leave it as it is, so whoever keeps
    // paths of live nodes (by their lifetime block) rebuilds them only when it moved.
    uint64_t path_version() const { return _path_version; }

    // True while process_frame runs (things started now count from the next frame).
    bool in_frame() const { return _in_frame; }

    // Every node that enters the tree, once its own enter hooks have run and before its
    // children enter: whoever dresses nodes of some kind as they appear listens here.
    Signal<Node*> node_added;
    // The application went to the background (true: a phone's home screen, a hidden page)
    // or came back (false); and the window lost (false) or regained (true) the focus.
    // The client's loop emits both; whatever holds a press across frames lets go here.
    Signal<bool> application_paused;
    Signal<bool> focus_changed;

    void request_quit(int code = 0);
    bool quit_requested() const { return _quit_requested; }
    int exit_code() const { return _exit_code; }

private:
    friend class Node;
    friend struct detail::TaskControl;

    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct Group {
        std::unordered_set<Node*> members;
        std::vector<Node*> ordered;
        uint64_t ordered_version = 0;  // _structure_version the order was computed for
        bool ordered_valid = false;
    };

    void node_entered(Node* node);
    void node_exiting(Node* node);
    void structure_changed() { ++_structure_version; }
    void paths_changed() { ++_path_version; }
    void callbacks_changed() { _lists_dirty = true; }
    void group_add(const std::string& group, Node* node);
    void group_remove(std::string_view group, Node* node);
    void schedule_free(Node* node);
    Group* ordered_group(std::string_view group);
    void rebuild_lists();
    void collect_active(Node* node);
    void step_tweens(double delta, size_t count);
    void step_timers(double delta, size_t count);
    void flush_deferred();
    void free_queued();

    Clock& _clock;
    std::unique_ptr<Node> _root;
    std::unordered_map<std::string, Group, NameHash, std::equal_to<>> _groups;
    std::vector<std::shared_ptr<detail::NodeLife>> _update_list;
    std::vector<std::shared_ptr<detail::NodeLife>> _fixed_list;
    bool _lists_dirty = true;
    bool _in_pass = false;
    bool _in_frame = false;
    uint64_t _structure_version = 1;
    uint64_t _path_version = 0;
    std::vector<std::shared_ptr<TreeTimer>> _timers;
    std::vector<std::shared_ptr<Tween>> _tweens;
    // Tasks waiting for the next frame, with the wait they are in.
    std::vector<std::pair<std::shared_ptr<detail::TaskControl>, uint64_t>> _next_frame_tasks;
    std::deque<std::function<void()>> _deferred;
    std::vector<std::shared_ptr<detail::NodeLife>> _free_queue;
    uint64_t _frame_count = 0;
    int _node_count = 0;
    bool _quit_requested = false;
    int _exit_code = 0;
};

}  // namespace velmora::engine
