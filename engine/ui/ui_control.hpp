#pragma once
// The base of every interface control: a rectangle placed in its parent control by
// anchors (fractions of the parent's size) and offsets (pixels from those anchors), or by
// the container it sits in; a minimum size that containers respect; size flags telling a
// container whether the control fills and takes free room; focus, a mouse filter (stop the
// mouse, let it through to the parent, or be invisible to it), a tooltip, clipping of its
// children, theme look-ups, and the texts the translation puts back on it. Layout runs on
// demand without a window: any query of a rectangle lays out the control's whole top
// subtree when something changed. A control whose parent is no control (or which is
// `top_level`) is placed in the view rectangle. The UiEventRouter hands it input in its
// own coordinates; a drawer (the UiDrawer, or the renderer through the drawing hook) asks
// it to draw in its own coordinates. Made by the HUD, the windows and the shell on clients;
// the dedicated server builds the HUD too and never draws or routes to it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/i18n/translatable_control.hpp"
#include "engine/input/player_input.hpp"
#include "engine/math/rect.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/clips_descendants.hpp"
#include "engine/render/painter.hpp"
#include "engine/scene/visual_node.hpp"
#include "engine/ui/box_style.hpp"
#include "engine/ui/pointer_cursor.hpp"
#include "engine/ui/theme.hpp"

namespace velmora::engine {

class UiEventRouter;

enum class Side { Left = 0, Top = 1, Right = 2, Bottom = 3 };

class UiControl : public VisualNode, public TranslatableControl, public ClipsDescendants {
public:
    enum class PointerMode { Consume, PassUp, Ignore };
    enum class FocusMode { Never, PointerOnly, Any };
    enum class Grow { TowardStart, TowardEnd, BothWays };
    enum class AutoTranslate { Inherit, On, Off };
    enum class AnchorPreset {
        // clang-format off
        TopLeft, TopRight, BottomLeft, BottomRight, MiddleLeft, MiddleTop, MiddleRight, MiddleBottom,
        Middle, LeftColumn, TopRow, RightColumn, BottomRow, MiddleColumn, MiddleRow, Whole,
        // clang-format on
    };
    // Cell flags, per axis: CELL_FILL takes the whole cell the container gives; CELL_EXPAND
    // asks for a share of the free room; without CELL_FILL the control keeps its minimum
    // size and sits at the start, centre or end of its cell.
    static constexpr int CELL_START = 0;
    static constexpr int CELL_FILL = 1;
    static constexpr int CELL_EXPAND = 2;
    static constexpr int CELL_EXPAND_FILL = 3;
    static constexpr int CELL_CENTER = 4;
    static constexpr int CELL_END = 8;

    explicit UiControl(std::string name = "UiControl");
    ~UiControl() override;

    // The size top controls are laid out in: the client loop
    // sets it to the window's size at start and on every resize; tests set their own.
    static void set_view_size(Vec2 size);
    static Vec2 view_size();

    // --- placement -----------------------------------------------------------------
    void set_anchor(Side side, double value);
    double anchor(Side side) const { return _anchors[static_cast<int>(side)]; }
    void set_offset(Side side, double value);
    double offset(Side side) const { return _offsets[static_cast<int>(side)]; }
    void set_anchors(double left, double top, double right, double bottom);
    void set_offsets(double left, double top, double right, double bottom);
    // Anchors of the preset; offsets such that the control keeps its current (at least
    // minimum) size at that place, `margin` pixels inside the parent's edges.
    void place_at(AnchorPreset preset, double margin = 0);
    // Which way a control too small for its minimum size grows.
    void set_grow_horizontal(Grow g);
    void set_grow_vertical(Grow g);
    // Position and size in the parent control (change the offsets, keep the anchors).
    void set_position(Vec2 position);
    void set_size(Vec2 size);
    Vec2 position() const;
    Vec2 size() const;
    // In the parent control's space.
    Rect rect() const;
    // In view pixels.
    Vec2 global_position() const;
    Rect global_rect() const;

    // A control placed from the view, drawn above the others: popups, tooltips, drag
    // previews. Its rectangle is in view pixels whatever its parent.
    void set_floating(bool on);
    bool is_floating() const { return _floating; }

