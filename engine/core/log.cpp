/*
 * Sends each accepted line to the console, the log file and the registered hooks, all through one
 * process-wide state. log_message drops lines below the minimum level, writes the rest under the
 * mutex, then calls the hooks once the mutex is free. The file functions swap the descriptor under
 * that same mutex, so it cannot change in the middle of a line. Plain hooks are wrapped as record
 * hooks, so both kinds share one list and one series of ids; LogCapture registers such a plain
 * hook.
 */
#include "engine/core/log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/log_file.hpp"

namespace velmora::engine {

namespace {
struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, LogRecordHook>> hooks;
    int next_id = 1;
    std::atomic<int> minimum{static_cast<int>(LogLevel::Info)};
    std::atomic<bool> console{true};
    std::filesystem::path file_path;
    int file = -1;
    LogState() {
        if (const char* env = std::getenv("VELMORA_LOG"); env && std::strcmp(env, "debug") == 0)
            minimum = static_cast<int>(LogLevel::Debug);
    }
};
LogState& state() {
    // Built on first use, so code that logs during static initialisation finds it ready.
    static LogState s;
    return s;
}

// Writes the whole line or gives up: a log that cannot be written has nowhere to say so.
void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// O_APPEND keeps whole lines whole when a second process writes to the same file; the
// descriptor is not handed to the children the server starts.
int open_append(const std::filesystem::path& path, std::string& error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
    if (fd < 0) error = std::strerror(errno);
    return fd;
}
}  // namespace

std::string_view log_level_name(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "DEBUG";
        case LogLevel::Info: return "INFO";
        case LogLevel::Warning: return "AVERT";
        case LogLevel::Error: return "ERREUR";
    }
    return "INFO";
}

std::string log_line_prefix(LogLevel level, std::chrono::system_clock::time_point when) {
    const auto since_epoch = when.time_since_epoch();
    // floor rounds down even before 1970, so the milliseconds are not negative: -0.5 s gives
    // second -1 and 500 ms.
    const auto whole = std::chrono::floor<std::chrono::seconds>(since_epoch);
    const time_t seconds = static_cast<time_t>(whole.count());
    const int millis =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch - whole).count());
    std::tm local{};
    localtime_r(&seconds, &local);
    const long offset_minutes = local.tm_gmtoff / 60;
    // The sign is printed apart from the digits: -30 minutes becomes -00:30, whose hour part alone
    // would lose the minus.
    const long offset = offset_minutes < 0 ? -offset_minutes : offset_minutes;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis,
                  offset_minutes < 0 ? '-' : '+', offset / 60, offset % 60);
    std::string out(text);
    out.append(log_level_name(level));
    out.push_back(' ');
    return out;
}

std::string_view log_source_file(std::string_view compiled_file) {
    // The tree's root is what precedes this very file's place, in the form the build
    // names sources (absolute, or relative to the build folder).
    static const std::string_view root = [] {
        // This file's own compiled name minus the known tail gives the root:
        // /src/engine/core/log.cpp leaves /src/. Another layout leaves the root empty, and only ./
        // and ../ are stripped.
        constexpr std::string_view self_tail = "engine/core/log.cpp";
        const std::string_view self = SourceLocation::current().file_name();
        return self.ends_with(self_tail) ? self.substr(0, self.size() - self_tail.size()) : std::string_view{};
    }();
    if (!root.empty() && compiled_file.starts_with(root)) compiled_file.remove_prefix(root.size());
    while (compiled_file.starts_with("./") || compiled_file.starts_with("../"))
        compiled_file.remove_prefix(compiled_file.find('/') + 1);
    return compiled_file;
}

std::string_view log_function_name(std::string_view signature) {
    // "void velmora::game::X::f(int) const" -> "velmora::game::X::f"
    std::string_view name = signature.substr(0, signature.find('('));
    if (const size_t blank = name.rfind(' '); blank != std::string_view::npos) name.remove_prefix(blank + 1);
    while (name.starts_with('*') || name.starts_with('&')) name.remove_prefix(1);
    // Nothing is left when the name itself starts with a parenthesis, as in void (anonymous
    // namespace)::f(); the whole signature is then returned.
    return name.empty() ? signature : name;
}

