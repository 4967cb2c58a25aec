/*
 * Walks UTF-8 one code point at a time through a single decoder, so cutting, counting, cleaning
 * and folding agree on where a letter starts. The decoder reports 0xFFFFFFFF for bytes it cannot
 * read: with size 1 the caller steps over one byte and goes on, with size 0 the text ends inside a
 * sequence and the caller's loop must stop, as it could not advance. Lowering is folding followed
 * by re-encoding.
 */
#include "game/text/chat_text.hpp"

namespace velmora::game {

namespace {

// Decodes the sequence at `i`; 0 with `size` 1 for a byte that starts no valid sequence,
// 0 with `size` 0 when the text ends inside a sequence.
char32_t decode(std::string_view text, size_t i, size_t& size) {
    // Read as unsigned because char may be signed, and a byte such as 0xE2 would then compare as
    // negative.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t need = 0;
    char32_t value = 0;
    // The lead byte gives the number of bytes to follow and the top bits of the value. 0xC0 and
    // 0xC1 could only begin overlong forms and 0xF5 upwards lies beyond U+10FFFF, so they end in
    // the last branch with the stray continuation bytes.
    if (lead < 0x80) {
        size = 1;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        value = lead & 0x07;
    } else {
        size = 1;
        return 0xFFFFFFFF;
    }
    if (i + need >= text.size()) {
        // Not enough bytes left: a cut sequence, unless a byte before the end is already wrong.
        for (size_t k = i + 1; k < text.size(); ++k)
            if ((byte(k) & 0xC0) != 0x80) {
                size = 1;
                return 0xFFFFFFFF;
            }
        size = 0;
        return 0xFFFFFFFF;
    }
    for (size_t k = 1; k <= need; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            size = 1;
            return 0xFFFFFFFF;
        }
        // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    const bool overlong = (need == 2 && value < 0x800) || (need == 3 && value < 0x10000);
    // Only one byte is consumed on refusal, so the surrogate ED A0 80 counts as three bad bytes
    // and a good letter after it is still found.
    if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        size = 1;
        return 0xFFFFFFFF;
    }
    size = need + 1;
    return value;
}

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The direction embeddings, overrides and isolates are in this set and in is_control:
// without_controls turns them into spaces, while folded drops them.
bool is_format(char32_t c) {
    return c == 0xAD || c == 0x34F || c == 0x61C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFFF9 && c <= 0xFFFB);
}

}  // namespace

std::string ChatText::cut(std::string_view text, int max_code_points) {
    size_t i = 0;
    int count = 0;
    // A bad byte counts as one and is kept, so the result can still hold invalid bytes. A limit of
    // 0 or less gives an empty text.
    while (i < text.size() && count < max_code_points) {
        size_t size = 0;
        decode(text, i, size);
        if (size == 0) break;  // the text ends inside a sequence
        i += size;
        ++count;
    }
    return std::string(text.substr(0, i));
}

std::string ChatText::strip(std::string_view text) {
    // Comparing single bytes is enough, since an ASCII byte never occurs inside a longer UTF-8
    // sequence.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    size_t first = 0, last = text.size();
    while (first < last && space(text[first])) ++first;
    while (last > first && space(text[last - 1])) --last;
    return std::string(text.substr(first, last - first));
}

std::string ChatText::without_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t size = 0;
        const char32_t c = decode(text, i, size);
        if (size == 0) break;
        if (c != 0xFFFFFFFF) {
            if (is_control(c))
                out += ' ';
            else
                out.append(text.substr(i, size));
        }
        i += size;
    }
    return out;
}

// Counts as cut does, with a bad byte as one, so a text whose length is within the limit loses
// nothing in cut but an unfinished last sequence.
int ChatText::length(std::string_view text) {
    int count = 0;
    size_t i = 0;
    while (i < text.size()) {
        size_t size = 0;
        decode(text, i, size);
        if (size == 0) break;
        i += size;
        ++count;
    }
    return count;
}

std::u32string ChatText::folded(std::string_view text) {
    std::u32string out;
    size_t i = 0;
    while (i < text.size()) {
        size_t size = 0;
        char32_t c = decode(text, i, size);
        if (size == 0) break;
        i += size;
        // Invisible characters are dropped before comparison, so "a", U+200B, "b" folds to the
        // same form as "ab".
        if (c == 0xFFFFFFFF || is_format(c)) continue;
        // In both ranges the small letter lies 32 higher: A (65) to a (97), É (0xC9) to é (0xE9).
        // 0xD7 is the multiplication sign and would turn into the division sign.
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c += 32;
        out += c;
    }
    return out;
}

std::string ChatText::lowered(std::string_view text) {
    std::string out;
    for (char32_t c : folded(text)) append_utf8(out, c);
    return out;
}

// Does no checking: the caller must pass a real code point, not the decoder's 0xFFFFFFFF. For é,
// 0xE9, the two bytes are 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
void ChatText::append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace velmora::game
