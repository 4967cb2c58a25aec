/*
 * Turns markup into paragraphs of styled spans, breaks those into positioned runs for a given
 * width, and draws, scrolls and hit-tests the runs. The content is either one translatable source,
 * parsed again when its translation changes, or a log; appending or removing a paragraph turns the
 * first into the second. Content changes raise _revision, and layout_runs rebuilds only when the
 * width or the revision differs. Runs point to their spans by index, so they are valid only for
 * the paragraphs they were laid out from.
 */
#include "engine/ui/ui_rich_text_view.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/render/font_library.hpp"
#include "engine/ui/utf8_text.hpp"

namespace velmora::engine {

namespace {

// Names match exactly, in lower case; others go to Color::from_html. An empty result makes the
// parser refuse the tag, which then shows as text. The transparent comparator lets a string_view
// be looked up without building a string.
std::optional<Color> named_color(std::string_view name) {
    static const std::map<std::string, Color, std::less<>> names = {
        {"white", Color(1, 1, 1)},         {"black", Color(0, 0, 0)},
        {"red", Color(1, 0, 0)},           {"green", Color(0, 1, 0)},
        {"blue", Color(0, 0, 1)},          {"yellow", Color(1, 1, 0)},
        {"orange", Color(1, 0.65, 0)},     {"purple", Color(0.63, 0.13, 0.94)},
        {"cyan", Color(0, 1, 1)},          {"aqua", Color(0, 1, 1)},
        {"magenta", Color(1, 0, 1)},       {"pink", Color(1, 0.75, 0.8)},
        {"gray", Color(0.75, 0.75, 0.75)}, {"grey", Color(0.75, 0.75, 0.75)},
        {"lime", Color(0.2, 0.8, 0.2)},    {"gold", Color(1, 0.84, 0)},
    };
    auto it = names.find(name);
    if (it != names.end()) return it->second;
    return Color::from_html(name);
}

// One open tag. The colour is read only from Color frames and meta only from Url ones.
struct Frame {
    enum class Kind { Bold, Color, Url } kind;
    Color color;
    std::string meta;
};

// Used once, since run moves the result out. The input is held as a view and must outlive the
// parser. The output starts with one paragraph, so _out.back() is valid from the first span on.
class Parser {
public:
    Parser(std::string_view text, Color link) : _in(text), _link(link) { _out.emplace_back(); }

    // Copies the text before each bracket and gives the tag inside to apply. A refused tag is
    // written back, so "a[x]b" shows just as typed.
    std::vector<UiRichTextView::Paragraph> run() {
        size_t i = 0;
        while (i < _in.size()) {
            size_t open = _in.find('[', i);
            if (open == std::string_view::npos) {
                emit(_in.substr(i));
                break;
            }
            emit(_in.substr(i, open - i));
            size_t close = _in.find(']', open + 1);
            // A bracket that never closes makes the rest of the input plain text.
            if (close == std::string_view::npos) {
                emit(_in.substr(open));
                break;
            }
            // A bracket that opens again before it closes is text: "[De [url=...]x[/url]]"
            // shows its link, not the markup.
            if (size_t again = _in.find('[', open + 1); again < close) {
                emit("[");
                i = open + 1;
                continue;
            }
            std::string_view tag = _in.substr(open + 1, close - open - 1);
            if (!apply(tag, close + 1)) emit(_in.substr(open, close - open + 1));
            i = close + 1;
        }
        return std::move(_out);
    }

private:
    // Returns false for an unknown tag, an unreadable colour or a closing tag with nothing to
    // close. The position after the tag is needed only by a bare url, which looks ahead for its
    // target.
    bool apply(std::string_view tag, size_t after) {
        // Written straight to the output and not scanned again, so "[lb]b[rb]" shows "[b]" without
        // turning bold on.
        if (tag == "lb") return emit("["), true;
        if (tag == "rb") return emit("]"), true;
        if (tag == "b") return _stack.push_back({Frame::Kind::Bold, {}, {}}), true;
        if (tag.starts_with("color=")) {
            auto c = named_color(tag.substr(6));
            if (!c) return false;
            _stack.push_back({Frame::Kind::Color, *c, {}});
            return true;
        }
        if (tag == "url" || tag.starts_with("url=")) {
            std::string meta;
            // "url=" with nothing behind it is 4 long and is treated like a bare url.
            if (tag.size() > 4) {
                meta = std::string(tag.substr(4));
                // Strips one matching pair of quotes; the size test keeps a lone quote from
                // counting as both ends.
                if (meta.size() >= 2 && (meta.front() == '"' || meta.front() == '\'') && meta.back() == meta.front())
                    meta = meta.substr(1, meta.size() - 2);
            } else {
                // [url]target[/url]: the shown text is the target.
                size_t end = _in.find("[/url]", after);
                // Only copies the target: run still reads the same text afterwards and shows it.
                // Without a closing tag the target runs to the end of the input.
                meta = std::string(
                    _in.substr(after, end == std::string_view::npos ? std::string_view::npos : end - after));
            }
            _stack.push_back({Frame::Kind::Url, {}, std::move(meta)});
            return true;
        }
        if (tag == "/b") return pop(Frame::Kind::Bold);
        if (tag == "/color") return pop(Frame::Kind::Color);
        if (tag == "/url") return pop(Frame::Kind::Url);
        return false;
    }

