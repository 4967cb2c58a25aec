// NetworkManager, the requests it answers: the version check and the login (handed to its
// login road), the client-bound calls of admission, the remote handlers of its services (visibility,
// spawning, ladder), the status export's counts, the remote table, and the account and
// character road of the login screen.
#include "game/net/network_manager.hpp"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "engine/core/files.hpp"
#include "engine/core/lap_timer.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/platform/platform.hpp"
#include "engine/scene/world_node.hpp"
#include "game/account/character_roster_index.hpp"
#include "game/account/guest_accounts.hpp"
#include "game/account/hosted_characters.hpp"
#include "game/account/signup_service.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/data/class_table.hpp"
#include "game/net/login_road.hpp"
#include "game/save/save_manager.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::format_text;
using engine::log_error;
using engine::log_info;
using engine::log_warn;
using engine::Node;
using engine::ReplicatedSpawner;

// ---------------------------------------------------------------------------------------
// Version check
// ---------------------------------------------------------------------------------------

void NetworkManager::request_version_check() {
    // The host asks its own login road directly, as peer 1, and needs no session for it. The other
    // request methods below follow the same split between a direct call and a remote one.
    if (is_host()) {
        _login->try_version_check(std::string(GAME_VERSION), 1);
        return;
    }
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_do_request_version_check", std::string(GAME_VERSION));
}

void NetworkManager::_do_request_version_check(const std::string& client_version) {
    if (!is_server_call()) return;
    // Noted before the length test, so a peer whose text is refused still counts as heard from.
    _admission.note_heard(sender());
    // An oversized version is answered through the normal result call, so the client gets
    // version_check_failed instead of waiting for a reply.
    if (client_version.size() > REQUEST_TEXT_MAX)
        return send_reply(sender(), "_version_check_result", engine::Variant::array({false, TEXT_TOO_LONG_MESSAGE}));
    _login->try_version_check(client_version, sender());
}

// The reason travels as the server's sentence and is translated here, in the language of the
// client that shows it. On success it is ignored.
void NetworkManager::_version_check_result(bool ok, const std::string& reason) {
    if (ok)
        version_check_passed.emit();
    else
        version_check_failed.emit(Loc::translate_message(reason));
}

// ---------------------------------------------------------------------------------------
// Login
// ---------------------------------------------------------------------------------------

void NetworkManager::request_login(const std::string& username, const std::string& password) {
    if (is_host()) {
        _login->try_login(username, password, 1);
        return;
    }
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_do_request_login", username, password);
}

void NetworkManager::_do_request_login(const std::string& username, const std::string& password) {
    if (!is_server_call()) return;
    // Real clients cap their fields far below this; anything longer is not worth an answer.
    _admission.note_heard(sender());
    // Both limits count bytes, not characters, so an accented letter in UTF-8 uses two or more.
    // The password has a limit of its own, taken from the hasher, and both are tested before the
    // login road sees the texts.
    if (username.size() > REQUEST_TEXT_MAX || password.size() > PasswordHasher::SECRET_MAX_BYTES)
        return reply_login(sender(), false, TEXT_TOO_LONG_MESSAGE);
    _login->try_login(username, password, sender());
}

// A remote peer gets its result by remote call, while the host's own login, made as peer 1, runs
// _login_result directly. Callers therefore need not know which kind of peer they answer.
void NetworkManager::reply_login(int peer, bool success, const std::string& reason) {
    if (auto* s = session(); s && peer > engine::Transport::SERVER_PEER)
        s->call_remote_to(peer, this, "_login_result", success, reason);
    else
        _login_result(success, reason);
}

// True for a finished login and also while a check is still running. Testing the name alone would
// let a second login start before the first one has written it.
bool NetworkManager::login_taken(int peer) const { return !peer_username(peer).empty() || _login->checking(peer); }

