#pragma once
// CharacterSaveWriter: the periodic saves of played characters, written in order on one
// background thread (engine::BackgroundFileWriter) so that flushing files to disk never
// stalls a server frame. The save queue hands it whole records; each outcome comes back,
// in the order given, with the roster entry of what was written, which the main thread
// collects on its save tick to update the roster and log failures. Anything that reads or
// replaces a hosted save out of turn (a claim, a deletion, a save at departure) waits for
// it first. Owned by HostedCharacters on the dedicated server; main thread.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/background_file_writer.hpp"
#include "engine/core/variant.hpp"

namespace velmora::game {

class CharacterSaveWriter {
public:
    struct Done {
        std::string id;
        engine::Variant roster_entry;  // the entry of what was written
        bool ok = false;
    };

    void enqueue(std::string id, std::filesystem::path path, engine::Variant record);
    // Outcomes since the last call, in write order.
    std::vector<Done> take_done();
    // Blocks until every queued write is on disk.
    void wait_idle() { _files.wait_idle(); }
    size_t pending() const { return _files.pending(); }

private:
    // One save in hand, in the order given; ticket 0: refused before any write.
    struct Entry {
        std::string id;
        uint64_t ticket = 0;
        engine::Variant roster_entry;
    };

    std::deque<Entry> _entries;
    std::map<uint64_t, bool> _written;
    engine::BackgroundFileWriter _files;
};

}  // namespace velmora::game
