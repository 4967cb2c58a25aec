#pragma once
// BackgroundFileWriter: one ordered writer thread for JSON files written while the program
// runs, so that flushing them to disk never stalls a frame. Its owner hands it a copy of
// the value taken on the main thread; the thread turns it into text, writes it atomically
// (a flushed temporary file renamed over the old one) in the order given, and keeps each
// outcome until the owner collects it. Owned by whatever keeps such a file (the accounts
// store, the server's status export); the owner thread calls it, the work runs on its own.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/std_compat.hpp"
#include "engine/core/variant.hpp"

namespace velmora::engine {

class BackgroundFileWriter {
public:
    struct Done {
        uint64_t ticket = 0;
        std::filesystem::path path;
        WriteResult written;
    };

    // Without a thread (builds that have none) each enqueue writes before it returns.
    explicit BackgroundFileWriter(bool threaded = HAS_THREADS);
    // Queued writes still reach the disk before the thread ends.
    ~BackgroundFileWriter();
    BackgroundFileWriter(const BackgroundFileWriter&) = delete;
    BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

    // Queues one whole file, as dump_json lays it out; the ticket names its outcome.
    uint64_t enqueue(std::filesystem::path path, Variant value, int indent = -1, char indent_char = ' ');
    // Outcomes since the last call, in write order.
    std::vector<Done> take_done();
    // Blocks until every queued write is on disk (or failed).
    void wait_idle();
    size_t pending() const;

private:
    struct Job {
        uint64_t ticket = 0;
        std::filesystem::path path;
        Variant value;
        int indent = -1;
        char indent_char = ' ';
    };
    void run();
    Done write(Job job);

    mutable std::mutex _mutex;
    std::condition_variable _work;
    std::condition_variable _idle;
    std::deque<Job> _queue;
    std::vector<Done> _done;
    uint64_t _next_ticket = 1;
    bool _busy = false;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace velmora::engine