// The last step of a login, run once the credentials are accepted. Moderation is asked first,
// because a name in _peer_username is what other handlers take as proof of a login, so a refused
// peer must never get one. The success reply comes from the caller, since a guest login answers
// with another call than a password login; a refusal goes out through reply_login in either case.
void NetworkManager::complete_authentication(int peer, const std::string& account, const std::function<void()>& reply) {
    if (std::string refusal = moderation().login_refusal(account, peer); !refusal.empty()) {
        reply_login(peer, false, refusal);
        return;
    }
    // The name is recorded before reply() runs, so a client that reacts to its success at once
    // already finds itself logged in on the server.
    _peer_username[peer] = account;
    mark_active(peer);
    reply();
}

void NetworkManager::_login_result(bool success, const std::string& reason) {
    // Set before the signals, so a listener that reads logged_in sees the new state. A failure
    // also clears a login that was true before.
    logged_in = success;
    if (success)
        login_succeeded.emit();
    else
        login_failed.emit(Loc::translate_message(reason));
}

// ---------------------------------------------------------------------------------------
// Client-bound admission calls
// ---------------------------------------------------------------------------------------

void NetworkManager::_queue_status(int position) {
    queue_position = position;
    queue_updated.emit(position);
}

// The kick is only recorded here and no signal is emitted. The flag is kept apart from the text,
// so a kick with an empty reason still counts as one.
void NetworkManager::_kicked(const std::string& reason) {
    _kick_reason = Loc::translate_message(reason);
    _kick_received = true;
}

// ---------------------------------------------------------------------------------------
// Visibility: the state resync and the online count
// ---------------------------------------------------------------------------------------

void NetworkManager::_request_avatar_states() {
    const int peer = client_sender();
    // A sender of 0 means the call did not come from a client, and it is dropped without an
    // answer.
    if (!peer) return;
    _avatar_state_answers.request(peer);
}

void NetworkManager::_request_monster_states(const engine::Variant& names) {
    const int peer = client_sender();
    if (!peer || !names.is_array()) return;
    // Names past the limit are neither stored nor checked for their type, so the work per request
    // stays bounded however long the list is.
    const size_t count = std::min(names.size(), static_cast<size_t>(EntityVisibility::MONSTER_STATE_MAX));
    for (size_t i = 0; i < count; ++i)
        if (!names[i].is_string()) return;  // a list of names or nothing
    // Requests inside one answer window add up to one answer, still at most MONSTER_STATE_MAX names.
    WantedNames& wanted = _monster_states_wanted[peer];
    // New names are added to those still waiting until the limit is reached. With a limit of 3 and
    // a, b waiting, a request for b, c, d skips b as known, adds c and drops d.
    for (size_t i = 0; i < count && wanted.names.size() < static_cast<size_t>(EntityVisibility::MONSTER_STATE_MAX);
         ++i) {
        // Looked up with find_child, which matches a child's own name and never reads a path.
        const std::string& name = names[i].get_ref<const std::string&>();
        // The set answers whether a name is already wanted and the vector keeps the order of
        // asking. A repeated name takes no second place under the limit.
        if (wanted.seen.insert(name).second) wanted.names.push_back(name);
    }
    // The names are stored before the answer is requested, because send_monster_states_wanted
    // sends what the book holds at the moment the answer leaves.
    _monster_state_answers.request(peer);
}

// Sends the names collected for the peer and forgets them. Without an entry there is nothing to
// send, so a second call in a row does nothing.
void NetworkManager::send_monster_states_wanted(int peer) {
    auto it = _monster_states_wanted.find(peer);
    if (it == _monster_states_wanted.end()) return;
    // The list is moved out first because erasing the entry destroys it. The entry goes before the
    // send, so the next request starts with an empty list and an empty set of seen names.
    const std::vector<std::string> names = std::move(it->second.names);
    _monster_states_wanted.erase(it);
    _visibility->send_monster_states(peer, names);
}

void NetworkManager::_receive_avatar_state(const std::string& avatar_name, const engine::Variant& snapshot) {
    _visibility->apply_avatar_state(avatar_name, snapshot);
}

void NetworkManager::_receive_monster_states(const engine::Variant& states) {
    _visibility->apply_monster_states(states);
}

// Registered with RunsOnCaller::yes in the table below, so the peer that sends the count runs this
// too and its own number changes with the others.
void NetworkManager::_receive_online_count(int count) {
    online_player_count = count;
    online_count_changed.emit(count);
}

