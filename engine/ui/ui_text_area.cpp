/*
 * Edits and draws text of several lines, broken only at '\n'. The buffer holds the text, caret and
 * selection, while this class adds what depends on lines: vertical movement, hit testing and
 * scrolling. Positions count characters, not bytes, and line data is worked out afresh from the
 * text at each query, so nothing has to be kept in step after an edit. Input moves the caret or
 * changes the buffer, then scrolls and redraws as needed; drawing and hit testing share
 * line_height and _scroll, so they must change together.
 */
#include "engine/ui/ui_text_area.hpp"

#include <SDL_keycode.h>

#include <algorithm>
#include <cmath>

#include "engine/render/font_library.hpp"
#include "engine/ui/utf8_text.hpp"

namespace velmora::engine {

UiTextArea::UiTextArea(std::string name) : UiTextEntry(std::move(name), true) { set_clips_children(true); }

void UiTextArea::set_text(const std::string& text) {
    if (!_buffer.set_text(text)) return;
    _buffer.set_caret(caret());
    changed();
}

void UiTextArea::set_max_length(int characters) {
    if (!_buffer.set_max_length(characters)) return;
    _buffer.set_caret(caret());
    changed();
}

// Steps through whole UTF-8 sequences so that the starts are character positions: "é\nb" gives 0
// and 2, although the b is at byte 3. The result has at least one entry, even for empty text.
std::vector<int> UiTextArea::line_starts() const {
    std::vector<int> starts{0};
    int index = 0;
    const std::string& text = _buffer.text();
    for (size_t i = 0; i < text.size(); i += utf8_sequence_length(static_cast<unsigned char>(text[i]))) {
        ++index;
        if (text[i] == '\n') starts.push_back(index);
    }
    return starts;
}

int UiTextArea::line_count() const { return static_cast<int>(line_starts().size()); }

// Splits at the same newlines as line_starts, so both have equal length and can share an index, as
// draw_control does. Empty text gives one empty line, and a final newline gives an empty last
// line.
std::vector<std::string> UiTextArea::lines() const {
    std::vector<std::string> out;
    const std::string& text = _buffer.text();
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        out.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

int UiTextArea::caret_line() const {
    auto starts = line_starts();
    return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), caret()) - starts.begin()) - 1;
}

int UiTextArea::caret_column() const { return caret() - line_starts()[static_cast<size_t>(caret_line())]; }

int UiTextArea::position_of(int line, int column) const {
    auto starts = line_starts();
    line = std::clamp(line, 0, static_cast<int>(starts.size()) - 1);
    int start = starts[static_cast<size_t>(line)];
    // A line ends before its newline, one position short of the next start; the last line ends
    // with the text. A column that is too large therefore stops at the line's end instead of
    // running into the next line.
    int end = line + 1 < static_cast<int>(starts.size()) ? starts[static_cast<size_t>(line) + 1] - 1 : length();
    return std::clamp(start + column, start, end);
}

double UiTextArea::line_height() const {
    return FontLibrary::shared().line_height(theme_font(), theme_font_size()) + theme_constant("line_gap");
}

