/*
 * Keeps a tree of owned children consistent while hooks and signals are free to change it. A
 * parent owns its children through unique_ptr, and adding, removing and moving a child update its
 * index, the name index and the counts of active nodes together. Inside a tree, an added child
 * goes through enter_subtree and then, if its parent is ready, ready_subtree; a removed one goes
 * through exit_subtree before it is detached. Code that runs hooks first copies the shared _life
 * block and tests its node pointer afterwards, because the node itself may be gone by then.
 */
#include "engine/core/node.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/task.hpp"

namespace velmora::engine {

namespace detail {
const std::shared_ptr<NodeLife>& life_of(const Node* node) { return node->life_token(); }
}  // namespace detail

namespace {
// Past this many children a parent keeps a name index, so that adding thousands of
// siblings (monsters under their root) stays linear.
constexpr size_t NAME_INDEX_FROM = 16;

std::string clean_name(std::string name) {
    std::replace(name.begin(), name.end(), '/', '_');
    if (name.empty()) name = "Node";
    return name;
}
}  // namespace

Node::Node(std::string name) : _name(clean_name(std::move(name))), _life(std::make_shared<detail::NodeLife>()) {
    _life->node = this;
}

Node::~Node() {
    // From here on the node counts as freed: references, owner-bound connections and
    // callback lists see it gone even while its children are being destroyed.
    _life->node = nullptr;
    if (_tree) _tree->node_exiting(this);  // only when freed without leaving first
    cancel_tasks();
    // Each child leaves the list and loses its parent pointer before its destructor runs at the
    // end of the pass, so that destructor cannot walk up into this half-destroyed node. The last
    // child goes first.
    while (!_children.empty()) {
        std::unique_ptr<Node> last = std::move(_children.back());
        _children.pop_back();
        last->_parent = nullptr;
    }
}

Node::Extras& Node::extras() {
    // Allocated on first write. The getters test _extras themselves, so asking a plain node for a
    // group or a metadata key allocates nothing.
    if (!_extras) _extras = std::make_unique<Extras>();
    return *_extras;
}

// --- name and place -------------------------------------------------------------------

void Node::set_name(std::string name) {
    name = clean_name(std::move(name));
    if (name == _name) return;
    if (_parent) {
        name = _parent->unique_child_name(std::move(name), this);
        // The index keys are views into each child's _name, so the entry must go before the string
        // changes and come back after. Assigning first would leave a key that views altered or
        // released memory.
        _parent->unindex_child_name(this);
        _name = std::move(name);
        _parent->index_child_name(this);
    } else {
        _name = std::move(name);
    }
    if (_tree) _tree->paths_changed();
}

std::string Node::unique_child_name(std::string wanted, const Node* self) {
    Node* other = find_child(wanted);
    // On a rename, `self` already holds a place among the siblings, so finding it is no clash.
    if (!other || other == self) return wanted;
    // Deterministic for a given history of adds, so every peer that builds the same
    // nodes in the same order names them alike. The last number used per name is kept so
    // that thousands of same-named siblings do not probe from 2 each time.
    int& last = extras().name_suffix[wanted];
    // With "Timer" taken and no number given yet, last is 0 and the search starts at 2, giving
    // "Timer2". The next clash on "Timer" starts at 3. Numbers already taken by other siblings are
    // skipped.
    for (int n = std::max(2, last + 1);; ++n) {
        std::string candidate = wanted + std::to_string(n);
        Node* clash = find_child(candidate);
        if (!clash || clash == self) {
            last = n;
            return candidate;
        }
    }
}

void Node::index_child_name(Node* child) {
    if (_name_index) _name_index->emplace(child->_name, child);
}

void Node::unindex_child_name(Node* child) {
    if (!_name_index) return;
    auto it = _name_index->find(child->_name);
    // Erases the entry only if it belongs to this child, so another node's entry under the same
    // name survives.
    if (it != _name_index->end() && it->second == child) _name_index->erase(it);
}

Node* Node::find_child(std::string_view name) const {
    if (_name_index) {
        auto it = _name_index->find(name);
        return it == _name_index->end() ? nullptr : it->second;
    }
    for (const auto& c : _children)
        if (c->_name == name) return c.get();
    return nullptr;
}

std::string Node::path() const {
    if (!_tree) return {};
    std::vector<const Node*> chain;
    // Collects the nodes from here up to the top; the loop below walks them backwards so that the
    // root's name comes first.
    for (const Node* n = this; n; n = n->_parent) chain.push_back(n);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        out += '/';
        out += (*it)->_name;
    }
    return out;
}

