/*
 * Keeps a journal on disk marked unclean for as long as the game runs, so that a run which dies
 * leaves the mark for the next one to find. Entering the tree reads the old journal, writes a new
 * one, then starts either the page watch or the watchdog thread. Each update feeds the watchdog
 * and the timers, and leaving the tree writes the clean mark. The log ring supplies recent lines
 * to both the journal and the watchdog.
 */
#include "game/shell/crash_reporter.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/platform/browser_bridge.hpp"
#include "engine/platform/platform.hpp"
#include "engine/ui/utf8_text.hpp"

namespace velmora::game {

using engine::Variant;

CrashReporter::CrashReporter(Session session) : engine::Node(std::string(NODE_NAME)), _session(std::move(session)) {
    // The journal's refresh and the watchdog's frame clock run every frame.
    set_update_enabled(true);
}

// The zone hook holds a bare pointer to the watchdog, so it must be gone before the members are
// destroyed. This covers a reporter destroyed without leaving the tree; on_exit_tree zeroes the
// handle, so the hook is not removed twice.
CrashReporter::~CrashReporter() {
    if (_zone_hook) engine::remove_log_hook(_zone_hook);
    _ring.detach();
}

std::filesystem::path CrashReporter::journal_path() const { return engine::user_dir() / JOURNAL_FILE; }

std::string CrashReporter::local_time_now() const {
    const std::time_t t = tree() ? static_cast<std::time_t>(tree()->clock().unix_time()) : std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%S", &local);
    return out;
}

namespace {
int64_t epoch_msec() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A stored time (milliseconds since the epoch, as text) as local date and time; empty when it is not one.
std::string stored_local_time(const std::optional<std::string>& stored) {
    if (!stored || stored->empty() || stored->size() > 20) return {};
    char* end = nullptr;
    const double ms = std::strtod(stored->c_str(), &end);
    // The range is checked before the conversion to time_t, which is undefined for a value that
    // does not fit. For example "1700000000000" becomes 1700000000 seconds.
    if (end == stored->c_str() || !std::isfinite(ms) || ms < 0 || ms > 1e15) return {};
    const std::time_t t = static_cast<std::time_t>(ms / 1000.0);
    std::tm local{};
    localtime_r(&t, &local);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%S", &local);
    return out;
}
}  // namespace

// Null outside a web build and also when the bridge is unavailable; callers take null to mean that
// there is no page to talk to.
engine::BrowserBridge* CrashReporter::page() const {
    engine::Platform& platform = engine::Platform::shared();
    if (!platform.has_feature(engine::FEATURE_WEB) || !platform.browser_bridge().is_available()) return nullptr;
    return &platform.browser_bridge();
}

void CrashReporter::read_previous_session() {
    const auto text = engine::read_text(journal_path());
    if (!text) return;
    // Parsing without exceptions turns broken text into a value that is not an object, so a
    // damaged journal is dropped quietly like a missing one.
    Variant journal = Variant::parse(*text, nullptr, false);
    if (!journal.is_object()) return;
    auto clean = journal.find("propre");
    // Only an explicit false makes a report. A journal without the mark, or with one that is not a
    // boolean, is ignored.
    if (clean == journal.end() || !clean->is_boolean() || clean->get<bool>()) return;
    journal["diagnostic"] = ABRUPT_END;
    if (engine::BrowserBridge* browser = page()) {
        // A closed page need not have written its journal: the page said so itself.
        const auto closed = browser->local_storage_get(WEB_CLEAN_KEY);
        if (closed && !closed->empty()) return;
        if (std::string alive = stored_local_time(browser->local_storage_get(WEB_ALIVE_KEY)); !alive.empty())
            journal["vivant"] = alive;
        // The page script removes this key when the page is shown again, so a time found here
        // means the page was still hidden at its last sign of life.
        if (std::string hidden = stored_local_time(browser->local_storage_get(WEB_HIDDEN_KEY)); !hidden.empty()) {
            journal["cachee_depuis"] = hidden;
            journal["diagnostic"] = WEB_HIDDEN_DIAGNOSTIC;
        } else {
            journal["diagnostic"] = WEB_FOREGROUND_DIAGNOSTIC;
        }
    }
    _pending = std::move(journal);
}

void CrashReporter::start_page_watch(engine::BrowserBridge& browser) {
    // These marks belong to the previous run until read_previous_session has looked at them, so
    // this must run after it. A clean mark left in place would hide the next abrupt end.
    browser.local_storage_remove(WEB_CLEAN_KEY);
    browser.local_storage_remove(WEB_HIDDEN_KEY);
    // The first heartbeat is written at once because update waits a full period before its own; a
    // page dying earlier would otherwise show the time of an older run.
    browser.local_storage_set(WEB_ALIVE_KEY, std::to_string(epoch_msec()));
    // The page marks its own close and its hiding: a discarded tab runs no more of the game.
    browser.evaluate(std::string("(function(){var s=window.localStorage;") +
                     "window.addEventListener('pagehide',function(){try{s.setItem('" + std::string(WEB_CLEAN_KEY) +
                     "',String(Date.now()));}catch(e){}});" +
                     "document.addEventListener('visibilitychange',function(){try{if(document.hidden)s.setItem('" +
                     std::string(WEB_HIDDEN_KEY) + "',String(Date.now()));else s.removeItem('" +
                     std::string(WEB_HIDDEN_KEY) + "');}catch(e){}});})()");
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
        // The flag holds back repeats until a write succeeds. Without it a full disk would add an
        // error line at every refresh and crowd the ring.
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
    // Must come before the first write_journal, which replaces the file that this reads.
    read_previous_session();
    _started = local_time_now();
    _ring.attach();
    // Written right away, so that a crash before the first periodic refresh is still noticed by
    // the next run.
    write_journal(false);
    if (engine::BrowserBridge* browser = page()) start_page_watch(*browser);
    if (engine::Platform::shared().has_feature(engine::FEATURE_WEB)) return;
    // Built once and kept across exits from the tree, so entering again does not connect the pause
    // signal a second time.
    if (!_watchdog) {
        FreezeWatchdog::Sources sources;
        // The thread's own clock: the tree's may be a test's, not meant for another thread.
        sources.now_ms = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
        sources.local_time = [] {
            const std::time_t t = std::time(nullptr);
            std::tm local{};
            localtime_r(&t, &local);
            char out[32];
            std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%S", &local);
            return std::string(out);
        };
        // Called by the watchdog, which is declared after the ring and therefore destroyed before
        // it, so the ring outlives its reader.
        sources.lines = [this] { return _ring.snapshot(); };
        _watchdog = std::make_unique<FreezeWatchdog>(engine::user_dir() / FreezeWatchdog::FREEZE_FILE, sources);
        tree()->application_paused.connect(this, [this](bool paused) {
            if (_watchdog) _watchdog->set_paused(paused);
        });
    }
    // The zone steps the loading screen logs say where a freeze caught the player.
    FreezeWatchdog* watched = _watchdog.get();
    _zone_hook = engine::add_log_hook([watched](engine::LogLevel, std::string_view text) {
        if (!text.starts_with("[ZONE]")) return;
        const std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        char at[16];
        std::strftime(at, sizeof at, "%H:%M:%S", &local);
        // The local time goes in front, giving for example "14:05:09 [ZONE] ...", so a freeze
        // record also tells when the step began.
        watched->set_zone(std::string(at) + " " + std::string(text));
    });
    _watchdog->start();
}

std::string CrashReporter::memory_text() const {
    // Free memory as the system counts it; the renderer does not tell its video memory.
    double free_mb = 0.0;
    // Where this file does not exist the loop never runs and the figure stays 0. The value is in
    // KiB and is shown in decimal megabytes: 2000000 gives 2048 Mo.
    std::ifstream info("/proc/meminfo");
    std::string line;
    while (std::getline(info, line)) {
        std::istringstream words(line);
        std::string key;
        double kib = 0.0;
        if (words >> key >> kib && key == "MemAvailable:") {
            free_mb = kib * 1024.0 / 1'000'000.0;
            break;
        }
    }
    char out[96];
    std::snprintf(out, sizeof out, "VRAM %.0f Mo, RAM libre %.0f Mo", 0.0, free_mb);
    return out;
}

void CrashReporter::update(double delta) {
    if (_watchdog) {
        // Asked once per update, which is how the watchdog knows that the loop is alive.
        const FreezeWatchdog::Frame frame = _watchdog->frame();
        char line[256];
        if (frame.kind == FreezeWatchdog::Frame::Kind::AfterFreeze) {
            std::snprintf(line, sizeof line, "[GEL] le jeu a été figé %.1f s (%s, %s)", frame.frame_ms / 1000.0,
                          _watchdog->zone().c_str(), memory_text().c_str());
            engine::log_warn(line);
            // Written without waiting for the period, so the freeze line is on disk even if the
            // process dies just after. A merely long frame waits for the next refresh.
            write_journal(false);
        } else if (frame.kind == FreezeWatchdog::Frame::Kind::Long) {
            std::snprintf(line, sizeof line, "[GEL] image de %lld ms", static_cast<long long>(frame.frame_ms));
            engine::log_info(line);
        }
    }
    _heartbeat_left -= delta;
    if (_heartbeat_left <= 0.0) {
        _heartbeat_left = WEB_HEARTBEAT_PERIOD;
        if (engine::BrowserBridge* browser = page())
            browser->local_storage_set(WEB_ALIVE_KEY, std::to_string(epoch_msec()));
    }
    _since_write += delta;
    if (_since_write < JOURNAL_PERIOD) return;
    // Reset to zero and not reduced by the period, so a 12 s frame causes one write and no burst
    // of late ones.
    _since_write = 0.0;
    write_journal(false);
}

// The hook goes before the watchdog stops, and the clean mark is written last: a process that dies
// during the earlier steps still counts as an abrupt end. The _running test keeps a second exit
// from writing again.
void CrashReporter::on_exit_tree() {
    if (_zone_hook) engine::remove_log_hook(_zone_hook);
    _zone_hook = 0;
    if (_watchdog) _watchdog->stop();
    if (!_running) return;
    _running = false;
    _ring.detach();
    write_journal(true);
}

std::optional<std::string> CrashReporter::take_pending_report() {
    if (!_pending.is_object()) return std::nullopt;
    std::string text = _pending.dump();
    // Emptied before returning, which is what makes a second call give nothing.
    _pending = Variant();
    const int length = engine::Utf8Text::length(text);
    // The end of the text is kept and the start is cut: with a limit of 163840, a report of 163900
    // characters loses its first 60. Counting in characters avoids splitting a multi-byte one.
    if (length > static_cast<int>(MAX_REPORT_CHARS))
        text = engine::Utf8Text::slice(text, length - static_cast<int>(MAX_REPORT_CHARS), length);
    return text;
}

}  // namespace velmora::game
