#pragma once
// The fonts of the game, opened once per file, size and outline width, and the text
// measurement that layout needs: line height, ascent, the width of a line, and wrapping at
// word boundaries (a word wider than the line is broken between characters). Text is
// UTF-8 throughout. A font file that cannot be opened logs one French error naming it and
// the default font stands in; without any font, measurement falls back to fixed figures
// and the renderer draws boxes, so nothing crashes. Works without a window (layout tests
// run headless). Main thread, clients.
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/math/vec2.hpp"

typedef struct _TTF_Font TTF_Font;

namespace velmora::engine {

inline constexpr std::string_view DEFAULT_FONT = "Fonts/DejaVuSans.ttf";
inline constexpr std::string_view BOLD_FONT = "Fonts/DejaVuSans-Bold.ttf";

class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    static FontLibrary& shared();

    // The opened font, or nullptr when neither it nor the default font can be opened.
    // An empty path means the default font. Sizes are clamped to 1..512.
    TTF_Font* font(std::string_view path, int size, int outline = 0);
    // True when the file itself opened (not the stand-in).
    bool has_font(std::string_view path);

    double line_height(std::string_view path, int size);
    double ascent(std::string_view path, int size);
    // Width and height of one line (no wrapping; a '\n' is measured as a glyph).
    Vec2 measure(std::string_view path, int size, std::string_view text);
    // Lines of `text` no wider than `width` (when width > 0): explicit '\n' always breaks,
    // spaces are the break points, and a word alone wider than the width is cut between
    // characters. Spaces at a break are dropped.
    std::vector<std::string> wrap(std::string_view path, int size, std::string_view text, double width);

    // Forgets every opened font (before the font library of SDL is shut down).
    void close_all();

private:
    using Key = std::tuple<std::string, int, int>;
    TTF_Font* open(const std::string& path, int size, int outline);
    std::map<Key, TTF_Font*> _fonts;
    std::map<std::string, bool, std::less<>> _file_ok;
    bool _library_ready = false;
};

// Length in bytes of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t utf8_sequence_length(unsigned char lead);
// Number of code points in `text`.
size_t utf8_length(std::string_view text);
// Byte offset of code point `index` (clamped to the end).
size_t utf8_offset(std::string_view text, size_t index);

}  // namespace velmora::engine
