#include "game/account/character_save_writer.hpp"

#include "game/account/character_roster_index.hpp"
#include "game/data/json_value.hpp"

namespace velmora::game {

void CharacterSaveWriter::enqueue(std::string id, std::filesystem::path path, engine::Variant record) {
    Entry entry;
    entry.id = std::move(id);
    // A NaN or infinity would come back as null: the old file is worth more.
    if (JsonValue::all_finite(record)) {
        entry.roster_entry = CharacterRosterIndex::roster_entry(entry.id, record);
        entry.ticket = _files.enqueue(std::move(path), std::move(record), 1, '\t');
    }
    _entries.push_back(std::move(entry));
}

std::vector<CharacterSaveWriter::Done> CharacterSaveWriter::take_done() {
    for (const auto& done : _files.take_done()) _written[done.ticket] = done.written.ok;
    std::vector<Done> out;
    // Outcomes leave in the order the saves came, a refused one as soon as those before it.
    while (!_entries.empty()) {
        Entry& entry = _entries.front();
        Done done;
        if (entry.ticket != 0) {
            auto it = _written.find(entry.ticket);
            if (it == _written.end()) break;  // still being written
            done.ok = it->second;
            if (done.ok) done.roster_entry = std::move(entry.roster_entry);
            _written.erase(it);
        }
        done.id = std::move(entry.id);
        out.push_back(std::move(done));
        _entries.pop_front();
    }
    return out;
}

}  // namespace velmora::game
