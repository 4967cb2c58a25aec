#pragma once
// Toggleable: the role of a window that opens when closed and closes when open, the way its
// key does. The Android back button toggles the options window through it when no other
// window is open; the options window implements it. Main thread, clients.
namespace velmora::game {

class Toggleable {
public:
    virtual ~Toggleable() = default;
    virtual void toggle() = 0;
};

}  // namespace velmora::game
