/*
 * Builds the shared look and layout of the game's windows out of engine controls. The pieces fit
 * into each other: build_window returns a body, two_columns splits a body into a list and a detail
 * side, a filter bar or message line goes into these, and clear empties a list before it is filled
 * again. Builders that take a parent control attach what they make and return plain pointers that
 * the tree owns; the others return a unique_ptr that the caller has to add somewhere. The builders
 * keep no state, so later changes go through the returned pointers.
 */
#include "game/shell/npc_ui.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/node_tree.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_center_box.hpp"
#include "engine/ui/ui_color_block.hpp"
#include "engine/ui/ui_grid.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_margin_box.hpp"
#include "engine/ui/ui_number_field.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/ui_scroll_box.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "game/data/item_data.hpp"
#include "game/shell/item_filter_bar.hpp"
#include "game/shell/stat_icons.hpp"

namespace velmora::game {

namespace {

using engine::UiControl;
using Color = engine::Color;

Color lightened(const Color& c, double by) {
    return {c.r + (1 - c.r) * by, c.g + (1 - c.g) * by, c.b + (1 - c.b) * by, c.a};
}
Color darkened(const Color& c, double by) { return {c.r * (1 - by), c.g * (1 - by), c.b * (1 - by), c.a}; }

// Sets only the normal box and the normal and hover text. The hover, pressed and disabled boxes
// keep what button() gave them, so set_tab_active can recolour a tab by calling this again.
void style_button(engine::UiButton& b, const Color& base, const Color& border, const Color& text) {
    b.override_style("normal", NpcUI::style(base, border, 2, 8, 8));
    b.override_color("text_color", text);
    b.override_color("text_hover_color", text);
}

// The backdrop of a window: any press closes (the wheel too, unless closing means asking
// the server to cancel something).
class Backdrop final : public engine::UiColorBlock {
public:
    Backdrop(std::function<void()> close, NpcUI::CloseMeaning meaning)
        : UiColorBlock(NpcUI::BACKDROP, "Backdrop"), _close(std::move(close)), _meaning(meaning) {}

protected:
    bool handle_input(const engine::PlayerInput& e) override {
        if (e.kind != engine::InputKind::MouseButton || !e.pressed) return false;
        // The wheel press is swallowed rather than passed on, so scrolling beside the panel does
        // not cancel anything on the server.
        if (is_wheel(e.button) && _meaning == NpcUI::CloseMeaning::Server) return true;
        if (_close) _close();
        return true;
    }

private:
    std::function<void()> _close;
    NpcUI::CloseMeaning _meaning;
};

}  // namespace

// --- TipRect ---------------------------------------------------------------------------

NpcUI::TipRect::TipRect(std::shared_ptr<const engine::Texture> texture, std::string name)
    : UiImage(std::move(texture), std::move(name)) {
    set_ignore_picture_size(true);
    set_stretch(Stretch::FitCentered);
}

std::unique_ptr<UiControl> NpcUI::TipRect::make_tooltip(const std::string& text) const {
    return StatIcons::make_tooltip_control(text);
}

// --- Tile ------------------------------------------------------------------------------

NpcUI::Tile::Tile(std::shared_ptr<const engine::Texture> icon, const std::string& top_left,
                  const std::string& bottom_right, std::shared_ptr<const engine::Texture> overlay, bool dim,
                  const std::string& tooltip, Color frame_color, const ItemData* item)
    : UiControl("Tile"), _frame_color(frame_color) {
    set_requested_minimum(engine::Vec2(SIZE, SIZE));
    // The tile takes the pointer while the picture, labels and overlay below ignore it, so a press
    // on any of them arrives at the tile's handle_input.
    set_pointer_mode(PointerMode::Consume);
    set_tooltip(tooltip);
    if (dim) set_modulate(Color(1, 1, 1, 0.5));
    auto* picture = add_child(std::make_unique<engine::UiImage>(std::move(icon), "Icon"));
    picture->set_ignore_picture_size(true);
    picture->set_stretch(engine::UiImage::Stretch::FitCentered);
    picture->set_pointer_mode(PointerMode::Ignore);
    picture->set_anchors(0, 0, 1, 1);
    picture->set_offsets(6, 6, -6, -6);
    auto corner = [this](const std::string& text, const char* name) {
        auto* l = add_child(std::make_unique<engine::UiLabel>(text, name));
        l->set_font_size(12);
        l->set_font_color(CORNER_TEXT);
        l->set_outline(4, Color(0, 0, 0));
        l->set_pointer_mode(PointerMode::Ignore);
        return l;
    };
    if (!top_left.empty()) corner(top_left, "TopLeft")->set_position(engine::Vec2(4, 1));
    if (!bottom_right.empty()) {
        auto* l = corner(bottom_right, "BottomRight");
        // All four anchors sit on the bottom right corner and the label grows toward the start, so
        // its right edge stays 3 from the tile's edge and a longer text extends to the left.
        l->set_anchors(1, 1, 1, 1);
        l->set_offsets(-3, -1, -3, -1);
        l->set_grow_horizontal(Grow::TowardStart);
        l->set_grow_vertical(Grow::TowardStart);
    }
    if (overlay) {
        auto* o = add_child(std::make_unique<engine::UiImage>(std::move(overlay), "Overlay"));
        o->set_ignore_picture_size(true);
        o->set_stretch(engine::UiImage::Stretch::FitCentered);
        o->set_pointer_mode(PointerMode::Ignore);
        // Anchored to the bottom left corner: 2 to 22 across and 2 to 22 up from the bottom, a
        // square of 20 held 2 away from both edges.
        o->set_anchors(0, 1, 0, 1);
        o->set_offsets(2, -22, 22, -2);
    }
    StatIcons::refresh_mystic_badge(*this, item, StatIcons::BADGE_SIZE);
}

// Changes this tile only; a list that allows one choice has to clear the old tile itself. The
// redraw is needed because draw_control reads the flag only when it paints.
void NpcUI::Tile::set_selected(bool value) {
    _selected = value;
    queue_redraw();
}

bool NpcUI::Tile::handle_input(const engine::PlayerInput& e) {
    if (e.kind != engine::InputKind::MouseButton || e.button != engine::MouseButton::Left) return false;
    if (e.pressed) pressed.emit();
    return e.pressed;
}

std::unique_ptr<UiControl> NpcUI::Tile::make_tooltip(const std::string& text) const {
    return StatIcons::make_tooltip_control(text);
}

void NpcUI::Tile::draw_control(engine::Canvas& canvas) {
    engine::Rect r(engine::Vec2(), size());
    canvas.fill_rect(r, is_hovered() ? TILE_HOVER_BG : TILE_BG);
    if (_selected)
        canvas.draw_rect_outline(r, COL_GOLD, 3);
    else
        canvas.draw_rect_outline(r, TILE_OUTLINE, 2);
    // A frame colour with alpha 0 means the tile has no coloured frame.
    if (_frame_color.a > 0) {
        // Moves the frame inside the gold outline, which is 3 thick, so both stay visible: on a
        // tile 60 wide the frame is 52 wide when selected and 58 otherwise.
        double inset = _selected ? 4 : 1;
        canvas.draw_rect_outline(engine::Rect(inset, inset, r.size.x - 2 * inset, r.size.y - 2 * inset), _frame_color,
                                 3);
    }
}

// --- builders --------------------------------------------------------------------------

std::shared_ptr<engine::FlatBoxStyle> NpcUI::style(Color bg, Color border, int border_width, int radius, int margin) {
    // Each call makes a new style object, so a caller may change the result, as build_window does
    // for its header, without altering other controls.
    return std::make_shared<engine::FlatBoxStyle>(bg, border, border_width, radius, margin);
}

// Derives the states from one base colour: hover is 15% lighter with a gold border, pressed 20%
// darker, while disabled uses fixed colours. `primary` picks the colours only; the button behaves
// the same either way and never takes the focus.
std::unique_ptr<engine::UiButton> NpcUI::button(const std::string& text, bool primary) {
    auto b = std::make_unique<engine::UiButton>(text);
    b->set_focus_mode(UiControl::FocusMode::Never);
    b->set_font_size(15);
    const Color base = primary ? PRIMARY_BASE : SECONDARY_BASE;
    const Color ink = primary ? PRIMARY_TEXT : COL_TEXT;
    style_button(*b, base, COL_BORDER, ink);
    b->override_style("hover", style(lightened(base, 0.15), COL_GOLD, 2, 8, 8));
    b->override_style("pressed", style(darkened(base, 0.2), COL_BORDER, 2, 8, 8));
    b->override_style("disabled", style(DISABLED_BG, DISABLED_BORDER, 2, 8, 8));
    b->override_color("text_pressed_color", ink);
    b->override_color("text_disabled_color", DISABLED_TEXT);
    return b;
}

// Affects this tab alone: the caller has to switch the previous one off as well.
void NpcUI::set_tab_active(engine::UiButton& tab, bool active) {
    if (active)
        style_button(tab, PRIMARY_BASE, COL_GOLD, PRIMARY_TEXT);
    else
        style_button(tab, SECONDARY_BASE, COL_BORDER, COL_TEXT);
}

std::unique_ptr<engine::UiLabel> NpcUI::label(const std::string& text, int size, Color color) {
    auto l = std::make_unique<engine::UiLabel>(text);
    l->set_font_size(size);
    l->set_font_color(color);
    return l;
}

std::unique_ptr<engine::UiLabel> NpcUI::wrapped(const std::string& text, int size, Color color) {
    auto l = label(text, size, color);
    l->set_wrapping(true);
    return l;
}

std::unique_ptr<NpcUI::TipRect> NpcUI::icon_rect(std::shared_ptr<const engine::Texture> texture, int size) {
    auto r = std::make_unique<TipRect>(std::move(texture));
    r->set_requested_minimum(engine::Vec2(size, size));
    return r;
}

// Removes the children from last to first. With a tree, they move under its root until the frame
// ends, so a handler of one of these children can call this without its control being destroyed
// while it runs; without a tree they are freed at once.
void NpcUI::clear(engine::Node* node) {
    if (!node) return;
    // Detached now, so a rebuild in the same frame starts empty; freed at the frame's end.
    engine::NodeTree* tree = node->tree();
    while (node->child_count() > 0) {
        std::unique_ptr<engine::Node> child = node->remove_child(node->child(node->child_count() - 1));
        if (tree) {
            engine::Node* held = tree->root()->add_child(std::move(child));
            // The child stays under the root until it is deleted and would otherwise be drawn
            // there for the rest of the frame.
            if (auto* c = dynamic_cast<UiControl*>(held)) c->hide();
            held->delete_later();
        }
    }
}

engine::UiGrid* NpcUI::grid(engine::Node* parent, int columns) {
    auto* g = parent->add_child(std::make_unique<engine::UiGrid>(columns));
    g->set_gaps(6, 6);
    return g;
}

std::unique_ptr<engine::UiLabel> NpcUI::arrow() {
    auto l = label("▼", 20, COL_WOOD);
    l->set_h_align(engine::UiLabel::HAlign::Center);
    return l;
}

// Unlike build_window, this gives no way to close: the dimmed background has no press handler and
// no title or button is added, so the caller supplies these.
engine::UiPanel* NpcUI::modal_frame(UiControl& host, const std::string& panel_name, engine::Vec2 minimum) {
    host.add_child(std::make_unique<engine::UiColorBlock>(BACKDROP, "DimBackground"))
        ->place_at(UiControl::AnchorPreset::Whole);
    auto* centre = host.add_child(std::make_unique<engine::UiCenterBox>("Centre"));
    centre->place_at(UiControl::AnchorPreset::Whole);
    centre->set_pointer_mode(UiControl::PointerMode::PassUp);
    auto* panel = centre->add_child(std::make_unique<engine::UiPanel>(panel_name));
    panel->set_requested_minimum(minimum);
    return panel;
}

// An empty close_callback is allowed: the backdrop and the close button then take the press and do
// nothing. `meaning` changes only how the backdrop treats the wheel.
NpcUI::WindowFrame NpcUI::build_window(UiControl& host, const std::string& title, const std::string& subtitle,
                                       std::function<void()> close_callback, engine::Vec2 min_size,
                                       const std::vector<std::shared_ptr<const engine::Texture>>& header_icons,
                                       CloseMeaning meaning) {
    WindowFrame frame;
    // Copied, not moved, because the close button below needs the callback too.
    auto* backdrop = host.add_child(std::make_unique<Backdrop>(close_callback, meaning));
    backdrop->place_at(UiControl::AnchorPreset::Whole);
    // Made the first child, so it lies behind whatever the host already held.
    host.move_child(backdrop, 0);
    frame.backdrop = backdrop;
    auto* centre = host.add_child(std::make_unique<engine::UiCenterBox>("Centre"));
    centre->place_at(UiControl::AnchorPreset::Whole);
    // The box covers the whole host; if it took the pointer, a press beside the panel would not
    // get to the backdrop and the window would not close.
    centre->set_pointer_mode(UiControl::PointerMode::Ignore);
    frame.panel = centre->add_child(std::make_unique<engine::UiPanel>("Panel"));
    frame.panel->set_style(style(COL_PARCHMENT, COL_BORDER, 4, 14, 0));
    frame.panel->set_requested_minimum(min_size);
    auto* column =
        frame.panel->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Vertical, "Column"));
    column->set_spacing(0);

    auto* header = column->add_child(std::make_unique<engine::UiPanel>("Header"));
    auto header_style = style(COL_WOOD, COL_BORDER, 0, 10, 10);
    header_style->set_corner_radii({10, 10, 0, 0});
    header->set_style(header_style);
    auto* row = header->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Horizontal, "Row"));
    row->set_spacing(10);
    if (header_icons.empty()) {
        // Takes up room on the left against the close button on the right, so the centred title is
        // not pushed to the left.
        row->add_child(std::make_unique<UiControl>("Spacer"))->set_requested_minimum(engine::Vec2(78, 0));
    } else {
        for (auto& icon : header_icons) row->add_child(icon_rect(icon, 30));
    }
    auto* titles = row->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Vertical, "Titles"));
    titles->set_h_flags(UiControl::CELL_EXPAND_FILL);
    titles->set_v_flags(UiControl::CELL_CENTER);
    frame.title = titles->add_child(label(title, 26, COL_GOLD));
    frame.title->set_h_align(engine::UiLabel::HAlign::Center);
    frame.subtitle = titles->add_child(label(subtitle, 13, SUBTITLE));
    frame.subtitle->set_h_align(engine::UiLabel::HAlign::Center);
    auto* close = row->add_child(button(std::string(CLOSE_TEXT), false));
    close->set_name("Close");
    close->pressed.connect(close, [close_callback] {
        if (close_callback) close_callback();
    });

    auto* margin = column->add_child(std::make_unique<engine::UiMarginBox>("Margin"));
    margin->set_margins(16, 12, 16, 12);
    margin->set_v_flags(UiControl::CELL_EXPAND_FILL);
    frame.body = margin->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Vertical, "Body"));
    frame.body->set_spacing(10);
    return frame;
}

