/*
 * Opens fonts on demand through SDL_ttf, keeps them in a cache, and derives text metrics and line
 * breaks from them. Requests go through font, which clamps the figures and falls back to the
 * default file, then through open, which owns the cache. wrap relies on measure, and measure on
 * line_height and font, so layout still gets figures computed from the size when no font opens.
 */
#include "engine/render/font_library.hpp"

#include <SDL_ttf.h>

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"

namespace velmora::engine {

// Reads the length from the lead byte's high bits: 0xC3 shifted right by 5 is 6, so two bytes. A
// stray continuation byte gives 1, so scans always move forward.
size_t utf8_sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

size_t utf8_length(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); i += utf8_sequence_length(static_cast<unsigned char>(text[i]))) ++n;
    return n;
}

size_t utf8_offset(std::string_view text, size_t index) {
    size_t i = 0;
    while (index > 0 && i < text.size()) {
        i += utf8_sequence_length(static_cast<unsigned char>(text[i]));
        --index;
    }
    // A sequence cut short at the end can push i past the text, hence the min. In "aéb", index 2
    // gives 1 + 2 = 3.
    return std::min(i, text.size());
}

FontLibrary::FontLibrary() {
    // TTF_Init counts its callers, so this library's TTF_Quit never closes it under another user.
    if (TTF_Init() == 0)
        _library_ready = true;
    else
        log_error(std::string("Bibliothèque de polices indisponible : ") + TTF_GetError());
}

FontLibrary::~FontLibrary() {
    // Fonts must be closed while SDL_ttf is still initialised, so this comes before TTF_Quit.
    close_all();
    if (_library_ready) TTF_Quit();
}

FontLibrary& FontLibrary::shared() {
    static FontLibrary library;
    return library;
}

// Pointers handed out earlier by font are dangling after this. Remembered failures go too, so a
// bad file is tried and logged again.
void FontLibrary::close_all() {
    for (auto& [key, f] : _fonts)
        if (f) TTF_CloseFont(f);
    _fonts.clear();
    _file_ok.clear();
}

TTF_Font* FontLibrary::open(const std::string& path, int size, int outline) {
    Key key{path, size, outline};
    // A null entry is a remembered failure and is returned as such, without touching the disk
    // again.
    if (auto it = _fonts.find(key); it != _fonts.end()) return it->second;
    TTF_Font* f = nullptr;
    if (_library_ready) {
        if (auto file = packaged_file(path, ".ttf")) {
            f = TTF_OpenFont(file->string().c_str(), size);
            // The outline is a setting of the font object itself, which is why its width belongs
            // in the key.
            if (f && outline > 0) TTF_SetFontOutline(f, outline);
            if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
        }
    }
    _fonts[key] = f;
    // The first attempt on a path, at whatever size, settles its entry here; later sizes neither
    // change it nor log again.
    auto known = _file_ok.find(path);
    if (known == _file_ok.end()) {
        _file_ok.emplace(path, f != nullptr);
        if (!f) log_error(format_text("Police introuvable ou illisible : %s", path.c_str()));
    }
    return f;
}

TTF_Font* FontLibrary::font(std::string_view path, int size, int outline) {
    // Clamping before the lookup makes sizes 0 and 1 share one cache entry.
    size = std::clamp(size, 1, 512);
    outline = std::clamp(outline, 0, 64);
    std::string wanted = path.empty() ? std::string(DEFAULT_FONT) : std::string(path);
    if (TTF_Font* f = open(wanted, size, outline)) return f;
    if (wanted != DEFAULT_FONT) return open(std::string(DEFAULT_FONT), size, outline);
    return nullptr;
}

bool FontLibrary::has_font(std::string_view path) {
    std::string wanted = path.empty() ? std::string(DEFAULT_FONT) : std::string(path);
    // Opened only for its effect on _file_ok; the returned font is not needed.
    open(wanted, 16, 0);
    auto it = _file_ok.find(wanted);
    return it != _file_ok.end() && it->second;
}

double FontLibrary::line_height(std::string_view path, int size) {
    if (TTF_Font* f = font(path, size)) return TTF_FontLineSkip(f);
    // Without a font, size 16 gives 19.2, rounded up to 20.
    return std::ceil(std::clamp(size, 1, 512) * 1.2);
}

double FontLibrary::ascent(std::string_view path, int size) {
    if (TTF_Font* f = font(path, size)) return TTF_FontAscent(f);
    return std::ceil(std::clamp(size, 1, 512) * 0.9);
}

Vec2 FontLibrary::measure(std::string_view path, int size, std::string_view text) {
    double h = line_height(path, size);
    if (text.empty()) return Vec2(0, h);
    if (TTF_Font* f = font(path, size)) {
        int w = 0, th = 0;
        // SDL_ttf needs a terminated string, which a string_view does not promise.
        std::string copy(text);
        if (TTF_SizeUTF8(f, copy.c_str(), &w, &th) == 0) return Vec2(w, h);
    }
    // Estimates 0.6 of the size per code point: "abc" at size 16 gives 28.8, so 29.
    return Vec2(std::ceil(utf8_length(text) * std::clamp(size, 1, 512) * 0.6), h);
}

std::vector<std::string> FontLibrary::wrap(std::string_view path, int size, std::string_view text, double width) {
    std::vector<std::string> lines;
    auto fits = [&](std::string_view s) { return measure(path, size, s).x <= width; };
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (width <= 0.0) {
            lines.emplace_back(para);
        } else {
            std::string line;
            bool any = false;
            size_t i = 0;
            // The bound is inclusive because i lands one past the space or the end; a last word
            // sets it to size + 1, which ends the loop.
            while (i <= para.size()) {
                size_t sp = para.find(' ', i);
                if (sp == std::string_view::npos) sp = para.size();
                std::string_view word = para.substr(i, sp - i);
                i = sp + 1;
                if (word.empty()) {  // runs of spaces count as one break
                    if (sp >= para.size()) break;
                    continue;
                }
                std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
                if (fits(candidate)) {
                    line = std::move(candidate);
                    continue;
                }
                if (!line.empty()) {
                    while (!line.empty() && line.back() == ' ') line.pop_back();
                    lines.push_back(line);
                    any = true;
                    line.clear();
                }
                // The word alone: cut it between characters while it is too wide.
                std::string_view rest = word;
                while (!rest.empty() && !fits(rest)) {
                    size_t cut = 0, next = 0;
                    while (next < rest.size()) {
                        size_t step = utf8_sequence_length(static_cast<unsigned char>(rest[next]));
                        // The first character is accepted even when it is too wide alone, so each
                        // cut removes at least one and the loop advances.
                        if (!fits(rest.substr(0, next + step)) && next > 0) break;
                        next += step;
                        cut = next;
                    }
                    if (cut == 0 || cut >= rest.size()) break;
                    lines.emplace_back(rest.substr(0, cut));
                    any = true;
                    rest = rest.substr(cut);
                }
                // What is left of a cut word opens the next line, and following words may still
                // join it.
                line = std::string(rest);
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            // A paragraph that produced no line yields one empty line, so blank lines survive and
            // "a\n" gives "a" and "".
            if (!line.empty() || !any) lines.push_back(line);
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

}  // namespace velmora::engine