// The peer handed on is the sender of the call, never an id read out of the identity.
void NetworkManager::_request_spawn(const engine::Variant& identity) {
    if (!is_server_call()) return;
    _spawning->try_spawn_avatar(identity, sender());
}

// ---------------------------------------------------------------------------------------
// Ladder and podium
// ---------------------------------------------------------------------------------------

void NetworkManager::_request_ladder() {
    const int peer = client_sender();
    // Before its login a peer gets no refusal, just silence. The podium request below keeps the
    // same rule.
    if (!peer || peer_username(peer).empty()) return;
    _ladder->answer_ladder(peer);
}

void NetworkManager::_receive_ladder(const engine::Variant& entries) {
    if (!entries.is_array()) return;
    // The signal belongs to the ladder service, so listeners connect to _ladder and not to the
    // manager. An empty array is still emitted, which lets a listener clear an old ladder.
    _ladder->ladder_received.emit(entries);
}

void NetworkManager::_request_podium() {
    const int peer = client_sender();
    if (!peer || peer_username(peer).empty()) return;
    _ladder->answer_podium(peer);
}

void NetworkManager::_receive_podium(const engine::Variant& entries) {
    if (!entries.is_array()) return;
    _ladder->podium_received.emit(entries);
}

// ---------------------------------------------------------------------------------------
// Status export
// ---------------------------------------------------------------------------------------

int NetworkManager::queued_peer_count() const { return static_cast<int>(_admission.queued_count()); }

bool NetworkManager::peer_congestion_stamped(int peer_id) const { return _admission.has_congestion_stamp(peer_id); }

int NetworkManager::congested_peer_count() const { return static_cast<int>(_admission.congestion_stamp_count()); }

int64_t NetworkManager::peer_last_activity_msec(int peer_id) const { return _admission.last_activity_or(peer_id, -1); }

// The hook is optional and may also return null; in both cases no node is added.
void NetworkManager::_add_status_export() {
    if (!_hooks.build_status_export) return;
    if (std::unique_ptr<engine::Node> status = _hooks.build_status_export(*this)) {
        // The node's name is known only once it is built, so the test for a duplicate comes after
        // the hook. On an early return the unique_ptr destroys the new node, and the child already
        // there stays.
        if (find_child(status->name())) return;
        add_child(std::move(status));
    }
}