// Splits the body into a list of a given minimum width on the left and a detail column that takes
// the rest. left_header lies outside the scroll box: a filter bar put there stays in view, and
// clearing `left` to rebuild the list does not remove it.
NpcUI::TwoColumns NpcUI::two_columns(engine::UiBox* body, int left_width) {
    TwoColumns out;
    auto* row = body->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Horizontal, "Columns"));
    row->set_spacing(14);
    row->set_v_flags(UiControl::CELL_EXPAND_FILL);
    auto* left = row->add_child(std::make_unique<engine::UiPanel>("LeftPanel"));
    left->set_style(style(COL_SUNKEN, COL_SOFT_BORDER, 2, 10, 8));
    left->set_requested_minimum(engine::Vec2(left_width, 0));
    auto* stack = left->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Vertical, "Stack"));
    stack->set_spacing(6);
    out.left_header =
        stack->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Vertical, "LeftHeader"));
    auto* scroll = stack->add_child(std::make_unique<engine::UiScrollBox>("Scroll"));
    scroll->set_scroll_enabled(false, true);
    scroll->set_v_flags(UiControl::CELL_EXPAND_FILL);
    out.left = scroll->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Vertical, "List"));
    out.left->set_spacing(8);
    out.left->set_h_flags(UiControl::CELL_EXPAND_FILL);
    auto* right = row->add_child(std::make_unique<engine::UiPanel>("RightPanel"));
    right->set_style(style(COL_DETAIL, COL_SOFT_BORDER, 2, 10, 12));
    right->set_h_flags(UiControl::CELL_EXPAND_FILL);
    out.right = right->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Vertical, "Detail"));
    out.right->set_spacing(10);
    return out;
}