void log_message(LogLevel level, std::string_view text, SourceLocation where) {
    LogState& s = state();
    if (static_cast<int>(level) < s.minimum.load()) return;
    std::vector<LogRecordHook> hooks;
    {
        std::lock_guard lock(s.mutex);
        // Hooks are copied and called after the mutex is released, since a hook that logs or
        // removes itself would lock the same mutex again.
        for (auto& [id, hook] : s.hooks) hooks.push_back(hook);
        const bool console = s.console.load();
        if (console || s.file >= 0) {
            std::string line = log_line_prefix(level, std::chrono::system_clock::now());
            line.append(text);
            line.push_back('\n');
            if (console) {
                FILE* out = level >= LogLevel::Warning ? stderr : stdout;
                std::fwrite(line.data(), 1, line.size(), out);
                // Flushed per line so that a crash does not take buffered lines with it.
                std::fflush(out);
            }
            if (s.file >= 0) write_all(s.file, line);
        }
    }
    if (hooks.empty()) return;
    const LogRecord record{level, text, log_source_file(where.file_name()), where.line(),
                           log_function_name(where.function_name())};
    for (auto& hook : hooks) hook(record);
}

bool open_log_file(const std::filesystem::path& path, std::string& error) {
    // The new file is opened before the old one is closed, so a failure leaves logging as it was.
    int fd = open_append(path, error);
    if (fd < 0) return false;
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file >= 0) ::close(s.file);
    s.file = fd;
    s.file_path = path;
    return true;
}

void reopen_log_file() {
    LogState& s = state();
    std::filesystem::path path;
    {
        std::lock_guard lock(s.mutex);
        if (s.file < 0) return;
        // Only the path is copied under the lock, as open_log_file and log_info take the mutex
        // themselves. If the file has been renamed, opening the path again creates a new one.
        path = s.file_path;
    }
    std::string error;
    if (open_log_file(path, error))
        log_info(format_text("Journal rouvert : %s", path.string().c_str()));
    else
        log_error(format_text("Journal %s impossible à rouvrir (%s) ; l'ancien fichier reste utilisé.",
                              path.string().c_str(), error.c_str()));
}

void close_log_file() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file >= 0) ::close(s.file);
    s.file = -1;
    s.file_path.clear();
}

std::string format_text(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
    // second pass.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n));
        // The extra byte is for the terminator: "12 ms" measures 5 characters, and the null lands
        // just past them, where std::string keeps its own.
        std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    }
    va_end(args);
    return out;
}

void set_log_level(LogLevel minimum) { state().minimum = static_cast<int>(minimum); }
LogLevel log_level() { return static_cast<LogLevel>(state().minimum.load()); }
void set_log_console(bool enabled) { state().console = enabled; }

int add_log_hook(LogHook hook) {
    return add_log_record_hook(
        [plain = std::move(hook)](const LogRecord& record) { plain(record.level, record.text); });
}

int add_log_record_hook(LogRecordHook hook) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // Ids only grow, so an id whose hook was removed does not come to name a later hook.
    int id = s.next_id++;
    s.hooks.emplace_back(id, std::move(hook));
    return id;
}

void remove_log_hook(int id) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.hooks, [id](const auto& h) { return h.first == id; });
}

LogCapture::LogCapture() {
    // The hook holds this, so the object must stay at one address and the destructor must
    // unregister it. Lines below the minimum level do not reach it.
    _hook = add_log_hook([this](LogLevel level, std::string_view line) {
        _text.append(line);
        _text.push_back('\n');
        // The numeric level is the index, so a new level needs a larger _counts.
        ++_counts[static_cast<int>(level)];
    });
}

LogCapture::~LogCapture() { remove_log_hook(_hook); }

int LogCapture::count(LogLevel level) const { return _counts[static_cast<int>(level)]; }

void LogCapture::clear() {
    _text.clear();
    for (int& c : _counts) c = 0;
}

}  // namespace velmora::engine
