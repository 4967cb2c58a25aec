/*
 * Keeps the running scene in step with its nodes, which report here when they enter, leave or are
 * queued for deletion. Those reports mark the callback lists and group orders stale, and the next
 * pass or group query recomputes them once, however many changes came before. Loops that call into
 * game code walk shared lifetime blocks rather than bare pointers, so a callback may free a node
 * still to come and the loop sees a null node. Within a frame, tasks, tweens and timers are
 * limited to what existed at its start, while deferred calls and freeing also take in work added
 * as they run.
 */
#include "engine/core/node_tree.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/task.hpp"
#include "engine/core/tween.hpp"

namespace velmora::engine {

NodeTree::NodeTree(Clock& clock) : _clock(clock), _root(std::make_unique<Node>("root")) {
    // The root enters from the body, not the initialiser list: node_entered touches the counters,
    // lists and groups declared after _root, which must be constructed by then.
    _root->enter_subtree(this);
    _root->ready_subtree();
}

NodeTree::~NodeTree() {
    // Leave properly first: exit hooks run and every task is cancelled while the tree's
    // queues still exist.
    if (_root->_tree) _root->exit_subtree();
    // Closures, task handles and tweens are destroyed while the nodes are still allocated; _root
    // goes last.
    _deferred.clear();
    _next_frame_tasks.clear();
    _tweens.clear();
    _timers.clear();
    _free_queue.clear();
    _root.reset();
}

// --- registry -------------------------------------------------------------------------

void NodeTree::node_entered(Node* node) {
    ++_node_count;
    // The lists are only marked stale here, because a node may enter from inside a pass that is
    // walking them.
    if (node->active_self()) callbacks_changed();
    if (node->_extras)
        for (const auto& g : node->_extras->groups) group_add(g, node);
    // Queued while outside the tree: its freeing is due now that a tree holds it.
    if (node->_life->queued) _free_queue.push_back(node->_life);
}

// Removes the node from the registry only. The names stay in its own groups, so node_entered
// registers it again if it comes back.
void NodeTree::node_exiting(Node* node) {
    --_node_count;
    if (node->active_self()) callbacks_changed();
    if (node->_extras)
        for (const auto& g : node->_extras->groups) group_remove(g, node);
}

void NodeTree::group_add(const std::string& group, Node* node) {
    Group& g = _groups[group];
    // Adding a member twice inserts nothing and keeps the cached order.
    if (g.members.insert(node).second) g.ordered_valid = false;
}

void NodeTree::group_remove(std::string_view group, Node* node) {
    auto it = _groups.find(group);
    if (it == _groups.end()) return;
    // The ordered vector still holds the removed pointer until it is rebuilt, so read it through
    // ordered_group, which checks ordered_valid first.
    if (it->second.members.erase(node)) it->second.ordered_valid = false;
}

void NodeTree::schedule_free(Node* node) { _free_queue.push_back(node->_life); }

// --- groups ---------------------------------------------------------------------------

NodeTree::Group* NodeTree::ordered_group(std::string_view group) {
    auto it = _groups.find(group);
    if (it == _groups.end()) return nullptr;
    Group& g = it->second;
    // Two things make the order stale: a change of membership clears ordered_valid, and a change
    // of tree structure moves _structure_version past ordered_version.
    if (g.ordered_valid && g.ordered_version == _structure_version) return &g;
    // Tree order is the order of the index paths from the root.
    std::vector<std::pair<std::vector<int>, Node*>> keyed;
    keyed.reserve(g.members.size());
    for (Node* n : g.members) {
        std::vector<int> key;
        // Walks up to the root, whose own index is left out, then reverses. The root's first child
        // gets [0], that child's third child [0, 2] and the root's second child [1]; compared
        // lexicographically they sort in that order, parents before their descendants. The root
        // itself has an empty key and comes first.
        for (const Node* p = n; p->_parent; p = p->_parent) key.push_back(p->_index);
        std::reverse(key.begin(), key.end());
        keyed.emplace_back(std::move(key), n);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    g.ordered.clear();
    for (auto& [key, n] : keyed) g.ordered.push_back(n);
    g.ordered_valid = true;
    g.ordered_version = _structure_version;
    return &g;
}

// Returns a copy, so the caller may change the group or the tree while iterating, but the pointers
// are bare and do not follow a node that is freed meanwhile.
std::vector<Node*> NodeTree::nodes_in_group(std::string_view group) {
    std::vector<Node*> out;
    if (Group* g = ordered_group(group))
        for (Node* n : g->ordered)
            if (!n->is_queued_for_deletion()) out.push_back(n);
    return out;
}

Node* NodeTree::first_in_group(std::string_view group) {
    if (Group* g = ordered_group(group))
        for (Node* n : g->ordered)
            if (!n->is_queued_for_deletion()) return n;
    return nullptr;
}

// Counts nodes queued for deletion too, unlike nodes_in_group, until they leave the tree.
int NodeTree::group_size(std::string_view group) const {
    auto it = _groups.find(group);
    return it == _groups.end() ? 0 : static_cast<int>(it->second.members.size());
}

void NodeTree::call_group(std::string_view group, const std::function<void(Node*)>& fn) {
    Group* g = ordered_group(group);
    if (!g) return;
    // Snapshot taken before the first call, since fn may change membership or trigger a reorder
    // that rewrites g->ordered. Members added by fn are not called in this round.
    std::vector<std::shared_ptr<detail::NodeLife>> lives;
    lives.reserve(g->ordered.size());
    for (Node* n : g->ordered) lives.push_back(n->_life);
    for (auto& life : lives) {
        Node* n = life->node;
        if (!n || life->queued || n->_tree != this || !n->is_in_group(group)) continue;
        fn(n);
    }
}

// --- timers, tweens, deferred calls ---------------------------------------------------

std::shared_ptr<TreeTimer> NodeTree::create_timer(double seconds) {
    auto t = std::make_shared<TreeTimer>(seconds);
    _timers.push_back(t);
    return t;
}

std::shared_ptr<Tween> NodeTree::create_tween(Node* owner) {
    // The tree and the caller share the tween; the tree lets go of it in step_tweens once it stops
    // running or its owner is gone.
    auto t = std::make_shared<Tween>(owner ? owner : _root.get());
    _tweens.push_back(t);
    return t;
}

void NodeTree::call_deferred(std::function<void()> fn) {
    // An empty function is dropped here, as calling it in flush_deferred would throw.
    if (fn) _deferred.push_back(std::move(fn));
}

void NodeTree::request_quit(int code) {
    // Only records the request: the current frame runs to its end, and a second request replaces
    // the exit code.
    _quit_requested = true;
    _exit_code = code;
}

// --- frames ---------------------------------------------------------------------------

void NodeTree::collect_active(Node* node) {
    if (node->_update_enabled) _update_list.push_back(node->_life);
    if (node->_fixed_enabled) _fixed_list.push_back(node->_life);
    // A child whose _active_count is zero is skipped with its whole subtree, so the walk costs
    // little in mostly passive scenes.
    for (auto& c : node->_children)
        if (c->_active_count > 0) collect_active(c.get());
}

void NodeTree::rebuild_lists() {
    _update_list.clear();
    _fixed_list.clear();
    if (_root->_active_count > 0) collect_active(_root.get());
    // The comparators read node without a null check: the entries have just been collected from
    // nodes in the tree, and no callback runs before the sort.
    auto by_update = [](const auto& a, const auto& b) { return a->node->_update_priority < b->node->_update_priority; };
    auto by_fixed = [](const auto& a, const auto& b) { return a->node->_fixed_priority < b->node->_fixed_priority; };
    // Collected in tree order; a stable sort keeps it among equal priorities.
    if (!std::is_sorted(_update_list.begin(), _update_list.end(), by_update))
        std::stable_sort(_update_list.begin(), _update_list.end(), by_update);
    if (!std::is_sorted(_fixed_list.begin(), _fixed_list.end(), by_fixed))
        std::stable_sort(_fixed_list.begin(), _fixed_list.end(), by_fixed);
    _lists_dirty = false;
}

// The callback lists are rebuilt only between passes; during a pass each entry is checked
// again before its call, so nodes removed, freed, queued, switched off or paused by an
// earlier callback are skipped, and nodes added wait for the next pass.
void NodeTree::process_fixed(double delta) {
    if (_in_pass) {
        log_error("Passe à cadence fixe demandée pendant une autre passe : ignorée");
        return;
    }
    if (_lists_dirty) rebuild_lists();
    _in_pass = true;
    for (size_t i = 0; i < _fixed_list.size(); ++i) {
        // A reference into the list is enough, because _in_pass keeps the list from being rebuilt
        // until the loop ends.
        const auto& life = _fixed_list[i];
        Node* n = life->node;
        if (!n || life->queued || n->_tree != this || !n->_fixed_enabled || !n->_can_process) continue;
        n->fixed_update(delta);
    }
    _in_pass = false;
}

void NodeTree::process_frame(double delta) {
    if (_in_pass || _in_frame) {
        log_error("Image demandée pendant une autre passe : ignorée");
        return;
    }
    _in_frame = true;
    // What exists now takes part in this frame; what is made during it starts next frame.
    auto due_tasks = std::move(_next_frame_tasks);
    // A moved-from vector has no guaranteed content; clearing it gives tasks that wait again
    // during this frame an empty list to join.
    _next_frame_tasks.clear();
    const size_t tween_count = _tweens.size();
    const size_t timer_count = _timers.size();

    if (_lists_dirty) rebuild_lists();
    _in_pass = true;
    for (size_t i = 0; i < _update_list.size(); ++i) {
        const auto& life = _update_list[i];
        Node* n = life->node;
        if (!n || life->queued || n->_tree != this || !n->_update_enabled || !n->_can_process) continue;
        n->update(delta);
    }
    _in_pass = false;

    for (auto& [control, serial] : due_tasks) detail::TaskControl::resume(control, serial);
    due_tasks.clear();
    step_tweens(delta, tween_count);
    step_timers(delta, timer_count);
    // Deferred calls run before freeing, so they still find nodes queued for deletion, and a node
    // they queue themselves is freed in this same frame.
    flush_deferred();
    free_queued();
    // Counted last: code running inside the first frame still reads 0.
    ++_frame_count;
    _in_frame = false;
}

void NodeTree::step_tweens(double delta, size_t count) {
    count = std::min(count, _tweens.size());
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<Tween> t = _tweens[i];  // a callback may create tweens (reallocation)
        t->advance(delta);
    }
    std::erase_if(_tweens, [](const std::shared_ptr<Tween>& t) { return !t->is_running() || t->owner_gone(); });
}

void NodeTree::step_timers(double delta, size_t count) {
    count = std::min(count, _timers.size());
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<TreeTimer> t = _timers[i];
        if (t->_fired) continue;
        // With 0.5 seconds and steps of 0.2 the remainder goes 0.3, 0.1, then below zero, so the
        // timer fires on the third step. The overshoot is not carried anywhere.
        t->_left -= delta;
        if (t->_left > 0.0) continue;
        // Set before the signal, so listeners already see has_fired() as true.
        t->_fired = true;
        t->timeout.emit();
    }
    // Fired timers go, and so do timers nobody can observe any more (a cancelled wait).
    std::erase_if(_timers, [](const std::shared_ptr<TreeTimer>& t) {
        // A use count of 1 means that only _timers holds it. A timer whose pointer was dropped
        // without connecting to timeout is therefore removed without firing.
        return t->_fired || (t.use_count() == 1 && t->timeout.connection_count() == 0);
    });
}

