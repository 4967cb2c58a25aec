#include "game/shell/ring_logger.hpp"

#include "engine/core/log.hpp"
#include "engine/ui/utf8_text.hpp"

namespace velmora::game {

namespace {
// Set while this thread is inside the hook: whatever the ring's own work logs stays out.
thread_local bool t_in_hook = false;

}  // namespace

std::string RingLogger::line_of(const engine::LogRecord& record) {
    switch (record.level) {
        case engine::LogLevel::Debug: return "DEBUG " + std::string(record.text);
        case engine::LogLevel::Info: break;
        case engine::LogLevel::Warning:
        case engine::LogLevel::Error: {
            // What a crash report needs to find the code: the kind, then where it was said.
            std::string line(record.level == engine::LogLevel::Error ? ERROR_KIND : WARNING_KIND);
            line.append(": ").append(record.text).append(" (").append(record.file).push_back(':');
            line.append(std::to_string(record.line)).push_back(' ');
            line.append(record.function).push_back(')');
            return line;
        }
    }
    return std::string(record.text);
}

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
    _hook = engine::add_log_record_hook([this](const engine::LogRecord& record) {
        if (t_in_hook) return;
        t_in_hook = true;
        add(line_of(record));
        t_in_hook = false;
    });
}

void RingLogger::detach() {
    if (!_hook) return;
    engine::remove_log_hook(_hook);
    _hook = 0;
}

}  // namespace velmora::game