bool Node::is_ancestor_of(const Node* other) const {
    for (const Node* n = other ? other->_parent : nullptr; n; n = n->_parent)
        if (n == this) return true;
    return false;
}

Node* Node::find(std::string_view path) const {
    if (path.empty()) return nullptr;
    const Node* cur = this;
    size_t pos = 0;
    bool absolute = path.front() == '/';
    if (absolute) {
        if (!_tree) return nullptr;
        cur = nullptr;  // above the root: the first segment must name the root
        pos = 1;
    }
    // Empty segments are skipped, so "A//B" and "A/B/" both find B. For "/root/Zones", the first
    // segment must match the root's name and "Zones" is then looked up among its children. A lone
    // "/" names no segment, leaves cur null and returns nullptr.
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos) end = path.size();
        std::string_view seg = path.substr(pos, end - pos);
        pos = end + 1;
        if (seg.empty()) continue;
        if (!cur) {
            Node* root = _tree->root();
            if (seg != root->_name) return nullptr;
            cur = root;
        } else if (seg == ".") {
        } else if (seg == "..") {
            cur = cur->_parent;
            if (!cur) return nullptr;
        } else {
            cur = cur->find_child(seg);
            if (!cur) return nullptr;
        }
    }
    return const_cast<Node*>(cur);
}

// --- children -------------------------------------------------------------------------

Node* Node::child(int i) const {
    int n = child_count();
    // With 3 children, -1 becomes 2 (the last) and -4 becomes -1, which the next check rejects.
    if (i < 0) i += n;
    if (i < 0 || i >= n) return nullptr;
    return _children[static_cast<size_t>(i)].get();
}

void Node::renumber_children(size_t from) {
    for (size_t i = from; i < _children.size(); ++i) _children[i]->_index = static_cast<int>(i);
}

void Node::add_child_node(std::unique_ptr<Node> child) {
    if (!child) return;
    if (child->_parent) {
        // Its parent still owns it: give up our copy of the pointer rather than free it twice.
        log_error(format_text("Nœud « %s » déjà enfant de « %s » : ajout refusé", child->_name.c_str(),
                              child->_parent->_name.c_str()));
        (void)child.release();
        return;
    }
    if (child.get() == this || child->is_ancestor_of(this)) {
        // Adding an ancestor below itself would make a cycle; the subtree stays with
        // whoever holds this node.
        log_error(format_text("Nœud « %s » ajouté sous son propre descendant : ajout refusé", child->_name.c_str()));
        (void)child.release();
        return;
    }
    Node* raw = child.get();
    // The name is settled before the child joins _children; afterwards the look-up would find the
    // child itself and number it for nothing.
    raw->_name = unique_child_name(std::move(raw->_name), nullptr);
    raw->_parent = this;
    raw->_index = static_cast<int>(_children.size());
    _children.push_back(std::move(child));
    // The child that reaches the threshold is already in the list, so building the index covers it
    // too; later children are added one by one. The index is kept even if the count drops again.
    if (!_name_index && _children.size() >= NAME_INDEX_FROM) {
        _name_index = std::make_unique<std::unordered_map<std::string_view, Node*>>();
        for (auto& c : _children) _name_index->emplace(c->_name, c.get());
    } else {
        index_child_name(raw);
    }
    if (raw->_active_count) add_active(raw->_active_count);
    raw->refresh_can_process();
    if (!_tree) return;
    _tree->structure_changed();
    // The enter hooks may free the child, remove it or move it to another tree. The copied block
    // and the local tree pointer let the check below detect this without touching a dead node.
    auto life = raw->_life;
    NodeTree* tree = _tree;
    raw->enter_subtree(tree);
    // A parent still waiting for its first ready readies the new child with itself.
    if (life->node && raw->_tree == tree && _ready_done) raw->ready_subtree();
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
    if (!child || child->_parent != this) return nullptr;
    auto life = child->_life;
    if (child->_tree) child->exit_subtree();
    // Its exit hooks may have freed or moved it already.
    if (!life->node || child->_parent != this) return nullptr;
    // Read only after the exit hooks have run, because they may have added, removed or moved
    // siblings and so changed the index.
    size_t idx = static_cast<size_t>(child->_index);
    std::unique_ptr<Node> out = std::move(_children[idx]);
    _children.erase(_children.begin() + static_cast<std::ptrdiff_t>(idx));
    renumber_children(idx);
    unindex_child_name(child);
    child->_parent = nullptr;
    child->_index = -1;
    if (child->_active_count) add_active(-child->_active_count);
    // Without a parent, only the node's own switch counts, so a child taken from a stopped parent
    // can process again if its own processing is on.
    child->refresh_can_process();
    if (_tree) _tree->structure_changed();
    return out;
}

