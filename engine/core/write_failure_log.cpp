/*
 * Decides which write failures reach the log, with one entry in _failing for each file that is
 * failing, keyed by its path text. failed creates or updates the entry, succeeded erases it, and
 * write calls one or the other after write_text_atomic. The mutex guards the map; the log is
 * called after it is released.
 */
#include "engine/core/write_failure_log.hpp"

#include <cstring>

#include "engine/core/log.hpp"

namespace velmora::engine {

WriteFailureLog& WriteFailureLog::shared() {
    // Declared before the log, which keeps a reference to it: statics are destroyed in reverse
    // order, so the clock outlives its user.
    static SystemClock clock;
    static WriteFailureLog log(clock);
    return log;
}

bool WriteFailureLog::failed(const std::filesystem::path& file, std::string_view line) {
    const int64_t now = _clock.ticks_msec();
    std::string text;
    {
        std::lock_guard lock(_mutex);
        auto [it, first] = _failing.try_emplace(file.string());
        Failing& entry = it->second;
        // The same line failing at 0, 20, 40 and 60 s is logged at 0, counted at 20 and 40, and
        // logged again at 60 with "2 échecs de plus".
        if (!first && entry.line == line && now - entry.logged_ms < REPEAT_MS) {
            ++entry.silent;
            return false;
        }
        text = std::string(line);
        if (!first && entry.line == line && entry.silent > 0)
            text += format_text(" (%d échec%s de plus depuis le dernier message)", entry.silent,
                                entry.silent > 1 ? "s" : "");
        entry.line = std::string(line);
        entry.logged_ms = now;
        entry.silent = 0;
    }
    log_error(text);
    return true;
}

bool WriteFailureLog::succeeded(const std::filesystem::path& file) {
    {
        std::lock_guard lock(_mutex);
        // Erasing nothing means the file was not failing, so an ordinary successful write logs
        // nothing.
        if (_failing.erase(file.string()) == 0) return false;
    }
    log_info(format_text("Fichier de nouveau enregistré : %s", file.string().c_str()));
    return true;
}

bool WriteFailureLog::write(const std::filesystem::path& file, std::string_view text) {
    const WriteResult result = write_text_atomic(file, text);
    if (result) {
        succeeded(file);
        return true;
    }
    failed(file, format_text("Écriture impossible (%s, %s) : %s ; nouvel essai plus tard.",
                             step_name(result.failed_step), std::strerror(result.error_code), file.string().c_str()));
    return false;
}

const char* WriteFailureLog::step_name(WriteStep step) {
    switch (step) {
        case WriteStep::Open: return "ouverture";
        case WriteStep::Write: return "écriture";
        default: return "renommage";
    }
}

}  // namespace velmora::engine