    // Closes the innermost frame of that kind and leaves the others open, so tags may overlap: in
    // "[b][color=red]x[/b]y" the y is still red but no longer bold.
    bool pop(Frame::Kind kind) {
        for (auto it = _stack.rbegin(); it != _stack.rend(); ++it)
            if (it->kind == kind) {
                // A reverse iterator's base() points one past its element, so the step by next is
                // needed to erase the frame that was found.
                _stack.erase(std::next(it).base());
                return true;
            }
        return false;
    }

    // Each newline starts a new paragraph, and open tags carry over because the stack is left
    // alone. A trailing newline leaves an empty last paragraph.
    void emit(std::string_view text) {
        size_t start = 0;
        while (start <= text.size()) {
            size_t nl = text.find('\n', start);
            std::string_view piece =
                text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
            if (!piece.empty()) add_span(piece);
            if (nl == std::string_view::npos) break;
            _out.emplace_back();
            start = nl + 1;
        }
    }

    void add_span(std::string_view piece) {
        UiRichTextView::Span s;
        s.text = Utf8Text::clean(piece, false);
        // Frames run from the outermost to the innermost, so with nested colours or links the
        // inner one wins.
        for (const Frame& f : _stack) {
            if (f.kind == Frame::Kind::Bold) s.bold = true;
            if (f.kind == Frame::Kind::Color) s.color = f.color;
            if (f.kind == Frame::Kind::Url) s.meta = f.meta;
        }
        // A link gets the link colour only when no colour tag is open around or inside it at this
        // point.
        if (s.meta && !s.color) {
            bool colored = false;
            for (const Frame& f : _stack) colored |= f.kind == Frame::Kind::Color;
            if (!colored) s.color = _link;
        }
        auto& spans = _out.back().spans;
        // Pieces of one style side by side stay one span (an escape in the middle of a word).
        if (!spans.empty()) {
            auto& last = spans.back();
            if (last.bold == s.bold && last.color == s.color && last.meta == s.meta) {
                last.text += s.text;
                return;
            }
        }
        spans.push_back(std::move(s));
    }