const engine::RemoteMethodTable& NetworkManager::remote_methods() const {
    // Built once, on the first call, and shared by all managers. The strings are the names that
    // call_remote_to, send_reply and reply_here use, so renaming a method means changing its entry
    // and its callers together. The entries marked server_only are the client-bound calls; the
    // others can be called by a client, so their handlers test the origin of the call themselves
    // before they act.
    static const engine::RemoteMethodTable table =
        engine::RemoteMethodTable::build<NetworkManager>()
            .add("_do_request_version_check", &NetworkManager::_do_request_version_check)
            .add("_version_check_result", &NetworkManager::_version_check_result, engine::RemoteAccess::server_only)
            .add("_do_request_login", &NetworkManager::_do_request_login)
            .add("_login_result", &NetworkManager::_login_result, engine::RemoteAccess::server_only)
            .add("_queue_status", &NetworkManager::_queue_status, engine::RemoteAccess::server_only)
            .add("_kicked", &NetworkManager::_kicked, engine::RemoteAccess::server_only)
            .add("_do_request_account_code", &NetworkManager::_do_request_account_code)
            .add("_do_request_confirm_account", &NetworkManager::_do_request_confirm_account)
            .add("_account_code_result", &NetworkManager::_account_code_result, engine::RemoteAccess::server_only)
            .add("_do_request_password_reset_code", &NetworkManager::_do_request_password_reset_code)
            .add("_do_request_password_reset", &NetworkManager::_do_request_password_reset)
            .add("_password_reset_result", &NetworkManager::_password_reset_result, engine::RemoteAccess::server_only)
            .add("_do_request_guest_login", &NetworkManager::_do_request_guest_login)
            .add("_guest_login_result", &NetworkManager::_guest_login_result, engine::RemoteAccess::server_only)
            .add("_do_request_convert_account_code", &NetworkManager::_do_request_convert_account_code)
            .add("_account_converted", &NetworkManager::_account_converted, engine::RemoteAccess::server_only)
            .add("_request_hosted_characters", &NetworkManager::_request_hosted_characters)
            .add("_req_tutorial", &NetworkManager::_req_tutorial)
            .add("_receive_hosted_characters", &NetworkManager::_receive_hosted_characters,
                 engine::RemoteAccess::server_only)
            .add("_select_hosted_character", &NetworkManager::_select_hosted_character)
            .add("_create_hosted_character", &NetworkManager::_create_hosted_character)
            .add("_delete_hosted_character", &NetworkManager::_delete_hosted_character)
            .add("_confirm_hosted_character", &NetworkManager::_confirm_hosted_character,
                 engine::RemoteAccess::server_only)
            .add("_character_selection_rejected", &NetworkManager::_character_selection_rejected,
                 engine::RemoteAccess::server_only)
            .add("_do_leave_character", &NetworkManager::_do_leave_character)
            .add("_submit_crash_report", &NetworkManager::_submit_crash_report)
            // (calls of world hosting: visibility, resync and the online count)
            .add("_request_avatar_states", &NetworkManager::_request_avatar_states)
            .add("_receive_avatar_state", &NetworkManager::_receive_avatar_state, engine::RemoteAccess::server_only)
            .add("_request_monster_states", &NetworkManager::_request_monster_states)
            .add("_receive_monster_states", &NetworkManager::_receive_monster_states, engine::RemoteAccess::server_only)
            .add("_receive_combat_dealt", &NetworkManager::_receive_combat_dealt, engine::RemoteAccess::server_only)
            .add("_receive_online_count", &NetworkManager::_receive_online_count, engine::RemoteAccess::server_only,
                 engine::Delivery::reliable, engine::RunsOnCaller::yes)
            // (calls of world hosting: spawning and avatars)
            .add("_request_spawn", &NetworkManager::_request_spawn)
            // (calls of world hosting: ladder, podium, status export)
            .add("_request_ladder", &NetworkManager::_request_ladder)
            .add("_receive_ladder", &NetworkManager::_receive_ladder, engine::RemoteAccess::server_only)
            .add("_request_podium", &NetworkManager::_request_podium)
            .add("_receive_podium", &NetworkManager::_receive_podium, engine::RemoteAccess::server_only)
            // (calls of the chat, the online players list and the party's combat lines)
            .add("_request_chat_message", &NetworkManager::_request_chat_message)
            .add("_receive_chat_message", &NetworkManager::_receive_chat_message, engine::RemoteAccess::server_only)
            .add("_request_social_list", &NetworkManager::_request_social_list)
            .add("_receive_social_list", &NetworkManager::_receive_social_list, engine::RemoteAccess::server_only)
            .add("_request_combat_log", &NetworkManager::_request_combat_log)
            .add("_receive_combat_log", &NetworkManager::_receive_combat_log, engine::RemoteAccess::server_only);
    return table;
}

// ---------------------------------------------------------------------------------------
// Account and character services
// ---------------------------------------------------------------------------------------

void NetworkManager::set_save_manager(SaveManager& saves) { _saves = &saves; }

// A manager handed over is looked at first on each call, so it wins even when one of our own was
// made earlier. A reference kept from before set_save_manager may therefore name a different
// object than a later call returns.
SaveManager& NetworkManager::save_manager() {
    if (auto* handed = static_cast<SaveManager*>(_saves.get())) return *handed;
    if (_own_saves) return *_own_saves;
    // None handed over (a manager built without the assembly): one of our own, so that it
    // never shares another's roster.
    _own_saves = std::make_unique<SaveManager>();
    // The clock is given only here, at creation, and only when this node is already in the tree.
    if (is_inside_tree()) _own_saves->set_clock(&tree()->clock());
    return *_own_saves;
}

