/*
 * Builds shape values from numbers and point lists, converts them to and from scene records, and
 * places them in the world as convex pieces. The factories set a kind only once their input has
 * passed, so Kind::None doubles as the failure result that from_record tests for. Cutting an
 * outline into convex parts happens once, at construction; pieces then only transforms what is
 * stored.
 */
#include "engine/physics/physics_shape.hpp"

#include <algorithm>
#include <cmath>

namespace velmora::engine {

namespace {

bool all_finite(const std::vector<Vec2>& pts) {
    return std::all_of(pts.begin(), pts.end(), [](Vec2 p) { return p.is_finite(); });
}

// Drops points equal to their predecessor (and a last point equal to the first).
std::vector<Vec2> without_repeats(std::vector<Vec2> pts) {
    std::vector<Vec2> out;
    for (Vec2 p : pts) {
        if (out.empty() || !out.back().is_near(p, 1e-9)) out.push_back(p);
    }
    while (out.size() > 1 && out.back().is_near(out.front(), 1e-9)) out.pop_back();
    return out;
}

// Shoelace formula, with the last point wrapping to the first. The sign gives the winding, which
// triangulate relies on: the square (0,0), (2,0), (2,2), (0,2) sums 0 + 4 + 4 + 0 and yields 4,
// and the reverse order yields -4.
double signed_area(const std::vector<Vec2>& pts) {
    double a = 0.0;
    for (size_t i = 0, n = pts.size(); i < n; ++i) a += pts[i].cross(pts[(i + 1) % n]);
    return a * 0.5;
}

bool is_convex(const std::vector<Vec2>& pts) {
    const size_t n = pts.size();
    if (n < 3) return true;
    int sign = 0;
    for (size_t i = 0; i < n; ++i) {
        const double c = (pts[(i + 1) % n] - pts[i]).cross(pts[(i + 2) % n] - pts[(i + 1) % n]);
        // A corner this close to straight has no say in the turning direction, so a row of
        // collinear points passes as convex.
        if (std::abs(c) <= 1e-12) continue;
        const int s = c > 0 ? 1 : -1;
        if (sign == 0)
            sign = s;
        else if (s != sign)
            return false;
    }
    return true;
}

// Monotone chain: after sorting by x, then y, the first loop builds one side of the hull and the
// second walks back along the other. Popping on a cross product of zero also drops points in the
// middle of an edge, so (0,0), (1,0), (2,0) shrinks to its two ends.
std::vector<Vec2> convex_hull(std::vector<Vec2> pts) {
    std::sort(pts.begin(), pts.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (pts.size() < 3) return pts;
    std::vector<Vec2> hull(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && (hull[k - 1] - hull[k - 2]).cross(pts[i] - hull[k - 2]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // t keeps the finished side out of reach of the pops: the walk back removes only points it
    // added itself. It ends on the starting point, hence the k - 1 below.
    for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && (hull[k - 1] - hull[k - 2]).cross(pts[i - 1] - hull[k - 2]) <= 0) --k;
        hull[k++] = pts[i - 1];
    }
    hull.resize(k - 1);
    return hull;
}

// Works for either winding. A point on an edge gives a zero, which is neither sign, so the border
// counts as inside and triangulate rejects an ear that another corner merely touches.
bool point_in_triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    const double d1 = (b - a).cross(p - a), d2 = (c - b).cross(p - b), d3 = (a - c).cross(p - c);
    const bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// Ear clipping of a simple polygon; empty when the outline crosses itself.
std::vector<std::vector<Vec2>> triangulate(std::vector<Vec2> pts) {
    std::vector<std::vector<Vec2>> tris;
    // The ear test takes a positive turn for a convex corner, which holds only for a positive
    // area.
    if (signed_area(pts) < 0) std::reverse(pts.begin(), pts.end());
    std::vector<size_t> idx(pts.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    size_t guard = 0;
    while (idx.size() > 3 && guard < idx.size() * idx.size() + 16) {
        ++guard;
        bool clipped = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            const size_t ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i], ic = idx[(i + 1) % idx.size()];
            const Vec2 a = pts[ia], b = pts[ib], c = pts[ic];
            const double turn = (b - a).cross(c - b);
            if (turn <= 1e-12) continue;  // reflex or flat corner: not an ear
            // A remaining corner inside the candidate means the cut would cover ground outside the
            // outline.
            bool empty = true;
            for (size_t j : idx) {
                if (j == ia || j == ib || j == ic) continue;
                if (point_in_triangle(pts[j], a, b, c)) {
                    empty = false;
                    break;
                }
            }
            if (!empty) continue;
            tris.push_back({a, b, c});
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        if (!clipped) {
            // Only flat corners left (collinear runs) or a crossing outline.
            bool flat = true;
            for (size_t i = 0; i < idx.size() && flat; ++i) {
                const Vec2 a = pts[idx[(i + idx.size() - 1) % idx.size()]], b = pts[idx[i]],
                           c = pts[idx[(i + 1) % idx.size()]];
                if (std::abs((b - a).cross(c - b)) > 1e-12) flat = false;
            }
            if (flat) return tris;
            // Dropping the ears already cut hands polygon an empty result, its cue to fall back on
            // the hull.
            return {};
        }
    }
    if (idx.size() == 3) {
        std::vector<Vec2> t{pts[idx[0]], pts[idx[1]], pts[idx[2]]};
        if (std::abs(signed_area(t)) > 1e-12) tris.push_back(std::move(t));
    }
    return tris;
}

// A piece has a single radius, so uneven scale takes the larger axis: radius 8 under scale (2, 1)
// becomes 16.
double radius_scale(const Transform& t) { return std::max(t.x.length(), t.y.length()); }

std::vector<Vec2> placed(const std::vector<Vec2>& pts, const Transform& t) {
    std::vector<Vec2> out;
    out.reserve(pts.size());
    for (Vec2 p : pts) out.push_back(t.apply(p));
    return out;
}

}  // namespace

namespace {

Variant point_record(Vec2 p) { return Variant::array({p.x, p.y}); }

// When the number is not finite, out has already been written, so callers may use it only on
// success.
bool read_number(const Variant& record, const char* key, double& out) {
    auto it = record.find(key);
    if (it == record.end() || !it->is_number()) return false;
    out = it->get<double>();
    return std::isfinite(out);
}

// Accepts both [3, 4] and {"x": 3, "y": 4}, although to_record writes only the array form.
bool read_point(const Variant& v, Vec2& out) {
    if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number()) {
        out = {v[0].get<double>(), v[1].get<double>()};
    } else if (v.is_object() && v.contains("x") && v.contains("y") && v["x"].is_number() && v["y"].is_number()) {
        out = {v["x"].get<double>(), v["y"].get<double>()};
    } else {
        return false;
    }
    return out.is_finite();
}

}  // namespace

// Writes the source points and never the computed parts, so a polygon is cut afresh on loading.
// Values appear as the factories adjusted them: capsule(10, 5) is saved with height 20.
Variant PhysicsShape::to_record() const {
    Variant r = Variant::object();
    auto points = [&] {
        Variant list = Variant::array();
        for (Vec2 p : _points) list.push_back(point_record(p));
        return list;
    };
    switch (_kind) {
        case Kind::None: return nullptr;
        // clang-format off
        case Kind::Circle: r["kind"] = "circle"; r["radius"] = _radius; break;
        case Kind::Rectangle: r["kind"] = "rectangle"; r["size"] = point_record(_size); break;
        case Kind::Capsule: r["kind"] = "capsule"; r["radius"] = _radius; r["height"] = _height; break;
        case Kind::ConvexPolygon: r["kind"] = "convex_polygon"; r["points"] = points(); break;
        case Kind::Polygon: r["kind"] = "polygon"; r["points"] = points(); break;
        case Kind::Segments: r["kind"] = "segments"; r["points"] = points(); break;
            // clang-format on
    }
    return r;
}

// A null record is a valid empty shape, not an error. The branches leave shape empty when a number
// is missing or a factory refuses it, and the is_empty test at the end turns those cases into one
// error.
std::optional<PhysicsShape> PhysicsShape::from_record(const Variant& record, std::string& error) {
    if (record.is_null()) return PhysicsShape{};
    if (!record.is_object() || !record.contains("kind") || !record["kind"].is_string()) {
        error = "forme invalide : un objet avec \"kind\" est attendu";
        return std::nullopt;
    }
    const std::string kind = record["kind"].get<std::string>();
    PhysicsShape shape;
    double radius = 0, height = 0;
    Vec2 size;
    if (kind == "circle") {
        if (read_number(record, "radius", radius)) shape = circle(radius);
    } else if (kind == "capsule") {
        if (read_number(record, "radius", radius) && read_number(record, "height", height))
            shape = capsule(radius, height);
    } else if (kind == "rectangle") {
        if (record.contains("size") && read_point(record["size"], size)) shape = rectangle(size);
    } else if (kind == "convex_polygon" || kind == "polygon" || kind == "segments") {
        const auto it = record.find("points");
        if (it == record.end() || !it->is_array() || it->size() > MAX_POINTS) {
            error = "forme \"" + kind + "\" : liste \"points\" manquante ou trop longue";
            return std::nullopt;
        }
        std::vector<Vec2> pts;
        pts.reserve(it->size());
        for (const Variant& v : *it) {
            Vec2 p;
            if (!read_point(v, p)) {
                error = "forme \"" + kind + "\" : point invalide";
                return std::nullopt;
            }
            pts.push_back(p);
        }
        shape = kind == "segments"  ? segments(std::move(pts))
                : kind == "polygon" ? polygon(std::move(pts))
                                    : convex_polygon(std::move(pts));
    } else {
        error = "forme inconnue : \"" + kind + "\"";
        return std::nullopt;
    }
    // Also catches lists that amount to nothing: a single point under "segments" is dropped as the
    // odd one out, which leaves an empty shape.
    if (shape.is_empty()) {
        error = "forme \"" + kind + "\" : dimensions manquantes ou invalides";
        return std::nullopt;
    }
    return shape;
}

PhysicsShape PhysicsShape::circle(double radius) {
    PhysicsShape s;
    if (!std::isfinite(radius) || radius <= 0.0) return s;
    s._kind = Kind::Circle;
    s._radius = radius;
    return s;
}

PhysicsShape PhysicsShape::rectangle(Vec2 size) {
    PhysicsShape s;
    if (!size.is_finite() || size.x <= 0.0 || size.y <= 0.0) return s;
    s._kind = Kind::Rectangle;
    s._size = size;
    const Vec2 h = size * 0.5;
    s._parts.push_back({{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}});
    return s;
}

PhysicsShape PhysicsShape::capsule(double radius, double height) {
    PhysicsShape s;
    if (!std::isfinite(radius) || !std::isfinite(height) || radius <= 0.0) return s;
    s._kind = Kind::Capsule;
    s._radius = radius;
    // The height includes both round ends, so it cannot be less than two radii; shorter, zero and
    // negative values are raised.
    s._height = std::max(height, radius * 2.0);
    return s;
}

PhysicsShape PhysicsShape::convex_polygon(std::vector<Vec2> points) {
    PhysicsShape s;
    if (points.size() > MAX_POINTS || !all_finite(points)) return s;
    points = without_repeats(std::move(points));
    if (points.empty()) return s;
    s._kind = Kind::ConvexPolygon;
    // The part must be built before points is moved into _points, or it would come from an emptied
    // list. One or two distinct points are kept as they are.
    s._parts.push_back(is_convex(points) ? points : convex_hull(points));
    s._points = std::move(points);
    return s;
}

PhysicsShape PhysicsShape::polygon(std::vector<Vec2> points) {
    PhysicsShape s;
    if (points.size() > MAX_POINTS || !all_finite(points)) return s;
    points = without_repeats(std::move(points));
    if (points.empty()) return s;
    s._kind = Kind::Polygon;
    if (points.size() <= 3 || is_convex(points)) {
        s._parts.push_back(points);
    } else {
        s._parts = triangulate(points);
        // A crossing outline has no inside to speak of: its hull is the closest solid.
        if (s._parts.empty()) s._parts.push_back(convex_hull(points));
    }
    s._points = std::move(points);
    return s;
}

PhysicsShape PhysicsShape::segments(std::vector<Vec2> points) {
    PhysicsShape s;
    if (points.size() > MAX_POINTS || !all_finite(points)) return s;
    // Repeats stay, unlike in the polygon kinds, because points pair up by position: removing one
    // b from a, b, b, c would lose the segment b-c.
    if (points.size() % 2 == 1) points.pop_back();
    if (points.empty()) return s;
    s._kind = Kind::Segments;
    s._points = std::move(points);
    return s;
}

PhysicsShape PhysicsShape::polyline(const std::vector<Vec2>& points, bool closed) {
    std::vector<Vec2> pairs;
    if (points.size() < 2 || points.size() > MAX_POINTS) return {};
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        pairs.push_back(points[i]);
        pairs.push_back(points[i + 1]);
    }
    // Two points are already joined, so closing them would lay the same segment twice. Closing a,
    // b, c yields a, b, b, c, c, a.
    if (closed && points.size() > 2) {
        pairs.push_back(points.back());
        pairs.push_back(points.front());
    }
    return segments(std::move(pairs));
}

