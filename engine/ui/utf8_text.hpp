#pragma once
// Character-level editing of UTF-8 text for the text fields: counts, cuts and cleaning by
// code point, so an accented letter is never split in two. Static helpers, main thread.
#include <string>
#include <string_view>

namespace velmora::engine {

class Utf8Text {
public:
    Utf8Text() = delete;

    static int length(std::string_view text);
    // Byte offset of character `index`, clamped to the text.
    static size_t offset(std::string_view text, int index);
    // Characters [from, to) of the text.
    static std::string slice(std::string_view text, int from, int to);
    // Drops control characters (newlines too unless `keep_newlines`), bytes that start no
    // valid sequence, and cut sequences.
    static std::string clean(std::string_view text, bool keep_newlines);
    // `text` repeated `count` times.
    static std::string repeat(std::string_view text, int count);
};

}  // namespace velmora::engine
