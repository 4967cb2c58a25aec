#pragma once
// CrashReporter: the client's record of its running session and the report of a session
// that did not end cleanly. It owns the ring of recent log lines and the journal
// "journal_session.json" of the user folder: written atomically at start ("propre" false),
// refreshed every JOURNAL_PERIOD seconds with the ring's lines, and marked "propre" true
// when the process leaves the tree normally. At start it reads the journal the previous
// run left: when that run did not close cleanly, the journal becomes the pending report,
// which the game assembly sends once, after the first successful login. A killed process
// writes nothing more, which is exactly what the next run reads. Outside a browser its
// FreezeWatchdog watches the main loop from its own thread and leaves a freeze record while
// the loop is stuck; the first frame after a freeze logs it with its length. Built by the game
// assembly under the network manager on clients that draw; main thread (the ring takes
// lines from every thread).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"
#include "game/shell/freeze_watchdog.hpp"
#include "game/shell/ring_logger.hpp"

namespace velmora::engine {
class BrowserBridge;
}

namespace velmora::game {

class CrashReporter : public engine::Node {
public:
    static constexpr std::string_view NODE_NAME = "CrashReporter";
    static constexpr const char* JOURNAL_FILE = "journal_session.json";
    static constexpr double JOURNAL_PERIOD = 5.0;
    static constexpr size_t MAX_REPORT_CHARS = 160 * 1024;
    static constexpr const char* ABRUPT_END =
        "arrêt brutal sans gel ni trace (processus tué, coupure de courant, pilote graphique ?)";

    // The page's local storage in a browser, where a discarded tab leaves no journal
    // write behind: the last sign of life, the moment the page was hidden, a normal close.
    static constexpr std::string_view WEB_ALIVE_KEY = "velmora_vivant";
    static constexpr std::string_view WEB_HIDDEN_KEY = "velmora_cache";
    static constexpr std::string_view WEB_CLEAN_KEY = "velmora_fermeture_propre";
    static constexpr double WEB_HEARTBEAT_PERIOD = 10.0;
    static constexpr const char* WEB_HIDDEN_DIAGNOSTIC =
        "page cachée (autre onglet/appli, écran verrouillé) puis tuée par le navigateur";
    static constexpr const char* WEB_FOREGROUND_DIAGNOSTIC = "page morte au premier plan (mémoire du navigateur ?)";

    struct Session {
        std::string version;
        std::string platform;
    };
    explicit CrashReporter(Session session);
    ~CrashReporter() override;

    // The report of the previous run, serialised and cut to its last MAX_REPORT_CHARS
    // characters, once; nothing when there is none or it was taken already.
    std::optional<std::string> take_pending_report();
    bool has_pending_report() const { return _pending.is_object(); }
    RingLogger& ring() { return _ring; }
    std::filesystem::path journal_path() const;
    // Writes the journal now; false when the write failed (logged once per failure run).
    bool write_journal(bool clean);
    // Null in a browser, where no thread watches the loop.
    FreezeWatchdog* watchdog() const { return _watchdog.get(); }
    // "VRAM %.0f Mo, RAM libre %.0f Mo"; a figure the platform does not give reads 0.
    std::string memory_text() const;

protected:
    void on_enter_tree() override;
    void on_exit_tree() override;
    void update(double delta) override;

private:
    void read_previous_session();
    std::string local_time_now() const;
    // The page bridge in a browser build, else null.
    engine::BrowserBridge* page() const;
    void start_page_watch(engine::BrowserBridge& page);

    Session _session;
    RingLogger _ring;
    engine::Variant _pending;
    std::string _started;
    double _since_write = 0.0;
    double _heartbeat_left = WEB_HEARTBEAT_PERIOD;
    bool _write_failed = false;
    bool _running = false;
    std::unique_ptr<FreezeWatchdog> _watchdog;
    int _zone_hook = 0;
};

}  // namespace velmora::game
