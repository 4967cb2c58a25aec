#pragma once
// WriteFailureLog: keeps the log readable while a file of lasting value cannot be written.
// The file's owner keeps trying (the save tick, the status timer); this logs a failure at
// once, then the same failure of the same file at most once per REPEAT_MS with the count of
// attempts that failed in between, and one line when the file is written again. A failure
// worded differently (another step, another error) is news and is logged at once. Writers
// call it from the main thread or their worker thread; time comes from the clock it is given.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"

namespace velmora::engine {

class WriteFailureLog {
public:
    static constexpr int64_t REPEAT_MS = 60'000;

    explicit WriteFailureLog(const Clock& clock) : _clock(clock) {}
    // The process's log, on the system clock.
    static WriteFailureLog& shared();

    // `line`: the French error line, naming the file. True when it went to the log.
    bool failed(const std::filesystem::path& file, std::string_view line);
    // True when the file had been failing (the recovery is logged).
    bool succeeded(const std::filesystem::path& file);
    // write_text_atomic with its outcome told here: "Écriture impossible (renommage,
    // Permission denied) : PATH ; nouvel essai plus tard." False when the write failed.
    bool write(const std::filesystem::path& file, std::string_view text);

    // "ouverture", "écriture" or "renommage": the step of an atomic write that failed.
    static const char* step_name(WriteStep step);

private:
    struct Failing {
        std::string line;
        int64_t logged_ms = 0;
        int silent = 0;  // failures since the last line
    };
    const Clock& _clock;
    std::mutex _mutex;
    std::unordered_map<std::string, Failing> _failing;
};

}  // namespace velmora::engine
