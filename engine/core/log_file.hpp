#pragma once
// The shape of written log lines and the log file. Each line that goes to the console or to
// the file starts with its local time (ISO 8601, milliseconds, UTC offset) and its level:
// "2026-05-04T18:03:07.412+02:00 AVERT ...". The file, when one is open, receives every line
// besides the console; it is appended to and never truncated. Log hooks see the bare text.
// Opened by a program's main; reopened from its main loop after SIGHUP (the handler only
// raises a flag), so that log rotation works.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/log.hpp"

namespace velmora::engine {

// "DEBUG", "INFO", "AVERT", "ERREUR".
std::string_view log_level_name(LogLevel level);
// The time and level that open a line, with the space that follows them.
std::string log_line_prefix(LogLevel level, std::chrono::system_clock::time_point when);

// Appends every line to `path` as well (created with mode 0640 when missing). False, with
// `error` set, when it cannot be opened; a file already open stays in use.
bool open_log_file(const std::filesystem::path& path, std::string& error);
// Opens the same path again, so a file moved away by rotation is followed by a fresh one;
// logs the outcome (the old file stays in use when the path cannot be opened).
void reopen_log_file();
void close_log_file();

}  // namespace velmora::engine
