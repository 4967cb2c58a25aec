#pragma once
// AccountWriter: one ordered writer thread for the accounts file, so that flushing the
// whole table to disk never stalls a server frame. The account store hands it a copy of
// its table taken on the main thread; the thread turns it into text, writes it atomically
// (a flushed temporary file renamed over the old one) in the order given, and keeps each
// outcome for the main thread, which collects them every frame. Owned by AccountStore on
// the dedicated server; made on its first write in the background.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/variant.hpp"

namespace velmora::game {

class AccountWriter {
public:
    struct Done {
        uint64_t ticket = 0;
        engine::WriteResult written;
    };

    AccountWriter();
    // Queued writes still reach the disk before the thread ends.
    ~AccountWriter();
    AccountWriter(const AccountWriter&) = delete;
    AccountWriter& operator=(const AccountWriter&) = delete;

    // Queues one whole table; the ticket names its outcome. Main thread.
    uint64_t enqueue(std::filesystem::path path, engine::Variant table);
    // Outcomes since the last call, in write order. Main thread.
    std::vector<Done> take_done();
    // Blocks until every queued write is on disk (or failed).
    void wait_idle();
    size_t pending() const;

private:
    struct Job {
        uint64_t ticket = 0;
        std::filesystem::path path;
        engine::Variant table;
    };
    void run();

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

}  // namespace velmora::game
