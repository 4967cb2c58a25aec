/*
 * Runs a single thread that takes jobs from a queue, writes each table and stores its outcome.
 * _mutex guards the queue, the outcomes and both flags; _work wakes the thread, and _idle wakes
 * those waiting in wait_idle.
 */
#include "game/account/account_writer.hpp"

namespace velmora::game {

// _thread is the last member declared, so the mutex, conditions and queue exist before run can
// touch them.
AccountWriter::AccountWriter() : _thread([this] { run(); }) {}

AccountWriter::~AccountWriter() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _work.notify_all();
    _thread.join();
}

uint64_t AccountWriter::enqueue(std::filesystem::path path, engine::Variant table) {
    uint64_t ticket = 0;
    {
        std::lock_guard lock(_mutex);
        ticket = _next_ticket++;
        _queue.push_back(Job{ticket, std::move(path), std::move(table)});
    }
    _work.notify_one();
    return ticket;
}

std::vector<AccountWriter::Done> AccountWriter::take_done() {
    std::lock_guard lock(_mutex);
    std::vector<Done> out;
    out.swap(_done);
    return out;
}

void AccountWriter::wait_idle() {
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return _queue.empty() && !_busy; });
}

size_t AccountWriter::pending() const {
    std::lock_guard lock(_mutex);
    return _queue.size() + (_busy ? 1 : 0);
}

void AccountWriter::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            _work.wait(lock, [this] { return _stopping || !_queue.empty(); });
            // Stopping alone does not end the loop: it returns only once the queue is drained.
            if (_queue.empty()) return;
            job = std::move(_queue.front());
            _queue.pop_front();
            // Set under the same lock as the pop, so wait_idle never sees an empty queue while a
            // job is in hand.
            _busy = true;
        }
        // Written without the lock, so enqueue never waits for the disk.
        Done done{job.ticket, engine::write_text_atomic(job.path, engine::dump_json(job.table))};
        {
            std::lock_guard lock(_mutex);
            _done.push_back(std::move(done));
            _busy = false;
        }
        _idle.notify_all();
    }
}

}  // namespace velmora::game
