/*
 * Works out control rectangles lazily and answers theme, focus and translation questions for them.
 * Layout setters change a field and call queue_layout, which marks the control heading the
 * subtree; the next query of a position or size passes through ensure_layout to layout_top. From
 * there place_by_anchors turns anchors and offsets into a rectangle, set_rect_internal stores and
 * announces it, and arrange_children carries on downwards. Theme and translation look-ups climb
 * the other way through parent_control until a control answers. A floating control heads its own
 * layout, yet still inherits theme and translation settings from its parent.
 */
#include "engine/ui/ui_control.hpp"

#include <algorithm>
#include <map>

#include "engine/core/node_tree.hpp"
#include "engine/i18n/translation_service.hpp"
#include "engine/scene/draw_layer.hpp"
#include "engine/ui/ui_event_router.hpp"

namespace velmora::engine {

namespace {
Vec2 g_view_size{1280, 720};
}

// Values set on one control alone, allocated at the first override. The transparent std::less<>
// lets the look-ups search with a string_view without building a std::string.
struct UiControl::Overrides {
    std::map<std::string, Color, std::less<>> colors;
    std::map<std::string, int, std::less<>> constants;
    std::map<std::string, int, std::less<>> font_sizes;
    std::map<std::string, std::string, std::less<>> fonts;
    std::map<std::string, std::shared_ptr<const BoxStyle>, std::less<>> styles;
};

UiControl::UiControl(std::string name) : VisualNode(std::move(name)) {
    // A hidden child gives its room back to its container.
    visibility_changed.connect([this] {
        // The parent is told separately because a floating child heads its own layout, so its own
        // queue_layout would not reach the parent's.
        if (UiControl* p = parent_control()) p->queue_layout();
        queue_layout();
    });
}

// Defined here because the unique_ptr needs the complete Overrides type, which the header only
// declares.
UiControl::~UiControl() = default;

void UiControl::set_view_size(Vec2 size) {
    if (!size.is_finite() || size.x < 0 || size.y < 0) return;
    g_view_size = size;
}

Vec2 UiControl::view_size() { return g_view_size; }

// --- tree ----------------------------------------------------------------------------

UiControl* UiControl::parent_control() const {
    for (Node* p = get_parent(); p; p = p->get_parent()) {
        // The control test must come before the VisualNode test: a control is a VisualNode too and
        // would otherwise end the climb with null.
        if (auto* c = dynamic_cast<UiControl*>(p)) return c;
        // Another kind of drawn node (a world node, a draw layer) starts a new placement.
        if (dynamic_cast<VisualNode*>(p) || dynamic_cast<DrawLayer*>(p)) return nullptr;
    }
    return nullptr;
}

UiControl* UiControl::layout_root() const {
    const UiControl* c = this;
    // The test includes the starting control, so a floating control is its own root even when it
    // has a parent control.
    while (!c->_floating) {
        UiControl* p = c->parent_control();
        if (!p) break;
        c = p;
    }
    // Const queries such as size() reach the root through here and must be able to update its
    // layout flags.
    return const_cast<UiControl*>(c);
}

UiEventRouter* UiControl::router() const {
    if (!tree()) return nullptr;
    return dynamic_cast<UiEventRouter*>(tree()->first_in_group(UiEventRouter::GROUP));
}

void UiControl::on_enter_tree() {
    if (UiControl* p = parent_control()) p->queue_layout();
    queue_layout();
}

void UiControl::on_exit_tree() {
    if (UiControl* p = parent_control()) p->queue_layout();
    // Cleared without pointer_left or on_pointer_left being called, so a control put back in a
    // tree does not start out hovered.
    _hovered = false;
}

// --- placement -----------------------------------------------------------------------

void UiControl::set_anchor(Side side, double value) {
    // A NaN or infinity would spread through the anchor arithmetic to this rectangle and those of
    // its children, so the old value stays.
    if (!std::isfinite(value)) return;
    _anchors[static_cast<int>(side)] = value;
    queue_layout();
}

void UiControl::set_offset(Side side, double value) {
    if (!std::isfinite(value)) return;
    _offsets[static_cast<int>(side)] = value;
    queue_layout();
}

void UiControl::set_anchors(double l, double t, double r, double b) {
    // Each side is checked on its own: one non-finite value leaves that side as it was and the
    // other three still change.
    set_anchor(Side::Left, l);
    set_anchor(Side::Top, t);
    set_anchor(Side::Right, r);
    set_anchor(Side::Bottom, b);
}

void UiControl::set_offsets(double l, double t, double r, double b) {
    set_offset(Side::Left, l);
    set_offset(Side::Top, t);
    set_offset(Side::Right, r);
    set_offset(Side::Bottom, b);
}

void UiControl::place_at(AnchorPreset preset, double margin) {
    // Rows follow the order of AnchorPreset and columns are left, top, right, bottom; a preset
    // added or moved in the enum needs the same change here.
    static const double table[16][4] = {
        {0, 0, 0, 0},   {1, 0, 1, 0},   {0, 1, 0, 1},     {1, 1, 1, 1}, {0, .5, 0, .5}, {.5, 0, .5, 0},
        {1, .5, 1, .5}, {.5, 1, .5, 1}, {.5, .5, .5, .5}, {0, 0, 0, 1}, {0, 0, 1, 0},   {1, 0, 1, 1},
        {0, 1, 1, 1},   {.5, 0, .5, 1}, {0, .5, 1, .5},   {0, 0, 1, 1},
    };
    Vec2 min = minimum_size();
    Vec2 current = size();
    Vec2 s{std::max(min.x, current.x), std::max(min.y, current.y)};
    const double* a = table[static_cast<int>(preset)];
    // Gives one axis its two offsets. With margin 10 and extent 200, anchors 0/0 give 10 and 210,
    // anchors 1/1 give -210 and -10, and anchors .5/.5 give -100 and 100, where the margin plays
    // no part. Stretched anchors 0/1 give 10 and -10: the extent is ignored and the size follows
    // the parent.
    auto axis = [&](double lo, double hi, double extent, double& o_lo, double& o_hi) {
        if (lo == 0 && hi == 0) {
            o_lo = margin;
            o_hi = margin + extent;
        } else if (lo == 1 && hi == 1) {
            o_lo = -margin - extent;
            o_hi = -margin;
        } else if (lo == hi) {
            o_lo = -extent / 2;
            o_hi = extent / 2;
        } else {
            o_lo = lo == 0 ? margin : 0;
            o_hi = hi == 1 ? -margin : 0;
        }
    };
    _anchors[0] = a[0];
    _anchors[1] = a[1];
    _anchors[2] = a[2];
    _anchors[3] = a[3];
    axis(a[0], a[2], s.x, _offsets[0], _offsets[2]);
    axis(a[1], a[3], s.y, _offsets[1], _offsets[3]);
    queue_layout();
}

void UiControl::set_grow_horizontal(Grow g) {
    _grow_h = g;
    queue_layout();
}

void UiControl::set_grow_vertical(Grow g) {
    _grow_v = g;
    queue_layout();
}

namespace {
Vec2 parent_extent(const UiControl* c) {
    if (c->layout_root() == c) return UiControl::view_size();
    // Not null here: a control that is not its own layout root has a parent control.
    return c->parent_control()->size();
}
}  // namespace

void UiControl::set_position(Vec2 p) {
    if (!p.is_finite()) return;
    Vec2 ps = parent_extent(this);
    Vec2 s = size();
    // Solves edge = anchor * parent + offset for the offset. With anchor .5, a parent 800 wide and
    // p.x 500, the offset is 500 - 400 = 100. The right and bottom edges move along, so the size
    // is kept.
    _offsets[0] = p.x - _anchors[0] * ps.x;
    _offsets[1] = p.y - _anchors[1] * ps.y;
    _offsets[2] = p.x + s.x - _anchors[2] * ps.x;
    _offsets[3] = p.y + s.y - _anchors[3] * ps.y;
    queue_layout();
}

void UiControl::set_size(Vec2 s) {
    if (!s.is_finite()) return;
    Vec2 ps = parent_extent(this);
    Vec2 p = position();
    // Only the right and bottom offsets change. A size below the minimum is accepted here and
    // grown again by place_by_anchors.
    _offsets[2] = p.x + std::max(0.0, s.x) - _anchors[2] * ps.x;
    _offsets[3] = p.y + std::max(0.0, s.y) - _anchors[3] * ps.y;
    queue_layout();
}

Vec2 UiControl::position() const {
    ensure_layout();
    return _rect.position;
}

Vec2 UiControl::size() const {
    ensure_layout();
    return _rect.size;
}

Rect UiControl::rect() const {
    ensure_layout();
    return _rect;
}

Vec2 UiControl::global_position() const {
    ensure_layout();
    // A root's rectangle is already in view pixels, so the sum stops there. A root at (100, 50)
    // with a child at (10, 20) puts the child at (110, 70).
    if (layout_root() == this) return _rect.position;
    return parent_control()->global_position() + _rect.position;
}

Rect UiControl::global_rect() const { return Rect(global_position(), size()); }

void UiControl::set_floating(bool on) {
    if (_floating == on) return;
    // Once floating, this control's queue_layout reaches only itself, so the parent has to be told
    // that it gains or loses a child.
    if (UiControl* p = parent_control()) p->queue_layout();
    _floating = on;
    queue_layout();
}

// --- minimum size ----------------------------------------------------------------------

void UiControl::set_requested_minimum(Vec2 s) {
    if (!s.is_finite()) return;
    _requested_min = Vec2(std::max(0.0, s.x), std::max(0.0, s.y));
    queue_layout();
}

Vec2 UiControl::minimum_size() const {
    // Each axis is taken alone: a request of (100, 0) and content of (60, 24) give (100, 24).
    // Nothing is cached, so the content is measured at each call.
    Vec2 c = content_minimum_size();
    return {std::max(_requested_min.x, c.x), std::max(_requested_min.y, c.y)};
}

void UiControl::set_h_flags(int f) {
    _h_flags = f;
    queue_layout();
}

void UiControl::set_v_flags(int f) {
    _v_flags = f;
    queue_layout();
}

void UiControl::set_expand_weight(double r) {
    if (!std::isfinite(r) || r < 0) return;
    _expand_weight = r;
    queue_layout();
}

// --- mouse and focus -----------------------------------------------------------------

void UiControl::set_focus_mode(FocusMode m) {
    _focus_mode = m;
    // Other modes leave a focus already held in place.
    if (m == FocusMode::Never) drop_focus();
}

void UiControl::take_focus() {
    if (_focus_mode == FocusMode::Never) return;
    if (UiEventRouter* r = router()) r->set_focus(this);
}

void UiControl::drop_focus() {
    // Without this test, a control that lacks the focus would take it from the one that has it.
    if (!has_focus()) return;
    if (UiEventRouter* r = router()) r->set_focus(nullptr);
}

bool UiControl::has_focus() const {
    UiEventRouter* r = router();
    return r && r->focused() == this;
}

bool UiControl::contains_point(Vec2 local) const {
    Vec2 s = size();
    // The right and bottom edges are excluded, so two controls side by side do not both claim the
    // pixel where they meet.
    return local.x >= 0 && local.y >= 0 && local.x < s.x && local.y < s.y;
}

void UiControl::set_clips_children(bool on) {
    _clip = on;
    queue_redraw();
}

std::unique_ptr<UiControl> UiControl::make_tooltip(const std::string&) const { return nullptr; }

// --- theme ---------------------------------------------------------------------------

void UiControl::set_theme(std::shared_ptr<const Theme> theme) {
    _theme = std::move(theme);
    queue_layout();
}

void UiControl::override_color(const std::string& name, const Color& c) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    _overrides->colors[name] = c;
    // A colour changes no size, so a redraw is enough; the other overrides queue a layout.
    queue_redraw();
}