// Building the bar does not call on_change, so the caller fills its list the first time. That fill
// should go through the bar as well, since a new bar starts with the last sort choice made in the
// process.
ItemFilterBar* NpcUI::filter_bar(UiControl* header, std::function<void()> on_change) {
    auto* bar = header->add_child(std::make_unique<ItemFilterBar>());
    bar->changed.connect(bar, [on_change = std::move(on_change)] {
        if (on_change) on_change();
    });
    return bar;
}

engine::UiLabel* NpcUI::message_label(engine::UiBox* body) {
    auto* l = body->add_child(wrapped("", 14, COL_OK));
    l->set_name("Message");
    // Keeps the line's height while the text is empty, so the content does not jump when say()
    // fills it.
    l->set_requested_minimum(engine::Vec2(0, 22));
    return l;
}

void NpcUI::say(engine::UiLabel* message, const std::string& text, bool ok) {
    if (!message) return;
    message->set_text(text);
    message->set_font_color(ok ? COL_OK : COL_BAD);
}

// Call it once the host is in the tree: without one no tween can run, and the host is shown at
// once. Either way it ends at alpha 1, even if it was partly transparent before.
void NpcUI::fade_in(UiControl* host) {
    if (!host) return;
    Color m = host->modulate();
    m.a = 0;
    host->set_modulate(m);
    engine::NodeTree* tree = host->tree();
    if (!tree) {
        m.a = 1;
        host->set_modulate(m);
        return;
    }
    // The tween belongs to the host: it stops if the window goes.
    auto tween = tree->create_tween(host);
    tween->animate(
        [host](double a) {
            // Read again at each step with only alpha replaced, so a tint set while the fade runs
            // is kept.
            Color c = host->modulate();
            c.a = a;
            host->set_modulate(c);
        },
        0.0, 1.0, 0.15);
}

