#pragma once
// CharacterSaveWriter: one ordered writer thread for the periodic saves of played
// characters, so that flushing files to disk never stalls a server frame. The save queue
// hands it whole records; the thread turns each into text, writes it atomically (a flushed
// temporary file renamed over the old one) in the order given, and reports each outcome,
// which the main thread collects on its save tick to update the roster and log failures.
// Anything that reads or replaces a hosted save out of turn (a claim, a deletion, a save
// at departure) waits for it first. Owned by HostedCharacters on the dedicated server.
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/variant.hpp"

namespace velmora::game {

class CharacterSaveWriter {
public:
    struct Done {
        std::string id;
        engine::Variant roster_entry;  // the entry of what was written
        bool ok = false;
    };

    CharacterSaveWriter();
    ~CharacterSaveWriter();
    CharacterSaveWriter(const CharacterSaveWriter&) = delete;
    CharacterSaveWriter& operator=(const CharacterSaveWriter&) = delete;

    void enqueue(std::string id, std::filesystem::path path, engine::Variant record);
    // Outcomes since the last call, in write order. Main thread.
    std::vector<Done> take_done();
    // Blocks until every queued write is on disk.
    void wait_idle();
    size_t pending() const;

private:
    struct Job {
        std::string id;
        std::filesystem::path path;
        engine::Variant record;
    };
    void run();

    mutable std::mutex _mutex;
    std::condition_variable _work;
    std::condition_variable _idle;
    std::deque<Job> _queue;
    std::vector<Done> _done;
    bool _busy = false;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace velmora::game