    std::string_view _in;
    Color _link;
    std::vector<Frame> _stack;
    std::vector<UiRichTextView::Paragraph> _out;
};

}  // namespace

// Even empty markup gives one paragraph, without spans.
std::vector<UiRichTextView::Paragraph> UiRichTextView::parse(std::string_view markup, const Color& link_color) {
    return Parser(markup, link_color).run();
}

UiRichTextView::UiRichTextView(std::string name) : UiControl(std::move(name)) {}

void UiRichTextView::content_changed() {
    ++_revision;
    queue_layout();
}

// Parses the source again when its translation has changed. It raises the revision but queues no
// layout, as it also runs in the middle of one, through layout_runs.
void UiRichTextView::refresh_source() const {
    if (!_has_source) return;
    std::string shown = tr(_source);
    // The check for no paragraphs forces a parse after set_text, even when the translation is
    // empty and so equals the cleared _source_shown.
    if (shown == _source_shown && !_paragraphs.empty()) return;
    _source_shown = shown;
    _paragraphs = parse(shown, theme_color("link_color"));
    const_cast<UiRichTextView*>(this)->_revision++;
}

void UiRichTextView::set_text(std::string markup) {
    _paragraphs.clear();
    _source = std::move(markup);
    // Empty markup is no source: the view is left without paragraphs, as after clear().
    _has_source = !_source.empty();
    _source_shown.clear();
    if (_has_source) refresh_source();
    _scroll = 0;
    content_changed();
}

void UiRichTextView::append_paragraphs(std::vector<Paragraph> parsed) {
    // From now on the content is a log, not one translatable source.
    _has_source = false;
    if (parsed.empty()) return;
    if (_paragraphs.empty()) {
        _paragraphs = std::move(parsed);
    } else {
        auto& last = _paragraphs.back().spans;
        // The first new paragraph continues the last existing one: appending "b\nc" to "a" gives
        // "ab" and "c".
        for (auto& s : parsed.front().spans) last.push_back(std::move(s));
        for (size_t i = 1; i < parsed.size(); ++i) _paragraphs.push_back(std::move(parsed[i]));
    }
    content_changed();
}

void UiRichTextView::append_text(std::string_view markup) {
    // Appending drops the source, and nothing translates it after that, so the paragraphs must be
    // up to date first.
    refresh_source();
    append_paragraphs(parse(markup, theme_color("link_color")));
}

// Nothing is parsed, so brackets show as typed; newlines still start paragraphs.
void UiRichTextView::add_plain_text(std::string_view plain) {
    refresh_source();
    std::vector<Paragraph> parsed(1);
    size_t start = 0;
    while (true) {
        size_t nl = plain.find('\n', start);
        std::string_view piece =
            plain.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!piece.empty()) parsed.back().spans.push_back({Utf8Text::clean(piece, false), {}, false, {}});
        if (nl == std::string_view::npos) break;
        parsed.emplace_back();
        start = nl + 1;
    }
    append_paragraphs(std::move(parsed));
}

void UiRichTextView::start_paragraph() {
    refresh_source();
    if (_paragraphs.empty()) _paragraphs.emplace_back();
    // The first of the two merges into the last paragraph and adds nothing; the second is the new
    // one. An empty view ends up with two, so the next text lands in the second.
    append_paragraphs(std::vector<Paragraph>(2));
}

void UiRichTextView::clear() {
    _paragraphs.clear();
    _source.clear();
    _has_source = false;
    _scroll = 0;
    content_changed();
}

bool UiRichTextView::remove_paragraph(int index) {
    refresh_source();
    if (index < 0 || index >= paragraph_count()) return false;
    _paragraphs.erase(_paragraphs.begin() + index);
    // If the source were kept, a changed translation would be parsed again and bring the removed
    // paragraph back.
    _has_source = false;
    content_changed();
    return true;
}

const std::vector<UiRichTextView::Paragraph>& UiRichTextView::paragraphs() const {
    refresh_source();
    return _paragraphs;
}

std::string UiRichTextView::plain_text() const {
    std::string out;
    const auto& ps = paragraphs();
    for (size_t i = 0; i < ps.size(); ++i) {
        if (i) out += '\n';
        for (const auto& s : ps[i].spans) out += s.text;
    }
    return out;
}

void UiRichTextView::set_grows_with_content(bool on) {
    _fit = on;
    queue_layout();
}

std::string UiRichTextView::font_of(const Span& s) const {
    if (s.bold) {
        std::string bold = theme_font("bold_text_font");
        return bold.empty() ? std::string(BOLD_FONT) : bold;
    }
    return theme_font("text_font");
}