    // --- minimum size and size flags ------------------------------------------------
    void set_requested_minimum(Vec2 size);
    Vec2 requested_minimum() const { return _requested_min; }
    // max(requested minimum, what the content needs).
    Vec2 minimum_size() const;
    void set_h_flags(int flags);
    int h_flags() const { return _h_flags; }
    void set_v_flags(int flags);
    int v_flags() const { return _v_flags; }
    // The share of free room an expanding control takes against its siblings.
    void set_expand_weight(double weight);
    double expand_weight() const { return _expand_weight; }

    // --- mouse and focus ------------------------------------------------------------
    void set_pointer_mode(PointerMode f) { _pointer_mode = f; }
    PointerMode pointer_mode() const { return _pointer_mode; }
    void set_focus_mode(FocusMode m);
    FocusMode focus_mode() const { return _focus_mode; }
    // Asks the event router of this control's tree for the focus; nothing without one or
    // when the focus mode is Never.
    void take_focus();
    void drop_focus();
    bool has_focus() const;
    bool is_hovered() const { return _hovered; }
    // Whether a point (in this control's space) is on the control. The rectangle by
    // default; round or sparse controls narrow it so the rest reaches what lies beneath.
    virtual bool contains_point(Vec2 local) const;
    // The pointer's shape while over this control.
    void set_cursor_shape(PointerCursor::Shape shape) { _cursor_shape = shape; }
    PointerCursor::Shape cursor_shape() const { return _cursor_shape; }
    // Clips the drawing and the mouse of the children to this control's rectangle.
    void set_clips_children(bool on);
    bool clips_children() const { return _clip; }

    // Any input event that reached the control, in its own space, before the control
    // handles it. A listener that takes it calls consume_event().
    Signal<const PlayerInput&> input_received;
    void consume_event() { _accepted = true; }
    Signal<> pointer_entered;
    Signal<> pointer_left;
    Signal<> focus_gained;
    Signal<> focus_lost;
    Signal<> size_changed;

    // --- tooltip --------------------------------------------------------------------
    // A French source text, shown translated.
    void set_tooltip(std::string text) { _tooltip = std::move(text); }
    const std::string& tooltip() const { return _tooltip; }
    // The tooltip control for `text` (already translated); null gives the standard one.
    // The router frees it when the tooltip goes.
    virtual std::unique_ptr<UiControl> make_tooltip(const std::string& text) const;

    // --- drag and drop --------------------------------------------------------------
    // What a drag from a point of this control (its own space) carries, and the control
    // that follows the pointer meanwhile (none: nothing is shown).
    struct DragStart {
        Variant data;
        std::unique_ptr<UiControl> preview;
    };
    // Asked when the left button, pressed on this control or a child without a source of
    // its own, moves far enough; nothing means no drag.
    using DragSource = std::function<std::optional<DragStart>(Vec2 local)>;
    using DropTest = std::function<bool(Vec2 local, const Variant& data)>;
    using DropHandler = std::function<void(Vec2 local, const Variant& data)>;
    void set_drag_source(DragSource source) { _drag_source = std::move(source); }
    bool is_drag_source() const { return static_cast<bool>(_drag_source); }
    // A drop lands on the top control under the pointer, or the nearest ancestor, whose
    // test accepts the data.
    void set_drop_target(DropTest can_drop, DropHandler drop) {
        _drop_test = std::move(can_drop);
        _drop_handler = std::move(drop);
    }
    bool is_drop_target() const { return static_cast<bool>(_drop_handler); }
    // On the source when its drag ends: true when a target took the data.
    Signal<bool> drag_ended;

    // --- theme ----------------------------------------------------------------------
    void set_theme(std::shared_ptr<const Theme> theme);
    const std::shared_ptr<const Theme>& theme() const { return _theme; }
    // The type under which this control reads its theme items ("UiButton"...).
    virtual std::string_view theme_type() const { return "UiControl"; }
    void override_color(const std::string& name, const Color& c);
    void override_constant(const std::string& name, int value);
    void override_text_size(const std::string& name, int size);
    void override_font(const std::string& name, std::string path);
    void override_style(const std::string& name, std::shared_ptr<const BoxStyle> style);
    void clear_overrides();
    Color theme_color(std::string_view name) const;
    // Whether an override, a theme or the default theme names that colour.
    bool has_theme_color(std::string_view name) const;
    int theme_constant(std::string_view name) const;
    int theme_font_size(std::string_view name = "text_size") const;
    std::string theme_font(std::string_view name = "text_font") const;
    std::shared_ptr<const BoxStyle> theme_style(std::string_view name) const;