void UiControl::override_constant(const std::string& name, int v) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    _overrides->constants[name] = v;
    queue_layout();
}

void UiControl::override_text_size(const std::string& name, int s) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    _overrides->font_sizes[name] = s;
    queue_layout();
}

void UiControl::override_font(const std::string& name, std::string path) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    _overrides->fonts[name] = std::move(path);
    queue_layout();
}

void UiControl::override_style(const std::string& name, std::shared_ptr<const BoxStyle> style) {
    if (!_overrides) _overrides = std::make_unique<Overrides>();
    _overrides->styles[name] = std::move(style);
    queue_layout();
}

void UiControl::clear_overrides() {
    _overrides.reset();
    queue_layout();
}

// Searches the themes from this control upwards, then the default theme. Each is asked under this
// control's type first and under a fixed fallback type second, so a fallback entry in a near theme
// wins over a typed entry in a farther one. The type stays that of the asking control, whichever
// ancestor owns the theme.
template <class T>
std::optional<T> UiControl::find_item(std::string_view name,
                                      std::optional<T> (Theme::*get)(std::string_view, std::string_view) const) const {
    std::string_view type = theme_type();
    for (const UiControl* c = this; c; c = c->parent_control()) {
        if (!c->_theme) continue;
        if (auto v = ((*c->_theme).*get)(type, name)) return v;
        if (auto v = ((*c->_theme).*get)("", name)) return v;
    }
    const Theme& base = *Theme::default_theme();
    if (auto v = (base.*get)(type, name)) return v;
    return (base.*get)("", name);
}