// Milliseconds for measuring intervals; unix_now below gives calendar time for stamps that are
// stored. Both read 0 outside the tree, so a time taken there must not be compared with one taken
// inside.
int64_t NetworkManager::now_msec() const { return tree() ? tree()->clock().ticks_msec() : 0; }

int64_t NetworkManager::unix_now() const { return tree() ? tree()->clock().unix_time() : 0; }

// One way to answer for all services: a remote peer is called over the transport, and the host's
// own request runs the same method in this process. The args array needs one entry per parameter
// of the method, in order, such as {false, reason, ""} for _account_code_result.
void NetworkManager::send_reply(int peer, const char* method, const engine::Variant& args) {
    auto* s = session();
    if (s && s->has_transport() && peer > engine::Transport::SERVER_PEER) {
        const std::vector<int> to{peer};
        s->call_remote_variant(&to, this, method, args);
        return;
    }
    reply_here(method, args);
}

void NetworkManager::reply_here(const char* method, const engine::Variant& args) {
    // A name that is not in the table is ignored without a log line, so a misspelt reply shows up
    // only as an answer that never comes.
    if (const engine::RemoteMethod* m = remote_methods().find(method)) m->invoke(*this, args);
}

// Avatars are found by node name: peer 7 owns the child Player_7. One already queued for deletion
// is treated as gone, so callers do not act on a node that is about to be freed.
Node* NetworkManager::player_of(int peer_id) const {
    if (!players_root || peer_id <= 0) return nullptr;
    Node* avatar = players_root->find_child(format_text("Player_%d", peer_id));
    return avatar && !avatar->is_queued_for_deletion() ? avatar : nullptr;
}

// Unlike player_of, this also counts an avatar queued for deletion, because the node still sits
// under players_root with its name until it is freed.
bool NetworkManager::player_in_world(int peer) const {
    return players_root && players_root->find_child(format_text("Player_%d", peer)) != nullptr;
}

// Without a session or a transport no peer counts as connected, the host's own peer included.
bool NetworkManager::peer_connected(int peer) const {
    auto* s = session();
    return s && s->has_transport() && s->is_peer_connected(peer);
}

// An account may be logged in on several peers, so the result is a list, empty when there is none.
// The match is exact, so the name must be spelt as complete_authentication recorded it.
std::vector<int> NetworkManager::peers_of_account(const std::string& account) const {
    std::vector<int> out;
    for (const auto& [peer, name] : _peer_username)
        if (name == account) out.push_back(peer);
    // Sorted so that the order depends on the peer ids and not on how the map stores them.
    std::sort(out.begin(), out.end());
    return out;
}

// Lists the peers that hold a character id, which is narrower than being logged in: a peer still
// choosing its character is not included.
std::vector<int> NetworkManager::playing_peers() const {
    std::vector<int> out;
    for (const auto& [peer, id] : _peer_character_id) out.push_back(peer);
    std::sort(out.begin(), out.end());
    return out;
}

// All peers logged in under the old name follow the new one; otherwise peers_of_account would no
// longer find them. Only the values change, so the loop can write while it walks the map. Nothing
// is written to disk here.
void NetworkManager::rename_logged_in(const std::string& old_name, const std::string& new_name) {
    for (auto& [peer, name] : _peer_username)
        if (name == old_name) name = new_name;
}

void NetworkManager::start_mail() {
    std::filesystem::path script = MailSender::default_script();
    // A --mail-script option on the command line replaces the default path; without it the default
    // stands.
    if (auto configured = _options.last_value("--mail-script")) script = *configured;
    auto sender = std::make_unique<MailSender>(script, _options.has("--dev-mail"));
    sender->set_dev_codes_file(engine::user_dir() / MailSender::DEV_CODES_FILE);
    sender->announce();
    // Ownership passes to the signup service, which must exist before this method runs. The sender
    // is fully set up first, because the local pointer is empty after the move.
    _signup->set_mail_sender(std::move(sender));
}

