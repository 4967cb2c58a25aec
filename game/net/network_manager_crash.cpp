// NetworkManager: the crash report a client sends after its login, and the server's side,
// which hands it to the crash report store.
#include "game/net/network_manager.hpp"

#include "engine/core/paths.hpp"
#include "game/net/crash_report_store.hpp"

namespace velmora::game {

void NetworkManager::request_submit_crash_report(const std::string& text) {
    if (is_host()) return;
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_submit_crash_report", engine::Variant(text));
}

CrashReportStore& NetworkManager::crash_reports() {
    if (!_crash_reports)
        _crash_reports = std::make_unique<CrashReportStore>(engine::user_dir() / CrashReportStore::REPORT_DIR);
    return *_crash_reports;
}

void NetworkManager::_submit_crash_report(const std::string& text) {
    // Only a logged-in client's report is kept; nothing is ever answered.
    if (!is_dedicated_server) return;
    const int peer = client_sender();
    if (peer == 0) return;
    const std::string account = peer_username(peer);
    if (account.empty()) return;
    crash_reports().store(account, text, unix_now());
}

}  // namespace velmora::game
