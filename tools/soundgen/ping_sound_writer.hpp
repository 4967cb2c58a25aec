#pragma once
// PingSoundWriter: the short chimes of the party's point signals, written into the generated
// data folder as audio/sfx/pings/ping_<signal>.wav: "ici" one bright rising note, "danger"
// two low falling beats, "rassemblement" three notes going up. Run by the sound generation
// tool at build time; nothing in the game runs it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::tools {

class PingSoundWriter {
public:
    static constexpr const char* FOLDER = "audio/sfx/pings";

    explicit PingSoundWriter(std::filesystem::path out_root) : _root(std::move(out_root)) {}

    bool write_all();
    const std::vector<std::string>& written() const { return _written; }

    // Notes one after the other: (frequency at the start, at the end, seconds) each.
    struct Note {
        double from_hz;
        double to_hz;
        double seconds;
    };
    static std::vector<int16_t> chime(const std::vector<Note>& notes);

private:
    std::filesystem::path _root;
    std::vector<std::string> _written;
};

}  // namespace velmora::tools
