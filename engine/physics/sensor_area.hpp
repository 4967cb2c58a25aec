#pragma once
// A region that notices what enters and leaves it: bodies and other areas whose layer
// shares a bit with its mask. Overlaps are compared once per physics step; exits are
// reported before entries, each in the order the objects joined the space. An object
// that leaves the tree while inside is reported as exiting then. The game switches
// monitoring off where it measures distances itself (the dedicated server does for zone
// scenes): the area then forgets what it held, reports nothing and costs nothing.
// Areas never stop a moving body. Main thread, every peer.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/core/signal.hpp"
#include "engine/physics/collision_object.hpp"

namespace velmora::engine {

class SensorArea : public CollisionObject {
public:
    explicit SensorArea(std::string name = "SensorArea");

    // On by default. Off: the lists are cleared without events.
    void set_monitoring(bool on);
    bool is_monitoring() const { return _monitoring; }
    // Whether other areas can sense this one (on by default).
    void set_monitorable(bool on) { _monitorable = on; }
    bool is_monitorable() const { return _monitorable; }

    // What it held at the last step, in the order they joined the space.
    std::vector<CollisionObject*> overlapping_bodies() const;
    std::vector<SensorArea*> overlapping_areas() const;
    bool overlaps(const CollisionObject& other) const;

    Signal<CollisionObject*> body_entered;
    Signal<CollisionObject*> body_exited;
    Signal<SensorArea*> area_entered;
    Signal<SensorArea*> area_exited;

private:
    friend class PhysicsSpace;

    struct Held {
        uint64_t serial;
        NodeRef<CollisionObject> object;
    };

    std::vector<Held> _held;  // sorted by serial
    bool _monitoring = true;
    bool _monitorable = true;
};

}  // namespace velmora::engine