std::vector<ConvexPiece> PhysicsShape::pieces(const Transform& t) const {
    std::vector<ConvexPiece> out;
    switch (_kind) {
        case Kind::None: break;
        case Kind::Circle: out.emplace_back(std::vector<Vec2>{t.origin}, _radius * radius_scale(t)); break;
        case Kind::Capsule: {
            // Half the core line without the round ends: radius 10 and height 30 put its points at
            // -5 and 5, and the ends reach -15 and 15. At height 20 no line is left and the
            // capsule is placed as a circle.
            const double half = _height * 0.5 - _radius;
            if (half <= 1e-9) {
                out.emplace_back(std::vector<Vec2>{t.origin}, _radius * radius_scale(t));
            } else {
                out.emplace_back(std::vector<Vec2>{t.apply({0, -half}), t.apply({0, half})}, _radius * radius_scale(t));
            }
            break;
        }
        case Kind::Rectangle:
        case Kind::ConvexPolygon:
        case Kind::Polygon:
            for (const auto& part : _parts) out.emplace_back(placed(part, t), 0.0);
            break;
        case Kind::Segments:
            for (size_t i = 0; i + 1 < _points.size(); i += 2) {
                out.emplace_back(std::vector<Vec2>{t.apply(_points[i]), t.apply(_points[i + 1])}, 0.0);
            }
            break;
    }
    // Erasing shifts later pieces down, so an index into the result need not match one into
    // _parts.
    std::erase_if(out, [](const ConvexPiece& p) { return p.empty(); });
    return out;
}

Rect PhysicsShape::bounds(const Transform& t) const {
    const auto ps = pieces(t);
    // With nothing to enclose, the box has no size but still sits at the origin of the transform.
    if (ps.empty()) return {t.origin, {}};
    Rect box = ps[0].bounds();
    for (const auto& p : ps) box = box.merged(p.bounds());
    return box;
}

}  // namespace velmora::engine
