/*
 * Sends each address through one replaceable opener, which by default asks SDL to open it.
 */
#include "engine/platform/web_link.hpp"

#include <SDL.h>

#include <string>

namespace velmora::engine {

namespace {

bool open_in_system_browser(std::string_view url) {
    if (url.empty() || !SDL_WasInit(SDL_INIT_VIDEO)) return false;
    return SDL_OpenURL(std::string(url).c_str()) == 0;
}

WebLink::Opener& current_opener() {
    // Being local to the function, the opener is built on first use, whatever the order of static
    // initialisation.
    static WebLink::Opener opener = open_in_system_browser;
    return opener;
}

}  // namespace

bool WebLink::open(std::string_view url) { return current_opener()(url); }

void WebLink::set_opener(Opener opener) {
    current_opener() = opener ? std::move(opener) : Opener(open_in_system_browser);
}

}  // namespace velmora::engine