Color UiControl::theme_color(std::string_view name) const {
    // Only this control's own overrides count; children inherit themes, not overrides.
    if (_overrides) {
        auto it = _overrides->colors.find(name);
        if (it != _overrides->colors.end()) return it->second;
    }
    return find_item<Color>(name, &Theme::color).value_or(Color(1, 1, 1, 1));
}

bool UiControl::has_theme_color(std::string_view name) const {
    if (_overrides && _overrides->colors.find(name) != _overrides->colors.end()) return true;
    // Lets a caller tell a missing colour from a real white, which theme_color also returns when
    // nothing is found.
    return find_item<Color>(name, &Theme::color).has_value();
}

int UiControl::theme_constant(std::string_view name) const {
    if (_overrides) {
        auto it = _overrides->constants.find(name);
        if (it != _overrides->constants.end()) return it->second;
    }
    return find_item<int>(name, &Theme::constant).value_or(0);
}

int UiControl::theme_font_size(std::string_view name) const {
    if (_overrides) {
        auto it = _overrides->font_sizes.find(name);
        if (it != _overrides->font_sizes.end()) return it->second;
    }
    // Uses 16 when no theme names the size, and keeps theme values within 1 to 512, so a theme's 0
    // becomes 1.
    return std::clamp(find_item<int>(name, &Theme::font_size).value_or(16), 1, 512);
}