engine::UiLabel* NpcUI::section(engine::Node* parent, const std::string& title) {
    return parent->add_child(label(title, 16, COL_WOOD));
}

engine::UiLabel* NpcUI::hint(engine::Node* parent, const std::string& text) {
    return parent->add_child(wrapped(text, 13, COL_MUTED));
}

std::unique_ptr<engine::UiBox> NpcUI::icon_line(std::shared_ptr<const engine::Texture> icon, const std::string& text,
                                                Color color) {
    auto row = std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Horizontal, "IconLine");
    row->set_spacing(8);
    row->add_child(icon_rect(std::move(icon), 26));
    row->add_child(label(text, 14, color));
    return row;
}

// The amounts are fixed when the row is built, so a change in what the player has needs a new row
// or a new text in "Amounts". Having exactly enough counts: 5 / 5 takes COL_OK, 4 / 5 takes
// COL_BAD.
std::unique_ptr<engine::UiBox> NpcUI::cost_row(std::shared_ptr<const engine::Texture> icon, const std::string& text,
                                               int64_t have, int64_t need) {
    auto row = std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Horizontal, "CostRow");
    row->set_spacing(8);
    row->add_child(icon_rect(std::move(icon), 26));
    row->add_child(label(text, 14))->set_h_flags(UiControl::CELL_EXPAND_FILL);
    auto* amounts =
        row->add_child(label(std::to_string(have) + " / " + std::to_string(need), 14, have >= need ? COL_OK : COL_BAD));
    amounts->set_name("Amounts");
    amounts->set_auto_translate(UiControl::AutoTranslate::Off);
    return row;
}

