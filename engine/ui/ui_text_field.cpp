#include "engine/ui/ui_text_field.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/render/font_library.hpp"
#include "engine/ui/clipboard.hpp"
#include "engine/ui/utf8_text.hpp"

namespace velmora::engine {

UiTextField::UiTextField(std::string name) : UiControl(std::move(name)) {
    set_focus_mode(FocusMode::Any);
    set_cursor_shape(PointerCursor::Shape::TextBeam);
}

int UiTextField::length() const { return Utf8Text::length(_text); }

void UiTextField::set_text(const std::string& text) {
    std::string clean = Utf8Text::clean(text, false);
    if (_max_length > 0 && Utf8Text::length(clean) > _max_length) clean = Utf8Text::slice(clean, 0, _max_length);
    if (clean == _text) return;
    _text = std::move(clean);
    _caret = _anchor = length();
    changed();
}

void UiTextField::set_placeholder(std::string text) {
    _placeholder = std::move(text);
    queue_redraw();
}

void UiTextField::set_max_length(int characters) {
    _max_length = std::max(0, characters);
    if (_max_length > 0 && length() > _max_length) {
        _text = Utf8Text::slice(_text, 0, _max_length);
        _caret = std::min(_caret, _max_length);
        _anchor = std::min(_anchor, _max_length);
        changed();
    }
}

void UiTextField::set_secret(bool on) {
    _secret = on;
    queue_layout();
}

void UiTextField::set_mask_character(std::string ch) {
    std::string clean = Utf8Text::clean(ch, false);
    if (clean.empty()) return;
    _mask_char = Utf8Text::slice(clean, 0, 1);
    queue_redraw();
}

void UiTextField::set_editable(bool on) {
    _editable = on;
    queue_redraw();
}

void UiTextField::set_caret(int position) {
    _caret = _anchor = std::clamp(position, 0, length());
    keep_caret_visible();
    queue_redraw();
}

void UiTextField::select(int from, int to) {
    _anchor = std::clamp(from, 0, length());
    _caret = std::clamp(to, 0, length());
    keep_caret_visible();
    queue_redraw();
}

void UiTextField::select_all() { select(0, length()); }

void UiTextField::clear_selection() {
    _anchor = _caret;
    queue_redraw();
}

std::string UiTextField::selected_text() const {
    return Utf8Text::slice(_text, std::min(_anchor, _caret), std::max(_anchor, _caret));
}

std::string UiTextField::shown_text() const {
    return _secret ? Utf8Text::repeat(_mask_char, length()) : _text;
}

void UiTextField::erase_range(int from, int to) {
    from = std::clamp(from, 0, length());
    to = std::clamp(to, 0, length());
    if (to <= from) return;
    size_t a = Utf8Text::offset(_text, from), b = Utf8Text::offset(_text, to);
    _text.erase(a, b - a);
    _caret = _anchor = from;
}

void UiTextField::insert_text(const std::string& typed) {
    std::string clean = Utf8Text::clean(typed, false);
    int sel_from = std::min(_anchor, _caret), sel_to = std::max(_anchor, _caret);
    int room = _max_length > 0 ? _max_length - (length() - (sel_to - sel_from)) : Utf8Text::length(clean);
    if (room <= 0 && sel_from == sel_to) return;
    if (Utf8Text::length(clean) > room) clean = Utf8Text::slice(clean, 0, std::max(0, room));
    erase_range(sel_from, sel_to);
    _text.insert(Utf8Text::offset(_text, _caret), clean);
    _caret = _anchor = _caret + Utf8Text::length(clean);
    changed();
}

void UiTextField::clear() {
    if (_text.empty()) return;
    _text.clear();
    _caret = _anchor = 0;
    changed();
}

void UiTextField::changed() {
    keep_caret_visible();
    queue_redraw();
    text_edited.emit(_text);
}

double UiTextField::x_of(int position) const {
    std::string shown = shown_text();
    return FontLibrary::shared().measure(theme_font(), theme_font_size(), Utf8Text::slice(shown, 0, position)).x;
}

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
    if (inner <= 0) return;
    double cx = x_of(_caret);
    if (cx - _scroll > inner - 1) _scroll = cx - inner + 1;
    if (cx < _scroll) _scroll = cx;
    _scroll = std::max(0.0, _scroll);
}

void UiTextField::on_focus_changed(bool focused) {
    _dragging = false;
    // On touch devices this brings the on-screen keyboard up and down.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (focused && _editable) SDL_StartTextInput();
        else if (!focused) SDL_StopTextInput();
    }
    queue_redraw();
}

