/*
 * set_text keeps a copy in the process and passes it to SDL too when video is up, while text reads
 * from just one of them.
 */
#include "engine/ui/clipboard.hpp"

#include <SDL.h>

namespace velmora::engine {

Clipboard& Clipboard::shared() {
    static Clipboard clipboard;
    return clipboard;
}

bool Clipboard::uses_system() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

void Clipboard::set_text(const std::string& text) {
    _own = text;
    if (uses_system()) SDL_SetClipboardText(text.c_str());
}

std::string Clipboard::text() const {
    if (!uses_system()) return _own;
    char* raw = SDL_GetClipboardText();
    std::string out = raw ? raw : "";
    // SDL allocated this string, so it is freed once copied.
    SDL_free(raw);
    return out;
}

}  // namespace velmora::engine
