/*
 * Serialises values to JSON and writes them in ticket order, on a worker thread or inside
 * enqueue() when there is none. The mutex guards the queue, the outcomes and the busy flag; _work
 * wakes the worker and _idle wakes wait_idle().
 */
#include "engine/core/background_file_writer.hpp"

namespace velmora::engine {

BackgroundFileWriter::BackgroundFileWriter(bool threaded) {
    if (threaded) _thread = std::thread([this] { run(); });
}

BackgroundFileWriter::~BackgroundFileWriter() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _work.notify_all();
    if (_thread.joinable()) _thread.join();
}

uint64_t BackgroundFileWriter::enqueue(std::filesystem::path path, Variant value, int indent, char indent_char) {
    uint64_t ticket = 0;
    {
        std::lock_guard lock(_mutex);
        ticket = _next_ticket++;
        Job job{ticket, std::move(path), std::move(value), indent, indent_char};
        if (!_thread.joinable()) {
            // Writing under the lock keeps the outcomes in ticket order here too.
            _done.push_back(write(std::move(job)));
            return ticket;
        }
        _queue.push_back(std::move(job));
    }
    _work.notify_one();
    return ticket;
}

std::vector<BackgroundFileWriter::Done> BackgroundFileWriter::take_done() {
    std::lock_guard lock(_mutex);
    std::vector<Done> out;
    out.swap(_done);
    return out;
}

void BackgroundFileWriter::wait_idle() {
    std::unique_lock lock(_mutex);
    // The queue alone is not enough: the worker removes a job before writing it, and _busy covers
    // that gap.
    _idle.wait(lock, [this] { return _queue.empty() && !_busy; });
}

size_t BackgroundFileWriter::pending() const {
    std::lock_guard lock(_mutex);
    return _queue.size() + (_busy ? 1 : 0);
}

void BackgroundFileWriter::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            _work.wait(lock, [this] { return _stopping || !_queue.empty(); });
            // Reached with an empty queue only when stopping, so jobs queued before destruction
            // are still written.
            if (_queue.empty()) return;
            job = std::move(_queue.front());
            _queue.pop_front();
            _busy = true;
        }
        // Runs without the lock, so enqueue() and take_done() do not wait for the disk.
        Done done = write(std::move(job));
        {
            std::lock_guard lock(_mutex);
            _done.push_back(std::move(done));
            _busy = false;
        }
        _idle.notify_all();
    }
}

BackgroundFileWriter::Done BackgroundFileWriter::write(Job job) {
    WriteResult written = write_text_atomic(job.path, dump_json(job.value, job.indent, job.indent_char));
    return Done{job.ticket, std::move(job.path), std::move(written)};
}

}  // namespace velmora::engine