bool UiTextField::handle_key(const PlayerInput& e) {
    if (!e.pressed) return false;
    const bool shift = e.modifiers.shift;
    const bool ctrl = e.modifiers.ctrl || e.modifiers.meta;
    auto move_to = [&](int p) {
        _caret = std::clamp(p, 0, length());
        if (!shift) _anchor = _caret;
        keep_caret_visible();
        queue_redraw();
        return true;
    };
    switch (e.key_code) {
        case SDLK_LEFT:
            if (!shift && has_selection()) return move_to(std::min(_anchor, _caret));
            return move_to(_caret - 1);
        case SDLK_RIGHT:
            if (!shift && has_selection()) return move_to(std::max(_anchor, _caret));
            return move_to(_caret + 1);
        case SDLK_HOME: return move_to(0);
        case SDLK_END: return move_to(length());
        case SDLK_BACKSPACE:
            if (!_editable) return true;
            if (has_selection()) erase_range(std::min(_anchor, _caret), std::max(_anchor, _caret));
            else if (_caret > 0) erase_range(_caret - 1, _caret);
            else return true;
            changed();
            return true;
        case SDLK_DELETE:
            if (!_editable) return true;
            if (has_selection()) erase_range(std::min(_anchor, _caret), std::max(_anchor, _caret));
            else if (_caret < length()) erase_range(_caret, _caret + 1);
            else return true;
            changed();
            return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (!e.repeat) submitted.emit(_text);
            return true;
        default: break;
    }
    if (ctrl) {
        switch (e.key_code) {
            case SDLK_a: select_all(); return true;
            case SDLK_c:
                if (!_secret && has_selection()) Clipboard::shared().set_text(selected_text());
                return true;
            case SDLK_x:
                if (!_secret && _editable && has_selection()) {
                    Clipboard::shared().set_text(selected_text());
                    erase_range(std::min(_anchor, _caret), std::max(_anchor, _caret));
                    changed();
                }
                return true;
            case SDLK_v:
                if (_editable) insert_text(Clipboard::shared().text());
                return true;
            default: return false;
        }
    }
    // Printable keys arrive as text events too: taking the key keeps it from the game.
    return !e.modifiers.alt && e.key_code >= 0x20 && e.key_code < 0x7F;
}

bool UiTextField::handle_input(const PlayerInput& e) {
    if (e.kind == InputKind::Text) {
        if (!has_focus()) return false;
        if (_editable) insert_text(e.text);
        return true;
    }
    if (e.kind == InputKind::Key) return has_focus() && handle_key(e);
    double margin = 0;
    if (auto s = theme_style("normal")) margin = s->margin(0);
    if (e.kind == InputKind::MouseButton && e.button == MouseButton::Left) {
        if (e.pressed) {
            if (e.double_click) {
                select_all();
            } else {
                int p = caret_from_x(e.position.x - margin + _scroll);
                if (e.modifiers.shift) _caret = p;
                else _caret = _anchor = p;
                _dragging = true;
                queue_redraw();
            }
        } else {
            _dragging = false;
        }
        return true;
    }
    if (e.kind == InputKind::MouseMotion && _dragging) {
        _caret = caret_from_x(e.position.x - margin + _scroll);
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
    if (_text.empty()) {
        std::string ph = tr(_placeholder);
        if (!ph.empty()) {
            ts.color = theme_color("placeholder_color");
            canvas.draw_text(ph, Vec2(area.position.x, y), ts);
        }
    } else {
        if (has_selection()) {
            double a = x_of(std::min(_anchor, _caret)), b = x_of(std::max(_anchor, _caret));
            canvas.fill_rect(Rect(area.position.x + a - _scroll, y, b - a, lh), theme_color("selection_color"));
        }
        ts.color = theme_color("text_color");
        canvas.draw_text(shown_text(), Vec2(area.position.x - _scroll, y), ts);
    }
    if (has_focus() && _editable)
        canvas.fill_rect(Rect(area.position.x + x_of(_caret) - _scroll, y, 1, lh), theme_color("caret_color"));
    canvas.pop_clip();
    if (has_focus())
        if (auto f = theme_style("focus_ring")) f->draw(canvas, Rect(Vec2(), size()));
}

std::optional<std::string> UiTextField::control_text(TextRole role) const {
    // What the player typed is theirs: no translation walk ever reads it.
    if (role == TextRole::Placeholder && !_placeholder.empty()) return _placeholder;
    if (role == TextRole::Text) return std::nullopt;
    return UiControl::control_text(role);
}

void UiTextField::set_control_text(TextRole role, std::string text) {
    if (role == TextRole::Placeholder) set_placeholder(std::move(text));
    else if (role == TextRole::Tooltip) UiControl::set_control_text(role, std::move(text));
}

}  // namespace velmora::engine
