/*
 * Answers what the area holds from _held, the result of the last step, without testing any
 * geometry; an object freed since then is skipped because its reference yields null.
 */
#include "engine/physics/sensor_area.hpp"

namespace velmora::engine {

SensorArea::SensorArea(std::string name) : CollisionObject(Kind::Area, std::move(name)) {}

void SensorArea::set_monitoring(bool on) {
    _monitoring = on;
    // Cleared at once, so the queries below answer empty without waiting for a step.
    if (!on) _held.clear();
}

std::vector<CollisionObject*> SensorArea::overlapping_bodies() const {
    std::vector<CollisionObject*> out;
    for (const Held& h : _held)
        if (CollisionObject* o = h.object.get(); o && !o->is_area()) out.push_back(o);
    return out;
}

std::vector<SensorArea*> SensorArea::overlapping_areas() const {
    std::vector<SensorArea*> out;
    // is_area() is what makes the downcast valid.
    for (const Held& h : _held)
        if (CollisionObject* o = h.object.get(); o && o->is_area()) out.push_back(static_cast<SensorArea*>(o));
    return out;
}

bool SensorArea::overlaps(const CollisionObject& other) const {
    for (const Held& h : _held)
        if (h.object.get() == &other) return true;
    return false;
}

}  // namespace velmora::engine