int UiTextArea::position_at(Vec2 local) const {
    Rect area(Vec2(), size());
    if (auto s = theme_style("normal")) area = s->content_rect(area);
    // Adding _scroll undoes the shift applied when drawing. Points above or below the text fall on
    // the first or last line through the clamp.
    int line = static_cast<int>(std::floor((local.y - area.position.y + _scroll) / line_height()));
    auto ls = lines();
    line = std::clamp(line, 0, static_cast<int>(ls.size()) - 1);
    const std::string& text = ls[static_cast<size_t>(line)];
    double x = local.x - area.position.x;
    int best = 0, n = Utf8Text::length(text);
    double best_d = std::abs(x);
    // Measures each prefix and keeps the boundary nearest to x. With boundaries at 0, 10 and 20, x
    // = 14 picks 1; a tie keeps the earlier one.
    for (int i = 1; i <= n; ++i) {
        double d =
            std::abs(FontLibrary::shared().measure(theme_font(), theme_font_size(), Utf8Text::slice(text, 0, i)).x - x);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return position_of(line, best);
}

void UiTextArea::set_caret(int position) {
    _buffer.set_caret(position);
    // Forgets the column that up and down aim for, so the next vertical move starts from the new
    // place.
    _wanted_column = -1;
    keep_caret_visible();
    queue_redraw();
}

void UiTextArea::select(int from, int to) {
    _buffer.select(from, to);
    keep_caret_visible();
    queue_redraw();
}

void UiTextArea::insert_text(const std::string& typed) {
    if (!_buffer.insert(typed)) return;
    _wanted_column = -1;
    changed();
}

void UiTextArea::keep_caret_visible() {
    double view = size().y;
    if (auto s = theme_style("normal")) view -= s->minimum_size().y;
    double lh = line_height();
    double top = caret_line() * lh;
    if (top < _scroll) _scroll = top;
    if (top + lh > _scroll + view) _scroll = top + lh - view;
    _scroll = std::max(0.0, _scroll);
}

bool UiTextArea::handle_key(const PlayerInput& e) {
    if (!e.pressed) return false;
    const bool shift = e.modifiers.shift;
    const bool ctrl = e.modifiers.ctrl || e.modifiers.meta;
    auto move_to = [&](int p, bool keep_column) {
        if (!keep_column) _wanted_column = -1;
        _buffer.move_caret(p, shift);
        keep_caret_visible();
        queue_redraw();
        return true;
    };
    // The column is remembered at the first vertical step and kept through the following ones, so
    // going down from column 8 across a line of 3 characters returns to column 8 on a longer line.
    auto vertical = [&](int delta) {
        if (_wanted_column < 0) _wanted_column = caret_column();
        return move_to(position_of(caret_line() + delta, _wanted_column), true);
    };
    switch (e.key_code) {
        case SDLK_LEFT: return move_to(caret() - 1, false);
        case SDLK_RIGHT: return move_to(caret() + 1, false);
        case SDLK_UP: return vertical(-1);
        case SDLK_DOWN: return vertical(1);
        case SDLK_HOME: return move_to(ctrl ? 0 : position_of(caret_line(), 0), false);
        // The column is larger than any real line, so position_of clamps it to the line's end; 1
        // << 30 also leaves room to add the line start without overflowing an int.
        case SDLK_END: return move_to(ctrl ? length() : position_of(caret_line(), 1 << 30), false);
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (_editable) insert_text("\n");
            // Enter is consumed even when the text cannot be edited.
            return true;
        default: break;
    }
    // Reached only by keys the switch above did not take, so arrows, Home and End keep their
    // line-aware meaning here.
    switch (_buffer.handle_editing_key(e, _editable, true)) {
        case TextEditBuffer::KeyOutcome::Edited:
            _wanted_column = -1;
            changed();
            return true;
        case TextEditBuffer::KeyOutcome::Handled:
            keep_caret_visible();
            queue_redraw();
            return true;
        case TextEditBuffer::KeyOutcome::Ignored: break;
    }
    // Shortcuts that the buffer ignored are left for others to handle.
    if (ctrl) return false;
    return TextEditBuffer::takes_printable_key(e);
}

bool UiTextArea::handle_input(const PlayerInput& e) {
    if (e.kind == InputKind::Text) return handle_typed_text(e);
    if (e.kind == InputKind::Key) return has_focus() && handle_key(e);
    if (e.kind == InputKind::MouseButton) {
        if (e.button == MouseButton::Left) {
            if (e.pressed) {
                // With shift held, the press passes the same flag as a shifted arrow key; the drag
                // below passes true throughout, so the two share one path in the buffer.
                _buffer.move_caret(position_at(e.position), e.modifiers.shift);
                _wanted_column = -1;
                _dragging = true;
                queue_redraw();
            } else {
                _dragging = false;
            }
            return true;
        }
        if (e.pressed && (e.button == MouseButton::WheelUp || e.button == MouseButton::WheelDown)) {
            double view = size().y;
            double max = std::max(0.0, line_count() * line_height() - view);
            // When all lines fit, the wheel is not consumed.
            if (max <= 0) return false;
            _scroll = std::clamp(_scroll + (e.button == MouseButton::WheelUp ? -1 : 1) * line_height() * 3, 0.0, max);
            queue_redraw();
            return true;
        }
        return false;
    }
    if (e.kind == InputKind::MouseMotion && _dragging) {
        _buffer.move_caret(position_at(e.position), true);
        keep_caret_visible();
        queue_redraw();
        return true;
    }
    return false;
}

Vec2 UiTextArea::content_minimum_size() const {
    Vec2 m(60, line_height());
    if (auto s = theme_style("normal")) m += s->minimum_size();
    return Vec2(std::ceil(m.x), std::ceil(m.y));
}

void UiTextArea::draw_control(Canvas& canvas) {
    Rect area(Vec2(), size());
    if (auto s = theme_style("normal")) {
        s->draw(canvas, area);
        area = s->content_rect(area);
    }
    TextStyle ts;
    ts.font = theme_font();
    ts.size = theme_font_size();
    const double lh = line_height();
    FontLibrary& fonts = FontLibrary::shared();
    canvas.push_clip(area);
    if (_buffer.text().empty()) {
        std::string ph = tr(_placeholder);
        if (!ph.empty()) {
            ts.color = theme_color("placeholder_color");
            canvas.draw_text(ph, area.position, ts);
        }
    }
    auto ls = lines();
    auto starts = line_starts();
    int sel_a = _buffer.selection_from(), sel_b = _buffer.selection_to();
    ts.color = theme_color("text_color");
    for (size_t i = 0; i < ls.size(); ++i) {
        double y = area.position.y + static_cast<double>(i) * lh - _scroll;
        // Lines wholly outside the area are skipped before any measuring, while partly visible
        // ones are drawn and cut by the clip.
        if (y + lh < area.position.y || y > area.end().y) continue;
        int start = starts[i], end = start + Utf8Text::length(ls[i]);
        // The selection is cut to this line and made relative to its start. An empty line inside a
        // selection has a = b, so the minimum width of 2 still leaves a visible strip.
        if (sel_a < sel_b && sel_a <= end && sel_b >= start) {
            int a = std::max(sel_a, start) - start, b = std::min(sel_b, end) - start;
            double xa = fonts.measure(ts.font, ts.size, Utf8Text::slice(ls[i], 0, a)).x;
            double xb = fonts.measure(ts.font, ts.size, Utf8Text::slice(ls[i], 0, b)).x;
            canvas.fill_rect(Rect(area.position.x + xa, y, std::max(2.0, xb - xa), lh), theme_color("selection_color"));
        }
        if (!ls[i].empty()) canvas.draw_text(ls[i], Vec2(area.position.x, y), ts);
    }
    // This also works on empty text, since lines() still returns one line to index.
    if (has_focus() && _editable) {
        int line = caret_line();
        double x = fonts.measure(ts.font, ts.size, Utf8Text::slice(ls[static_cast<size_t>(line)], 0, caret_column())).x;
        canvas.fill_rect(Rect(area.position.x + x, area.position.y + line * lh - _scroll, 1, lh),
                         theme_color("caret_color"));
    }
    // The clip covers only the content area, so it has to go before the focus ring is drawn around
    // the whole control.
    canvas.pop_clip();
    if (has_focus())
        if (auto f = theme_style("focus_ring")) f->draw(canvas, Rect(Vec2(), size()));
}

}  // namespace velmora::engine