// Places words from left to right and starts a line when the next word would pass the width; a
// width of 0 or less never breaks. Positions are in content pixels, before scrolling. A run stays
// within one span and one line, so one style and one link apply to all of it.
void UiRichTextView::layout_runs(double width) const {
    // Comes before the cache test because it may raise _revision.
    refresh_source();
    if (width == _runs_width && _runs_revision == _revision) return;
    _runs_width = width;
    _runs_revision = _revision;
    _runs.clear();
    FontLibrary& fonts = FontLibrary::shared();
    const int size = theme_font_size();
    const double lh = fonts.line_height(theme_font("text_font"), size);
    const double gap = theme_constant("line_gap");
    double y = 0;
    for (size_t p = 0; p < _paragraphs.size(); ++p) {
        double x = 0;
        bool line_has_content = false;
        auto new_line = [&] {
            y += lh + gap;
            x = 0;
            line_has_content = false;
        };
        for (size_t si = 0; si < _paragraphs[p].spans.size(); ++si) {
            const Span& span = _paragraphs[p].spans[si];
            const std::string font = font_of(span);
            // Words and the spaces after them, so a break can fall between any two words.
            size_t i = 0;
            const std::string& t = span.text;
            while (i < t.size()) {
                // In "one  two" the first word is "one" and its piece is "one" with both spaces,
                // so the next round starts at "two".
                size_t word_end = t.find(' ', i);
                if (word_end == std::string::npos) word_end = t.size();
                size_t piece_end = t.find_first_not_of(' ', word_end);
                if (piece_end == std::string::npos) piece_end = t.size();
                std::string word = t.substr(i, word_end - i);
                std::string piece = t.substr(i, piece_end - i);
                double ww = fonts.measure(font, size, word).x;
                // Only the word is held against the width, so its spaces may hang over the edge.
                // With a width of 100 and x = 60, a 40 wide word still fits.
                if (width > 0 && line_has_content && x + ww > width) new_line();
                if (width > 0 && ww > width && !word.empty()) {
                    // A word longer than the line: cut between characters.
                    std::string rest = word;
                    while (!rest.empty()) {
                        int n = Utf8Text::length(rest), take = n;
                        // Keeps at least one character, so the loop ends even when the width is
                        // less than a character. With 10 pixel characters and a width of 35, an 8
                        // character word is cut into 3, 3 and 2.
                        while (take > 1 && fonts.measure(font, size, Utf8Text::slice(rest, 0, take)).x > width - x)
                            --take;
                        std::string part = Utf8Text::slice(rest, 0, take);
                        double pw = fonts.measure(font, size, part).x;
                        _runs.push_back({part, Rect(x, y, pw, lh), p, si});
                        x += pw;
                        line_has_content = true;
                        rest = Utf8Text::slice(rest, take, n);
                        if (!rest.empty()) new_line();
                    }
                    // These spaces only move x on; they belong to no run and so are not part of a
                    // link.
                    std::string spaces = piece.substr(word.size());
                    x += fonts.measure(font, size, spaces).x;
                } else {
                    // A line never starts with the spaces that ended the previous one.
                    std::string shown = line_has_content || !word.empty() ? piece : std::string();
                    double pw = fonts.measure(font, size, shown).x;
                    if (!shown.empty()) {
                        // Words of one span on one line join into a single run, so a link's
                        // underline and its clickable area have no gaps between words. Comparing y
                        // exactly works because it does not change within a line.
                        if (!_runs.empty() && _runs.back().paragraph == p && _runs.back().span == si &&
                            _runs.back().rect.position.y == y) {
                            _runs.back().text += shown;
                            _runs.back().rect.size.x = x + pw - _runs.back().rect.position.x;
                        } else {
                            _runs.push_back({shown, Rect(x, y, pw, lh), p, si});
                        }
                    }
                    x += pw;
                    line_has_content = true;
                }
                i = piece_end;
            }
        }
        // Ends the paragraph's last line, so an empty paragraph still takes the height of one.
        y += lh + gap;
    }
    // The last line has no gap below it: two lines of 20 with a gap of 4 give 48 - 4 = 44.
    _height = _paragraphs.empty() ? 0 : y - gap;
}

// The list is rebuilt by the next layout with another width or revision, so don't hold on to the
// reference across a content change.
const std::vector<UiRichTextView::Run>& UiRichTextView::runs() const {
    layout_runs(size().x);
    return _runs;
}

double UiRichTextView::content_height() const {
    layout_runs(size().x);
    return _height;
}

Vec2 UiRichTextView::content_minimum_size() const {
    if (!_fit) return {};
    // The width is that of the last layout; when it changes, on_resized asks for another pass so
    // the height can follow. Width 0 is returned to leave the width to the parent.
    layout_runs(last_rect().size.x);
    return Vec2(0, std::ceil(_height));
}

void UiRichTextView::on_resized() {
    if (_fit) request_relayout_pass();
}

void UiRichTextView::set_scroll(double y) {
    if (!std::isfinite(y)) return;
    double max = std::max(0.0, content_height() - size().y);
    // Content 300 high in a view of 100 scrolls at most 200, so 250 becomes 200. A growing view
    // stays at 0.
    _scroll = _fit ? 0 : std::clamp(y, 0.0, max);
    queue_redraw();
}