// The common gate of the account calls. On false the handler must return at once, since any answer
// due has already been sent. Callers with several texts pass the largest size, so one comparison
// covers them all.
bool NetworkManager::account_call_allowed(int peer, size_t text_size, const char* reply_method) {
    if (!is_server_call()) return false;
    _admission.note_heard(peer);
    if (text_size <= REQUEST_TEXT_MAX) return true;
    // Every request is answered, an oversized one with the refusal in its own reply.
    engine::Variant args = engine::Variant::array({false, TEXT_TOO_LONG_MESSAGE, ""});
    // The guest reply has five parameters where the other two have three. The refusal {false,
    // message, ""} is therefore filled up to {false, message, "", "", false}; the last false tells
    // the client to keep its stored guest credentials.
    if (std::string_view(reply_method) == "_guest_login_result") args.insert(args.end(), {"", false});
    send_reply(peer, reply_method, args);
    return false;
}

// --- client operations ---------------------------------------------------------------------

void NetworkManager::request_account_code(const std::string& username, const std::string& password,
                                          const std::string& email) {
    // The last argument tells the two uses of this call apart: false for a new account, true for
    // turning a guest into a full account, as in request_convert_account_code.
    if (is_host()) return _signup->try_send_account_code(username, password, email, 1, false);
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_do_request_account_code", username, password, email);
}

void NetworkManager::request_confirm_account(const std::string& code) {
    // The code travels alone, so the peer id is all the service gets to connect it with an earlier
    // request.
    if (is_host()) return _signup->try_confirm_account(code, 1);
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_do_request_confirm_account", code);
}

void NetworkManager::request_password_reset_code(const std::string& email) {
    if (is_host()) return _signup->try_send_reset_code(email, 1);
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_do_request_password_reset_code", email);
}

void NetworkManager::request_password_reset(const std::string& code, const std::string& new_password) {
    if (is_host()) return _signup->try_reset_password(code, new_password, 1);
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_do_request_password_reset", code, new_password);
}

void NetworkManager::request_guest_login(const std::string& guest_id, const std::string& token) {
    if (is_host()) return _guests->try_guest_login(guest_id, token, 1);
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_do_request_guest_login", guest_id, token);
}

void NetworkManager::request_convert_account_code(const std::string& username, const std::string& password,
                                                  const std::string& email) {
    if (is_host()) return _signup->try_send_account_code(username, password, email, 1, true);
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_do_request_convert_account_code", username, password,
                          email);
}

void NetworkManager::request_hosted_characters() {
    if (is_host()) return _characters->request_hosted_characters(1);
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_request_hosted_characters");
}

void NetworkManager::request_play_hosted_character(const std::string& id, const std::vector<std::string>& hero_ids) {
    // The hero ids are packed before the host test because both the direct call and the remote one
    // take them as a Variant array.
    engine::Variant heroes = engine::Variant::array();
    for (const auto& h : hero_ids) heroes.push_back(h);
    if (is_host()) return _characters->try_claim_hosted_character(engine::Variant(id), 1, heroes);
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_select_hosted_character", engine::Variant(id),
                          heroes);
}

void NetworkManager::request_create_hosted_character(const std::string& character_name, const std::string& class_id,
                                                     const std::string& gender,
                                                     const std::vector<engine::Variant>& colors) {
    std::vector<engine::Variant> c = colors;
    // The remote call below reads c[0] to c[3], so there must be exactly four colours. With two
    // given, the last two become white; with five given, the fifth is dropped.
    c.resize(4, engine::color_to_variant(engine::Color(1, 1, 1, 1)));
    if (is_host())
        return _characters->do_create_hosted_character(engine::Variant(character_name), engine::Variant(class_id),
                                                       engine::Variant(gender), c, 1);
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_create_hosted_character",
                          engine::Variant(character_name), engine::Variant(class_id), engine::Variant(gender), c[0],
                          c[1], c[2], c[3]);
}

void NetworkManager::request_delete_hosted_character(const std::string& id) {
    if (is_host()) return _characters->try_delete_hosted_character(engine::Variant(id), 1);
    if (auto* s = session(); s && s->has_transport())
        s->call_remote_to(engine::Transport::SERVER_PEER, this, "_delete_hosted_character", engine::Variant(id));
}

