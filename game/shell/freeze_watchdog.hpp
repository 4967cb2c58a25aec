#pragma once
// FreezeWatchdog: notices a main loop that has stopped for FREEZE_THRESHOLD_MS or more. It
// owns a low-priority thread that wakes every WAKE_MS, and while the loop stays stuck writes
// the freeze record "gel_en_cours.json" (atomically, at least REWRITE_GAP_MS apart, with a
// growing "gel_ms", the zone and the last FREEZE_LINES lines of the ring log), so that a
// player who had to kill the program leaves it for the next start to read. The main loop
// calls `frame` at the start of every frame: the first frame after a freeze deletes the
// file and reports the freeze with its whole length; a frame of LONG_FRAME_MS or more is
// reported as long. While the application is in the background nothing counts. Owned by the
// CrashReporter on desktop and Android clients (never in a browser, never on a server).
// Threads: `frame`, `set_paused`, `set_zone`, `start` and `stop` on the main thread; the
// loop on its own thread; the shared fields are atomics or behind a lock held only to copy.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velmora::game {

class FreezeWatchdog {
public:
    static constexpr std::string_view FREEZE_FILE = "gel_en_cours.json";
    static constexpr int64_t FREEZE_THRESHOLD_MS = 5000;
    static constexpr int64_t LONG_FRAME_MS = 2000;
    static constexpr int64_t WAKE_MS = 500;
    static constexpr int64_t REWRITE_GAP_MS = 2000;
    static constexpr size_t FREEZE_LINES = 40;

    // Where the record's numbers and lines come from: a monotonic millisecond clock, the
    // local date and time, and the ring log's lines (oldest first). Each is called from the
    // watchdog's thread and must be safe there.
    struct Sources {
        std::function<int64_t()> now_ms;
        std::function<std::string()> local_time;
        std::function<std::vector<std::string>()> lines;
    };
    FreezeWatchdog(std::filesystem::path file, Sources sources);
    ~FreezeWatchdog();
    FreezeWatchdog(const FreezeWatchdog&) = delete;
    FreezeWatchdog& operator=(const FreezeWatchdog&) = delete;

    // Deletes any freeze record, restarts the frame clock and starts the thread.
    void start();
    // Stops the thread and waits for it.
    void stop();
    bool running() const { return _thread.joinable(); }

    // One turn of the loop after its sleep: writes the record when the loop is stalled.
    // True when it wrote one. The thread calls it; tests drive it by hand.
    bool check();

    // Start of each frame, on the main thread.
    struct Frame {
        enum class Kind { Normal, Long, AfterFreeze };
        Kind kind = Kind::Normal;
        int64_t frame_ms = 0;
    };
    Frame frame();

    // The application went to the background (true) or came back (false): time spent there
    // is never a freeze, nor a long frame.
    void set_paused(bool paused);
    // The journal's "zone" text, copied into the next record.
    void set_zone(std::string zone);
    std::string zone() const;
    const std::filesystem::path& file() const { return _file; }

private:
    void loop();

    std::filesystem::path _file;
    Sources _sources;
    std::atomic<int64_t> _tick_ms{0};
    std::atomic<bool> _paused{false};
    std::atomic<bool> _freeze_written{false};
    std::atomic<bool> _watch_run{false};
    // Only the thread (or a test driving `check`) reads and writes it.
    int64_t _last_write_ms = 0;
    bool _written_once = false;
    mutable std::mutex _zone_mutex;
    std::string _zone;
    std::mutex _wake_mutex;
    std::condition_variable _wake;
    std::thread _thread;
};

}  // namespace velmora::game
