#include "game/account/character_save_writer.hpp"

#include "engine/core/files.hpp"
#include "game/account/character_roster_index.hpp"
#include "game/data/json_value.hpp"

namespace velmora::game {

CharacterSaveWriter::CharacterSaveWriter() : _thread([this] { run(); }) {}

CharacterSaveWriter::~CharacterSaveWriter() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _work.notify_all();
    _thread.join();
}

void CharacterSaveWriter::enqueue(std::string id, std::filesystem::path path, engine::Variant record) {
    {
        std::lock_guard lock(_mutex);
        _queue.push_back(Job{std::move(id), std::move(path), std::move(record)});
    }
    _work.notify_one();
}

std::vector<CharacterSaveWriter::Done> CharacterSaveWriter::take_done() {
    std::lock_guard lock(_mutex);
    std::vector<Done> out;
    out.swap(_done);
    return out;
}

void CharacterSaveWriter::wait_idle() {
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return _queue.empty() && !_busy; });
}

size_t CharacterSaveWriter::pending() const {
    std::lock_guard lock(_mutex);
    return _queue.size() + (_busy ? 1 : 0);
}

void CharacterSaveWriter::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            _work.wait(lock, [this] { return _stopping || !_queue.empty(); });
            // Queued saves still go to disk when the server stops.
            if (_queue.empty()) return;
            job = std::move(_queue.front());
            _queue.pop_front();
            _busy = true;
        }
        Done done;
        done.id = job.id;
        // A NaN or infinity would come back as null: the old file is worth more.
        if (JsonValue::all_finite(job.record)) {
            done.ok = engine::write_text_atomic(job.path, engine::dump_json(job.record, 1, '\t')).ok;
            if (done.ok) done.roster_entry = CharacterRosterIndex::roster_entry(job.id, job.record);
        }
        {
            std::lock_guard lock(_mutex);
            _done.push_back(std::move(done));
            _busy = false;
        }
        _idle.notify_all();
    }
}

}  // namespace velmora::game
