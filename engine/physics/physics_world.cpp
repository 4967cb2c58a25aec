/*
 * Holds the spaces of one node tree and decides which of them each collision object is filed in.
 * Entering the tree adopts the objects and tile layers already there; leaving it, or destruction,
 * empties every space. Each step first drops spaces whose root is gone, then brings the tile walls
 * up to date, then steps the default space and after it the own ones. Every placement asks
 * space_for(), so giving or removing a space means changing _own first and then filing the
 * affected objects again.
 */
#include "engine/physics/physics_world.hpp"

#include <vector>

#include "engine/core/node_tree.hpp"
#include "engine/physics/collision_object.hpp"
#include "engine/physics/tile_layer_walls.hpp"
#include "engine/scene/tile_layer.hpp"

namespace velmora::engine {

PhysicsWorld::PhysicsWorld(std::string name) : Node(std::move(name)), _default(std::make_unique<PhysicsSpace>()) {
    set_fixed_update_priority(FIXED_PRIORITY);
    set_fixed_update_enabled(true);
}

PhysicsWorld::~PhysicsWorld() { release_all(); }

void PhysicsWorld::watch_tile_layer(TileLayer& layer) {
    // A second entry for the same layer would build a second set of walls over the same tiles.
    if (is_watching(layer)) return;
    _tile_layers.push_back({NodeRef<TileLayer>(&layer), {}});
    follow(_tile_layers.back());
}

bool PhysicsWorld::is_watching(const TileLayer& layer) const {
    for (const WatchedLayer& w : _tile_layers)
        if (w.layer.get() == &layer) return true;
    return false;
}

std::vector<TileLayerWalls*> PhysicsWorld::walls_of(const TileLayer& layer) const {
    std::vector<TileLayerWalls*> out;
    for (const WatchedLayer& w : _tile_layers)
        if (w.layer.get() == &layer)
            for (const auto& walls : w.walls) out.push_back(walls.get());
    return out;
}

// False tells follow_tile_layers() to erase the entry, which destroys its walls. A layer without a
// catalog stays watched with no walls, so they appear once it gets one.
bool PhysicsWorld::follow(WatchedLayer& watched) {
    TileLayer* layer = watched.layer.get();
    if (!layer || !layer->is_inside_tree()) return false;
    const auto& catalog = layer->catalog();
    const size_t wanted = catalog ? catalog->physics_layers().size() : 0;
    while (watched.walls.size() > wanted) watched.walls.pop_back();
    // A wall's place in the list is its physics layer index: with one wall and three wanted, the
    // new ones get 1 and 2. Shrinking from the back keeps that true.
    while (watched.walls.size() < wanted)
        watched.walls.push_back(std::make_unique<TileLayerWalls>(*layer, static_cast<int>(watched.walls.size())));
    PhysicsSpace& space = space_for(*layer);
    for (auto& walls : watched.walls) {
        if (!walls->follow()) return false;
        // Differs for a new wall, and after the layer's sub-tree was given a space or lost it.
        if (walls->space() != &space) space.add(*walls);
    }
    return true;
}

void PhysicsWorld::follow_tile_layers() {
    // Layers that left the tree (or were freed) lose their walls; watching one again is
    // up to whoever puts it back.
    std::erase_if(_tile_layers, [this](WatchedLayer& w) { return !follow(w); });
}

PhysicsWorld* PhysicsWorld::of(const Node& node) {
    NodeTree* tree = node.tree();
    if (!tree || !tree->root()) return nullptr;
    return dynamic_cast<PhysicsWorld*>(tree->root()->find_child(NODE_NAME));
}

void PhysicsWorld::purge_dead() {
    std::erase_if(_own, [](const auto& entry) { return !entry.second.root.alive(); });
}

// The walk starts at the node itself, so a root belongs to its own space, and the nearest root
// wins over outer ones.
PhysicsSpace& PhysicsWorld::space_for(const Node& node) {
    if (!_own.empty()) {
        for (const Node* n = &node; n; n = n->get_parent()) {
            auto it = _own.find(n);
            // The key is a bare address, which a later node may reuse after the root is freed; the
            // reference confirms that the entry still means this very node.
            if (it != _own.end() && it->second.root.alive() && it->second.root.life_token()->node == n) {
                return *it->second.space;
            }
        }
    }
    return *_default;
}

bool PhysicsWorld::has_own_space(const Node& root) const {
    auto it = _own.find(&root);
    return it != _own.end() && it->second.root.alive() && it->second.root.life_token()->node == &root;
}

PhysicsSpace& PhysicsWorld::give_own_space(Node& root) {
    purge_dead();
    if (has_own_space(root)) return *_own[&root].space;
    OwnSpace entry{NodeRef<Node>(&root), std::make_unique<PhysicsSpace>()};
    PhysicsSpace& space = *entry.space;
    // Must be registered before the objects move, since space_for() finds the new space through
    // _own. The reference taken above stays valid because only the owning pointer moves.
    _own[&root] = std::move(entry);
    // Objects of the sub-tree leave the space they were in.
    std::vector<CollisionObject*> moving;
    // Gathers first and moves later, because add() changes the object lists being read here.
    auto collect = [&](PhysicsSpace& s) {
        for (CollisionObject* o : s.objects())
            if (o == &root || root.is_ancestor_of(o)) moving.push_back(o);
    };
    collect(*_default);
    for (auto& [key, own] : _own)
        if (own.space.get() != &space) collect(*own.space);
    // Asks space_for() for each object instead of using the new space directly, so one below a
    // nested root with its own space still ends up in that space.
    for (CollisionObject* o : moving) space_for(*o).add(*o);
    // Tile walls have no parent, so the ancestor test above misses them; this files them in their
    // layer's space.
    follow_tile_layers();
    return space;
}

void PhysicsWorld::remove_own_space(Node& root) {
    auto it = _own.find(&root);
    if (it == _own.end()) return;
    // Kept alive past the erase: its objects are still filed in it, while space_for() must already
    // resolve to the enclosing space.
    std::unique_ptr<PhysicsSpace> space = std::move(it->second.space);
    _own.erase(it);
    // A copy, since each add() below takes the object out of this space's list.
    const std::vector<CollisionObject*> moving = space->objects();
    for (CollisionObject* o : moving) space_for(*o).add(*o);
    // The loop put parentless tile walls in the default space; this moves them on if their layer
    // belongs to another one.
    follow_tile_layers();
}

void PhysicsWorld::adopt_tree(Node& node) {
    // An object that already has a space is left where it is.
    if (auto* o = dynamic_cast<CollisionObject*>(&node); o && !o->space()) space_for(*o).add(*o);
    if (auto* layer = dynamic_cast<TileLayer*>(&node)) watch_tile_layer(*layer);
    for (int i = 0; i < node.child_count(); ++i) adopt_tree(*node.child(i));
}

void PhysicsWorld::release_all() {
    auto drop = [](PhysicsSpace& s) {
        const std::vector<CollisionObject*> objects = s.objects();
        for (CollisionObject* o : objects) s.remove(*o);
    };
    // The walls go first, while the spaces they are filed in still exist. A second call finds
    // nothing left to do.
    _tile_layers.clear();
    for (auto& [key, own] : _own) drop(*own.space);
    drop(*_default);
    _own.clear();
}

void PhysicsWorld::on_enter_tree() {
    // Objects that entered before the world joins now.
    if (tree() && tree()->root()) adopt_tree(*tree()->root());
}

void PhysicsWorld::on_exit_tree() { release_all(); }

void PhysicsWorld::fixed_update(double delta) { step(delta); }

void PhysicsWorld::step(double delta) {
    ++_step_count;
    _step_delta = delta;
    purge_dead();
    follow_tile_layers();
    _default->step();
    // A handler may give or take spaces during the events: walk a copy.
    std::vector<PhysicsSpace*> spaces;
    for (auto& [key, own] : _own) spaces.push_back(own.space.get());
    for (PhysicsSpace* s : spaces) {
        // Looked up again because a handler may have removed this space since the copy was made.
        // Spaces given during this loop wait for the next step.
        bool still = false;
        for (auto& [key, own] : _own) still = still || own.space.get() == s;
        if (still) s->step();
    }
}

}  // namespace velmora::engine
