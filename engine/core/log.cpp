#include "engine/core/log.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace velmora::engine {

namespace {
struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, LogHook>> hooks;
    int next_id = 1;
    std::atomic<int> minimum{static_cast<int>(LogLevel::Info)};
    std::atomic<bool> console{true};
    LogState() {
        if (const char* env = std::getenv("VELMORA_LOG"); env && std::strcmp(env, "debug") == 0)
            minimum = static_cast<int>(LogLevel::Debug);
    }
};
LogState& state() {
    static LogState s;
    return s;
}
}  // namespace

void log_message(LogLevel level, std::string_view text) {
    LogState& s = state();
    if (static_cast<int>(level) < s.minimum.load()) return;
    std::vector<LogHook> hooks;
    {
        std::lock_guard lock(s.mutex);
        for (auto& [id, hook] : s.hooks) hooks.push_back(hook);
        if (s.console.load()) {
            FILE* out = level >= LogLevel::Warning ? stderr : stdout;
            std::fwrite(text.data(), 1, text.size(), out);
            std::fputc('\n', out);
            std::fflush(out);
        }
    }
    for (auto& hook : hooks) hook(level, text);
}

std::string format_text(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n));
        std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    }
    va_end(args);
    return out;
}

void set_log_level(LogLevel minimum) { state().minimum = static_cast<int>(minimum); }
LogLevel log_level() { return static_cast<LogLevel>(state().minimum.load()); }
void set_log_console(bool enabled) { state().console = enabled; }

int add_log_hook(LogHook hook) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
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
    _hook = add_log_hook([this](LogLevel level, std::string_view line) {
        _text.append(line);
        _text.push_back('\n');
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