std::unique_ptr<engine::UiBox> NpcUI::costs_box() {
    auto box = std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Vertical, "Costs");
    box->set_spacing(4);
    // The heading is an ordinary first child, so calling clear on this box removes it along with
    // the rows.
    box->add_child(label(std::string(COST_TEXT), 15, COL_WOOD));
    return box;
}

std::unique_ptr<engine::UiPanel> NpcUI::card(std::shared_ptr<const engine::Texture> icon, const std::string& title,
                                             const std::vector<CardLine>& lines,
                                             std::shared_ptr<const engine::Texture> overlay) {
    auto panel = std::make_unique<engine::UiPanel>("Card");
    panel->set_style(style(COL_CARD, COL_SOFT_BORDER, 2, 10, 8));
    auto* row = panel->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Horizontal, "Row"));
    row->set_spacing(10);
    auto* frame = row->add_child(std::make_unique<engine::UiPanel>("IconFrame"));
    frame->set_style(style(TILE_OUTLINE, COL_GOLD, 2, 8, 4));
    frame->set_v_flags(UiControl::CELL_START);
    auto* picture = frame->add_child(icon_rect(std::move(icon), 56));
    if (overlay) {
        // The overlay is a child of the picture, not of the row, so it lies over the icon: a
        // square of 22 flush with its bottom left corner.
        auto* o = picture->add_child(icon_rect(std::move(overlay), 22));
        o->set_anchors(0, 1, 0, 1);
        o->set_offsets(0, -22, 22, 0);
    }
    auto* text = row->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Vertical, "Text"));
    text->set_spacing(2);
    text->set_h_flags(UiControl::CELL_EXPAND_FILL);
    text->add_child(label(title, 17, COL_WOOD));
    for (const CardLine& line : lines)
        text->add_child(wrapped(line.text, 13, StatIcons::kind_color(line.kind, COL_TEXT)));
    return panel;
}