std::string UiControl::theme_font(std::string_view name) const {
    if (_overrides) {
        auto it = _overrides->fonts.find(name);
        if (it != _overrides->fonts.end()) return it->second;
    }
    return find_item<std::string>(name, &Theme::font).value_or(std::string());
}

std::shared_ptr<const BoxStyle> UiControl::theme_style(std::string_view name) const {
    if (_overrides) {
        auto it = _overrides->styles.find(name);
        // An override holding null is returned as it is and so hides the style of any theme.
        if (it != _overrides->styles.end()) return it->second;
    }
    std::string_view type = theme_type();
    for (const UiControl* c = this; c; c = c->parent_control()) {
        if (!c->_theme) continue;
        // A null pointer means "not found" here, where find_item uses an empty optional. The
        // result can still be null after the default theme, so callers must check it.
        if (auto s = c->_theme->style(type, name)) return s;
    }
    return Theme::default_theme()->style(type, name);
}

// --- translation ---------------------------------------------------------------------

void UiControl::set_auto_translate(AutoTranslate mode) {
    _auto_translate = mode;
    queue_layout();
}

bool UiControl::can_auto_translate() const {
    // The nearest setting wins, this control's own included: On under an ancestor set to Off still
    // translates.
    for (const UiControl* c = this; c; c = c->parent_control()) {
        if (c->_auto_translate == AutoTranslate::On) return true;
        if (c->_auto_translate == AutoTranslate::Off) return false;
    }
    return true;
}

