/*
 * Turns each drawing call into a Call entry holding mapped bounds, modulated colour, current
 * target and clip depth. The drawing methods go through map() and record(), then fill in the
 * fields special to their kind; the queries at the end filter that list.
 */
#include "engine/render/recording_canvas.hpp"

#include "engine/render/font_library.hpp"

namespace velmora::engine {

Rect RecordingCanvas::map(const Rect& r) const {
    // The box of all four corners, so rotated or mirrored drawing still gives its true bounds.
    Rect box(_transform.apply(r.position), Vec2());
    // For example, a 10 x 4 rectangle at the origin turned a quarter gives corners (0,0), (0,10),
    // (-4,0) and (-4,10), hence a 4 x 10 box at (-4,0).
    box = box.expanded_to(_transform.apply(r.position + Vec2(r.size.x, 0)));
    box = box.expanded_to(_transform.apply(r.position + Vec2(0, r.size.y)));
    return box.expanded_to(_transform.apply(r.end()));
}

// The returned reference lasts only until the next record(), which may reallocate the list, so
// callers fill it in at once.
RecordingCanvas::Call& RecordingCanvas::record(Kind kind, const Rect& rect, const Color& color) {
    Call c{};
    c.kind = kind;
    c.rect = rect;
    c.color = color;
    c.target = _targets.empty() ? std::string() : _targets.back();
    c.clip_depth = _clip_depth;
    _calls.push_back(std::move(c));
    return _calls.back();
}

void RecordingCanvas::fill_rect(const Rect& rect, const Color& color) {
    record(Kind::Rect, map(rect), color * _modulate);
}

void RecordingCanvas::draw_texture(const std::shared_ptr<const Texture>& texture, const Rect& dest, const Rect& source,
                                   const Color& tint, bool flip_h, bool flip_v) {
    Call& c = record(Kind::Texture, map(dest), tint * _modulate);
    c.texture = texture ? texture->name() : "";
    c.source = source;
    c.flip_h = flip_h;
    c.flip_v = flip_v;
}

void RecordingCanvas::draw_triangles(std::span<const Vertex> vertices, const std::shared_ptr<const Texture>& texture) {
    Rect bounds;
    Color color;
    // The box must start on a real vertex: grown from a default Rect, it would wrongly take in the
    // origin. Only the first vertex's colour is kept, and an empty span is still recorded, with a
    // count of 0.
    if (!vertices.empty()) {
        bounds = Rect(_transform.apply(vertices[0].position), Vec2());
        color = vertices[0].color * _modulate;
    }
    for (const auto& v : vertices) bounds = bounds.expanded_to(_transform.apply(v.position));
    Call& c = record(Kind::Triangles, bounds, color);
    c.texture = texture ? texture->name() : "";
    c.vertex_count = vertices.size();
}

void RecordingCanvas::draw_text(std::string_view text, Vec2 top_left, const TextStyle& style) {
    Vec2 size = FontLibrary::shared().measure(style.font, style.size, text);
    Call& c = record(Kind::Text, map(Rect(top_left, size)), style.color * _modulate);
    c.text = std::string(text);
    c.style = style;
}

void RecordingCanvas::push_clip(const Rect&) { ++_clip_depth; }
void RecordingCanvas::pop_clip() {
    if (_clip_depth > 0) --_clip_depth;
}

bool RecordingCanvas::begin_offscreen(const std::shared_ptr<const Texture>& target, const Color&) {
    ++_offscreen_depth;
    // A null target gets a placeholder name, since an empty one means the view itself. With "a"
    // then "b" begun, calls carry "b", and "a" again after one end_offscreen().
    _targets.push_back(target ? target->name() : "<cible>");
    return true;
}

void RecordingCanvas::end_offscreen() {
    if (_offscreen_depth > 0) --_offscreen_depth;
    if (!_targets.empty()) _targets.pop_back();
}

std::vector<std::string> RecordingCanvas::texts() const {
    std::vector<std::string> out;
    for (const auto& c : _calls)
        if (c.kind == Kind::Text) out.push_back(c.text);
    return out;
}

bool RecordingCanvas::drew_text_containing(std::string_view needle) const {
    for (const auto& c : _calls)
        if (c.kind == Kind::Text && c.text.find(needle) != std::string::npos) return true;
    return false;
}

// The pointers aim into the recorded list, so another drawing call or clear() invalidates them.
std::vector<const RecordingCanvas::Call*> RecordingCanvas::calls_with_texture(std::string_view name) const {
    std::vector<const Call*> out;
    for (const auto& c : _calls)
        if ((c.kind == Kind::Texture || c.kind == Kind::Triangles) && c.texture == name) out.push_back(&c);
    return out;
}

}  // namespace velmora::engine
