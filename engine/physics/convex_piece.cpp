/*
 * Answers the geometric questions of the narrow phase for convex cores grown by a radius: how far
 * apart two pieces are, whether a point lies inside, and where a ray enters. The tests work on the
 * bare cores and bring the radius in afterwards, which lets discs, capsules and polygons share one
 * path. separation first looks for a separating axis; if there is none it reports the shallowest
 * way out, otherwise it measures the closest pair of features. Ray casts keep the smallest
 * fraction found over the rounded corners and shifted edges.
 */
#include "engine/physics/convex_piece.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::engine {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

Vec2 perpendicular(Vec2 v) { return {-v.y, v.x}; }

// std::hypot guards against overflow we cannot meet here (coordinates are clamped far
// below) and costs several times a square root: these run in the innermost loops.
double fast_length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
// A zero vector stays zero instead of becoming NaN; separation relies on this to notice that it
// has no direction yet.
Vec2 fast_normalized(Vec2 v) {
    const double l = fast_length(v);
    return l > 0.0 ? Vec2{v.x / l, v.y / l} : Vec2{};
}

// Closest point of segment a-b to p.
Vec2 closest_on_segment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const double len2 = ab.length_squared();
    // A segment with practically no length is treated as its first point, which avoids dividing by
    // almost zero.
    if (len2 <= 1e-18) return a;
    const double t = std::clamp((p - a).dot(ab) / len2, 0.0, 1.0);
    return a + ab * t;
}

// The separating axes that decide whether two convex cores overlap: the edge normals,
// and for a segment its direction as well (two collinear segments need it).
void add_axes(const std::vector<Vec2>& pts, std::vector<Vec2>& axes) {
    const size_t n = pts.size();
    if (n < 2) return;
    // Two points form a single edge; wrapping around would visit the same one again backwards.
    const size_t edges = n == 2 ? 1 : n;
    for (size_t i = 0; i < edges; ++i) {
        const Vec2 e = pts[(i + 1) % n] - pts[i];
        if (e.length_squared() <= 1e-18) continue;
        axes.push_back(fast_normalized(perpendicular(e)));
        if (n == 2) axes.push_back(fast_normalized(e));
    }
}

// Gives the interval that the shifted core covers along the axis. The offset is added here so that
// a sweep can test many positions without rebuilding the piece.
void project(const std::vector<Vec2>& pts, Vec2 offset, Vec2 axis, double& lo, double& hi) {
    lo = INF;
    hi = -INF;
    for (const Vec2& p : pts) {
        const double d = (p + offset).dot(axis);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
}

// Smallest distance from p to the edges (or the single point) of a core, with the closest
// point.
double distance_to_core(Vec2 p, const std::vector<Vec2>& pts, Vec2 offset, Vec2& closest) {
    const size_t n = pts.size();
    if (n == 1) {
        closest = pts[0] + offset;
        return fast_length(p - closest);
    }
    // For a polygon this measures to the outline even when p is inside, so callers must settle
    // containment or overlap first.
    const size_t edges = n == 2 ? 1 : n;
    double best = INF;
    for (size_t i = 0; i < edges; ++i) {
        const Vec2 c = closest_on_segment(p, pts[i] + offset, pts[(i + 1) % n] + offset);
        const double d = p.distance_squared_to(c);
        if (d < best) {
            best = d;
            closest = c;
        }
    }
    return std::sqrt(best);
}

// For a convex outline, a point inside lies on the same side of all edges. Accepting either sign
// makes the winding irrelevant, and a zero cross product lets points on the border count as
// inside.
bool inside_polygon(Vec2 p, const std::vector<Vec2>& pts) {
    const size_t n = pts.size();
    if (n < 3) return false;
    bool pos = false, neg = false;
    for (size_t i = 0; i < n; ++i) {
        const double c = (pts[(i + 1) % n] - pts[i]).cross(p - pts[i]);
        if (c > 0) pos = true;
        if (c < 0) neg = true;
        if (pos && neg) return false;
    }
    return true;
}

// Where the segment from + t*d (t in 0..1) crosses segment q0-q1, entering against
// `facing` (the side the ray must come from; zero = either side).
void ray_segment(Vec2 from, Vec2 d, Vec2 q0, Vec2 q1, double& best_t, Vec2& best_n) {
    const Vec2 s = q1 - q0;
    const double denom = d.cross(s);
    // Parallel segments have no single crossing, so they are skipped; this also covers a ray or an
    // edge without length.
    if (std::abs(denom) <= 1e-18) return;
    const Vec2 w = q0 - from;
    const double t = w.cross(s) / denom;
    const double u = w.cross(d) / denom;
    if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0 || t >= best_t) return;
    Vec2 n = perpendicular(s).normalized();
    // The normal is turned against the ray, so the order of the edge's end points does not matter.
    if (n.dot(d) > 0) n = -n;
    best_t = t;
    best_n = n;
}

