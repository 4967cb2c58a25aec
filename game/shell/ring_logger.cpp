#include "game/shell/ring_logger.hpp"

#include "engine/core/log.hpp"
#include "engine/ui/utf8_text.hpp"

namespace velmora::game {

namespace {
// Set while this thread is inside the hook: whatever the ring's own work logs stays out.
thread_local bool t_in_hook = false;

const char* level_tag(engine::LogLevel level) {
    switch (level) {
        case engine::LogLevel::Debug: return "DEBUG ";
        case engine::LogLevel::Info: return "";
        case engine::LogLevel::Warning: return "AVERT ";
        case engine::LogLevel::Error: return "ERREUR ";
    }
    return "";
}
}  // namespace

RingLogger::~RingLogger() { detach(); }

void RingLogger::add(std::string_view line) {
    // Cut on code points: a cut accented letter would make the journal invalid UTF-8.
    std::string kept = engine::Utf8Text::slice(engine::Utf8Text::clean(line, false), 0, MAX_LINE_CHARS);
    std::lock_guard lock(_mutex);
    if (_lines.size() >= CAPACITY) _lines.pop_front();
    _lines.push_back(std::move(kept));
}

std::vector<std::string> RingLogger::snapshot() const {
    std::lock_guard lock(_mutex);
    return {_lines.begin(), _lines.end()};
}

void RingLogger::attach() {
    if (_hook) return;
    _hook = engine::add_log_hook([this](engine::LogLevel level, std::string_view text) {
        if (t_in_hook) return;
        t_in_hook = true;
        add(std::string(level_tag(level)) + std::string(text));
        t_in_hook = false;
    });
}

void RingLogger::detach() {
    if (!_hook) return;
    engine::remove_log_hook(_hook);
    _hook = 0;
}

}  // namespace velmora::game
