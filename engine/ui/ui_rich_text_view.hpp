#pragma once
// Text with markup, in paragraphs: [b]bold[/b], [color=#rrggbb or a name]...[/color],
// [url]target[/url] or [url=meta]shown text[/url] links, and [lb] / [rb] for literal
// brackets; a tag it does not know, or a closing tag without its opening, shows as written.
// `append_text` adds markup to the last paragraph (a newline starts a new one) with the
// tags it opens closed at its end; `add_plain_text` adds plain text; `remove_paragraph` drops one
// (the chat drops its oldest lines that way). Lines wrap at the width; a left press on a
// link emits `link_clicked` with the link's meta. The whole text can follow its content's
// height (grows_with_content) or scroll inside the control, optionally following the end. Text
// given through set_text is a French source shown translated; appended text is shown as
// given. The chat, the combat log, item descriptions. Main thread, clients.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/variant.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::engine {

class UiRichTextView : public UiControl {
public:
    struct Span {
        std::string text;
        std::optional<Color> color;
        bool bold = false;
        std::optional<std::string> meta;  // set on link text
    };
    struct Paragraph {
        std::vector<Span> spans;
    };
    // One piece of a laid out line, in this control's space before scrolling.
    struct Run {
        std::string text;
        Rect rect;
        size_t paragraph = 0;
        size_t span = 0;
    };

    explicit UiRichTextView(std::string name = "UiRichTextView");
    std::string_view theme_type() const override { return "UiRichTextView"; }

    // Replaces everything with `markup` (a French source, shown translated).
    void set_text(std::string markup);
    void append_text(std::string_view markup);
    void add_plain_text(std::string_view plain);
    void start_paragraph();
    void clear();
    // False when there is no such paragraph.
    bool remove_paragraph(int index);
    int paragraph_count() const { return static_cast<int>(_paragraphs.size()); }
    const std::vector<Paragraph>& paragraphs() const;
    // The text without markup, paragraphs joined by '\n'.
    std::string plain_text() const;

    void set_grows_with_content(bool on);
    void set_follows_end(bool on) { _follow = on; }
    void set_scroll(double y);
    double scroll() const { return _scroll; }
    double content_height() const;
    void set_font_size(int size) { override_text_size("text_size", size); }

    // The laid out runs at the current width.
    const std::vector<Run>& runs() const;

    Signal<Variant> link_clicked;
    // The meta of the link the pointer moved onto, or null once it left every link.
    Signal<Variant> link_hovered;

    void draw_control(Canvas& canvas) override;
    std::optional<std::string> control_text(TextRole role) const override;
    void set_control_text(TextRole role, std::string text) override;

    // Parses markup into paragraphs (exposed for tests of the markup).
    static std::vector<Paragraph> parse(std::string_view markup, const Color& link_color);

protected:
    Vec2 content_minimum_size() const override;
    void on_resized() override;
    bool handle_input(const PlayerInput& event) override;
    void on_pointer_left() override;

private:
    void append_paragraphs(std::vector<Paragraph> parsed);
    void content_changed();
    void refresh_source() const;
    void layout_runs(double width) const;
    std::string font_of(const Span& s) const;

    std::string _source;  // set_text's markup while nothing was appended after it
    bool _has_source = false;
    mutable std::string _source_shown;  // the translation _paragraphs were parsed from
    mutable std::vector<Paragraph> _paragraphs;
    mutable std::vector<Run> _runs;
    mutable double _runs_width = -1;
    mutable uint64_t _runs_revision = 0;
    mutable double _height = 0;
    uint64_t _revision = 1;
    double _scroll = 0;
    bool _fit = false;
    bool _follow = false;
    std::optional<std::string> _hovered;
};

}  // namespace velmora::engine