void ray_circle(Vec2 from, Vec2 d, Vec2 c, double r, double& best_t, Vec2& best_n) {
    const Vec2 f = from - c;
    const double a = d.length_squared();
    if (a <= 1e-18) return;
    const double b = 2.0 * f.dot(d);
    // Solves |f + d*t| = r for t. From (0, 0) along (10, 0) to a circle at (5, 0) with radius 1: a
    // = 100, b = -100, cc = 24, disc = 400.
    const double cc = f.length_squared() - r * r;
    const double disc = b * b - 4.0 * a * cc;
    if (disc < 0.0) return;
    // The smaller root is the entry point, 0.4 in that example. The far root is not needed because
    // ray_cast deals with starts inside the piece beforehand.
    const double t = (-b - std::sqrt(disc)) / (2.0 * a);
    if (t < 0.0 || t > 1.0 || t >= best_t) return;
    best_t = t;
    best_n = (from + d * t - c).normalized();
}

}  // namespace

ConvexPiece::ConvexPiece(std::vector<Vec2> points, double radius)
    : _points(std::move(points)), _radius(std::isfinite(radius) && radius > 0.0 ? radius : 0.0) {
    // One bad point empties the whole piece, since dropping just that point would silently change
    // the shape.
    for (const Vec2& p : _points) {
        if (!p.is_finite()) {
            _points.clear();
            break;
        }
    }
    if (_points.empty()) return;
    // The box starts at the first point, so the world origin is not drawn into it.
    Rect box{_points[0], {}};
    for (const Vec2& p : _points) box = box.expanded_to(p);
    _bounds = box.grown(_radius);
}

Vec2 ConvexPiece::centre() const {
    Vec2 sum;
    for (const Vec2& p : _points) sum += p;
    return _points.empty() ? sum : sum / static_cast<double>(_points.size());
}

// Takes the distance from the centre to the nearest edge line and adds the radius. A point or
// segment core has no thickness of its own, which leaves the radius alone.
double ConvexPiece::inner_extent() const {
    if (_points.size() < 3) return _radius;
    const Vec2 c = centre();
    double best = INF;
    const size_t n = _points.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2 a = _points[i], b = _points[(i + 1) % n];
        const Vec2 e = b - a;
        const double len = e.length();
        if (len <= 1e-12) continue;
        best = std::min(best, std::abs(e.cross(c - a)) / len);
    }
    return (std::isfinite(best) ? best : 0.0) + _radius;
}

bool ConvexPiece::contains_point(Vec2 p) const {
    if (_points.empty()) return false;
    if (inside_polygon(p, _points)) return true;
    Vec2 closest;
    return distance_to_core(p, _points, {}, closest) <= _radius;
}

