#pragma once
// DungeonInstances: the server's book of dungeon instances and of who may enter them. It
// owns the instance records (members in order of arrival, creation tick), the single-use
// passes bought with keys (one per peer, a new one replacing the old) and the pending
// rejects (where to send a peer refused before its avatar was ready). It decides the entry
// rules and nothing else: the dungeon manager asks it on each entry, leave and release
// request and carries out what it answers (logs, sending a refused player out). Pure rules,
// testable without a socket; dedicated server, main thread.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::game {

class DungeonInstances {
public:
    struct Instance {
        std::vector<int> members;
        int64_t created_msec = 0;
        int difficulty = 1;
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
    };

    // `own_key` is "p<peer>", or "g<group>" for a peer in a party: the only key it may enter.
    Entry enter(const std::string& zone, int peer, std::string_view own_key, int64_t now_msec);
    Leave leave(const std::string& zone, int peer);
    // A released peer: its pass and pending reject go, and it leaves the first instance (in
    // creation order) that lists it. Returns that instance's zone, empty when none.
    std::string release(int peer, Leave* outcome = nullptr);

    void grant_pass(int peer, const std::string& dungeon_base) { _passes[peer] = dungeon_base; }
    const std::string* pass_of(int peer) const;

    void set_pending_reject(int peer, const std::string& zone) { _pending_rejects[peer] = zone; }
    // The pending reject of the peer, erased as it is read.
    std::optional<std::string> take_pending_reject(int peer);

    bool is_member(const std::string& zone, int peer) const;
    const Instance* instance(const std::string& zone) const;
    // Instance zone keys in creation order.
    const std::vector<std::string>& zones() const { return _order; }

private:
    std::map<std::string, Instance, std::less<>> _instances;
    std::vector<std::string> _order;
    std::map<int, std::string> _passes;
    std::map<int, std::string> _pending_rejects;
};

}  // namespace velmora::game
