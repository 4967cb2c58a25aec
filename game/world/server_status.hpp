#pragma once
// ServerStatus: the dedicated server's exporter for an outside monitoring tool. Every
// STATUS_INTERVAL it writes STATUS_FILE, a snapshot of the server (counts, one row per
// avatar, zones, dungeon instances, parties, the last events, frame figures); every
// CHAT_WRITE_INTERVAL, when new lines came, CHAT_FILE with the last MAX_CHAT public chat
// lines, numbered on across restarts. Both are compact JSON written atomically, so the tool
// never reads half a file; the timers' writes (and their flush to disk) run on a writer
// thread, the ones called directly (and the last one) on the calling thread. It only reads
// the network manager, its hooks and the avatars; it changes nothing in the game. A child of the network manager, built
// through its `build_status_export` hook (installed by WorldServices) once the dedicated server listens; server only,
// main thread.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"

namespace velmora::engine {
class BackgroundFileWriter;
class MainLoop;
}  // namespace velmora::engine

namespace velmora::game {

class NetworkManager;

class ServerStatus : public engine::Node {
public:
    static constexpr std::string_view NODE_NAME = "ServerStatus";
    static constexpr std::string_view STATUS_FILE = "server_status.json";
    static constexpr double STATUS_INTERVAL = 30.0;
    static constexpr size_t MAX_EVENTS = 40;
    static constexpr std::string_view CHAT_FILE = "server_chat.json";
    static constexpr double CHAT_WRITE_INTERVAL = 2.0;
    static constexpr size_t MAX_CHAT = 200;
    // An arrival is told once the avatar has stood this long (a spawn undone at once is not).
    static constexpr double ARRIVAL_DELAY = 1.0;
    // A frame longer than a 40 fps frame is told in the log, once a minute at most.
    static constexpr double SLOW_FRAME_MS = 25.0;
    static constexpr int64_t SLOW_FRAME_WARNING_INTERVAL_MS = 60'000;

    explicit ServerStatus(NetworkManager& network);
    ~ServerStatus() override;

    // The exporter under that network manager; null before the dedicated server listens.
    static ServerStatus* of(const NetworkManager& network);

    // The snapshot as the status file holds it.
    engine::Variant build_status();
    // Updates the peak, then writes the snapshot; false when the file could not be written
    // (logged, and tried again at the next interval).
    bool write_status();
    // The last write, as the server stops: the snapshot with "state": "stopped" and the
    // unix time of the stop in "stopped" (keys that only this write has).
    bool write_stopped();
    // Writes the chat file when lines wait for it; false (the lines still waiting) when the
    // write failed.
    bool write_chat();
    // What the timers call: the same snapshots handed to the writer thread; a failure is
    // logged (and the chat lines kept waiting) once the outcome is collected.
    void write_status_in_background();
    void write_chat_in_background();
    // Waits for the writer thread's files, then takes their outcomes.
    void settle_writes();

    // A public chat line (the network manager's `chat_logged`).
    void log_chat(const std::string& channel, const std::string& sender, const std::string& text,
                  const std::string& zone);
    void add_event(const std::string& text);

    const std::deque<engine::Variant>& events() const { return _events; }
    const std::deque<engine::Variant>& chat_lines() const { return _chat; }
    int64_t last_chat_id() const { return _last_chat_id; }
    bool chat_waiting() const { return _chat_waiting; }
    int peak_in_game() const { return _peak; }
    std::filesystem::path status_path() const;
    std::filesystem::path chat_path() const;

    // The base zone path's file name without extension ("data://Scenes/zone/grotte.tmj:g3"
    // -> "grotte"); empty for an empty path.
    static std::string zone_name(std::string_view zone_path);
    // {fps, process_ms, physics_ms} of the last frame, and {frames, frame_mean_ms,
    // frame_p99_ms, frame_max_ms} of the whole frames since the previous call (the app hands
    // it in through the network manager's `frame_counters` hook; each export calls it once).
    static engine::Variant frame_counters(engine::MainLoop& loop);
    // The player avatars under the network manager's Players (spell effects and the like
    // stand there too and are no players).
    std::vector<engine::Node*> avatars() const;

protected:
    void on_enter_tree() override;
    void update(double delta) override;

private:
    void read_chat_file();
    void connect_listeners();
    // Picks up avatars added under Players since the last look.
    void track_avatars();
    void avatar_leaving(engine::Node* avatar, const void* key);
    void update_peak();
    void collect_writes();
    int in_game_count() const;
    engine::Variant player_row(engine::Node* avatar, int64_t now_ms, int64_t now_unix);
    engine::Variant zone_rows();
    engine::Variant perf();

    NetworkManager& _network;
    int64_t _started = 0;
    int64_t _connections_total = 0;
    int _peak = 0;
    int64_t _peak_time = 0;
    std::unordered_map<int, int64_t> _connected_at;  // peer -> unix seconds
    std::deque<engine::Variant> _events;
    std::deque<engine::Variant> _chat;
    int64_t _last_chat_id = 0;
    bool _chat_waiting = false;
    std::unique_ptr<engine::BackgroundFileWriter> _writer;
    uint64_t _chat_ticket = 0;
    bool _listening = false;
    int _players_children_seen = -1;
    // Avatars seen under Players, by their lifetime block (held by the reference, so the key
    // cannot be reused while the entry stands).
    std::unordered_map<const void*, engine::NodeRef<engine::Node>> _avatars;
};

}  // namespace velmora::game