std::string UiControl::tr(std::string_view source) const {
    if (source.empty() || !can_auto_translate()) return std::string(source);
    // An empty entry (a table cut short or badly written) would blank the control: the
    // French source reads better than nothing.
    const std::string* found = TranslationService::shared().find(source);
    return found && !found->empty() ? *found : std::string(source);
}

std::optional<std::string> UiControl::control_text(TextRole role) const {
    // An empty tooltip counts as no text at all. Controls with other texts answer for their roles
    // in their own override.
    if (role == TextRole::Tooltip && !_tooltip.empty()) return _tooltip;
    return std::nullopt;
}

void UiControl::set_control_text(TextRole role, std::string text) {
    if (role == TextRole::Tooltip) _tooltip = std::move(text);
}

// --- layout --------------------------------------------------------------------------

void UiControl::queue_layout() {
    UiControl* root = layout_root();
    root->_layout_dirty = true;
    // layout_top clears _layout_dirty when it ends, so a change made during a pass would be lost
    // without asking for another one.
    if (root->_in_layout) root->_relayout_pass = true;
    queue_redraw();
}

void UiControl::request_relayout_pass() {
    UiControl* root = layout_root();
    if (root->_in_layout)
        root->_relayout_pass = true;
    else
        root->_layout_dirty = true;
}

void UiControl::ensure_layout() const {
    UiControl* root = layout_root();
    // A query made during layout gets the rectangles as they stand so far instead of starting a
    // nested layout.
    if (root->_in_layout) return;
    // Another language gives other text widths.
    uint64_t revision = TranslationService::shared().revision();
    // Each layout root remembers the revision it was laid out with, so it notices a new language
    // at its next query without being told.
    if (root->_tr_revision != revision) {
        root->_tr_revision = revision;
        root->_layout_dirty = true;
    }
    if (root->_layout_dirty) root->layout_top();
}

// Runs even when nothing is marked stale. A new view size marks nothing, so this call is a way to
// apply it at once.
void UiControl::update_layout() { layout_root()->layout_top(); }

void UiControl::layout_top() {
    if (_in_layout) return;
    _in_layout = true;
    // Wrapped text only knows its height once its width is known: a pass that changed such
    // a height asks for another; three passes settle every nesting the game builds.
    for (int pass = 0; pass < 3; ++pass) {
        // Reset before each pass, so that the test below sees only the requests made during that
        // pass.
        _relayout_pass = false;
        place_by_anchors(view_size());
        if (!_relayout_pass) break;
    }
    // A request made in the third pass is dropped here, which keeps a control that asks every time
    // from looping forever.
    _relayout_pass = false;
    _layout_dirty = false;
    _in_layout = false;
}