// The caller owns `row`; `tabs` and `values` point into it and are valid only while it lives.
// Their entries follow the order of tab_names and resources. Every tab starts inactive and without
// a handler: the caller connects them and marks the current one with set_tab_active.
NpcUI::TabRow NpcUI::tabs_and_resources(const std::vector<std::string>& tab_names,
                                        const std::vector<Resource>& resources) {
    TabRow out;
    out.row = std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Horizontal, "Tabs");
    out.row->set_spacing(8);
    for (const std::string& name : tab_names) {
        auto* tab = out.row->add_child(button(name, false));
        tab->set_requested_minimum(engine::Vec2(120, 34));
        out.tabs.push_back(tab);
    }
    out.values = resources_bar(*out.row, resources);
    return out;
}

// Returns one label per resource, in the same order, each showing 0 until the caller sets the
// amount. The expanding spacer comes first and pushes the resources to the end of the row.
std::vector<engine::UiLabel*> NpcUI::resources_bar(engine::UiBox& row, const std::vector<Resource>& resources) {
    auto* spacer = row.add_child(std::make_unique<UiControl>("Spacer"));
    spacer->set_h_flags(UiControl::CELL_EXPAND_FILL);
    spacer->set_pointer_mode(UiControl::PointerMode::Ignore);
    std::vector<engine::UiLabel*> values;
    for (size_t i = 0; i < resources.size(); ++i) {
        // Sets the pairs apart: in the tab row, whose spacing is 8, two resources are 8 + 6 + 8 =
        // 22 apart, an icon and its number only 8.
        if (i > 0) row.add_child(std::make_unique<UiControl>("Gap"))->set_requested_minimum(engine::Vec2(6, 0));
        auto* icon = row.add_child(icon_rect(resources[i].icon, 24));
        icon->set_tooltip(resources[i].tip);
        auto* value = row.add_child(label("0", 15));
        value->set_tooltip(resources[i].tip);
        value->set_auto_translate(UiControl::AutoTranslate::Off);
        values.push_back(value);
    }
    return values;
}

