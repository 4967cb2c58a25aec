/*
 * Turns keys, typed text and mouse events into edits of one line held by the buffer, and draws the
 * result. Positions are counted in characters; x_of() turns one into a pixel offset in the shown
 * text and caret_from_x() goes the other way. Both drawing and mouse handling subtract or add the
 * same scroll and style margin, so they must change together. Edits of the text end in changed(),
 * while moves of the caret or selection only scroll or redraw and emit nothing.
 */
#include "engine/ui/ui_text_field.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/render/font_library.hpp"
#include "engine/ui/utf8_text.hpp"

namespace velmora::engine {

UiTextField::UiTextField(std::string name) : UiTextEntry(std::move(name), false) {}

// Text the buffer reports as unchanged returns early: the caret stays where it was and no signal
// is emitted.
void UiTextField::set_text(const std::string& text) {
    if (!_buffer.set_text(text)) return;
    _buffer.set_caret(length());
    changed();
}

void UiTextField::set_max_length(int characters) {
    if (_buffer.set_max_length(characters)) changed();
}

void UiTextField::set_secret(bool on) {
    _secret = on;
    queue_layout();
}

// Only the first character is kept, so "ab" gives "a". An empty result is refused and the previous
// mask stays.
void UiTextField::set_mask_character(std::string ch) {
    std::string clean = Utf8Text::clean(ch, false);
    if (clean.empty()) return;
    _mask_char = Utf8Text::slice(clean, 0, 1);
    queue_redraw();
}

void UiTextField::set_caret(int position) {
    _buffer.set_caret(position);
    keep_caret_visible();
    queue_redraw();
}

void UiTextField::select(int from, int to) {
    _buffer.select(from, to);
    keep_caret_visible();
    queue_redraw();
}

void UiTextField::select_all() { select(0, length()); }

void UiTextField::clear_selection() {
    _buffer.clear_selection();
    queue_redraw();
}

// One mask character stands for each typed one, so a character index means the same place in the
// mask and in the real text.
std::string UiTextField::shown_text() const {
    return _secret ? Utf8Text::repeat(_mask_char, length()) : _buffer.text();
}

void UiTextField::clear() {
    if (_buffer.clear()) changed();
}

// Measures the text before the position as it is shown, so in secret mode the caret lines up with
// the mask.
double UiTextField::x_of(int position) const {
    std::string shown = shown_text();
    return FontLibrary::shared().measure(theme_font(), theme_font_size(), Utf8Text::slice(shown, 0, position)).x;
}

// Tries each gap, starting with the one before the first character. The strict comparison gives a
// tie to the left gap, and an empty text gives 0.
int UiTextField::caret_from_x(double x) const {
    // x is in text space (scroll and margin removed): the nearest gap between characters.
    int n = length();
    int best = 0;
    double best_d = std::abs(x);
    for (int i = 1; i <= n; ++i) {
        double d = std::abs(x_of(i) - x);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

void UiTextField::keep_caret_visible() {
    double inner = size().x;
    if (auto s = theme_style("normal")) inner -= s->minimum_size().x;
    // With no room inside the margins there is nothing to fit the caret into, so the scroll is
    // left alone.
    if (inner <= 0) return;
    double cx = x_of(_buffer.caret());
    // One pixel is kept for the caret itself: with inner 100, scroll 0 and the caret at 150, the
    // scroll becomes 51 and the caret is drawn at 99.
    if (cx - _scroll > inner - 1) _scroll = cx - inner + 1;
    if (cx < _scroll) _scroll = cx;
    _scroll = std::max(0.0, _scroll);
}

void UiTextField::on_focus_changed(bool focused) {
    // A drag must not outlive a focus change, or later mouse motion would go on selecting.
    _dragging = false;
    // On touch devices this brings the on-screen keyboard up and down.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (focused && _editable)
            SDL_StartTextInput();
        else if (!focused)
            SDL_StopTextInput();
    }
    queue_redraw();
}

bool UiTextField::handle_key(const PlayerInput& e) {
    if (!e.pressed) return false;
    const bool shift = e.modifiers.shift;
    auto move_to = [&](int p) {
        _buffer.move_caret(p, shift);
        keep_caret_visible();
        queue_redraw();
        return true;
    };
    switch (e.key_code) {
        case SDLK_LEFT:
            // Without Shift, an arrow first collapses the selection to its edge: with 2 to 5
            // selected, Left goes to 2 and Right to 5.
            if (!shift && has_selection()) return move_to(_buffer.selection_from());
            return move_to(caret() - 1);
        case SDLK_RIGHT:
            if (!shift && has_selection()) return move_to(_buffer.selection_to());
            return move_to(caret() + 1);
        case SDLK_HOME: return move_to(0);
        case SDLK_END: return move_to(length());
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            // A held Enter is consumed on its repeats but submits only once.
            if (!e.repeat) submitted.emit(_buffer.text());
            return true;
        default: break;
    }
    switch (_buffer.handle_editing_key(e, _editable, !_secret)) {
        case TextEditBuffer::KeyOutcome::Edited: changed(); return true;
        case TextEditBuffer::KeyOutcome::Handled:
            keep_caret_visible();
            queue_redraw();
            return true;
        case TextEditBuffer::KeyOutcome::Ignored: break;
    }
    // Shortcuts the buffer ignored are left for others. A plain printable key is claimed here
    // although its character arrives separately, as a Text event.
    if (e.modifiers.ctrl || e.modifiers.meta) return false;
    return TextEditBuffer::takes_printable_key(e);
}

bool UiTextField::handle_input(const PlayerInput& e) {
    if (e.kind == InputKind::Text) return handle_typed_text(e);
    if (e.kind == InputKind::Key) return has_focus() && handle_key(e);
    double margin = 0;
    if (auto s = theme_style("normal")) margin = s->margin(0);
    if (e.kind == InputKind::MouseButton && e.button == MouseButton::Left) {
        if (e.pressed) {
            // A double click selects everything and starts no drag, so a small motion afterwards
            // does not shrink the selection.
            if (e.double_click) {
                select_all();
            } else {
                // From control space to text space: with margin 8 and scroll 51, a press at 28
                // lands at 71 in the text.
                _buffer.move_caret(caret_from_x(e.position.x - margin + _scroll), e.modifiers.shift);
                _dragging = true;
                queue_redraw();
            }
        } else {
            _dragging = false;
        }
        return true;
    }
    if (e.kind == InputKind::MouseMotion && _dragging) {
        // Passing true extends the selection as Shift does, keeping the end where the press began.
        _buffer.move_caret(caret_from_x(e.position.x - margin + _scroll), true);
        keep_caret_visible();
        queue_redraw();
        return true;
    }
    return false;
}

Vec2 UiTextField::content_minimum_size() const {
    Vec2 m(60, FontLibrary::shared().line_height(theme_font(), theme_font_size()));
    if (auto s = theme_style("normal")) m += s->minimum_size();
    return Vec2(std::ceil(m.x), std::ceil(m.y));
}

void UiTextField::draw_control(Canvas& canvas) {
    Rect area(Vec2(), size());
    auto style = theme_style("normal");
    if (style) {
        style->draw(canvas, area);
        area = style->content_rect(area);
    }
    TextStyle ts;
    ts.font = theme_font();
    ts.size = theme_font_size();
    const double lh = FontLibrary::shared().line_height(ts.font, ts.size);
    const double y = area.position.y + std::floor((area.size.y - lh) / 2);
    canvas.push_clip(area);
    if (_buffer.text().empty()) {
        // Only the placeholder goes through tr(); the typed text is drawn as it is.
        std::string ph = tr(_placeholder);
        if (!ph.empty()) {
            ts.color = theme_color("placeholder_color");
            canvas.draw_text(ph, Vec2(area.position.x, y), ts);
        }
    } else {
        // The selection is filled before the text is drawn, or it would cover the letters.
        if (has_selection()) {
            double a = x_of(_buffer.selection_from()), b = x_of(_buffer.selection_to());
            canvas.fill_rect(Rect(area.position.x + a - _scroll, y, b - a, lh), theme_color("selection_color"));
        }
        ts.color = theme_color("text_color");
        canvas.draw_text(shown_text(), Vec2(area.position.x - _scroll, y), ts);
    }
    if (has_focus() && _editable)
        canvas.fill_rect(Rect(area.position.x + x_of(caret()) - _scroll, y, 1, lh), theme_color("caret_color"));
    canvas.pop_clip();
    // Drawn after the clip is popped, since the ring uses the whole control and not just the
    // content area.
    if (has_focus())
        if (auto f = theme_style("focus_ring")) f->draw(canvas, Rect(Vec2(), size()));
}

}  // namespace velmora::engine
