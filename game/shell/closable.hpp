#pragma once
// Closable: the role of a window that can be told to close the way its own close button
// does (a window with a request open cancels it). The Android back button closes the top
// window of the HUD through it; the windows implement it. Main thread, clients.
namespace velmora::game {

class Closable {
public:
    virtual ~Closable() = default;
    virtual void close() = 0;
};

}  // namespace velmora::game
