/*
 * Answers the list, claim, create and delete requests of logged-in connections and writes played
 * characters back to their files. A request passes the login and pace checks, and an id it sends
 * goes through the roster index before a file is read and its owner compared. Periodic saves
 * capture the character through a hook, stamp its id, zone and owner, and queue it on a background
 * writer, whose results reach the index through collect_writes. Claims, deletions, owner changes
 * and direct saves call settle_writes first, so that no older queued save lands after them.
 */
#include "game/account/hosted_characters.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/write_failure_log.hpp"
#include "engine/net/transport.hpp"
#include "game/account/account_host.hpp"
#include "game/account/account_rules.hpp"
#include "game/account/account_store.hpp"
#include "game/account/character_roster_index.hpp"
#include "game/account/character_save_writer.hpp"
#include "game/account/guest_accounts.hpp"
#include "game/account/hero_companions.hpp"
#include "game/account/moderation_gate.hpp"
#include "game/account/password_hasher.hpp"
#include "game/account/signup_service.hpp"
#include "game/data/class_table.hpp"
#include "game/data/json_value.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/save/save_manager.hpp"

namespace velmora::game {

using engine::format_text;
using engine::Variant;

namespace {

constexpr const char* LOG_IN_FIRST = "Connecte-toi d'abord.";
constexpr const char* GONE = "Ce personnage n'existe plus.";
constexpr const char* TAKEN_OVER = "Déconnecté : ton compte vient de se connecter ailleurs.";
constexpr const char* WRITE_FAILED = "Impossible d'enregistrer le personnage pour le moment. Réessaie plus tard.";
constexpr std::string_view ZONE_FOLDER = "data://Scenes/zone/";

// A colour as sent: {r, g, b[, a]} or [r, g, b[, a]] with finite numbers, clamped to 0..1.
std::optional<engine::Color> read_color(const Variant& v) {
    // Alpha starts at 1, so a colour sent with three channels is opaque.
    double channel[4] = {0, 0, 0, 1};
    auto take = [&](const Variant& n, int i) {
        if (!n.is_number()) return false;
        double x = n.get<double>();
        // Tested before the clamp, which would let NaN through. A finite 1.7 is accepted and
        // becomes 1.0.
        if (!std::isfinite(x)) return false;
        channel[i] = std::clamp(x, 0.0, 1.0);
        return true;
    };
    if (v.is_array()) {
        if (v.size() < 3 || v.size() > 4) return std::nullopt;
        for (size_t i = 0; i < v.size(); ++i)
            if (!take(v[i], static_cast<int>(i))) return std::nullopt;
    } else if (v.is_object()) {
        const char* keys[4] = {"r", "g", "b", "a"};
        for (int i = 0; i < 4; ++i) {
            auto it = v.find(keys[i]);
            if (it == v.end()) {
                // Red, green and blue are required; a missing alpha keeps its default.
                if (i < 3) return std::nullopt;
                continue;
            }
            if (!take(*it, i)) return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    return engine::Color(channel[0], channel[1], channel[2], channel[3]);
}

// A missing or non-numeric time counts as 0, which puts such a character behind those with a later
// time.
double last_played_of(const Variant& record) {
    auto it = record.find("last_played");
    return it != record.end() && it->is_number() ? it->get<double>() : 0.0;
}

}  // namespace

HostedCharacters::HostedCharacters(AccountHost& network, CharacterRosterIndex& roster)
    : _network(network), _roster(roster) {}

// Defined here because destroying the writer needs the complete CharacterSaveWriter type.
HostedCharacters::~HostedCharacters() = default;

// Takes over the writes that have finished, without waiting for the others. The writer is created
// by the first background save, so before that there is nothing to collect.
void HostedCharacters::collect_writes() {
    if (!_writer) return;
    for (auto& done : _writer->take_done()) {
        const auto file = SaveManager::hosted_save_dir() / (done.id + ".json");
        if (done.ok) {
            engine::WriteFailureLog::shared().succeeded(file);
            // The index entry changes after the file did, so a failed write leaves the index
            // describing the older record that is still on disk. The failed record is not queued
            // again; the next save captures a fresh one.
            _roster.note_entry(done.id, std::move(done.roster_entry));
        } else {
            engine::WriteFailureLog::shared().failed(
                file,
                format_text("Sauvegarde du personnage %s impossible ; nouvel essai à la prochaine.", done.id.c_str()));
        }
    }
}

// Waits for the queue to empty and then collects, so on return both the files and the index
// reflect the queued saves that succeeded. It blocks the caller for as long as the disk takes.
void HostedCharacters::settle_writes() {
    if (!_writer) return;
    _writer->wait_idle();
    collect_writes();
}

SaveManager& HostedCharacters::saves() { return _network.save_manager(); }

void HostedCharacters::reject(int peer, const std::string& reason) {
    _network.send_reply(peer, "_character_selection_rejected", Variant::array({reason}));
}

void HostedCharacters::confirm(int peer, const Variant& record) {
    _network.send_reply(peer, "_confirm_hosted_character", Variant::array({record}));
    if (_network.hosts_accounts() && _hooks.prewarm) _hooks.prewarm(peer, record);
}

std::optional<std::string> HostedCharacters::checked_id(const Variant& id) {
    if (!id.is_string()) return std::nullopt;
    // The form of the id is tested before it is used to look up a record or build a file path.
    std::string text = id.get<std::string>();
    // The index knows every record (built at start, told of every write): an id it lacks
    // is no record, and costs no look at the folder.
    if (!SaveManager::is_character_id(text) || !_roster.has(text)) return std::nullopt;
    return text;
}

// Counts requests per connection in windows of one second. True means that the refusal has already
// been sent, so callers just return. The server's own peer is not limited.
bool HostedCharacters::paced(int peer) {
    if (peer <= engine::Transport::SERVER_PEER) return false;
    const int64_t now = _network.now_msec();
    auto& [window_start, count] = _requests_by_peer[peer];
    if (now - window_start >= 1000) {
        window_start = now;
        count = 0;
    }
    // Refused requests count too, but the count starts again from 0 once 1000 ms have passed since
    // the window opened, so a flooding client is let in again in the next window.
    if (++count <= ROSTER_REQUESTS_PER_SECOND) return false;
    reject(peer, TOO_MANY_REQUESTS);
    return true;
}

std::string HostedCharacters::_play_blocked_reason(int peer) const {
    return _network.peer_character_id(peer).empty() ? std::string() : "Tu joues déjà un personnage.";
}

// ---------------------------------------------------------------------------------------

Variant HostedCharacters::hosted_characters_of(const std::string& account) {
    std::vector<Variant> out;
    const auto folder = SaveManager::hosted_save_dir();
    for (const Variant& entry : _roster.roster_summaries(account)) {
        const std::string id = engine::variant_string(entry, "id");
        Variant record = SaveManager::load_character(id, folder);
        if (!record.is_object() || record.empty()) continue;
        // The file decides who owns the character. When it names someone else, the record is left
        // out of the list and the index entry is corrected from it.
        if (engine::variant_string(record, "owner") == account)
            out.push_back(std::move(record));
        else
            _roster.roster_note(id, record);
    }
    // Newest first; characters with equal times keep the order of the roster.
    std::stable_sort(out.begin(), out.end(),
                     [](const Variant& a, const Variant& b) { return last_played_of(a) > last_played_of(b); });
    Variant list = Variant::array();
    for (auto& r : out) list.push_back(std::move(r));
    return list;
}

void HostedCharacters::request_hosted_characters(int peer) {
    _network.mark_active(peer);
    const std::string account = _network.peer_username(peer);
    if (account.empty() || paced(peer)) return;
    _network.send_reply(peer, "_receive_hosted_characters", Variant::array({hosted_characters_of(account)}));
}

void HostedCharacters::_take_over_account(const std::string& account, int peer) {
    for (int other : _network.peers_of_account(account)) {
        // A connection that is logged in but plays no character is left alone: it holds nothing
        // that the new one needs.
        if (other == peer || _network.peer_character_id(other).empty()) continue;
        if (_network.hosts_accounts())
            engine::log_info(
                format_text("Serveur dédié : pair %d reprend le compte %s, ancienne connexion %d retirée du jeu.", peer,
                            account.c_str(), other));
        _network.release_character(other);
        _network.forget_peer_account(other);
        if (_network.peer_connected(other)) _network.kick_peer(other, TAKEN_OVER);
    }
}

void HostedCharacters::try_claim_hosted_character(const Variant& id_arg, int peer, const Variant& hero_arg) {
    _network.mark_active(peer);
    const std::string account = _network.peer_username(peer);
    if (account.empty()) return reject(peer, LOG_IN_FIRST);
    if (std::string blocked = _play_blocked_reason(peer); !blocked.empty()) return reject(peer, blocked);
    if (std::string refusal = _network.moderation().play_refusal(account, peer); !refusal.empty())
        return reject(peer, refusal);
    if (paced(peer)) return;
    auto id = checked_id(id_arg);
    if (!id) return reject(peer, GONE);
    // Heroes: other plain ids of the roster, never the leader, each once. A stale or odd
    // team never costs the leader its claim: what does not pass is dropped without a word.
    std::vector<std::string> heroes;
    // A list longer than MAX_HERO_IDS is dropped whole, not cut short.
    if (hero_arg.is_array() && hero_arg.size() <= MAX_HERO_IDS) {
        std::set<std::string> seen{*id};
        for (const Variant& h : hero_arg) {
            auto hero = checked_id(h);
            // `seen` starts with the leader, so one insert rejects both the leader and repeats:
            // for leader A, the list B, B, A, C gives B, C.
            if (hero && seen.insert(*hero).second) heroes.push_back(*hero);
        }
    }
    const auto folder = SaveManager::hosted_save_dir();
    // A queued save may hold a newer state of this character than its file, so it has to land
    // before the read.
    settle_writes();
    Variant record = SaveManager::load_character(*id, folder);
    // Someone else's character gets the same answer as a missing one. The test comes before the
    // take-over, so a bad id does not throw the account's other connection out of the game.
    if (!record.is_object() || engine::variant_string(record, "owner") != account) return reject(peer, GONE);
    _take_over_account(account, peer);
    // Asked after the take-over, so a lock held by the account's own older connection has had its
    // chance to go; one that remains refuses the claim.
    if (_network.character_locked(*id)) return reject(peer, "Ce personnage est déjà utilisé par un autre joueur.");
    // Read again because releasing the other connection may have changed the file since the first
    // read; playing on from the earlier copy could lose that progress.
    record = SaveManager::load_character(*id, folder);
    if (!record.is_object() || engine::variant_string(record, "owner") != account) return reject(peer, GONE);
    _network.set_peer_character(peer, *id);
    // The record just read names its owner: the first periodic save need not read it again.
    _replica_owner.emplace(*id, account);
    _network.heroes().claim(peer, *id, record, heroes);
    if (_network.hosts_accounts())
        engine::log_info(format_text("Serveur dédié : pair %d joue \"%s\" (%s).", peer,
                                     engine::variant_string(record, "character_name", "?").c_str(), id->c_str()));
    confirm(peer, record);
}

void HostedCharacters::do_create_hosted_character(const Variant& name_arg, const Variant& class_arg,
                                                  const Variant& gender_arg, const std::vector<Variant>& colors,
                                                  int peer) {
    _network.mark_active(peer);
    const std::string account = _network.peer_username(peer);
    if (account.empty()) return reject(peer, LOG_IN_FIRST);
    // Each creation writes a file: a create-and-leave loop must not fill the disk at frame rate.
    if (paced(peer)) return;
    if (std::string blocked = _play_blocked_reason(peer); !blocked.empty()) return reject(peer, blocked);
    // Arguments of the wrong type or count are dropped without a reply.
    if (!name_arg.is_string() || !class_arg.is_string() || !gender_arg.is_string() || colors.size() != 4) return;
    // The limit is reached when the account already holds MAX_CHARACTERS_PER_ACCOUNT, so the last
    // allowed creation starts from one fewer.
    if (_roster.roster_summaries(account).size() >= MAX_CHARACTERS_PER_ACCOUNT)
        return reject(peer, format_text(TOO_MANY_CHARACTERS, static_cast<int>(MAX_CHARACTERS_PER_ACCOUNT)));
    const std::string class_id = class_arg.get<std::string>();
    if (!SaveManager::is_class_creatable(class_id)) return reject(peer, "Cette classe n'est pas encore disponible.");
    const std::string name = AccountRules::trim(name_arg.get<std::string>());
    if (std::string error = SaveManager::character_name_error(name); !error.empty()) return reject(peer, error);
    const std::string gender = gender_arg.get<std::string>();
    const Variant& row = SaveManager::CLASSES[class_id];
    // A class row that is not an object yields end(), so it is refused below together with a
    // missing genders table and an unlisted gender.
    auto genders = row.is_object() ? row.find("genders") : row.end();
    if (genders == row.end() || !genders->is_object() || !genders->contains(gender))
        return reject(peer, "Ce genre n'existe pas pour cette classe.");
    CharacterRecord::Colors chosen;
    for (size_t i = 0; i < chosen.size(); ++i) {
        auto c = read_color(colors[i]);
        if (!c) return reject(peer, "Couleur invalide.");
        chosen[i] = *c;
    }
    // A new character enters play like a claimed one: same address rule, same take-over.
    if (std::string refusal = _network.moderation().play_refusal(account, peer); !refusal.empty())
        return reject(peer, refusal);
    // Comes after the checks on name, class, gender and colours, so a refused creation does not
    // disturb the account's other connection.
    _take_over_account(account, peer);

    const auto folder = SaveManager::hosted_save_dir();
    // Creation takes two steps: create_character returns the record, with an empty id on failure,
    // and the owner is then added and saved.
    Variant record = saves().create_character(name, class_id, gender, chosen, folder);
    const std::string id = engine::variant_string(record, "id");
    if (id.empty()) return reject(peer, WRITE_FAILED);
    record["owner"] = account;
    if (!saves().save_character_data(id, record, folder)) {
        // A record without owner belongs to nobody: it must not stay behind.
        saves().delete_character(id, folder);
        _roster.roster_forget(id);
        return reject(peer, WRITE_FAILED);
    }
    // The index is told here just when the save has not already entered the character.
    if (!_roster.has(id)) _roster.roster_note(id, record);
    _replica_owner[id] = account;
    _network.set_peer_character(peer, id);
    engine::log_info(format_text("Serveur dédié : personnage %s \"%s\" (%s) créé par \"%s\" (pair %d, %s).", id.c_str(),
                                 name.c_str(), class_id.c_str(), account.c_str(), peer,
                                 _network.peer_address(peer).c_str()));
    confirm(peer, record);
}

void HostedCharacters::try_delete_hosted_character(const Variant& id_arg, int peer) {
    _network.mark_active(peer);
    const std::string account = _network.peer_username(peer);
    if (account.empty() || paced(peer)) return;
    auto id = checked_id(id_arg);
    if (id && _network.character_locked(*id))
        return reject(peer, "Ce personnage est en cours d'utilisation, impossible de le supprimer.");
    // An unknown id skips the deletion but still gets the list at the end, which lets a client
    // with an outdated list catch up.
    if (id) {
        const auto folder = SaveManager::hosted_save_dir();
        // A save still in the queue would write the file again after its deletion.
        settle_writes();
        Variant record = SaveManager::load_character(*id, folder);
        if (record.is_object() && engine::variant_string(record, "owner") == account) {
            if (saves().delete_character(*id, folder)) {
                _roster.roster_forget(*id);
                // The owner is forgotten with the character, so the cache does not outlive the
                // file.
                _replica_owner.erase(*id);
                engine::log_info(format_text("Serveur dédié : personnage %s supprimé par \"%s\" (pair %d, %s).",
                                             id->c_str(), account.c_str(), peer, _network.peer_address(peer).c_str()));
            } else {
                reject(peer, "Impossible de supprimer le personnage pour le moment. Réessaie plus tard.");
            }
        }
    }
    // Sent after a failed deletion as well: the list is read from the files, so a character that
    // is still there stays in it.
    _network.send_reply(peer, "_receive_hosted_characters", Variant::array({hosted_characters_of(account)}));
}

// ---------------------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------------------

std::string HostedCharacters::owner_of(const std::string& id) const {
    auto it = _replica_owner.find(id);
    return it == _replica_owner.end() ? std::string() : it->second;
}

// Builds the record to save from the live character. It gives nothing when this is not the host,
// the connection plays no character, or the hook is missing or returns no object. Both
// replica_file and save_replica start from it.
std::optional<std::pair<std::string, Variant>> HostedCharacters::_replica_record(int peer) {
    if (!_network.is_host()) return std::nullopt;
    const std::string id = _network.peer_character_id(peer);
    if (id.empty() || !_hooks.capture_played_character) return std::nullopt;
    std::optional<Variant> captured = _hooks.capture_played_character(peer);
    if (!captured || !captured->is_object()) return std::nullopt;
    Variant record = std::move(*captured);
    record["id"] = id;
    // A dungeon instance reloads in its base zone; anything outside the zone folder in town.
    std::string zone = DungeonManager::strip_instance_key(engine::variant_string(record, "current_scene"));
    if (zone.rfind(ZONE_FOLDER, 0) != 0) zone = std::string(SaveManager::WORLD_SCENE);
    record["current_scene"] = zone;
    auto cached = _replica_owner.find(id);
    if (cached == _replica_owner.end()) {
        // The roster in memory knows whose it is; the file is not read on a server frame.
        const Variant* entry = _roster.entry(id);
        std::string owner = entry ? engine::variant_string(*entry, "owner") : std::string();
        // The login name is the last resort, after the cache and the roster. Whatever is found
        // stays cached for later saves, which is why rename_owner must also update this map.
        if (owner.empty()) owner = _network.peer_username(peer);
        cached = _replica_owner.emplace(id, owner).first;
    }
    record["owner"] = cached->second;
    // Adds the team to the record and captures the heroes' own records, so it must run before
    // save_replica asks for them with take_hero_records.
    _network.heroes().save(peer, record);
    return std::make_pair(id, std::move(record));
}

// Returns the path and text of the save for the caller to commit, and writes nothing itself.
// Infinite or NaN values are refused, as JSON has no number for them.
std::optional<CommitJournal::FileChange> HostedCharacters::replica_file(int peer) {
    auto replica = _replica_record(peer);
    if (!replica || !SaveManager::is_character_id(replica->first) || !JsonValue::all_finite(replica->second))
        return std::nullopt;
    return CommitJournal::FileChange{SaveManager::hosted_save_dir() / (replica->first + ".json"),
                                     engine::dump_json(replica->second, 1, '\t')};
}

// In the background, `saved` means queued: a disk failure shows up later in collect_writes. A
// direct save returns the real outcome, and `nothing` means there was no character to capture.
HostedCharacters::ReplicaSave HostedCharacters::save_replica(int peer, bool in_background) {
    auto replica = _replica_record(peer);
    if (!replica) return ReplicaSave::nothing;
    auto& [id, record] = *replica;
    const auto folder = SaveManager::hosted_save_dir();
    // The heroes' files follow the leader's in the same order: an item moved between them
    // is, after a crash, at worst in the older of the two, never in both.
    auto hero_records = _network.heroes().take_hero_records(peer);
    if (in_background) {
        if (!_writer) _writer = std::make_unique<CharacterSaveWriter>();
        _writer->enqueue(id, folder / (id + ".json"), std::move(record));
        for (auto& [hero_id, hero_record] : hero_records)
            _writer->enqueue(hero_id, folder / (hero_id + ".json"), std::move(hero_record));
        return ReplicaSave::saved;
    }
    // Out of turn: the queued saves of this character must not land after this one.
    settle_writes();
    if (!saves().save_character_data(id, record, folder)) return ReplicaSave::failed;
    // The first hero that fails ends the save as failed, although the leader's file and those of
    // earlier heroes are already written.
    for (const auto& [hero_id, hero_record] : hero_records)
        if (!saves().save_character_data(hero_id, hero_record, folder)) return ReplicaSave::failed;
    return ReplicaSave::saved;
}

void HostedCharacters::save_some_replicas() {
    collect_writes();
    std::vector<int> playing = _network.playing_peers();
    // The queue is refilled once it has run empty, so each round visits the players it started
    // with before anyone gets a second turn. Someone who joins in mid-round waits for the next
    // refill.
    if (_save_queue.empty()) _save_queue.assign(playing.begin(), playing.end());
    const size_t n = playing.size();
    // Rounds up, so a single player still gets a share of 1 and no players give 0. Were the
    // divisor 10, 25 players would give 34 / 10 = 3 saves per call.
    size_t share = (n + SAVE_SHARE_DIVISOR - 1) / SAVE_SHARE_DIVISOR;
    // Departed peers are dropped without using up the tick's share, so mass departures do
    // not stretch the others' wait beyond the interval.
    while (share > 0 && !_save_queue.empty()) {
        int peer = _save_queue.front();
        _save_queue.pop_front();
        if (_network.peer_character_id(peer).empty()) continue;
        save_replica(peer, true);
        --share;
    }
}

void HostedCharacters::save_marked() {
    std::unordered_set<int> marked;
    // Swapped out first, so a mark set while these saves run goes into the emptied set for the
    // next call and does not disturb the loop.
    marked.swap(_marked);
    // A marked connection may have left its character since; it is skipped.
    for (int peer : marked)
        if (!_network.peer_character_id(peer).empty()) save_replica(peer, true);
}

bool HostedCharacters::save_every_played() {
    bool all_written = true;
    for (int peer : _network.playing_peers())
        if (save_replica(peer) == ReplicaSave::failed) all_written = false;
    // With nobody playing, no direct save has waited for the writer, so queued saves of departed
    // players are waited for here.
    settle_writes();
    return all_written;
}

void HostedCharacters::rename_owner(const std::string& old_name, const std::string& new_name) {
    const auto folder = SaveManager::hosted_save_dir();
    // A queued save still carries the old owner and would overwrite the new one if it landed
    // later.
    settle_writes();
    for (const Variant& entry : _roster.roster_summaries(old_name)) {
        const std::string id = engine::variant_string(entry, "id");
        Variant record = SaveManager::load_character(id, folder);
        if (!record.is_object() || record.empty()) continue;
        record["owner"] = new_name;
        // One file that cannot be written is logged and the loop goes on with the account's other
        // characters.
        if (!saves().save_character_data(id, record, folder))
            engine::log_error(format_text("Personnage %s : nouveau propriétaire \"%s\" non enregistré.", id.c_str(),
                                          new_name.c_str()));
        else if (!_roster.has(id) || engine::variant_string(*_roster.entry(id), "owner") != new_name)
            _roster.roster_note(id, record);
    }
    // Without this the next periodic save of a played character would take the old name from the
    // cache and write it back over the file just changed.
    for (auto& [id, owner] : _replica_owner)
        if (owner == old_name) owner = new_name;
}

void HostedCharacters::clear() {
    // Queued saves are finished, not discarded; what is dropped afterwards is the save round and
    // the marks.
    settle_writes();
    _save_queue.clear();
    _marked.clear();
}

}  // namespace velmora::game