void UiRichTextView::on_pointer_left() {
    if (!_hovered) return;
    _hovered.reset();
    // An empty Variant tells listeners that no link is under the pointer any more.
    link_hovered.emit(Variant());
}

bool UiRichTextView::handle_input(const PlayerInput& e) {
    if (e.kind == InputKind::MouseMotion) {
        std::optional<std::string> meta;
        // Runs are in content pixels, so the scroll is added: a pointer at y = 10 with _scroll =
        // 40 is tested at y = 50.
        const Vec2 p = e.position + Vec2(0, _scroll);
        for (const Run& r : runs()) {
            const Span& s = _paragraphs[r.paragraph].spans[r.span];
            if (s.meta && r.rect.has_point(p)) {
                meta = s.meta;
                break;
            }
        }
        // Emits only on a change, so moving within a link is silent; neighbouring links with the
        // same target count as one.
        if (meta != _hovered) {
            _hovered = meta;
            link_hovered.emit(meta ? Variant(*meta) : Variant());
        }
        return false;
    }
    if (e.kind != InputKind::MouseButton || !e.pressed) return false;
    if (e.button == MouseButton::Left) {
        Vec2 p = e.position + Vec2(0, _scroll);
        for (const Run& r : runs()) {
            const Span& s = _paragraphs[r.paragraph].spans[r.span];
            if (s.meta && r.rect.has_point(p)) {
                // Leave the loop right after emitting: a handler may change the content, and the
                // runs and spans used here would then be stale.
                link_clicked.emit(Variant(*s.meta));
                return true;
            }
        }
        return false;
    }
    if (!_fit && (e.button == MouseButton::WheelUp || e.button == MouseButton::WheelDown)) {
        double max = std::max(0.0, content_height() - size().y);
        // Content that fits entirely reports the wheel as not handled.
        if (max <= 0) return false;
        // Moves 40 pixels per unit of wheel amount, and an amount of 0 or less counts as 1. Two
        // units of WheelUp go back 80.
        set_scroll(_scroll +
                   (e.button == MouseButton::WheelUp ? -1 : 1) * 40 * (e.wheel_amount > 0 ? e.wheel_amount : 1));
        return true;
    }
    return false;
}

void UiRichTextView::draw_control(Canvas& canvas) {
    Vec2 s = size();
    // Must come before _height is read, since it lays out the runs for the current width.
    const auto& rs = runs();
    if (!_fit) {
        double max = std::max(0.0, _height - s.y);
        // While following, each draw goes to the end, so newly appended text comes into view.
        if (_follow) _scroll = max;
        // Content may have shrunk or the view grown since the offset was set.
        _scroll = std::clamp(_scroll, 0.0, max);
    }
    canvas.push_clip(Rect(Vec2(), s));
    TextStyle style;
    style.size = theme_font_size();
    style.outline_size = std::max(0, theme_constant("outline_width"));
    style.outline_color = theme_color("outline_color");
    const Color base = theme_color("text_color");
    for (const Run& r : rs) {
        // Skips runs wholly above or below the view; those partly inside are drawn and cut by the
        // clip.
        if (r.rect.end().y - _scroll < 0 || r.rect.position.y - _scroll > s.y) continue;
        const Span& span = _paragraphs[r.paragraph].spans[r.span];
        style.font = font_of(span);
        style.color = span.color.value_or(base);
        Vec2 at(r.rect.position.x, r.rect.position.y - _scroll);
        canvas.draw_text(r.text, at, style);
        // The underline takes the run's own colour and sits inside its rectangle.
        if (span.meta) canvas.fill_rect(Rect(at.x, at.y + r.rect.size.y - 2, r.rect.size.x, 1), style.color);
    }
    canvas.pop_clip();
}

std::optional<std::string> UiRichTextView::control_text(TextRole role) const {
    // A log has no source to return, so it gets the base class's answer.
    if (role == TextRole::Text && _has_source) return _source;
    return UiControl::control_text(role);
}

void UiRichTextView::set_control_text(TextRole role, std::string text) {
    if (role == TextRole::Text)
        set_text(std::move(text));
    else
        UiControl::set_control_text(role, std::move(text));
}

}  // namespace velmora::engine
