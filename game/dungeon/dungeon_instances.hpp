#pragma once
// DungeonInstances: the server's book of dungeon instances and of who may enter them. It
// owns the instance records (members in order of arrival, everyone who ever entered, the
// layout's monsters held as node references with their scene, the required ones, the timer
// and the timed runs), the single-use passes bought with keys (one per peer, a new one
// replacing the old) and the pending rejects (where to send a peer refused before its avatar
// was ready). It decides the entry rules, the timer starts, the completions and the boss
// shortcut; the dungeon manager asks it and carries out what it answers (spawns, logs,
// messages, records). Pure rules, testable without a socket; server, main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/variant.hpp"

namespace velmora::game {

class DungeonInstances {
public:
    // A layout monster: the node while it lives, and the scene it was spawned from.
    struct Monster {
        engine::NodeRef<engine::Node> node;
        std::string scene;
    };
    // Participant entries ({name, class, level}) by key: the peer id in decimal, or
    // "h:<owner>:<slot>" for a hero; in order of entry, never shrinking.
    using Participants = std::vector<std::pair<std::string, engine::Variant>>;

    struct Run {
        std::string id;
        std::vector<Monster> monsters;
        int64_t start_msec = -1;
        Participants participants;
        bool finished = false;
        int64_t final_ms = -1;
    };

    struct Instance {
        std::vector<int> members;
        int64_t created_msec = 0;
        int difficulty = 1;
        std::vector<Monster> monsters;
        std::vector<Monster> required_monsters;
        bool has_required = false;  // false when the dungeon has no layout
        int monster_total = 0;      // 0: never completed
        int64_t start_msec = -1;
        Participants participants;
        bool finished = false;
        int64_t final_ms = -1;
        std::vector<Run> runs;
        int scale_players = 0;
        bool shortcut = false;
    };

    struct Entry {
        bool allowed = false;
        bool created = false;  // the entry opened the instance
        bool joined = false;   // the peer was not a member before
    };

    struct Leave {
        bool left = false;     // the peer was a member
        bool cleaned = false;  // it was the last: the record is gone
        size_t remaining = 0;
        std::vector<Monster> monsters;  // a cleaned instance's monsters, for the caller to free
    };

    // A dungeon or one of its runs completed in this check.
    struct Completion {
        std::string zone;
        std::string run_id;  // empty for the whole dungeon
        int64_t ms = -1;     // -1: a run that never started, announced without a time
    };

    // `own_key` is "p<peer>", or "g<group>" for a peer in a party: the only key it may enter.
    // `difficulty` is the level a new instance opens at.
    Entry enter(const std::string& zone, int peer, std::string_view own_key, int64_t now_msec, int difficulty = 1,
                const std::vector<std::string>& run_ids = {});
    Leave leave(const std::string& zone, int peer);
    // A released peer: its pass and pending reject go, and it leaves the first instance (in
    // creation order) that lists it. Returns that instance's zone, empty when none.
    std::string release(int peer, Leave* outcome = nullptr);
    // Every instance that lists the peer, other than `kept`, in creation order.
    std::vector<std::string> instances_of(int peer, std::string_view kept = {}) const;

    // A second key use while a pass for the same dungeon waits buys nothing more.
    bool holds_pass_for(int peer, std::string_view dungeon_base) const;
    void grant_pass(int peer, const std::string& dungeon_base) { _passes[peer] = dungeon_base; }
    const std::string* pass_of(int peer) const;

    void set_pending_reject(int peer, const std::string& zone) { _pending_rejects[peer] = zone; }
    // The pending reject of the peer, erased as it is read.
    std::optional<std::string> take_pending_reject(int peer);

    bool is_member(const std::string& zone, int peer) const;
    const Instance* instance(const std::string& zone) const;
    Instance* instance(const std::string& zone);
    // Instance zone keys in creation order.
    const std::vector<std::string>& zones() const { return _order; }

    // The layout spawn of a new instance: a monster, its runs and whether it is required.
    void add_monster(const std::string& zone, engine::Node& node, const std::string& scene, bool required,
                     const std::vector<std::string>& run_ids);
    // After the spawn: the required list and its total are fixed.
    void seal_layout(const std::string& zone, bool has_layout);
    // Adds the entry under the key when absent; false when it was there.
    static bool add_participant(Participants& list, const std::string& key, const engine::Variant& entry);

    // A hit of positive amount on a required monster: true when it started the dungeon timer.
    bool start_timer(const std::string& zone, double amount, int64_t now_msec);
    // The same for a run monster: true when it started the run.
    bool start_run(const std::string& zone, const std::string& run_id, double amount, int64_t now_msec);
    // The runs whose guardian is `passeur` and that are not finished take the participants
    // (each when absent); their ids.
    std::vector<std::string> join_runs(const std::string& zone, const std::vector<std::string>& run_ids,
                                       const Participants& joining);
    // Narrows the required monsters to the living bosses of these scenes; false when nothing
    // changed (no record, finished).
    bool take_shortcut(const std::string& zone, const std::vector<std::string>& boss_scenes);

    // Every run, then every instance, that is done now; `dead` tells a living node's death.
    std::vector<Completion> check_completion(int64_t now_msec, const std::function<bool(engine::Node&)>& dead);

private:
    std::map<std::string, Instance, std::less<>> _instances;
    std::vector<std::string> _order;
    std::map<int, std::string> _passes;
    std::map<int, std::string> _pending_rejects;
};

}  // namespace velmora::game
