// The ladder, podium and status half of NetworkManager: the experience ladder built from the
// roster of hosted characters, the level-100 podium (kept by LevelPodium) with its
// announcement, and the status exporter of the dedicated server. Answers to clients are
// coalesced per peer and given to logged-in peers only, so a client that hammers the
// buttons costs one sort of the roster per window, and nobody reads the roster before a
// login.
#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "game/account/character_roster_index.hpp"
#include "game/net/network_manager.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/class_table.hpp"
#include "game/data/json_value.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/world/level_podium.hpp"
#include "game/world/server_status.hpp"

namespace velmora::game {

using engine::format_text;
using engine::Variant;

namespace {

// An id that the class table does not hold, or an entry without a display_name, comes back as the
// id itself, so a ladder row or an announcement still shows some class.
std::string class_display_name(const std::string& class_id) {
    const Variant* entry = JsonValue::member(ClassTable::classes(), class_id);
    return entry ? engine::variant_string(*entry, "display_name", class_id) : class_id;
}

// A summary without a level counts as level 1, and a stored 0 or a level above MAX_LEVEL is pulled
// into range before the XP total is computed from it.
int64_t record_level(const Variant& summary) {
    return std::clamp<int64_t>(engine::variant_int(summary, "level", 1), 1, CharacterStats::MAX_LEVEL);
}

}  // namespace

// --- ladder ------------------------------------------------------------------------------------

int64_t NetworkManager::_total_xp(int64_t level, int64_t xp) {
    return CharacterStats::cumulative_xp(level, xp);
}

// The rows are rebuilt from the roster on each call and nothing is cached. Without a roster the
// result is an empty array, not null.
Variant NetworkManager::_build_ladder() {
    std::vector<Variant> rows;
    if (_roster) {
        for (const Variant& summary : _roster->_roster_summaries()) {
            std::string name = engine::variant_string(summary, "character_name");
            const int64_t level = record_level(summary);
            // The row's xp is the total over all levels, so the sort below can rank characters of
            // different levels by one number.
            rows.push_back(Variant{
                {"name", name.empty() ? std::string("?") : name},
                {"class", class_display_name(engine::variant_string(summary, "class_id"))},
                {"level", level},
                {"xp", _total_xp(level, engine::variant_int(summary, "xp", 0))},
            });
        }
    }
    // Equal totals keep the roster's order: the character indexed first stays ahead.
    std::stable_sort(rows.begin(), rows.end(), [](const Variant& a, const Variant& b) {
        return a["xp"].get<int64_t>() > b["xp"].get<int64_t>();
    });
    Variant ladder = Variant::array();
    // The cut comes after the sort, so the rows kept are the highest totals; a roster shorter than
    // LADDER_SIZE is returned whole.
    for (size_t i = 0; i < rows.size() && i < static_cast<size_t>(LADDER_SIZE); ++i) ladder.push_back(std::move(rows[i]));
    return ladder;
}

// The host builds its own answer and emits it before this call returns; a client's answer comes
// later through _receive_ladder. Both end in ladder_received, so a listener needs no second case.
void NetworkManager::request_ladder() {
    if (is_host()) {
        ladder_received.emit(_build_ladder());
        return;
    }
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_request_ladder");
}

void NetworkManager::_request_ladder() {
    if (!is_server_call()) return;
    const int peer = sender();
    if (peer <= engine::Transport::SERVER_PEER || peer_username(peer).empty()) return;
    // The ladder is built in _send_ladder, when the answer leaves, so a delayed answer shows the
    // roster of that later moment.
    _answer_coalesced(_ladder_answers, peer, &NetworkManager::_send_ladder);
}

void NetworkManager::_send_ladder(int peer) {
    // The outer array is the argument list: one argument, which is itself the array of rows.
    send_reply(peer, "_receive_ladder", Variant::array({_build_ladder()}));
}

void NetworkManager::_receive_ladder(const Variant& entries) {
    if (!from_server() || !entries.is_array()) return;
    ladder_received.emit(entries);
}

// --- podium ------------------------------------------------------------------------------------

LevelPodium& NetworkManager::level_podium() {
    if (!_podium) _podium = std::make_shared<LevelPodium>(std::filesystem::path(), tree() ? &tree()->clock() : nullptr);
    return *_podium;
}

void NetworkManager::request_podium() {
    if (is_host()) {
        podium_received.emit(level_podium().public_entries());
        return;
    }
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_request_podium");
}

void NetworkManager::_request_podium() {
    if (!is_server_call()) return;
    const int peer = sender();
    if (peer <= engine::Transport::SERVER_PEER || peer_username(peer).empty()) return;
    // The podium has its own book of answers, so a ladder request does not delay a podium request
    // from the same peer.
    _answer_coalesced(_podium_answers, peer, &NetworkManager::_send_podium);
}

void NetworkManager::_send_podium(int peer) {
    send_reply(peer, "_receive_podium", Variant::array({level_podium().public_entries()}));
}

void NetworkManager::_receive_podium(const Variant& entries) {
    if (!from_server() || !entries.is_array()) return;
    podium_received.emit(entries);
}

void NetworkManager::server_podium_reached(engine::Node* player) {
    if (!is_host()) return;
    auto* avatar = dynamic_cast<PlayerCharacter*>(player);
    if (!avatar) return;
    const int peer = avatar->authority_peer();
    LevelPodium::Contender contender;
    // A remote player is identified by the character id the server holds for its peer; the host's
    // own avatar has no such peer and uses its save id.
    contender.id = peer > engine::Transport::SERVER_PEER ? peer_character_id(peer) : avatar->network_save_id;
    contender.name = avatar->character_name;
    contender.class_id = avatar->class_id;
    contender.gender = avatar->gender;
    // The inventory is what the avatar wears; an avatar without one still has its identity's items.
    auto* inventory = PlayerInventory::of(avatar);
    contender.equipped = LevelPodium::equipped_of(inventory ? inventory->equipped : avatar->equipped);

    LevelPodium& podium = level_podium();
    const int place = podium.take_place(contender, static_cast<double>(unix_now()));
    // A place of zero or less ends the method before the log, the announcement and the broadcast.
    // It also keeps the index below valid: places count from 1, so place 1 reads
    // PODIUM_ANNOUNCES[0].
    if (place <= 0) return;
    const std::string class_name = class_display_name(contender.class_id);
    engine::log_info(format_text("[PODIUM] %s (%s, %s) : place %d", contender.name.c_str(), contender.id.c_str(),
                                 class_name.c_str(), place));
    if (_hooks.broadcast_global)
        _hooks.broadcast_global(
            format_text(LevelPodium::PODIUM_ANNOUNCES[place - 1], contender.name.c_str(), class_name.c_str()));
    // This push goes out unasked and bypasses _podium_answers, so it neither waits for a window
    // nor starts one.
    if (auto* s = session(); s && s->has_transport()) s->call_remote(this, "_receive_podium", podium.public_entries());
}

// --- coalesced answers ---------------------------------------------------------------------

void NetworkManager::_answer_coalesced(CoalescedAnswers& book, int peer, void (NetworkManager::*send)(int)) {
    if (book.waiting.count(peer)) return;  // the answer due at the end of the window covers this one
    const int64_t now = now_msec();
    const auto window = static_cast<int64_t>(LADDER_ANSWER_INTERVAL * 1000.0);
    auto last = book.answered_at.find(peer);
    if (last == book.answered_at.end() || now - last->second >= window) {
        (this->*send)(peer);
        book.answered_at[peer] = now;
        // Only answers inside their window matter; older stamps (and gone peers) are dropped.
        if (book.answered_at.size() > 64)
            std::erase_if(book.answered_at, [&](const auto& entry) { return now - entry.second >= window; });
        return;
    }
    // Marked before the timer starts, so a peer has at most one pending timer per book. With a
    // window of 2000 ms, an answer at 10000 and a new request at 10500, the timer runs (10000 +
    // 2000 - 10500) / 1000 = 1.5 seconds.
    book.waiting.insert(peer);
    auto timer = tree()->create_timer(static_cast<double>(last->second + window - now) / 1000.0);
    // The book is captured by reference and must outlive the timer, so pass a member of this
    // manager, never a local.
    timer->timeout.connect(this, [this, &book, peer, send] {
        // Erased before the checks below: a mark left behind by a departed peer would swallow all
        // later requests under that id.
        book.waiting.erase(peer);
        // The peer may have left or lost its login during the wait. Its stamp goes too, so a later
        // user of the id starts with a fresh window.
        if (!peer_connected(peer) || peer_username(peer).empty()) {
            book.answered_at.erase(peer);
            return;
        }
        (this->*send)(peer);
        book.answered_at[peer] = now_msec();
    });
}

// --- status export --------------------------------------------------------------------------

int NetworkManager::queued_peer_count() const { return static_cast<int>(_admission.queued_count()); }

bool NetworkManager::peer_congestion_stamped(int peer_id) const { return _admission.has_congestion_stamp(peer_id); }

int NetworkManager::congested_peer_count() const { return static_cast<int>(_admission.congestion_stamp_count()); }

// A result of -1 means no activity is recorded for the peer, which keeps it apart from a real tick
// of 0.
int64_t NetworkManager::peer_last_activity_msec(int peer_id) const { return _admission.last_activity_or(peer_id, -1); }

ServerStatus* NetworkManager::server_status() const { return _server_status.get(); }

void NetworkManager::_add_server_status() {
    if (_server_status.valid()) return;
    _server_status = add_child(std::make_unique<ServerStatus>(*this));
}

}  // namespace velmora::game
