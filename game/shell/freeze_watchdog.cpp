/*
 * Compares the clock with the time of the last frame, from a second thread. `frame` stamps
 * `_tick_ms` and `check` measures the gap since then; `_freeze_written` carries the result back,
 * so that the next frame can delete the record and report the freeze once.
 */
#include "game/shell/freeze_watchdog.hpp"

#include <chrono>
#include <system_error>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "engine/core/files.hpp"
#include "engine/core/variant.hpp"

namespace velmora::game {

FreezeWatchdog::FreezeWatchdog(std::filesystem::path file, Sources sources)
    : _file(std::move(file)), _sources(std::move(sources)) {}

FreezeWatchdog::~FreezeWatchdog() { stop(); }

void FreezeWatchdog::start() {
    if (running()) return;
    std::error_code ec;
    std::filesystem::remove(_file, ec);
    _freeze_written = false;
    _written_once = false;
    // Set before the thread exists, so its first check does not measure from an old stamp.
    _tick_ms = _sources.now_ms();
    _watch_run = true;
    _thread = std::thread([this] { loop(); });
}

void FreezeWatchdog::stop() {
    if (!_thread.joinable()) return;
    {
        std::lock_guard lock(_wake_mutex);
        // Changed under the lock, so the change cannot fall between the thread's test of the flag
        // and its sleep, where the notification would be lost.
        _watch_run = false;
    }
    _wake.notify_all();
    _thread.join();
}

// On Linux the nice value belongs to a thread, so passing `gettid` lowers this one alone.
void FreezeWatchdog::loop() {
#if defined(__linux__)
    // Below the game's own threads: it only watches.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
#endif
    std::unique_lock lock(_wake_mutex);
    while (_watch_run) {
        _wake.wait_for(lock, std::chrono::milliseconds(WAKE_MS), [this] { return !_watch_run; });
        if (!_watch_run) break;
        // The lock is not held while `check` writes the file, so `stop` can set the flag
        // meanwhile; its join still waits for the write to end.
        lock.unlock();
        check();
        lock.lock();
    }
}

bool FreezeWatchdog::check() {
    if (_paused) return false;
    const int64_t now = _sources.now_ms();
    const int64_t stalled = now - _tick_ms;
    if (stalled < FREEZE_THRESHOLD_MS) return false;
    if (_written_once && now - _last_write_ms < REWRITE_GAP_MS) return false;
    _written_once = true;
    _last_write_ms = now;
    std::vector<std::string> lines = _sources.lines ? _sources.lines() : std::vector<std::string>{};
    if (lines.size() > FREEZE_LINES) lines.erase(lines.begin(), lines.end() - FREEZE_LINES);
    // Keys in alphabetical order, compact: the reader of the next start expects that form.
    engine::Variant record = engine::Variant::object();
    record["gel_ms"] = stalled;
    record["lignes"] = std::move(lines);
    record["maj"] = _sources.local_time ? _sources.local_time() : std::string();
    record["zone"] = zone();
    // A half-written record would read as none at the next start.
    if (!engine::write_text_atomic(_file, engine::dump_json(record))) return false;
    // Raised only after a successful write. A failed one is tried again once REWRITE_GAP_MS has
    // passed, as `_last_write_ms` has already moved.
    _freeze_written = true;
    return true;
}

FreezeWatchdog::Frame FreezeWatchdog::frame() {
    const int64_t now = _sources.now_ms();
    Frame out;
    // Reads the old stamp and sets the new one in a single step. A stamp of 10000 at time 17200
    // gives 7200: AfterFreeze if a record was written, otherwise Long.
    out.frame_ms = now - _tick_ms.exchange(now);
    if (_freeze_written.exchange(false)) {
        std::error_code ec;
        std::filesystem::remove(_file, ec);
        out.kind = Frame::Kind::AfterFreeze;
    } else if (out.frame_ms >= LONG_FRAME_MS && !_paused) {
        out.kind = Frame::Kind::Long;
    }
    return out;
}

void FreezeWatchdog::set_paused(bool paused) {
    // Back from the background: the clock restarts before the checks resume.
    if (!paused) _tick_ms = _sources.now_ms();
    _paused = paused;
}

void FreezeWatchdog::set_zone(std::string zone) {
    std::lock_guard lock(_zone_mutex);
    _zone = std::move(zone);
}

std::string FreezeWatchdog::zone() const {
    std::lock_guard lock(_zone_mutex);
    return _zone;
}

}  // namespace velmora::game
