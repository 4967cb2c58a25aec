#pragma once
// Where time comes from: monotonic millisecond ticks for everything in memory and unix
// seconds for what is persisted. Game code asks the tree's Clock and never sleeps; tests
// drive a ManualClock by hand.
#include <cstdint>

namespace velmora::engine {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, never going backwards.
    virtual int64_t ticks_msec() const = 0;
    // Microseconds on the same monotonic base, for frame timing.
    virtual int64_t ticks_usec() const { return ticks_msec() * 1000; }
    // Whole seconds since 1970-01-01 UTC.
    virtual int64_t unix_time() const = 0;
};

class SystemClock final : public Clock {
public:
    SystemClock();
    int64_t ticks_msec() const override;
    int64_t ticks_usec() const override;
    int64_t unix_time() const override;

private:
    int64_t _start_usec;
};

// A clock that only moves when told to.
class ManualClock final : public Clock {
public:
    explicit ManualClock(int64_t start_msec = 0, int64_t start_unix = 1'700'000'000)
        : _usec(start_msec * 1000), _unix_base(start_unix) {}
    int64_t ticks_msec() const override { return _usec / 1000; }
    int64_t ticks_usec() const override { return _usec; }
    // Unix time moves with the ticks so that time-outs in seconds agree with both.
    int64_t unix_time() const override { return _unix_base + _usec / 1'000'000; }
    void advance_msec(int64_t ms) { _usec += ms * 1000; }
    void advance_usec(int64_t us) { _usec += us; }
    void set_unix_time(int64_t seconds) { _unix_base = seconds - _usec / 1'000'000; }

private:
    int64_t _usec;
    int64_t _unix_base;
};

}  // namespace velmora::engine
