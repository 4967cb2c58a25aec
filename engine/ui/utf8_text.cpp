/*
 * Cuts, cleans and repeats UTF-8 text, turning character indexes into byte offsets before touching
 * the bytes.
 */
#include "engine/ui/utf8_text.hpp"

#include <algorithm>

#include "engine/render/font_library.hpp"

namespace velmora::engine {

int Utf8Text::length(std::string_view text) { return static_cast<int>(utf8_length(text)); }

size_t Utf8Text::offset(std::string_view text, int index) {
    // A negative index is raised to 0 before the cast, which would otherwise make it a huge
    // offset.
    return utf8_offset(text, static_cast<size_t>(std::max(0, index)));
}

std::string Utf8Text::slice(std::string_view text, int from, int to) {
    size_t a = offset(text, from), b = offset(text, to);
    if (b <= a) return {};
    return std::string(text.substr(a, b - a));
}

std::string Utf8Text::clean(std::string_view text, bool keep_newlines) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // A tab becomes a space, but a newline that is not kept vanishes: "a", newline, "b" gives
        // "ab".
        if (c < 0x80) {
            if ((c >= 0x20 && c != 0x7F) || (keep_newlines && c == '\n'))
                out += static_cast<char>(c);
            else if (c == '\t')
                out += ' ';
            ++i;
            continue;
        }
        // The lead byte gives the sequence length, 2 for 0xC3 for example; a stray continuation
        // byte gives 0 and is skipped.
        size_t n = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        if (n == 0 || i + n > text.size()) {
            ++i;
            continue;
        }
        bool ok = true;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) ok = false;
        if (ok) out.append(text.substr(i, n));
        // After a broken sequence only the lead byte is skipped, so 0xC3 followed by "a" still
        // keeps the "a".
        i += ok ? n : 1;
    }
    return out;
}

std::string Utf8Text::repeat(std::string_view text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

}  // namespace velmora::engine
