#pragma once
// Turns the window's SDL events into our InputEvents: keys with their logical and
// physical codes and modifiers, typed text, mouse buttons (with the wheel as button
// presses, one press and release per step), motions with the held buttons, and fingers
// with small stable numbers (0 for the first finger down, the lowest free number for the
// next), their positions scaled from SDL's 0..1 to view pixels. When the window loses the
// focus or the application goes to the background, every finger still down is released as
// cancelled: its lift may never be reported. Other events that are no input give nothing.
// The client loop owns one and tells it the view size on every resize.
// Main thread, clients.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/input/player_input.hpp"

union SDL_Event;

namespace velmora::engine {

class SdlEventTranslator {
public:
    void set_view_size(Vec2 size) { _view = size; }
    Vec2 view_size() const { return _view; }

    std::vector<PlayerInput> translate(const SDL_Event& event);

private:
    int finger_index(int64_t finger_id, bool allocate);
    void cancel_fingers(std::vector<PlayerInput>& out);

    Vec2 _view{1280, 720};
    Vec2 _mouse;
    uint32_t _buttons = 0;
    std::map<int64_t, int> _fingers;
};

}  // namespace velmora::engine