void NetworkManager::request_leave_character() {
    // When the manager is not active there is nothing to leave, and the direct use of session()
    // further down relies on this test.
    if (!is_active()) return;
    // Cleared on the host and on a client alike, so the identity set by _confirm_hosted_character
    // does not outlive the character that is being left.
    pending_local_identity = engine::Variant();
    if (is_host()) return release_character(1);
    // The avatar is the server's to free; this client only stops calling it its own.
    local_player = nullptr;
    session()->call_remote_to(engine::Transport::SERVER_PEER, this, "_do_leave_character");
    // The hook runs as soon as the request is sent, without waiting for the server, so the avatar
    // may still be in the world at that moment.
    if (_hooks.character_left) _hooks.character_left();
}

// --- server-bound calls ----------------------------------------------------------------------

void NetworkManager::_do_request_account_code(const std::string& username, const std::string& password,
                                              const std::string& email) {
    const int peer = sender();
    if (!account_call_allowed(peer, std::max({username.size(), email.size(), password.size()}), "_account_code_result"))
        return;
    // An account call is served only after the peer passed the version check. The refusal uses the
    // reply of the call that was made, so the client's own failure signal fires. The handlers
    // below repeat this gate, each with its own reply.
    if (!_login->version_passed(peer))
        return send_reply(peer, "_account_code_result",
                          engine::Variant::array({false, _login->version_refusal(peer), ""}));
    _signup->try_send_account_code(username, password, email, peer, false);
}

void NetworkManager::_do_request_confirm_account(const std::string& code) {
    const int peer = sender();
    if (!account_call_allowed(peer, code.size(), "_account_code_result")) return;
    if (!_login->version_passed(peer))
        return send_reply(peer, "_account_code_result",
                          engine::Variant::array({false, _login->version_refusal(peer), ""}));
    _signup->try_confirm_account(code, peer);
}

void NetworkManager::_do_request_password_reset_code(const std::string& email) {
    const int peer = sender();
    if (!account_call_allowed(peer, email.size(), "_password_reset_result")) return;
    if (!_login->version_passed(peer))
        return send_reply(peer, "_password_reset_result",
                          engine::Variant::array({false, _login->version_refusal(peer), ""}));
    _signup->try_send_reset_code(email, peer);
}

void NetworkManager::_do_request_password_reset(const std::string& code, const std::string& new_password) {
    const int peer = sender();
    if (!account_call_allowed(peer, std::max(code.size(), new_password.size()), "_password_reset_result")) return;
    if (!_login->version_passed(peer))
        return send_reply(peer, "_password_reset_result",
                          engine::Variant::array({false, _login->version_refusal(peer), ""}));
    // Both steps of a password reset, asking for the code and using it, are refused through
    // _password_reset_result, so the client hears of either failure in one place.
    _signup->try_reset_password(code, new_password, peer);
}

void NetworkManager::_do_request_guest_login(const std::string& guest_id, const std::string& token) {
    const int peer = sender();
    if (!account_call_allowed(peer, std::max(guest_id.size(), token.size()), "_guest_login_result")) return;
    // All five values are needed here, as in account_call_allowed. The final false matters: an
    // outdated client is refused but not told to forget its guest account.
    if (!_login->version_passed(peer))
        return send_reply(peer, "_guest_login_result",
                          engine::Variant::array({false, _login->version_refusal(peer), "", "", false}));
    _guests->try_guest_login(guest_id, token, peer);
}

void NetworkManager::_do_request_convert_account_code(const std::string& username, const std::string& password,
                                                      const std::string& email) {
    const int peer = sender();
    if (!account_call_allowed(peer, std::max({username.size(), email.size(), password.size()}), "_account_code_result"))
        return;
    if (!_login->version_passed(peer))
        return send_reply(peer, "_account_code_result",
                          engine::Variant::array({false, _login->version_refusal(peer), ""}));
    // A conversion shares the code request and its reply with a normal signup; the true marks it
    // as a conversion for the service.
    _signup->try_send_account_code(username, password, email, peer, true);
}

void NetworkManager::_request_hosted_characters() {
    if (!is_server_call()) return;
    _characters->request_hosted_characters(sender());
}