ConvexPiece::Separation ConvexPiece::separation(const ConvexPiece& a, Vec2 offset_a, const ConvexPiece& b) {
    // An infinite distance makes an empty piece lose any comparison for the nearest or deepest
    // contact.
    if (a._points.empty() || b._points.empty()) return {INF, {}, {}};
    const double rounding = a._radius + b._radius;

    // Do the cores overlap? (SAT over both sets of axes.)
    thread_local std::vector<Vec2> axes;
    axes.clear();
    add_axes(a._points, axes);
    add_axes(b._points, axes);
    // Two single points provide no axes; they go straight to the distance part, even when they
    // coincide.
    bool overlap = !axes.empty();
    double best_pen = INF;
    Vec2 best_axis;
    for (const Vec2& axis : axes) {
        double alo, ahi, blo, bhi;
        project(a._points, offset_a, axis, alo, ahi);
        project(b._points, {}, axis, blo, bhi);
        // If a covers 9..11 and b covers 0..10, push_pos is 1 and push_neg is 11, so the way out
        // is 1 along +axis.
        const double push_pos = bhi - alo;  // moving a along +axis by this separates
        const double push_neg = ahi - blo;  // moving a along -axis by this separates
        if (push_pos < 0.0 || push_neg < 0.0) {
            overlap = false;
            break;
        }
        if (push_pos < best_pen) {
            best_pen = push_pos;
            best_axis = axis;
        }
        if (push_neg < best_pen) {
            best_pen = push_neg;
            best_axis = -axis;
        }
    }
    if (overlap) {
        // The point of a that reaches deepest into b.
        Vec2 deepest = a._points[0] + offset_a;
        for (const Vec2& p : a._points)
            if ((p + offset_a).dot(best_axis) < deepest.dot(best_axis)) deepest = p + offset_a;
        // The radii deepen the overlap: a core depth of 1 with two radii of 0.5 gives distance -2.
        return {-best_pen - rounding, best_axis, deepest - best_axis * a._radius};
    }

    // Disjoint cores: the closest pair of features.
    double best = INF;
    Vec2 from_a, from_b;
    // The closest pair of disjoint convex cores includes a corner of one of them, so corners are
    // tested against edges in both directions.
    for (const Vec2& p : a._points) {
        Vec2 c;
        const double d = distance_to_core(p + offset_a, b._points, {}, c);
        if (d < best) {
            best = d;
            from_a = p + offset_a;
            from_b = c;
        }
    }
    for (const Vec2& p : b._points) {
        Vec2 c;
        const double d = distance_to_core(p, a._points, offset_a, c);
        if (d < best) {
            best = d;
            from_a = c;
            from_b = p;
        }
    }
    Vec2 normal = fast_normalized(from_a - from_b);
    // Coinciding closest points give no direction, so the line between the centres is tried and
    // then a fixed one; the normal is never left zero.
    if (normal == Vec2{}) normal = fast_normalized(a.centre() + offset_a - b.centre());
    if (normal == Vec2{}) normal = {0.0, -1.0};
    return {best - rounding, normal, from_b + normal * b._radius};
}

std::optional<ConvexPiece::RayHit> ConvexPiece::ray_cast(Vec2 from, Vec2 to) const {
    if (_points.empty() || !from.is_finite() || !to.is_finite()) return std::nullopt;
    // Settling inside starts first means that the crossings searched for below are entries.
    if (contains_point(from)) return RayHit{0.0, {}};
    const Vec2 d = to - from;
    double best_t = INF;
    Vec2 best_n;
    const size_t n = _points.size();
    if (_radius > 0.0) {
        // The discs at the corners close the gaps between the shifted edges.
        for (const Vec2& p : _points) ray_circle(from, d, p, _radius, best_t, best_n);
    }
    if (n >= 2) {
        const Vec2 c = centre();
        const size_t edges = n == 2 ? 1 : n;
        for (size_t i = 0; i < edges; ++i) {
            const Vec2 q0 = _points[i], q1 = _points[(i + 1) % n];
            if (_radius <= 0.0) {
                ray_segment(from, d, q0, q1, best_t, best_n);
                continue;
            }
            Vec2 side = perpendicular(q1 - q0).normalized();
            // A capsule has a flat side on both sides of its core, whereas a polygon edge needs
            // just the one facing away from the centre.
            if (n == 2) {
                ray_segment(from, d, q0 + side * _radius, q1 + side * _radius, best_t, best_n);
                ray_segment(from, d, q0 - side * _radius, q1 - side * _radius, best_t, best_n);
            } else {
                if (side.dot(c - q0) > 0) side = -side;
                ray_segment(from, d, q0 + side * _radius, q1 + side * _radius, best_t, best_n);
            }
        }
    }
    if (!std::isfinite(best_t)) return std::nullopt;
    return RayHit{best_t, best_n};
}

}  // namespace velmora::engine
