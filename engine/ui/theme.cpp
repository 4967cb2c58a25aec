/*
 * Stores look items in five separate maps, one per kind of value, and builds the default theme
 * that fills them. Setters and getters join control type and item name through the same key
 * function, so a value is found again only under the exact pair it was stored with. A getter
 * reports a missing item instead of trying another type or theme; that search is left to the
 * caller. Setters only write to the map, so nothing here tells a control to redraw or lay itself
 * out again.
 */
#include "engine/ui/theme.hpp"

#include "engine/ui/flat_box_style.hpp"

namespace velmora::engine {

// Joins the pair with a slash, so "UiButton" and "hover" give "UiButton/hover". Keep slashes out
// of both parts: "a/b" with "c" would give the same key as "a" with "b/c".
std::string Theme::key(std::string_view type, std::string_view name) {
    std::string k(type);
    k += '/';
    k += name;
    return k;
}

// Setting an existing pair replaces its value. The same pair may exist in several maps at once
// without clashing, since each kind of value has its own.
void Theme::set_color(std::string_view type, std::string_view name, const Color& c) { _colors[key(type, name)] = c; }
void Theme::set_constant(std::string_view type, std::string_view name, int v) { _constants[key(type, name)] = v; }
void Theme::set_font_size(std::string_view type, std::string_view name, int s) { _font_sizes[key(type, name)] = s; }
void Theme::set_font(std::string_view type, std::string_view name, std::string path) {
    _fonts[key(type, name)] = std::move(path);
}
void Theme::set_style(std::string_view type, std::string_view name, std::shared_ptr<const BoxStyle> style) {
    _styles[key(type, name)] = std::move(style);
}

namespace {
// Returns a copy of the stored value, so the result stays valid if the entry is later replaced. An
// empty optional keeps a missing item distinct from a stored zero, such as an "outline_width" of
// 0.
template <class Map>
auto lookup(const Map& map, const std::string& k) -> std::optional<typename Map::mapped_type> {
    auto it = map.find(k);
    if (it == map.end()) return std::nullopt;
    return it->second;
}
}  // namespace

std::optional<Color> Theme::color(std::string_view type, std::string_view name) const {
    return lookup(_colors, key(type, name));
}
std::optional<int> Theme::constant(std::string_view type, std::string_view name) const {
    return lookup(_constants, key(type, name));
}
std::optional<int> Theme::font_size(std::string_view type, std::string_view name) const {
    return lookup(_font_sizes, key(type, name));
}
std::optional<std::string> Theme::font(std::string_view type, std::string_view name) const {
    return lookup(_fonts, key(type, name));
}
// Does without lookup, which would wrap the pointer in an optional; here a null pointer alone
// means absent. The returned pointer shares ownership, so a style being drawn outlives its
// replacement in the map.
std::shared_ptr<const BoxStyle> Theme::style(std::string_view type, std::string_view name) const {
    auto it = _styles.find(key(type, name));
    return it == _styles.end() ? nullptr : it->second;
}

namespace {

std::shared_ptr<FlatBoxStyle> flat(Color bg, Color border, double width, double radius, double margin) {
    return std::make_shared<FlatBoxStyle>(bg, border, width, radius, margin);
}

std::shared_ptr<Theme> build_default() {
    auto t = std::make_shared<Theme>();
    const Color text(0.88, 0.88, 0.88);
    const Color dark(0.15, 0.15, 0.17, 0.95);
    const Color edge(0.35, 0.35, 0.4);
    // Shared by every control type: looked up under "" when the type has no entry.
    t->set_font_size("", "text_size", 16);
    t->set_color("", "text_color", text);
    t->set_color("", "outline_color", Color(0, 0, 0, 1));
    t->set_constant("", "outline_width", 0);
    t->set_constant("", "gap", 4);
    t->set_constant("", "line_gap", 2);

    // The four state styles share the same border width, radius and margin and differ only in
    // background, so a button's content stays put when its state changes.
    t->set_style("UiButton", "normal", flat(Color(0.25, 0.25, 0.3), edge, 1, 3, 6));
    t->set_style("UiButton", "hover", flat(Color(0.32, 0.32, 0.38), edge, 1, 3, 6));
    t->set_style("UiButton", "pressed", flat(Color(0.18, 0.18, 0.22), edge, 1, 3, 6));
    t->set_style("UiButton", "disabled", flat(Color(0.22, 0.22, 0.24, 0.6), edge, 1, 3, 6));
    // The background is fully transparent because the button draws this style last, over its icon
    // and text; an opaque one would hide them.
    t->set_style("UiButton", "focus_ring", flat(Color(0, 0, 0, 0), Color(0.9, 0.8, 0.4), 1, 3, 6));
    t->set_color("UiButton", "text_disabled_color", Color(0.6, 0.6, 0.6, 0.6));
    t->set_constant("UiButton", "icon_gap", 4);

    t->set_style("UiPanel", "box", flat(dark, edge, 1, 4, 6));
    t->set_style("UiOverlayPanel", "box", flat(dark, edge, 1, 4, 6));
    t->set_style("UiTooltip", "box", flat(Color(0.08, 0.08, 0.1, 0.95), edge, 1, 3, 5));
    // The type's own entry takes the place of the shared size of 16.
    t->set_font_size("UiTooltip", "text_size", 14);

    t->set_style("UiTextField", "normal", flat(Color(0.1, 0.1, 0.12), edge, 1, 3, 5));
    t->set_style("UiTextField", "focus_ring", flat(Color(0, 0, 0, 0), Color(0.9, 0.8, 0.4), 1, 3, 5));
    t->set_color("UiTextField", "placeholder_color", Color(0.6, 0.6, 0.6, 0.7));
    t->set_color("UiTextField", "selection_color", Color(0.3, 0.45, 0.8, 0.6));
    t->set_color("UiTextField", "caret_color", text);
    t->set_style("UiTextArea", "normal", flat(Color(0.1, 0.1, 0.12), edge, 1, 3, 5));
    t->set_style("UiTextArea", "focus_ring", flat(Color(0, 0, 0, 0), Color(0.9, 0.8, 0.4), 1, 3, 5));
    t->set_color("UiTextArea", "selection_color", Color(0.3, 0.45, 0.8, 0.6));
    t->set_color("UiTextArea", "placeholder_color", Color(0.6, 0.6, 0.6, 0.7));
    t->set_color("UiTextArea", "caret_color", text);

    t->set_style("UiProgressBar", "track", flat(Color(0.1, 0.1, 0.12), edge, 1, 3, 0));
    // Shares the track's radius of 3 but has no border.
    t->set_style("UiProgressBar", "filled", flat(Color(0.3, 0.6, 0.3), Color(0, 0, 0, 0), 0, 3, 0));

    t->set_color("UiRichTextView", "text_color", text);
    t->set_color("UiRichTextView", "link_color", Color(0.45, 0.7, 1.0));
    t->set_color("UiScrollBox", "bar_color", Color(0.6, 0.6, 0.65, 0.6));
    t->set_constant("UiScrollBox", "bar_width", 6);
    t->set_constant("UiGrid", "column_gap", 4);
    t->set_constant("UiGrid", "row_gap", 4);
    return t;
}

}  // namespace

const std::shared_ptr<Theme>& Theme::default_theme() {
    // Built on the first call and kept until the program ends. Each caller gets the same object,
    // and it is not const, so a change made through this pointer reaches every user of the default
    // theme.
    static const std::shared_ptr<Theme> theme = build_default();
    return theme;
}

}  // namespace velmora::engine
