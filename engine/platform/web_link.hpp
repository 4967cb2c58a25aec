#pragma once
// Opens an address in the system's web browser (a new tab on the browser build). Only while
// a window is open: a headless process has no browser to show it. The opener is a hook so
// tests can see what would open without starting a browser. Main thread.
#include <functional>
#include <string_view>

namespace velmora::engine {

class WebLink {
public:
    WebLink() = delete;

    using Opener = std::function<bool(std::string_view url)>;

    // Whether the address was handed to the browser.
    static bool open(std::string_view url);
    // Replaces the opener (tests); an empty one restores the system's.
    static void set_opener(Opener opener);
};

}  // namespace velmora::engine
