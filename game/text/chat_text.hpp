#pragma once
// ChatText: the cleaning every chat line goes through, on both sides of the wire: the cut
// to a number of code points (never bytes, so a cut never splits a letter and no receiver
// sees broken text), the trim, and the replacement of control and direction characters by
// spaces. Static helpers, main thread, every peer.
#include <string>
#include <string_view>

namespace velmora::game {

class ChatText {
public:
    ChatText() = delete;

    // The first `max_code_points` code points; a sequence cut by the end of `text` is dropped.
    static std::string cut(std::string_view text, int max_code_points);
    // Surrounding ASCII white space removed.
    static std::string strip(std::string_view text);
    // C0 and C1 controls, DEL and the direction embeddings, overrides and isolates
    // (U+202A..U+202E, U+2066..U+2069) become spaces; bytes that start no valid sequence
    // are dropped.
    static std::string without_controls(std::string_view text);
    static int length(std::string_view text);
    // The text's code points, lower-cased in ASCII and Latin-1, without zero-width and
    // format characters: the form names are compared in.
    static std::u32string folded(std::string_view text);
    // The folded form written back as UTF-8 ("Échanger" -> "échanger").
    static std::string lowered(std::string_view text);
    // One code point appended as UTF-8.
    static void append_utf8(std::string& out, char32_t c);
};

}  // namespace velmora::game