void UiControl::place_by_anchors(Vec2 ps) {
    double x0 = _anchors[0] * ps.x + _offsets[0];
    double y0 = _anchors[1] * ps.y + _offsets[1];
    double x1 = _anchors[2] * ps.x + _offsets[2];
    double y1 = _anchors[3] * ps.y + _offsets[3];
    Vec2 min = minimum_size();
    // Widens an axis that is shorter than the minimum. With edges 350 and 450 and a need of 140,
    // TowardEnd gives 350 to 490, TowardStart 310 to 450 and BothWays 330 to 470. Edges in
    // reversed order also count as too short, so no size comes out negative.
    auto grow = [](double& lo, double& hi, double need, Grow g) {
        if (hi - lo >= need) return;
        switch (g) {
            case Grow::TowardEnd: hi = lo + need; break;
            case Grow::TowardStart: lo = hi - need; break;
            case Grow::BothWays: {
                double c = (lo + hi) / 2;
                lo = c - need / 2;
                hi = lo + need;
                break;
            }
        }
    };
    grow(x0, x1, min.x, _grow_h);
    grow(y0, y1, min.y, _grow_v);
    // Must come before arrange_children, which reads the size stored here.
    set_rect_internal(Rect(x0, y0, x1 - x0, y1 - y0));
    arrange_children();
}

void UiControl::set_rect_internal(const Rect& r) {
    bool resized_now = !r.size.is_near(_rect.size);
    bool moved = !r.position.is_near(_rect.position);
    // Stored before the notifications so that on_resized and size_changed listeners read the new
    // rectangle. A difference within is_near's tolerance is stored too, but announces nothing.
    _rect = r;
    if (resized_now) {
        on_resized();
        size_changed.emit();
    }
    if (resized_now || moved) queue_redraw();
}

void UiControl::place_child(UiControl* child, const Rect& r) {
    // The caller's rectangle is final: the child's anchors, offsets, grow directions and minimum
    // size are not consulted.
    child->set_rect_internal(r);
    child->arrange_children();
}

void UiControl::arrange_children() {
    Vec2 s = _rect.size;
    // Hidden children are placed as well, so asking one for its rectangle gives a current answer.
    for (UiControl* c : child_controls(true)) c->place_by_anchors(s);
}

namespace {
// Collects controls in tree order. The search does not go below a control, since each control
// places its own children, and it stops at other drawn nodes, matching where parent_control stops
// climbing.
void gather_controls(const Node* node, bool include_hidden, std::vector<UiControl*>& out) {
    for (int i = 0; i < node->child_count(); ++i) {
        Node* n = node->child(i);
        if (auto* c = dynamic_cast<UiControl*>(n)) {
            // A floating control is laid out from the view as its own root; placing it here would
            // overwrite that rectangle.
            if (c->is_floating() || (!include_hidden && !c->is_visible())) continue;
            out.push_back(c);
        } else if (!dynamic_cast<VisualNode*>(n) && !dynamic_cast<DrawLayer*>(n)) {
            // Plain nodes (timers, groupings) are transparent to placement.
            gather_controls(n, include_hidden, out);
        }
    }
}
}  // namespace

std::vector<UiControl*> UiControl::child_controls(bool include_hidden) const {
    std::vector<UiControl*> out;
    gather_controls(this, include_hidden, out);
    return out;
}

// --- drawing -------------------------------------------------------------------------

void UiControl::draw_control(Canvas&) {}

std::optional<Rect> UiControl::descendant_clip_rect() const {
    if (!_clip) return std::nullopt;
    // In this control's own space, hence the zero origin.
    return Rect(Vec2(), size());
}

Transform UiControl::draw_transform() const {
    Transform base;
    UiControl* root = layout_root();
    // A root under another drawn node, such as a world node, takes on that node's transform,
    // unless a DrawLayer comes first. A floating root skips this and stays in view pixels.
    if (!root->_floating)
        for (Node* p = root->get_parent(); p; p = p->get_parent()) {
            if (dynamic_cast<DrawLayer*>(p)) break;
            if (auto* v = dynamic_cast<VisualNode*>(p)) {
                base = v->draw_transform();
                break;
            }
        }
    // Already sums the offsets up to the layout root, so the base transform is applied only once,
    // from above that root.
    Vec2 g = global_position();
    return base * Transform(Vec2(1, 0), Vec2(0, 1), g);
}

}  // namespace velmora::engine