void Node::move_child(Node* child, int index) {
    if (!child || child->_parent != this) return;
    int n = child_count();
    if (index < 0) index += n;
    index = std::clamp(index, 0, n - 1);
    int from = child->_index;
    if (from == index) return;
    // Rotating shifts the siblings in between by one and keeps their order. Moving A from 0 to 2
    // in A B C D gives B C A D; moving D from 3 to 1 gives A D B C. Places before the smaller
    // index keep their numbers.
    auto first = _children.begin();
    if (from < index)
        std::rotate(first + from, first + from + 1, first + index + 1);
    else
        std::rotate(first + index, first + from, first + from + 1);
    renumber_children(static_cast<size_t>(std::min(from, index)));
    if (_tree) {
        _tree->structure_changed();
        // Nodes of equal priority run in tree order, so a new sibling order changes the callback
        // order if the subtree has active nodes.
        if (child->_active_count) _tree->callbacks_changed();
    }
}

// --- lifecycle ------------------------------------------------------------------------

// A hook may remove or free the node being walked, or its siblings; each loop re-finds its
// place through the child's lifetime block instead of trusting the index.
void Node::enter_subtree(NodeTree* tree) {
    // This copy keeps the block alive even if a hook destroys the node. After each hook,
    // life->node is tested first, so _tree is read only while the node exists; a changed _tree
    // ends the walk too.
    auto life = _life;
    _tree = tree;
    if (_been_in_tree) tree->paths_changed();
    _been_in_tree = true;
    tree->node_entered(this);
    on_enter_tree();
    if (!life->node || _tree != tree) return;
    tree_entered.emit();
    if (!life->node || _tree != tree) return;
    tree->node_added.emit(this);
    if (!life->node || _tree != tree) return;
    for (size_t i = 0; i < _children.size(); ++i) {
        Node* c = _children[i].get();
        // A child added by one of the hooks above has already entered through add_child_node and
        // must not enter twice.
        if (c->_tree) continue;
        auto child_life = c->_life;
        c->enter_subtree(tree);
        if (!life->node || _tree != tree) return;
        // Resumes from where the child now stands. If it left, the next sibling has slid into its
        // slot, so i steps back to visit that slot again; at 0 the unsigned i wraps round and the
        // loop's ++i brings it back to 0.
        if (child_life->node && c->_parent == this)
            i = static_cast<size_t>(c->_index);
        else
            --i;
    }
}

void Node::ready_subtree() {
    auto life = _life;
    NodeTree* tree = _tree;
    for (size_t i = 0; i < _children.size(); ++i) {
        Node* c = _children[i].get();
        if (c->_tree != tree) continue;
        auto child_life = c->_life;
        c->ready_subtree();
        if (!life->node || _tree != tree) return;
        if (child_life->node && c->_parent == this)
            i = static_cast<size_t>(c->_index);
        else
            --i;
    }
    // A node that enters again keeps _ready_done, so its on_ready does not repeat. The children
    // are still walked first, so those added while it was outside a tree get their first ready.
    if (_ready_done) return;
    _ready_done = true;
    on_ready();
    if (!life->node) return;
    ready.emit();
}

void Node::exit_subtree() {
    auto life = _life;
    NodeTree* tree = _tree;
    for (size_t i = _children.size(); i-- > 0;) {
        // A hook may have removed several siblings. If i was 3 and only 2 children remain, i
        // becomes 2 and the loop goes on at 1; with none left, it ends.
        if (i >= _children.size()) {
            i = _children.size();
            continue;
        }
        Node* c = _children[i].get();
        if (c->_tree) c->exit_subtree();
        if (!life->node || _tree != tree) return;
    }
    tree_exiting.emit();
    if (!life->node) return;
    on_exit_tree();
    if (!life->node) return;
    cancel_tasks();
    // Called while _tree is still set; clearing it comes next, so tree_exited listeners already
    // see the node outside.
    tree->node_exiting(this);
    _tree = nullptr;
    tree_exited.emit();
}

void Node::cancel_tasks() {
    if (!_extras || _extras->tasks.empty()) return;
    // Works on a list moved out of the node, so a change to _extras->tasks during cancelling
    // cannot disturb the loop.
    auto tasks = std::move(_extras->tasks);
    _extras->tasks.clear();
    for (auto& t : tasks) detail::TaskControl::cancel(t);
}