// Both values arrive as Variants, of whatever type the client sent, and are passed on unconverted.
// Code that reads them has to test the type first.
void NetworkManager::_select_hosted_character(const engine::Variant& id, const engine::Variant& hero_ids) {
    if (!is_server_call()) return;
    _characters->try_claim_hosted_character(id, sender(), hero_ids);
}

void NetworkManager::_create_hosted_character(const engine::Variant& character_name, const engine::Variant& class_id,
                                              const engine::Variant& gender, const engine::Variant& outfit_color,
                                              const engine::Variant& hair_color, const engine::Variant& accent_color,
                                              const engine::Variant& skin_color) {
    if (!is_server_call()) return;
    // A real client's name is at most 20 characters; a huge text is not worth reading.
    if (character_name.is_string() && character_name.get_ref<const std::string&>().size() > REQUEST_TEXT_MAX)
        return send_reply(sender(), "_character_selection_rejected", engine::Variant::array({TEXT_TOO_LONG_MESSAGE}));
    // A name that is not a string skips the length test above and reaches the service as it is.
    // The colours go in the order outfit, hair, accent, skin, the same order in which
    // request_create_hosted_character sends them.
    _characters->do_create_hosted_character(character_name, class_id, gender,
                                            {outfit_color, hair_color, accent_color, skin_color}, sender());
}

void NetworkManager::_delete_hosted_character(const engine::Variant& id) {
    if (!is_server_call()) return;
    _characters->try_delete_hosted_character(id, sender());
}

void NetworkManager::_do_leave_character() {
    if (!is_server_call()) return;
    // The peer comes from the call itself and not from an argument, so a client can release no
    // character but its own.
    release_character(sender());
}

// --- client-bound calls ----------------------------------------------------------------------

void NetworkManager::_account_code_result(bool success, const std::string& reason, const std::string& email) {
    if (success)
        account_code_sent.emit(email);
    else
        account_creation_failed.emit(Loc::translate_message(reason));
}

void NetworkManager::_password_reset_result(bool success, const std::string& reason, const std::string& email) {
    if (success)
        password_reset_code_sent.emit(email);
    else
        password_reset_failed.emit(Loc::translate_message(reason));
}

void NetworkManager::_guest_login_result(bool success, const std::string& reason, const std::string& guest_id,
                                         const std::string& token, bool forget) {
    // The order counts: is_guest is set first, then guest_login_done hands over the id and token,
    // and the general login_succeeded comes last. A listener of that last signal already finds the
    // guest state in place.
    if (success) {
        is_guest = true;
        guest_login_done.emit(guest_id, token);
        _login_result(true, "");
        return;
    }
    // Emitted before the failure itself, so the stored credentials can be dropped by the time
    // login_failed is handled. A refusal without the flag, such as a failed version check, leaves
    // them alone.
    if (forget) guest_credentials_invalid.emit();
    _login_result(false, reason);
}

void NetworkManager::_account_converted(const std::string& username) {
    // Cleared before the signal, so its listeners no longer see a guest. The login itself goes on,
    // as logged_in is not touched.
    is_guest = false;
    account_converted.emit(username);
}

void NetworkManager::_receive_hosted_characters(const engine::Variant& characters) {
    // The list is checked to be an array but its entries are not, so a listener has to check each
    // entry it reads. An empty list is passed on and means there are no characters to show.
    if (!characters.is_array()) return;
    hosted_character_list_received.emit(characters);
}

void NetworkManager::_confirm_hosted_character(const engine::Variant& data) {
    if (!data.is_object()) return;
    // Stored before the signal, so a listener can already read the identity from the manager. It
    // stays until the next confirmation replaces it or request_leave_character clears it.
    pending_local_identity = data;
    hosted_character_confirmed.emit(data);
}

// Also the answer to a character creation whose name is too long, so a listener should not take it
// as a failed selection alone.
void NetworkManager::_character_selection_rejected(const std::string& reason) {
    character_selection_rejected.emit(Loc::translate_message(reason));
}

}  // namespace velmora::game
