#pragma once
// A countdown node: counts frame time in its update callback, so it pauses with the
// processing of its branch and resumes where it stopped. Repeats unless one_shot. Added
// under whatever node needs a periodic tick (server checks, AI pacing), on any peer.
#include <cstdint>
#include <string>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"

namespace velmora::engine {

class Timer : public Node {
public:
    explicit Timer(std::string name = "Timer");

    // Seconds per period; values at or below zero are raised to one millisecond.
    void set_wait_time(double seconds);
    double wait_time() const { return _wait_time; }
    void set_one_shot(bool on) { _one_shot = on; }
    bool one_shot() const { return _one_shot; }
    // Start by itself when first ready.
    void set_autostart(bool on) { _autostart = on; }
    bool autostart() const { return _autostart; }

    // (Re)starts a full period; a positive `seconds` becomes the new wait_time.
    void start(double seconds = -1.0);
    void stop();
    bool is_stopped() const { return !_running; }
    double time_left() const { return _running ? _left : 0.0; }

    Signal<> timeout;

protected:
    void on_ready() override;
    void update(double delta) override;

private:
    double _wait_time = 1.0;
    double _left = 0.0;
    // A start during a frame must not be charged with the time of that frame.
    uint64_t _skip_frame = UINT64_MAX;
    bool _one_shot = false;
    bool _autostart = false;
    bool _running = false;
};

}  // namespace velmora::engine