void NodeTree::flush_deferred() {
    int run = 0;
    while (!_deferred.empty()) {
        if (run >= MAX_DEFERRED_PER_FLUSH) {
            log_warn(format_text("Appels différés : plus de %d dans une même image, %zu reportés à l'image suivante",
                                 MAX_DEFERRED_PER_FLUSH, _deferred.size()));
            break;
        }
        // Taken out of the queue before it runs, because fn may push further calls onto the same
        // deque.
        std::function<void()> fn = std::move(_deferred.front());
        _deferred.pop_front();
        ++run;
        fn();
    }
}

void NodeTree::free_queued() {
    // Nodes queued while freeing (by exit hooks) are freed in the same pass.
    for (size_t i = 0; i < _free_queue.size(); ++i) {
        // Copied, not referenced: exit hooks may grow the queue and move its storage.
        std::shared_ptr<detail::NodeLife> life = _free_queue[i];
        Node* n = life->node;
        // Also covers a node queued twice, or one already freed along with its parent: its block
        // has a null node by now.
        if (!n || !life->queued) continue;
        Node* parent = n->_parent;
        // A detached node belongs to whoever took it out; they free it.
        if (!parent) continue;
        std::unique_ptr<Node> owned = parent->remove_child(n);
        owned.reset();
    }
    _free_queue.clear();
}

}  // namespace velmora::engine
