#pragma once
// Logging for operators and developers. Lines shown to operators are French. Informational
// lines go to stdout, warnings and errors to stderr; hooks see every line (the crash
// reporter keeps a ring of recent lines), record hooks also where it was logged from.
// Never log a password, code, token or hash.
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/std_compat.hpp"

namespace velmora::engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

using LogHook = std::function<void(LogLevel, std::string_view)>;

// One logged line with the place that logged it: `file` relative to the source tree
// ("game/shell/crash_reporter.cpp"), `function` its qualified name without return type or
// parameters ("velmora::game::CrashReporter::mark"). The views live for the hook's call only.
struct LogRecord {
    LogLevel level = LogLevel::Info;
    std::string_view text;
    std::string_view file;
    uint32_t line = 0;
    std::string_view function;
};
using LogRecordHook = std::function<void(const LogRecord&)>;

// The caller's place is taken where the call is written, so a line names the code that
// logged it rather than these helpers.
void log_message(LogLevel level, std::string_view text, SourceLocation where = SourceLocation::current());
inline void log_debug(std::string_view text, SourceLocation where = SourceLocation::current()) {
    log_message(LogLevel::Debug, text, where);
}
inline void log_info(std::string_view text, SourceLocation where = SourceLocation::current()) {
    log_message(LogLevel::Info, text, where);
}
inline void log_warn(std::string_view text, SourceLocation where = SourceLocation::current()) {
    log_message(LogLevel::Warning, text, where);
}
inline void log_error(std::string_view text, SourceLocation where = SourceLocation::current()) {
    log_message(LogLevel::Error, text, where);
}

// The two halves of a LogRecord's place, as hooks get them.
std::string_view log_source_file(std::string_view compiled_file);
std::string_view log_function_name(std::string_view signature);

// printf-style formatting for the many French lines built from values.
std::string format_text(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Lines below the minimum level are dropped (Info by default; VELMORA_LOG=debug lowers it).
void set_log_level(LogLevel minimum);
LogLevel log_level();
// Keeps console output quiet (tests); hooks still see the lines.
void set_log_console(bool enabled);

// Returns an id for remove_log_hook. Hooks run on the thread that logs; they must be cheap.
int add_log_hook(LogHook hook);
int add_log_record_hook(LogRecordHook hook);
// Removes either kind of hook.
void remove_log_hook(int id);

// Collects lines while alive: tests use it to check what was logged.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::string& text() const { return _text; }
    bool contains(std::string_view needle) const { return _text.find(needle) != std::string::npos; }
    int count(LogLevel level) const;
    void clear();

private:
    int _hook = 0;
    std::string _text;
    int _counts[4] = {0, 0, 0, 0};
};

}  // namespace velmora::engine
