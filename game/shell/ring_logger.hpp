#pragma once
// RingLogger: the last lines the process printed or reported, kept for the crash journal.
// It owns a ring of at most CAPACITY lines, each cut to MAX_LINE_CHARS code points; lines come
// from every thread (through the engine's log hook while attached) under its own mutex. A
// thread-local guard keeps a line logged from inside the hook from coming back into it.
// Owned by the CrashReporter; clients that record.
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::engine {
struct LogRecord;
}

namespace velmora::game {

class RingLogger {
public:
    static constexpr size_t CAPACITY = 200;
    static constexpr int MAX_LINE_CHARS = 400;
    static constexpr std::string_view ERROR_KIND = "ERREUR";
    static constexpr std::string_view WARNING_KIND = "AVERTISSEMENT";

    RingLogger() = default;
    ~RingLogger();
    RingLogger(const RingLogger&) = delete;
    RingLogger& operator=(const RingLogger&) = delete;

    void add(std::string_view line);
    // The ring's line for a logged record: an information line as it stands, a warning or an
    // error as "KIND: text (file:line function)".
    static std::string line_of(const engine::LogRecord& record);
    std::vector<std::string> snapshot() const;

    // Every engine log line from now on goes into the ring, until detach (or destruction).
    void attach();
    void detach();

private:
    mutable std::mutex _mutex;
    std::deque<std::string> _lines;
    int _hook = 0;
};

}  // namespace velmora::game