engine::UiLabel* NpcUI::placeholder(engine::Node* parent, const std::string& text) {
    auto* l = parent->add_child(wrapped(text, 15, COL_MUTED));
    l->set_h_align(engine::UiLabel::HAlign::Center);
    l->set_v_align(engine::UiLabel::VAlign::Center);
    l->set_v_flags(UiControl::CELL_EXPAND_FILL);
    return l;
}

// Reads the text in the field rather than its value, so what is typed there counts even if the
// field's value differs. Characters other than digits and separators are dropped and a comma is a
// decimal point: "1 500" gives 1500, "2,7" gives 2, and 250 with a maximum of 99 gives 99. Text
// without a usable number falls back to the field's value.
int64_t NpcUI::typed_value(const engine::UiNumberField& field) {
    auto whole = [](double v) -> int64_t {
        // Bounds are designer numbers: keep the cast inside what an int64 holds.
        if (!std::isfinite(v)) return 0;
        // Truncates toward zero. 9.2e18 lies just under the largest int64, about 9.223e18; casting
        // a double beyond that range is undefined.
        return static_cast<int64_t>(std::clamp(std::trunc(v), -9.2e18, 9.2e18));
    };
    const std::string& text = field.line_edit()->text();
    size_t first = text.find_first_not_of(" \t");
    // A minus never turns into a positive amount: it asks for the least the field allows.
    if (first != std::string::npos && text[first] == '-') return whole(field.minimum());
    std::string kept;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            kept += c;
        else if (c == '.' || c == ',')
            kept += '.';
    }
    // Two separators, as in "1.500,25", are not read as a number, so the field's own value is
    // used.
    if (kept.empty() || kept == "." || std::count(kept.begin(), kept.end(), '.') > 1) return whole(field.value());
    char* end = nullptr;
    double v = std::strtod(kept.c_str(), &end);
    // A very long row of digits overflows strtod to infinity, which also falls back to the field's
    // value.
    if (!end || *end != '\0' || !std::isfinite(v)) return whole(field.value());
    return whole(std::clamp(v, field.minimum(), field.maximum()));
}

// Add it last: the expanding spacer pushes the button to the bottom of a vertical parent.
// `enabled` sets only the starting state; the caller changes it later through the returned
// pointer.
engine::UiButton* NpcUI::action_button(engine::Node* parent, const std::string& text, bool enabled,
                                       std::function<void()> callback) {
    auto* spacer = parent->add_child(std::make_unique<UiControl>("Spacer"));
    spacer->set_v_flags(UiControl::CELL_EXPAND_FILL);
    spacer->set_pointer_mode(UiControl::PointerMode::Ignore);
    auto* b = parent->add_child(button(text, true));
    b->set_requested_minimum(engine::Vec2(0, 40));
    b->set_font_size(17);
    b->set_disabled(!enabled);
    b->pressed.connect(b, [callback = std::move(callback)] {
        if (callback) callback();
    });
    return b;
}

}  // namespace velmora::game
