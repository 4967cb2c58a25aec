#include "engine/render/recording_canvas.hpp"

#include "engine/render/font_library.hpp"

namespace velmora::engine {

Rect RecordingCanvas::map(const Rect& r) const {
    Vec2 a = _transform.apply(r.position), b = _transform.apply(r.end());
    return Rect(a, Vec2()).expanded_to(b);
}

void RecordingCanvas::fill_rect(const Rect& rect, const Color& color) {
    _calls.push_back({Kind::Rect, map(rect), color * _modulate, {}, {}, {}, 0});
}

void RecordingCanvas::draw_texture(const std::shared_ptr<const Texture>& texture, const Rect& dest, const Rect&,
                                   const Color& tint, bool, bool) {
    _calls.push_back({Kind::Texture, map(dest), tint * _modulate, {}, texture ? texture->name() : "", {}, 0});
}

void RecordingCanvas::draw_triangles(std::span<const Vertex> vertices, const std::shared_ptr<const Texture>& texture) {
    Rect bounds;
    Color color;
    if (!vertices.empty()) {
        bounds = Rect(_transform.apply(vertices[0].position), Vec2());
        color = vertices[0].color * _modulate;
    }
    for (const auto& v : vertices) bounds = bounds.expanded_to(_transform.apply(v.position));
    _calls.push_back({Kind::Triangles, bounds, color, {}, texture ? texture->name() : "", {}, vertices.size()});
}

void RecordingCanvas::draw_text(std::string_view text, Vec2 top_left, const TextStyle& style) {
    Vec2 size = FontLibrary::shared().measure(style.font, style.size, text);
    Call c{Kind::Text, map(Rect(top_left, size)), style.color * _modulate, std::string(text), {}, style, 0};
    _calls.push_back(std::move(c));
}

void RecordingCanvas::push_clip(const Rect&) { ++_clip_depth; }
void RecordingCanvas::pop_clip() {
    if (_clip_depth > 0) --_clip_depth;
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

}  // namespace velmora::engine
