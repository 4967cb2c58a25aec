#include "game/shell/crash_reporter.hpp"

#include <ctime>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/ui/utf8_text.hpp"

namespace velmora::game {

using engine::Variant;

CrashReporter::CrashReporter(Session session) : engine::Node(std::string(NODE_NAME)), _session(std::move(session)) {}

CrashReporter::~CrashReporter() { _ring.detach(); }

std::filesystem::path CrashReporter::journal_path() const { return engine::user_dir() / JOURNAL_FILE; }

std::string CrashReporter::local_time_now() const {
    const std::time_t t = tree() ? static_cast<std::time_t>(tree()->clock().unix_time()) : std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%S", &local);
    return out;
}

void CrashReporter::read_previous_session() {
    const auto text = engine::read_text(journal_path());
    if (!text) return;
    Variant journal = Variant::parse(*text, nullptr, false);
    if (!journal.is_object()) return;
    auto clean = journal.find("propre");
    if (clean == journal.end() || !clean->is_boolean() || clean->get<bool>()) return;
    journal["diagnostic"] = ABRUPT_END;
    _pending = std::move(journal);
}

bool CrashReporter::write_journal(bool clean) {
    Variant journal = Variant::object();
    journal["debut"] = _started;
    journal["lignes"] = _ring.snapshot();
    journal["maj"] = local_time_now();
    journal["plateforme"] = _session.platform;
    journal["propre"] = clean;
    journal["version"] = _session.version;
    // Replaced whole or not at all: a half-written journal would read as no journal.
    const engine::WriteResult result = engine::write_text_atomic(journal_path(), journal.dump());
    if (!result) {
        if (!_write_failed)
            engine::log_error("Journal de session : " + journal_path().string() + " impossible à écrire.");
        _write_failed = true;
        return false;
    }
    _write_failed = false;
    return true;
}

void CrashReporter::on_enter_tree() {
    if (_running) return;
    _running = true;
    read_previous_session();
    _started = local_time_now();
    _ring.attach();
    write_journal(false);
}

void CrashReporter::update(double delta) {
    _since_write += delta;
    if (_since_write < JOURNAL_PERIOD) return;
    _since_write = 0.0;
    write_journal(false);
}

void CrashReporter::on_exit_tree() {
    if (!_running) return;
    _running = false;
    _ring.detach();
    write_journal(true);
}

std::optional<std::string> CrashReporter::take_pending_report() {
    if (!_pending.is_object()) return std::nullopt;
    std::string text = _pending.dump();
    _pending = Variant();
    const int length = engine::Utf8Text::length(text);
    if (length > static_cast<int>(MAX_REPORT_CHARS))
        text = engine::Utf8Text::slice(text, length - static_cast<int>(MAX_REPORT_CHARS), length);
    return text;
}

}  // namespace velmora::game
