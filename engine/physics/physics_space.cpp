/*
 * Keeps the pieces of registered collision objects in a grid, answers point, ray, shape and motion
 * queries from it, and tells areas what enters and leaves them. The grid carries indices into
 * _refs, which lead back to an object and a piece number. Objects marked as dirty wait in _dirty;
 * queries flush them first, while step refreshes all objects, so both see current placements.
 * Queries share _scratch, so each one overwrites the candidates of the one before. The space holds
 * plain pointers and does not own the objects.
 */
#include "engine/physics/physics_space.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/collision_object.hpp"
#include "engine/physics/sensor_area.hpp"

namespace velmora::engine {

namespace {

// Shared by all spaces and starting at 1, so an object that is added again gets a number not used
// before. Areas recognise what they hold by it.
uint64_t next_serial() {
    static uint64_t serial = 0;  // main thread only
    return ++serial;
}

Rect pieces_bounds(const std::vector<ConvexPiece>& pieces) {
    if (pieces.empty()) return {};
    Rect box = pieces[0].bounds();
    for (const ConvexPiece& p : pieces) box = box.merged(p.bounds());
    return box;
}

Rect shifted(const Rect& r, Vec2 by) { return {r.position + by, r.size}; }

// The gap between two boxes: never more than the gap between what they hold, so a pair
// whose boxes stand apart needs no exact test.
double box_gap(const Rect& a, const Rect& b) {
    // On each axis an overlap leaves 0. Boxes spanning x 0 to 2 and 5 to 7, with overlapping y,
    // are 3 apart.
    const double dx = std::max({a.position.x - b.end().x, b.position.x - a.end().x, 0.0});
    const double dy = std::max({a.position.y - b.end().y, b.position.y - a.end().y, 0.0});
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

PhysicsSpace::PhysicsSpace(double cell_size) : _grid(cell_size) {}

// Objects may outlive the space, so each is cut loose here; otherwise its _space would point at
// freed memory. No exit signals are sent.
PhysicsSpace::~PhysicsSpace() {
    for (CollisionObject* o : _objects) {
        o->_space = nullptr;
        o->_proxies.clear();
        o->_dirty_listed = false;
        if (o->is_area()) static_cast<SensorArea*>(o)->_held.clear();
    }
}

// --- membership ---------------------------------------------------------------------

void PhysicsSpace::add(CollisionObject& o) {
    if (o._space == this) return;
    // The old space must let go first, since its remove still needs the old slot and proxies.
    if (o._space) o._space->remove(o);
    o._space = this;
    o._slot = _objects.size();
    o._serial = next_serial();
    _objects.push_back(&o);
    o._pieces_dirty = true;
    o.refresh_placement();
}

void PhysicsSpace::remove(CollisionObject& o) {
    if (o._space != this) return;
    unfile(o);
    forget_in_areas(o);
    if (o.is_area()) static_cast<SensorArea*>(&o)->_held.clear();
    if (o._dirty_listed) {
        // flush follows the raw pointers in _dirty, so an entry left behind could be used after
        // the object is gone.
        std::erase(_dirty, &o);
        o._dirty_listed = false;
    }
    const size_t slot = o._slot;
    // The last object fills the hole: taking A out of A, B, C leaves C, B, with C in slot 0. The
    // order of _objects therefore means nothing, which is why step sorts the areas by serial.
    _objects[slot] = _objects.back();
    _objects[slot]->_slot = slot;
    _objects.pop_back();
    o._space = nullptr;
}

bool PhysicsSpace::contains(const CollisionObject& o) const { return o._space == this; }

void PhysicsSpace::file(CollisionObject& o) {
    for (uint32_t i = 0; i < o._pieces.size(); ++i) {
        uint32_t ref;
        if (!_free_refs.empty()) {
            ref = _free_refs.back();
            _free_refs.pop_back();
            _refs[ref] = {&o, i};
        } else {
            ref = static_cast<uint32_t>(_refs.size());
            _refs.push_back({&o, i});
        }
        o._proxies.push_back({_grid.insert(o._pieces[i].bounds(), ref), ref});
    }
}

void PhysicsSpace::unfile(CollisionObject& o) {
    for (const auto& p : o._proxies) {
        _grid.remove(p.grid_id);
        // A blank entry gives lookups a null object until file hands the number out again.
        _refs[p.ref] = {nullptr, 0};
        _free_refs.push_back(p.ref);
    }
    o._proxies.clear();
}

void PhysicsSpace::refile(CollisionObject& o) {
    // With an equal count, proxy i still stands for piece i, so moving its box is enough. Another
    // count needs new entries.
    if (o._proxies.size() == o._pieces.size()) {
        for (size_t i = 0; i < o._pieces.size(); ++i) _grid.update(o._proxies[i].grid_id, o._pieces[i].bounds());
        return;
    }
    unfile(o);
    file(o);
}

void PhysicsSpace::mark_dirty(CollisionObject& o) {
    if (o._space != this || o._dirty_listed) return;
    o._dirty_listed = true;
    _dirty.push_back(&o);
}

void PhysicsSpace::flush() {
    // refresh_placement never marks anything dirty, so the list cannot grow under us.
    for (CollisionObject* o : _dirty) {
        o->_dirty_listed = false;
        o->refresh_placement();
    }
    _dirty.clear();
}

// --- stepping -----------------------------------------------------------------------

void PhysicsSpace::step() {
    ++_steps;
    for (CollisionObject* o : _dirty) o->_dirty_listed = false;
    _dirty.clear();
    for (CollisionObject* o : _objects) o->refresh_placement();

    // Signals wait until the areas are updated, because handlers may add, remove or destroy
    // objects while the loops here run over _objects. The node references let emit skip a pair
    // when either side is gone by then.
    struct Event {
        NodeRef<SensorArea> area;
        NodeRef<CollisionObject> other;
        bool entered;
    };
    std::vector<Event> exits, entries;
    std::vector<std::pair<uint64_t, CollisionObject*>> now;
    std::vector<SensorArea*> areas;
    for (CollisionObject* o : _objects)
        if (o->is_area() && static_cast<SensorArea*>(o)->is_monitoring()) areas.push_back(static_cast<SensorArea*>(o));
    std::sort(areas.begin(), areas.end(), [](auto* a, auto* b) { return a->_serial < b->_serial; });
    for (SensorArea* area : areas) {
        update_area(*area, now);
        // Both lists are sorted by serial: one merge walk finds the differences.
        std::vector<SensorArea::Held> held;
        held.reserve(now.size());
        size_t i = 0, j = 0;
        const auto& before = area->_held;
        // Example: before holds serials 2 and 5, now holds 5 and 7. The 2 has no partner and
        // exits, 5 stays, 7 enters; held ends as 5, 7, already sorted for the next step.
        while (i < before.size() || j < now.size()) {
            if (j == now.size() || (i < before.size() && before[i].serial < now[j].first)) {
                if (before[i].object.alive()) exits.push_back({area, before[i].object, false});
                ++i;
            } else if (i == before.size() || now[j].first < before[i].serial) {
                entries.push_back({area, now[j].second, true});
                held.push_back({now[j].first, now[j].second});
                ++j;
            } else {
                held.push_back({now[j].first, now[j].second});
                ++i;
                ++j;
            }
        }
        area->_held = std::move(held);
    }
    auto emit = [](const Event& e) {
        SensorArea* area = e.area.get();
        CollisionObject* other = e.other.get();
        if (!area || !other) return;
        if (other->is_area()) {
            auto* a = static_cast<SensorArea*>(other);
            (e.entered ? area->area_entered : area->area_exited).emit(a);
        } else {
            (e.entered ? area->body_entered : area->body_exited).emit(other);
        }
    };
    for (const Event& e : exits) emit(e);
    for (const Event& e : entries) emit(e);
}

// Leaves now sorted by serial, as the merge in step requires. Without pieces or with a zero mask
// it stays empty, so step treats everything held before as gone.
void PhysicsSpace::update_area(SensorArea& area, std::vector<std::pair<uint64_t, CollisionObject*>>& now) {
    now.clear();
    if (area._pieces.empty() || area.collision_mask() == 0) return;
    // A new stamp voids the marks of the previous area without visiting the objects. When the
    // counter wraps to 0, old marks could match again, so they are reset and counting restarts at
    // 1.
    if (++_stamp == 0) {
        for (CollisionObject* o : _objects) o->_query_stamp = 0;
        _stamp = 1;
    }
    // Marking the area itself as seen keeps it from detecting itself.
    area._query_stamp = _stamp;
    _grid.query(area._bounds, [&](uint64_t payload) {
        const Candidate c = _refs[payload];
        CollisionObject* o = c.object;
        if (!o || o->_query_stamp == _stamp) return;
        // Only the area's mask against the other's layer counts, not the reverse: mask 6 sees
        // layer 4 but not layer 1.
        if ((o->collision_layer() & area.collision_mask()) == 0) return;
        if (o->is_area() && !static_cast<SensorArea*>(o)->is_monitorable()) return;
        const ConvexPiece& theirs = o->_pieces[c.piece];
        for (const ConvexPiece& mine : area._pieces) {
            if (!mine.bounds().intersects(theirs.bounds())) continue;
            if (ConvexPiece::separation(mine, theirs).distance < 0.0) {
                // Marked only on a real overlap, so that after a miss the object's other pieces
                // still get their turn, while a second overlapping piece cannot list it twice. A
                // distance of exactly 0 does not count as overlap.
                o->_query_stamp = _stamp;
                now.emplace_back(o->_serial, o);
                return;
            }
        }
    });
    std::sort(now.begin(), now.end());
}

// Reports the exits at once instead of at the next step. The entries are erased first and the
// signals sent afterwards, since handlers may change _objects.
void PhysicsSpace::forget_in_areas(CollisionObject& o) {
    struct Event {
        NodeRef<SensorArea> area;
    };
    std::vector<Event> events;
    for (CollisionObject* a : _objects) {
        if (!a->is_area() || a == &o) continue;
        auto* area = static_cast<SensorArea*>(a);
        auto it = std::find_if(area->_held.begin(), area->_held.end(),
                               [&](const SensorArea::Held& h) { return h.serial == o._serial; });
        if (it == area->_held.end()) continue;
        area->_held.erase(it);
        events.push_back({area});
    }
    // Only a whole object (one leaving the tree, not one being destroyed) is announced.
    if (!o.is_inside_tree()) return;
    NodeRef<CollisionObject> self(&o);
    for (const Event& e : events) {
        SensorArea* area = e.area.get();
        if (!area || !self.alive()) continue;
        if (o.is_area())
            area->area_exited.emit(static_cast<SensorArea*>(&o));
        else
            area->body_exited.emit(&o);
    }
}

// --- queries ------------------------------------------------------------------------

bool PhysicsSpace::accepts(const CollisionObject& o, const QueryFilter& f) const {
    if ((o.collision_layer() & f.mask) == 0) return false;
    if (o.is_area() ? !f.areas : !f.bodies) return false;
    return !f.excludes(&o);
}

// A coarse pass by boxes with one entry per piece, so an object can turn up several times. Callers
// must flush beforehand and do the exact test themselves.
void PhysicsSpace::candidates(const Rect& box, const QueryFilter& filter, std::vector<Candidate>& out) {
    out.clear();
    _grid.query(box, [&](uint64_t payload) {
        const Candidate c = _refs[payload];
        if (c.object && accepts(*c.object, filter)) out.push_back(c);
    });
}

std::vector<PhysicsSpace::ShapeHit> PhysicsSpace::intersect_point(Vec2 point, const QueryFilter& filter,
                                                                  size_t max_results) {
    std::vector<ShapeHit> hits;
    if (!point.is_finite() || max_results == 0) return hits;
    max_results = std::min(max_results, MAX_RESULTS);
    flush();
    candidates({point, {}}, filter, _scratch);
    for (const Candidate& c : _scratch) {
        if (!c.object->_pieces[c.piece].contains_point(point)) continue;
        const int shape = c.object->piece_shape(c.piece);
        // Several pieces can belong to one shape, such as the triangles of a concave polygon;
        // object and shape together make one hit.
        const bool seen = std::any_of(hits.begin(), hits.end(),
                                      [&](const ShapeHit& h) { return h.object == c.object && h.shape == shape; });
        if (!seen) hits.push_back({c.object, shape});
        if (hits.size() >= max_results) break;
    }
    return hits;
}

std::optional<PhysicsSpace::RayHit> PhysicsSpace::intersect_ray(Vec2 from, Vec2 to, const QueryFilter& filter) {
    if (!from.is_finite() || !to.is_finite()) return std::nullopt;
    flush();
    candidates(Rect{from, {}}.expanded_to(to), filter, _scratch);
    std::optional<RayHit> best;
    for (const Candidate& c : _scratch) {
        auto hit = c.object->_pieces[c.piece].ray_cast(from, to);
        // Candidates are not sorted by distance, so all are tried and the smallest fraction wins;
        // on a tie the first stays. From (0,0) to (100,0), a fraction of 0.25 puts the hit at
        // (25,0).
        if (!hit || (best && hit->fraction >= best->fraction)) continue;
        best = RayHit{c.object, c.object->piece_shape(c.piece), from + (to - from) * hit->fraction, hit->normal,
                      hit->fraction};
    }
    return best;
}

std::vector<PhysicsSpace::ShapeHit> PhysicsSpace::intersect_shape(const PhysicsShape& shape, const Transform& where,
                                                                  const QueryFilter& filter, size_t max_results) {
    std::vector<ShapeHit> hits;
    if (max_results == 0) return hits;
    max_results = std::min(max_results, MAX_RESULTS);
    const std::vector<ConvexPiece> mine = shape.pieces(where);
    if (mine.empty()) return hits;
    flush();
    candidates(pieces_bounds(mine), filter, _scratch);
    for (const Candidate& c : _scratch) {
        const int s = c.object->piece_shape(c.piece);
        const bool seen = std::any_of(hits.begin(), hits.end(),
                                      [&](const ShapeHit& h) { return h.object == c.object && h.shape == s; });
        if (seen) continue;
        const ConvexPiece& theirs = c.object->_pieces[c.piece];
        for (const ConvexPiece& p : mine) {
            if (!p.bounds().intersects(theirs.bounds())) continue;
            if (ConvexPiece::separation(p, theirs).distance < 0.0) {
                hits.push_back({c.object, s});
                break;
            }
        }
        if (hits.size() >= max_results) break;
    }
    return hits;
}

// --- motion -------------------------------------------------------------------------

PhysicsSpace::Sweep PhysicsSpace::sweep(const std::vector<ConvexPiece>& pieces, Vec2 motion,
                                        const QueryFilter& filter_in, double margin) {
    Sweep result;
    if (pieces.empty() || !motion.is_finite()) return result;
    const double length = motion.length();
    if (length > MAX_MOTION) motion = motion * (MAX_MOTION / length);
    if (!std::isfinite(margin) || margin < 0.0) margin = 0.0;
    QueryFilter filter = filter_in;
    // Areas do not block motion, whatever the caller's filter says.
    filter.areas = false;
    flush();
    const Rect start = pieces_bounds(pieces);
    candidates(start.merged(shifted(start, motion)).grown(margin), filter, _scratch);
    if (_scratch.empty()) return result;

    // Distances at the start: what is already that close only counts when it gets closer.
    std::vector<double> start_distance(_scratch.size() * pieces.size());
    for (size_t c = 0; c < _scratch.size(); ++c) {
        const ConvexPiece& theirs = _scratch[c].object->_pieces[_scratch[c].piece];
        for (size_t k = 0; k < pieces.size(); ++k) {
            // Beyond the margin the cheap box gap can stand in for the exact distance, because
            // touch_at compares it only with distances below the margin: with margin 0.1 and gap
            // 3, the outcome is the same.
            const double gap = box_gap(pieces[k].bounds(), theirs.bounds());
            start_distance[c * pieces.size() + k] =
                gap > margin ? gap : ConvexPiece::separation(pieces[k], theirs).distance;
        }
    }
    struct Touch {
        size_t candidate;
        ConvexPiece::Separation sep;
    };
    struct Pair {
        uint32_t candidate;
        uint32_t piece;
    };
    // The closest contact at fraction t among `pairs` that counts as a touch.
    auto touch_at = [&](double t, const std::vector<Pair>& pairs) -> std::optional<Touch> {
        std::optional<Touch> best;
        const Vec2 offset = motion * t;
        for (const Pair& pr : pairs) {
            const ConvexPiece& theirs = _scratch[pr.candidate].object->_pieces[_scratch[pr.candidate].piece];
            const ConvexPiece& mine = pieces[pr.piece];
            if (!shifted(mine.bounds(), offset).grown(margin + 1e-6).intersects(theirs.bounds())) continue;
            const auto sep = ConvexPiece::separation(mine, offset, theirs);
            const double d0 = start_distance[pr.candidate * pieces.size() + pr.piece];
            // Being close is not enough, the distance must also have shrunk since the start. A
            // piece 0.5 deep in a wall may move out to 0.3 deep, but reaching 0.7 is a touch.
            // Sliding along a surface at constant distance passes too.
            if (sep.distance < margin && sep.distance < d0 - 1e-7 && (!best || sep.distance < best->sep.distance)) {
                best = Touch{pr.candidate, sep};
            }
        }
        return best;
    };
    std::vector<Pair> all;
    all.reserve(_scratch.size() * pieces.size());
    for (uint32_t c = 0; c < _scratch.size(); ++c)
        for (uint32_t k = 0; k < pieces.size(); ++k) all.push_back({c, k});

    double step = std::numeric_limits<double>::infinity();
    for (const ConvexPiece& p : pieces) step = std::min(step, p.inner_extent() * 0.5);
    step = std::max(step, 0.25);
    const double moved = motion.length();
    // The stride is half the thinnest piece, but at least 0.25, to keep pieces from jumping over
    // thin obstacles. An inner extent of 8 gives a stride of 4, so a motion of 30 takes ceil(7.5)
    // = 8 samples; zero motion still takes one.
    const int samples = std::clamp(static_cast<int>(std::ceil(moved / step)), 1, 4096);
    for (int s = 1; s <= samples; ++s) {
        const double t = static_cast<double>(s) / samples;
        auto touch = touch_at(t, all);
        if (!touch) continue;
        double lo = static_cast<double>(s - 1) / samples, hi = t;
        // Only what the last stretch can reach takes part in the refinement.
        std::vector<Pair> near;
        // A pair whose boxes are further apart at lo than the stretch plus the margin cannot touch
        // before hi.
        const double reach = moved * (hi - lo) + margin + 1e-6;
        for (const Pair& pr : all) {
            const ConvexPiece& theirs = _scratch[pr.candidate].object->_pieces[_scratch[pr.candidate].piece];
            if (box_gap(shifted(pieces[pr.piece].bounds(), motion * lo), theirs.bounds()) <= reach) near.push_back(pr);
        }
        // lo stays free of touches and hi stays on one, with touch describing the contact at hi.
        // Fourteen halvings cut a stretch of 3.75 to about 0.0002.
        for (int i = 0; i < 14; ++i) {
            const double mid = (lo + hi) * 0.5;
            if (auto m = touch_at(mid, near)) {
                hi = mid;
                touch = m;
            } else {
                lo = mid;
            }
        }
        const Candidate& c = _scratch[touch->candidate];
        // safe is the last fraction found free, while normal and point come from slightly further
        // on, where the contact exists.
        result.safe = lo;
        result.hit = true;
        result.object = c.object;
        result.shape = c.object->piece_shape(c.piece);
        result.normal = touch->sep.normal;
        result.point = touch->sep.point;
        return result;
    }
    return result;
}

PhysicsSpace::Overlap PhysicsSpace::deepest_overlap(const std::vector<ConvexPiece>& pieces,
                                                    const QueryFilter& filter_in) {
    Overlap result;
    if (pieces.empty()) return result;
    QueryFilter filter = filter_in;
    filter.areas = false;
    flush();
    candidates(pieces_bounds(pieces), filter, _scratch);
    for (const Candidate& c : _scratch) {
        const ConvexPiece& theirs = c.object->_pieces[c.piece];
        for (const ConvexPiece& p : pieces) {
            if (!p.bounds().intersects(theirs.bounds())) continue;
            const auto sep = ConvexPiece::separation(p, theirs);
            // Keeps the single deepest pair of pieces and does not add depths up: distances of -2
            // and -5 give depth 5 with the normal of the second.
            if (-sep.distance > result.depth) {
                result.depth = -sep.distance;
                result.normal = sep.normal;
                result.object = c.object;
            }
        }
    }
    return result;
}

}  // namespace velmora::engine