void Node::delete_later() {
    // The flag makes repeated calls harmless: the node is handed to schedule_free at most once
    // here.
    if (_life->queued) return;
    if (_tree && _tree->root() == this) {
        log_warn("La racine de l'arbre ne peut pas être libérée");
        return;
    }
    _life->queued = true;
    if (_tree) _tree->schedule_free(this);
}

// --- groups and metadata --------------------------------------------------------------

void Node::add_to_group(const std::string& group) {
    if (is_in_group(group)) return;
    extras().groups.push_back(group);
    // Outside a tree the name is only kept in the node's own list, and the tree is not told.
    if (_tree) _tree->group_add(group, this);
}

void Node::remove_from_group(std::string_view group) {
    if (!_extras) return;
    auto& g = _extras->groups;
    auto it = std::find(g.begin(), g.end(), group);
    if (it == g.end()) return;
    if (_tree) _tree->group_remove(group, this);
    g.erase(it);
}

bool Node::is_in_group(std::string_view group) const {
    if (!_extras) return false;
    const auto& g = _extras->groups;
    return std::find(g.begin(), g.end(), group) != g.end();
}

std::vector<std::string> Node::groups() const { return _extras ? _extras->groups : std::vector<std::string>{}; }

void Node::set_meta(const std::string& key, Variant value) { extras().meta[key] = std::move(value); }

Variant Node::get_meta(std::string_view key, const Variant& fallback) const {
    if (!_extras) return fallback;
    auto it = _extras->meta.find(key);
    return it == _extras->meta.end() ? fallback : it->second;
}

std::vector<std::string> Node::meta_keys() const {
    std::vector<std::string> keys;
    if (!_extras) return keys;
    keys.reserve(_extras->meta.size());
    // The map is ordered by key, so the list comes out sorted without a further step.
    for (const auto& [key, value] : _extras->meta) keys.push_back(key);
    return keys;
}

bool Node::has_meta(std::string_view key) const { return _extras && _extras->meta.find(key) != _extras->meta.end(); }

void Node::remove_meta(std::string_view key) {
    if (!_extras) return;
    auto it = _extras->meta.find(key);
    if (it != _extras->meta.end()) _extras->meta.erase(it);
}

// --- processing -----------------------------------------------------------------------

void Node::add_active(int delta) {
    // Keeps the rule that _active_count covers the node and its whole subtree: a change of 1 on a
    // grandchild also adds 1 to its parent and grandparent. Attaching or detaching a child passes
    // its whole count at once.
    for (Node* n = this; n; n = n->_parent) n->_active_count += delta;
    if (_tree && delta) _tree->callbacks_changed();
}

void Node::set_update_enabled(bool on) {
    if (_update_enabled == on) return;
    bool before = active_self();
    _update_enabled = on;
    // A node counts once, however many of its two callbacks are on. With fixed_update already on,
    // turning update on leaves the count alone, yet the callback lists still change, hence the
    // separate notice below.
    if (active_self() != before) add_active(on ? 1 : -1);
    if (_tree) _tree->callbacks_changed();
}

void Node::set_fixed_update_enabled(bool on) {
    if (_fixed_enabled == on) return;
    bool before = active_self();
    _fixed_enabled = on;
    if (active_self() != before) add_active(on ? 1 : -1);
    if (_tree) _tree->callbacks_changed();
}

void Node::set_update_priority(int priority) {
    if (_update_priority == priority) return;
    _update_priority = priority;
    // The order matters only among nodes that get the callback; a disabled node's priority is
    // stored for later.
    if (_tree && _update_enabled) _tree->callbacks_changed();
}

void Node::set_fixed_update_priority(int priority) {
    if (_fixed_priority == priority) return;
    _fixed_priority = priority;
    if (_tree && _fixed_enabled) _tree->callbacks_changed();
}

void Node::set_processing(bool on) {
    _processing = on;
    refresh_can_process();
}

void Node::refresh_can_process() {
    bool v = _processing && (!_parent || _parent->_can_process);
    // Children depend on this node only through _can_process, so an unchanged value ends the
    // descent. Under a stopped parent, switching a node off or on stops here. The children's own
    // _processing is never altered, so they recover their earlier state when the parent resumes.
    if (v == _can_process) return;
    _can_process = v;
    for (auto& c : _children) c->refresh_can_process();
}

}  // namespace velmora::engine
