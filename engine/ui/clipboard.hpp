#pragma once
// The text clipboard of the text fields: the system's (through SDL) while a window is
// open, so players can paste a name or a message from elsewhere; a clipboard of the
// process's own otherwise (headless tests, tools). Secret fields never put text here.
// Main thread, clients.
#include <string>

namespace velmora::engine {

class Clipboard {
public:
    static Clipboard& shared();

    void set_text(const std::string& text);
    std::string text() const;
    // True when the system clipboard is in use (SDL's video is up).
    static bool uses_system();

private:
    std::string _own;
};

}  // namespace velmora::engine
