#pragma once
// AdmissionControl: the dedicated server's bookkeeping of who may use it. At most
// MAX_PLAYERS connections hold a slot (counted at connect time, logged in or not), up to
// MAX_QUEUE more wait first-come; admitted peers must log in within two minutes and then
// keep acting, and any peer that stops reading is dropped. One address holds at most
// MAX_SLOTS_PER_ADDRESS of the slots and queue places together, so a single client cannot
// fill the server or the line with silent sockets; and connections that never sent a call
// (every client sends its version check at once) do not hold the line against players: a
// newcomer to a full line takes the place of the oldest silent one, silent peers leave the
// queue within seconds, and a silent peer's slot goes to the line as soon as someone waits
// for it. The class only decides: it
// returns what should happen (admit, queue with a place, refuse, kick with a reason, drop)
// and the network manager sends the calls and closes the connections, so every rule is
// testable with a hand-driven clock and no socket. Server only, main thread. Times are
// millisecond ticks.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "game/account/account_host.hpp"

namespace velmora::game {

class AdmissionControl {
public:
    static constexpr int MAX_PLAYERS = 50;
    static constexpr int MAX_QUEUE = 200;
    // Enough for a household or a club behind one address.
    static constexpr int MAX_SLOTS_PER_ADDRESS = 8;
    static constexpr int64_t UNAUTHENTICATED_TIMEOUT_MS = 120'000;
    static constexpr int64_t IDLE_TIMEOUT_MS = 300'000;
    static constexpr int64_t STALLED_KICK_MS = 30'000;
    static constexpr int64_t CONGESTION_BYTES = 256 * 1024;
    // A connection that has not sent a single call in this time is no client: it leaves the
    // queue, and its slot when someone waits for one (checked every SILENCE_CHECK_MS).
    static constexpr int64_t SILENT_QUEUED_TIMEOUT_MS = 5'000;
    static constexpr int64_t SILENCE_CHECK_MS = 1'000;

    static constexpr const char* QUEUE_WAIT_MESSAGE = AccountHost::QUEUE_WAIT_MESSAGE;
    static constexpr const char* QUEUE_FULL_MESSAGE =
        "Serveur plein et file d'attente complète. Réessaie dans quelques minutes.";
    static constexpr const char* ADDRESS_FULL_MESSAGE =
        "Trop de connexions depuis ton adresse : ferme les autres fenêtres du jeu puis réessaie.";

    enum class Arrival { Admitted, Queued, Refused, AddressFull };
    struct ArrivalResult {
        Arrival outcome = Arrival::Admitted;
        int position = 0;  // 1-based place when queued
        int gave_way = 0;  // a silent queued peer that left the full line to the newcomer: drop it
    };
    // A place to tell a waiting peer (`_queue_status`).
    struct QueuePlace {
        int peer = 0;
        int position = 0;
    };
    enum class Action { Kick, Drop };
    // What a check decided about one peer: a kick carries the reason (French), a drop
    // closes at once without a message. `log` is the operator line.
    struct Verdict {
        int peer = 0;
        Action action = Action::Kick;
        std::string reason;
        std::string log;
    };

    // Peer-connected: admit, queue or refuse. After a queueing, `queue_places()` lists the
    // places to send. `address` is the client's own address ("" counts against no share).
    // A full line is refused only when nobody in it is silent.
    ArrivalResult on_connected(int peer, int64_t now, const std::string& address = {});
    int slots_of_address(const std::string& address) const;
    // Peer-disconnected: everything kept for the peer goes. Returns true when a slot or a
    // queue place was freed, so admission from the queue should run at the end of the frame.
    bool on_disconnected(int peer);
    // Fills free slots from the queue, oldest first, skipping peers that are gone. Returns
    // the admitted peers; their place 0 and the others' new places are in `queue_places()`
    // when anything moved.
    std::vector<int> admit_from_queue(int64_t now, const std::function<bool(int)>& still_connected);
    // Each waiting peer with its current place.
    std::vector<QueuePlace> queue_places() const;

    bool is_admitted(int peer) const { return _admitted.count(peer) != 0; }
    bool is_queued(int peer) const;
    // A player request from an admitted peer counts as activity.
    void mark_active(int peer, int64_t now);
    // Any call at all from the peer, admitted or queued: it is a live client.
    void note_heard(int peer) { _heard.insert(peer); }

    // The ten-second check: stalled peers first, then unauthenticated and idle ones.
    // `account_of` gives the peer's account name ("" when not logged in); `waits_for_code`
    // tells whether it waits for an unexpired e-mail code; `bytes_waiting` its unsent bytes.
    std::vector<Verdict> check(int64_t now, const std::function<std::string(int)>& account_of,
                               const std::function<bool(int)>& waits_for_code,
                               const std::function<int64_t(int)>& bytes_waiting);
    // The one-second check of silent connections: drops (no message) for queued peers silent
    // since they joined for more than SILENT_QUEUED_TIMEOUT_MS and, while someone waits,
    // admitted peers silent as long since their admission. They leave the queue and their
    // slots at once (admission from the queue should run); the rest goes at their disconnection.
    std::vector<Verdict> check_silent(int64_t now);

    size_t admitted_count() const { return _admitted.size(); }
    // What the status export reads: an admitted peer's last activity (ms tick; `none` without
    // a record) and the congestion stamps the stall check keeps.
    int64_t last_activity_or(int peer, int64_t none) const {
        auto it = _last_activity.find(peer);
        return it == _last_activity.end() ? none : it->second;
    }
    bool has_congestion_stamp(int peer) const { return _congested_since.count(peer) != 0; }
    size_t congestion_stamp_count() const { return _congested_since.size(); }
    size_t queued_count() const { return _queue.size(); }
    // leave_game: every table goes.
    void clear();

private:
    void admit(int peer, int64_t now);

    std::unordered_map<int, int64_t> _admitted;  // peer -> admission time
    std::deque<int> _queue;                      // oldest first
    std::unordered_map<int, int64_t> _queued_since;
    std::unordered_map<int, int64_t> _last_activity;
    std::unordered_map<int, int64_t> _congested_since;
    std::unordered_set<int> _heard;
    std::unordered_map<int, std::string> _address_of;
    std::unordered_map<std::string, int> _slots_by_address;
};

}  // namespace velmora::game
