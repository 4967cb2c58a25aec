#pragma once
// One physics world of a zone: the collision objects registered in it, a uniform-grid
// broad phase over their placed pieces, the point, ray and shape queries, the swept
// motion that character bodies use, and the area overlap events. Two spaces never see
// each other, whatever their coordinates: the dedicated server gives each hosted zone its
// own (all zones sit at overlapping coordinates there), a client has one. Owned by the
// PhysicsWorld of the tree (or by a test); objects register themselves when they enter
// the tree. Main thread.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/math/rect.hpp"
#include "engine/math/transform.hpp"
#include "engine/physics/convex_piece.hpp"
#include "engine/physics/physics_shape.hpp"
#include "engine/physics/query_filter.hpp"
#include "engine/physics/uniform_grid.hpp"

namespace velmora::engine {

class CollisionObject;
class SensorArea;

class PhysicsSpace {
public:
    struct ShapeHit {
        CollisionObject* object = nullptr;  // valid until the tree changes
        int shape = -1;
    };
    struct RayHit {
        CollisionObject* object = nullptr;
        int shape = -1;
        Vec2 position;
        Vec2 normal;  // zero when the ray starts inside
        double fraction = 0.0;
    };
    // What a swept motion met: `safe` is the fraction of the motion that can be made
    // without touching anything (1 when nothing is in the way).
    struct Sweep {
        double safe = 1.0;
        bool hit = false;
        CollisionObject* object = nullptr;
        int shape = -1;
        Vec2 normal;
        Vec2 point;
    };
    // The deepest overlap of a set of pieces with the space: how far to push, and where.
    struct Overlap {
        double depth = 0.0;
        Vec2 normal;
        CollisionObject* object = nullptr;
    };

    // Queries stop collecting past this many results.
    static constexpr size_t MAX_RESULTS = 1024;
    // Motions longer than this are cut short: nothing in a zone moves that far in a step.
    static constexpr double MAX_MOTION = 16384.0;

    explicit PhysicsSpace(double cell_size = UniformGrid::DEFAULT_CELL_SIZE);
    ~PhysicsSpace();
    PhysicsSpace(const PhysicsSpace&) = delete;
    PhysicsSpace& operator=(const PhysicsSpace&) = delete;

    // --- membership ------------------------------------------------------------------
    // An object is in at most one space; adding it here takes it out of its previous one.
    void add(CollisionObject& object);
    void remove(CollisionObject& object);
    bool contains(const CollisionObject& object) const;
    size_t object_count() const { return _objects.size(); }
    const std::vector<CollisionObject*>& objects() const { return _objects; }

    // --- stepping --------------------------------------------------------------------
    // One fixed step: every object's placement catches up with its transform (ancestors
    // included), then the areas compare what they overlap with the last step and emit
    // their exits, then their entries.
    void step();
    uint64_t steps() const { return _steps; }

    // --- queries (every query first catches up with objects that moved) --------------
    std::vector<ShapeHit> intersect_point(Vec2 point, const QueryFilter& filter = {}, size_t max_results = 32);
    // The first thing the segment from -> to meets.
    std::optional<RayHit> intersect_ray(Vec2 from, Vec2 to, const QueryFilter& filter = {});
    // Objects the shape, placed by `where`, overlaps; max_results = 1 stops at the first.
    std::vector<ShapeHit> intersect_shape(const PhysicsShape& shape, const Transform& where,
                                          const QueryFilter& filter = {}, size_t max_results = 32);
    bool overlaps_any(const PhysicsShape& shape, const Transform& where, const QueryFilter& filter = {}) {
        return !intersect_shape(shape, where, filter, 1).empty();
    }

    // --- motion (character bodies and projectiles) -----------------------------------
    // Sweeps `pieces` along `motion` against the solid bodies the filter accepts (areas
    // never stop a motion). Contacts closer than `margin` count; pieces already that close
    // only count when the motion brings them closer still, so a body resting on a wall can
    // slide along it. Samples are never farther apart than the thinnest piece, so nothing
    // jumps through a thin wall.
    Sweep sweep(const std::vector<ConvexPiece>& pieces, Vec2 motion, const QueryFilter& filter, double margin);
    // The deepest overlap of `pieces` with solid bodies; depth 0 when there is none.
    Overlap deepest_overlap(const std::vector<ConvexPiece>& pieces, const QueryFilter& filter);

    // Called by objects whose transform or shapes changed: refreshed before the next
    // query or step.
    void mark_dirty(CollisionObject& object);

private:
    friend class CollisionObject;

    struct Candidate {
        CollisionObject* object;
        uint32_t piece;
    };

    void file(CollisionObject& object);
    // The object's pieces changed: its broad-phase boxes follow.
    void refile(CollisionObject& object);
    void unfile(CollisionObject& object);
    void flush();
    bool accepts(const CollisionObject& o, const QueryFilter& filter) const;
    void candidates(const Rect& box, const QueryFilter& filter, std::vector<Candidate>& out);
    void update_area(SensorArea& area, std::vector<std::pair<uint64_t, CollisionObject*>>& now);
    void forget_in_areas(CollisionObject& object);

    UniformGrid _grid;
    // Grid payloads index this table: which object and piece a broad-phase box stands for.
    std::vector<Candidate> _refs;
    std::vector<uint32_t> _free_refs;
    std::vector<CollisionObject*> _objects;
    std::vector<CollisionObject*> _dirty;
    std::vector<Candidate> _scratch;
    uint64_t _steps = 0;
    uint32_t _stamp = 0;
    bool _in_step = false;
};

}  // namespace velmora::engine
