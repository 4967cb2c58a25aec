/*
 * Keeps an object's shapes placed in world coordinates and its entry in the space up to date.
 * Changes to shapes or placement mark the object dirty in its space; refresh_placement later
 * rebuilds the pieces and refiles them if something really differs. Shape indices count own shapes
 * first, then ShapeNode children, and shape_node and rebuild_pieces must count alike for a
 * reported index to lead back to its node.
 */
#include "engine/physics/collision_object.hpp"

#include "engine/physics/physics_space.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/shape_node.hpp"

namespace velmora::engine {

namespace {

bool same_transform(const Transform& a, const Transform& b) { return a.x == b.x && a.y == b.y && a.origin == b.origin; }

uint32_t with_bit(uint32_t bits, int index, bool on) {
    // Shifting a 32-bit value by a negative amount or by 32 and more is undefined, so such an
    // index leaves the bits as they are.
    if (index < 0 || index > 31) return bits;
    const uint32_t b = 1u << index;
    return on ? (bits | b) : (bits & ~b);
}

}  // namespace

CollisionObject::CollisionObject(Kind kind, std::string name) : WorldNode(std::move(name)), _kind(kind) {}

CollisionObject::~CollisionObject() {
    if (_space) _space->remove(*this);
}

void CollisionObject::set_collision_layer_bit(int i, bool on) { _layer = with_bit(_layer, i, on); }
void CollisionObject::set_collision_mask_bit(int i, bool on) { _mask = with_bit(_mask, i, on); }
bool CollisionObject::collision_layer_bit(int i) const { return i >= 0 && i <= 31 && (_layer >> i) & 1u; }
bool CollisionObject::collision_mask_bit(int i) const { return i >= 0 && i <= 31 && (_mask >> i) & 1u; }

// Adding an own shape raises the index of each ShapeNode child by one, so indices of child shapes
// held from before no longer match.
int CollisionObject::add_shape(PhysicsShape shape, const Transform& local) {
    _own_shapes.push_back({std::move(shape), local});
    shapes_changed();
    return static_cast<int>(_own_shapes.size()) - 1;
}

void CollisionObject::clear_shapes() {
    _own_shapes.clear();
    shapes_changed();
}

ShapeNode* CollisionObject::shape_node(int shape_index) const {
    int index = own_shape_count();
    if (shape_index < index) return nullptr;
    // Children of other types take no index: with two own shapes, the first ShapeNode child is
    // index 2 wherever it stands among its siblings.
    for (int i = 0; i < child_count(); ++i) {
        auto* s = dynamic_cast<ShapeNode*>(child(i));
        if (!s) continue;
        if (index == shape_index) return s;
        ++index;
    }
    return nullptr;
}

void CollisionObject::shapes_changed() {
    _pieces_dirty = true;
    if (_space) _space->mark_dirty(*this);
}

void CollisionObject::on_placement_changed() {
    // The pieces need no dirty flag here, because refresh_placement notices a move by comparing
    // transforms.
    if (_space) _space->mark_dirty(*this);
}

void CollisionObject::on_enter_tree() {
    _pieces_dirty = true;
    if (PhysicsWorld* world = PhysicsWorld::of(*this)) world->space_for(*this).add(*this);
}

void CollisionObject::on_exit_tree() {
    if (_space) _space->remove(*this);
}

bool CollisionObject::refresh_placement() {
    const Transform global = global_transform();
    if (!_pieces_dirty && same_transform(global, _placed_transform)) return false;
    rebuild_pieces(global);
    // Refiling follows the rebuild so that the space works from the new pieces and bounds.
    if (_space) _space->refile(*this);
    return true;
}

void CollisionObject::rebuild_pieces(const Transform& global) {
    _placed_transform = global;
    _pieces_dirty = false;
    _pieces.clear();
    _piece_shape.clear();
    int index = 0;
    auto take = [&](const PhysicsShape& shape, const Transform& t) {
        // One shape may yield several pieces, and all of them carry the same shape index.
        for (ConvexPiece& p : shape.pieces(t)) {
            _pieces.push_back(std::move(p));
            _piece_shape.push_back(index);
        }
        ++index;
    };
    for (const OwnShape& s : _own_shapes) take(s.shape, global * s.local);
    for (int i = 0; i < child_count(); ++i) {
        auto* s = dynamic_cast<ShapeNode*>(child(i));
        if (!s) continue;
        if (s->is_disabled() || !s->is_inside_tree()) {
            // A skipped child still uses up its index, so disabling one shape does not renumber
            // those after it.
            ++index;
            continue;
        }
        take(s->shape(), global * s->local_transform());
    }
    // With no pieces the bounds shrink to a box without size at the object's origin.
    _bounds = _pieces.empty() ? Rect{global.origin, {}} : _pieces[0].bounds();
    for (const ConvexPiece& p : _pieces) _bounds = _bounds.merged(p.bounds());
}

}  // namespace velmora::engine
