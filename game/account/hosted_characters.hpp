#pragma once
// HostedCharacters: the dedicated server's rules for the characters of its accounts: the
// list of an account's characters, the claim (with the take-over of the account's other
// playing connections), the creation and the deletion, the periodic save queue and the
// save of one played character. Records go through the save manager into the hosted-saves
// folder, which the roster index follows. Owned by the network manager, which calls it
// from its remote calls with the connection the call came from. Main thread only.
//
// Ids that come from a request are only ever used once they are one plain character id
// (no path) that the roster holds: anything else is treated as a character that does not
// exist, before any file is touched.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/variant.hpp"
#include "game/save/commit_journal.hpp"

namespace velmora::game {

class AccountHost;
class SaveManager;
class CharacterRosterIndex;
class CharacterSaveWriter;

class HostedCharacters {
public:
    static constexpr double REPLICA_SAVE_INTERVAL = 4.0;
    static constexpr int SAVE_SHARE_DIVISOR = 16;  // REPLICA_SAVE_INTERVAL / the 0.25 s tick
    static constexpr size_t MAX_HERO_IDS = 8;
    // Characters one account may keep: far more than a player plays (every class of both
    // genders, twice), far fewer than would let one account fill the disk or the index.
    static constexpr size_t MAX_CHARACTERS_PER_ACCOUNT = 20;
    static constexpr const char* TOO_MANY_CHARACTERS =
        "Tu as déjà %d personnages : supprimes-en un pour en créer un autre.";

    // What the roads above fill in; each empty one does nothing. Moderation and the heroes
    // are reached through the host's doors.
    struct Hooks {
        // The live record of the peer's avatar (SaveManager::capture_player_state), or
        // nothing when it has no avatar or the avatar is not filled from its record yet.
        std::function<std::optional<engine::Variant>(int peer)> capture_played_character;
        // Starts the background load of the class visuals.
        std::function<void(int peer, const engine::Variant& record)> prewarm;
    };

    HostedCharacters(AccountHost& network, CharacterRosterIndex& roster);
    ~HostedCharacters();
    Hooks& hooks() { return _hooks; }

    // --- workers (sender = the requesting connection) ------------------------------------
    void request_hosted_characters(int peer);
    void try_claim_hosted_character(const engine::Variant& id, int peer, const engine::Variant& hero_ids);
    void do_create_hosted_character(const engine::Variant& character_name, const engine::Variant& class_id,
                                    const engine::Variant& gender, const std::vector<engine::Variant>& colors,
                                    int peer);
    void try_delete_hosted_character(const engine::Variant& id, int peer);

    engine::Variant hosted_characters_of(const std::string& account);
    // The id when it is one plain character id that the roster holds; nothing otherwise.
    std::optional<std::string> checked_id(const engine::Variant& id);

    // --- saving -----------------------------------------------------------------------------
    // Saves the character the connection plays: nothing to save (no character, no filled
    // avatar), saved, or a failed write. `in_background` hands the write to the ordered
    // writer thread (the periodic saves, counted as saved); otherwise it is on disk on return.
    enum class ReplicaSave { nothing, saved, failed };
    ReplicaSave save_replica(int peer, bool in_background = false);
    // The file save_replica would write now, for a change that spans characters and goes
    // through the commit journal; nothing when there is nothing to save or the record holds
    // a number JSON cannot keep.
    std::optional<CommitJournal::FileChange> replica_file(int peer);
    // Waits for the writer's queued saves and takes their outcomes.
    void settle_writes();
    // The 0.25 s tick.
    void save_some_replicas();
    // The peer's character gained something lasting (an item, sivres, a level): it is
    // written by the ordered writer at save_marked, which the caller runs at the end of
    // the same frame. True when the peer was not marked yet (run save_marked once).
    bool save_soon(int peer) { return _marked.insert(peer).second; }
    void save_marked();
    // Every played character, before the process ends; false when any write failed.
    bool save_every_played();
    // The owner written into saves of `id`.
    std::string owner_of(const std::string& id) const;
    void forget_owner(const std::string& id) { _replica_owner.erase(id); }
    // The renaming of an account: its characters' records and the owner cache.
    void rename_owner(const std::string& old_name, const std::string& new_name);
    void clear();
    // The connection left: its request count goes.
    void forget_peer(int peer) { _requests_by_peer.erase(peer); }

    // Lists, claims and deletions one connection may ask for within a second; the others
    // are refused with TOO_MANY_REQUESTS.
    static constexpr int ROSTER_REQUESTS_PER_SECOND = 10;
    static constexpr const char* TOO_MANY_REQUESTS = "Trop de demandes : réessaie dans un instant.";

    SaveManager& saves();

private:
    // The record of the peer's character as save_replica writes it, with its id.
    std::optional<std::pair<std::string, engine::Variant>> _replica_record(int peer);
    void reject(int peer, const std::string& reason);
    void _take_over_account(const std::string& account, int peer);
    std::string _play_blocked_reason(int peer) const;
    void confirm(int peer, const engine::Variant& record);
    void collect_writes();
    // True (and the refusal sent) when the connection is over its request rate.
    bool paced(int peer);

    AccountHost& _network;
    CharacterRosterIndex& _roster;
    Hooks _hooks;
    std::deque<int> _save_queue;
    std::unordered_set<int> _marked;
    std::unordered_map<std::string, std::string> _replica_owner;
    std::unique_ptr<CharacterSaveWriter> _writer;
    std::unordered_map<int, std::pair<int64_t, int>> _requests_by_peer;  // window start, count
};

}  // namespace velmora::game