    // --- translation ----------------------------------------------------------------
    void set_auto_translate(AutoTranslate mode);
    AutoTranslate auto_translate() const { return _auto_translate; }
    // On unless this control or its nearest ancestor control with a setting turned it off.
    bool can_auto_translate() const;
    // `source` translated into the current language when translation applies here.
    std::string tr(std::string_view source) const;
    bool auto_translate_switched_off() const override { return _auto_translate == AutoTranslate::Off; }
    bool is_text_entry() const override { return false; }
    std::optional<std::string> control_text(TextRole role) const override;
    void set_control_text(TextRole role, std::string text) override;

    // --- layout and drawing ---------------------------------------------------------
    // Lays out the top subtree this control belongs to now, whatever changed.
    void update_layout();
    // Marks the layout of this control's top subtree as stale.
    void queue_layout();
    // The control's own drawing in its own space (0,0 is its top-left corner). The
    // canvas transform and modulation are set by whoever draws.
    virtual void draw_control(Canvas& canvas);
    Transform draw_transform() const override;
    // The scene drawer's hook: the same drawing as draw_control.
    void draw(Painter& painter) override { draw_control(painter); }
    // With clip_contents on, the scene drawer clips the children to the rectangle.
    std::optional<Rect> descendant_clip_rect() const override;

    // The closest ancestor that is a control (nullptr for a top control).
    UiControl* parent_control() const;
    // The control at the top of this one's layout: placed in the view.
    UiControl* layout_root() const;
    // The event router of this control's tree, or nullptr.
    UiEventRouter* router() const;

protected:
    friend class UiEventRouter;
    friend class UiContainer;

    // Room the content needs (text, children, style margins); custom minimum aside.
    virtual Vec2 content_minimum_size() const { return {}; }
    // Places the child controls once this control's own rectangle is known. The default
    // places each by its anchors and offsets; containers override it.
    virtual void arrange_children();
    // Input in this control's space; true consumes the event.
    virtual bool handle_input(const PlayerInput& event) {
        (void)event;
        return false;
    }
    virtual void on_pointer_entered() {}
    virtual void on_pointer_left() {}
    virtual void on_focus_changed(bool focused) { (void)focused; }
    virtual void on_resized() {}
    // The rectangle of the last layout, without laying out again (for minimum sizes that
    // depend on the width, asked during layout).
    const Rect& last_rect() const { return _rect; }
    // A text change that needs a new layout pass (wrapped text after a width change).
    void request_relayout_pass();

    // The controls this one places: its child controls (through plain nodes), top-level
    // ones left out, hidden ones too unless asked.
    std::vector<UiControl*> child_controls(bool include_hidden = false) const;
    // Sets the child's rectangle (parent space) and lays out its children.
    void place_child(UiControl* child, const Rect& rect);
    void on_enter_tree() override;
    void on_exit_tree() override;

    // Lays out the top subtree if something changed since the last layout.
    void ensure_layout() const;

private:
    friend class UiDrawer;
    void layout_top();
    void place_by_anchors(Vec2 parent_size);
    void set_rect_internal(const Rect& r);
    template <class T>
    std::optional<T> find_item(std::string_view name,
                               std::optional<T> (Theme::*get)(std::string_view, std::string_view) const) const;

    struct Overrides;
    std::unique_ptr<Overrides> _overrides;
    std::shared_ptr<const Theme> _theme;
    std::string _tooltip;
    DragSource _drag_source;
    DropTest _drop_test;
    DropHandler _drop_handler;
    double _anchors[4] = {0, 0, 0, 0};
    double _offsets[4] = {0, 0, 0, 0};
    Rect _rect;
    Vec2 _requested_min;
    double _expand_weight = 1.0;
    int _h_flags = CELL_FILL;
    int _v_flags = CELL_FILL;
    Grow _grow_h = Grow::TowardEnd;
    Grow _grow_v = Grow::TowardEnd;
    PointerMode _pointer_mode = PointerMode::Consume;
    PointerCursor::Shape _cursor_shape = PointerCursor::Shape::Arrow;
    FocusMode _focus_mode = FocusMode::Never;
    AutoTranslate _auto_translate = AutoTranslate::Inherit;
    uint64_t _tr_revision = 0;
    bool _floating = false;
    bool _clip = false;
    bool _hovered = false;
    bool _accepted = false;
    bool _layout_dirty = true;
    bool _relayout_pass = false;
    bool _in_layout = false;
};

}  // namespace velmora::engine
