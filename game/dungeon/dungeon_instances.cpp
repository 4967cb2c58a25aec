/*
 * Keeps the records of open dungeon instances and decides who enters, when the clocks start and
 * when a dungeon or run is complete. A record is opened by the first allowed enter, filled by
 * add_monster, fixed by seal_layout, timed by start_timer and start_run, closed by
 * check_completion and removed when its last member leaves. The record map and the creation-order
 * list must hold the same zones, since several lookups go from one to the other without a check.
 * Time comes in as a parameter, and -1 stands for a clock that has not started.
 */
#include "game/dungeon/dungeon_instances.hpp"

#include <algorithm>

#include "game/dungeon/dungeon_manager.hpp"

namespace velmora::game {

namespace {

// A freed node counts as dead, so monsters removed from the tree do not block completion. With an
// empty `dead` function, only freed nodes count.
bool gone_or_dead(const DungeonInstances::Monster& m, const std::function<bool(engine::Node&)>& dead) {
    engine::Node* node = m.node.get();
    return !node || (dead && dead(*node));
}

// True for an empty list, so callers must rule that case out first or an instance without monsters
// would complete at once.
bool all_done(const std::vector<DungeonInstances::Monster>& list, const std::function<bool(engine::Node&)>& dead) {
    return std::all_of(list.begin(), list.end(), [&dead](const auto& m) { return gone_or_dead(m, dead); });
}

}  // namespace

// A current member gets back in without a pass, and one it holds stays unspent. `difficulty` and
// `run_ids` matter only to the entry that opens the instance; later ones find the record as it
// stands.
DungeonInstances::Entry DungeonInstances::enter(const std::string& zone, int peer, std::string_view own_key,
                                                int64_t now_msec, int difficulty,
                                                const std::vector<std::string>& run_ids) {
    Entry entry;
    const std::string key = DungeonManager::instance_key_from_zone(zone);
    const std::string base = DungeonManager::strip_instance_key(zone);
    if (key.empty() || key != own_key || !DungeonManager::is_dungeon_zone(base)) return entry;
    if (!is_member(zone, peer)) {
        // Not inside yet: only a pass for this very dungeon lets it in, and it is spent.
        auto pass = _passes.find(peer);
        // The comparison is on the base zone, as passes are granted per dungeon and not per
        // instance. A pass for another dungeon is refused but kept.
        if (pass == _passes.end() || pass->second != base) return entry;
        _passes.erase(pass);
    }
    entry.allowed = true;
    auto it = _instances.find(zone);
    if (it == _instances.end()) {
        Instance fresh;
        fresh.created_msec = now_msec;
        fresh.difficulty = difficulty;
        for (const std::string& id : run_ids) fresh.runs.push_back(Run{id, {}, -1, {}, false, -1});
        it = _instances.emplace(zone, std::move(fresh)).first;
        // Pushed only when the record is created, so a zone is listed once; leave relies on this
        // to remove it with a single erase.
        _order.push_back(zone);
        entry.created = true;
    }
    std::vector<int>& members = it->second.members;
    if (std::find(members.begin(), members.end(), peer) == members.end()) {
        members.push_back(peer);
        entry.joined = true;
    }
    return entry;
}

DungeonInstances::Leave DungeonInstances::leave(const std::string& zone, int peer) {
    Leave out;
    auto it = _instances.find(zone);
    if (it == _instances.end()) return out;
    std::vector<int>& members = it->second.members;
    auto at = std::find(members.begin(), members.end(), peer);
    if (at == members.end()) return out;
    members.erase(at);
    out.left = true;
    out.remaining = members.size();
    if (members.empty()) {
        // The monsters are moved out before the record is erased, because the caller still needs
        // them to free the nodes.
        out.monsters = std::move(it->second.monsters);
        _instances.erase(it);
        _order.erase(std::find(_order.begin(), _order.end(), zone));
        out.cleaned = true;
    }
    return out;
}

std::string DungeonInstances::release(int peer, Leave* outcome) {
    _passes.erase(peer);
    _pending_rejects.erase(peer);
    // This list is a copy: leave may erase the zone from the creation order, and a reference into
    // that would dangle before the return below.
    const std::vector<std::string> listed = instances_of(peer);
    if (listed.empty()) return {};
    Leave left = leave(listed.front(), peer);
    if (outcome) *outcome = std::move(left);
    return listed.front();
}

std::vector<std::string> DungeonInstances::instances_of(int peer, std::string_view kept) const {
    std::vector<std::string> out;
    for (const std::string& zone : _order)
        if (zone != kept && is_member(zone, peer)) out.push_back(zone);
    return out;
}

bool DungeonInstances::holds_pass_for(int peer, std::string_view dungeon_base) const {
    const std::string* pass = pass_of(peer);
    return pass && *pass == dungeon_base;
}

const std::string* DungeonInstances::pass_of(int peer) const {
    auto it = _passes.find(peer);
    return it == _passes.end() ? nullptr : &it->second;
}

std::optional<std::string> DungeonInstances::take_pending_reject(int peer) {
    auto it = _pending_rejects.find(peer);
    if (it == _pending_rejects.end()) return std::nullopt;
    std::string zone = std::move(it->second);
    _pending_rejects.erase(it);
    return zone;
}

bool DungeonInstances::is_member(const std::string& zone, int peer) const {
    const Instance* found = instance(zone);
    return found && std::find(found->members.begin(), found->members.end(), peer) != found->members.end();
}

// The pointer stays good while other instances open or close, as map nodes do not move, but not
// past the leave that empties this one.
const DungeonInstances::Instance* DungeonInstances::instance(const std::string& zone) const {
    auto it = _instances.find(zone);
    return it == _instances.end() ? nullptr : &it->second;
}

DungeonInstances::Instance* DungeonInstances::instance(const std::string& zone) {
    auto it = _instances.find(zone);
    return it == _instances.end() ? nullptr : &it->second;
}

// The same reference goes into up to three kinds of list: all monsters, the required ones, and
// those of the runs named. A run id the instance was not opened with is ignored.
void DungeonInstances::add_monster(const std::string& zone, engine::Node& node, const std::string& scene, bool required,
                                   const std::vector<std::string>& run_ids) {
    Instance* record = instance(zone);
    if (!record) return;
    Monster m{engine::NodeRef<engine::Node>(&node), scene};
    record->monsters.push_back(m);
    if (required) record->required_monsters.push_back(m);
    for (Run& run : record->runs)
        if (std::find(run_ids.begin(), run_ids.end(), run.id) != run_ids.end()) run.monsters.push_back(m);
}

void DungeonInstances::seal_layout(const std::string& zone, bool has_layout) {
    Instance* record = instance(zone);
    if (!record) return;
    record->has_required = has_layout;
    // Without a layout, or with one that requires no monster, the total is 0 and check_completion
    // passes the dungeon over. The total is not recounted when take_shortcut narrows the list.
    record->monster_total = has_layout ? static_cast<int>(record->required_monsters.size()) : 0;
}

bool DungeonInstances::add_participant(Participants& list, const std::string& key, const engine::Variant& entry) {
    for (const auto& [k, e] : list)
        if (k == key) return false;
    list.emplace_back(key, entry);
    return true;
}

bool DungeonInstances::start_timer(const std::string& zone, double amount, int64_t now_msec) {
    Instance* record = instance(zone);
    // Written as !(amount > 0) so that a NaN amount is refused along with zero and negative ones.
    // A start already set is kept, so later hits do not reset the clock.
    if (!record || !(amount > 0) || record->finished || record->start_msec != -1) return false;
    record->start_msec = now_msec;
    return true;
}

bool DungeonInstances::start_run(const std::string& zone, const std::string& run_id, double amount, int64_t now_msec) {
    Instance* record = instance(zone);
    if (!record || !(amount > 0)) return false;
    for (Run& run : record->runs)
        if (run.id == run_id && !run.finished && run.start_msec == -1) {
            run.start_msec = now_msec;
            return true;
        }
    return false;
}

std::vector<std::string> DungeonInstances::join_runs(const std::string& zone, const std::vector<std::string>& run_ids,
                                                     const Participants& joining) {
    std::vector<std::string> joined;
    Instance* record = instance(zone);
    if (!record) return joined;
    for (Run& run : record->runs) {
        // A run already started can still be joined, a finished one cannot. The id is returned
        // even when the participants were all listed before.
        if (run.finished || std::find(run_ids.begin(), run_ids.end(), run.id) == run_ids.end()) continue;
        for (const auto& [key, entry] : joining) add_participant(run.participants, key, entry);
        joined.push_back(run.id);
    }
    return joined;
}

bool DungeonInstances::take_shortcut(const std::string& zone, const std::vector<std::string>& boss_scenes) {
    Instance* record = instance(zone);
    if (!record || record->finished) return false;
    // The flag is set even if no living boss matches below; the required monsters then stay as
    // they were.
    record->shortcut = true;
    const std::vector<Monster>& from = record->has_required ? record->required_monsters : record->monsters;
    std::vector<Monster> bosses;
    for (const Monster& m : from)
        if (m.node.valid() && std::find(boss_scenes.begin(), boss_scenes.end(), m.scene) != boss_scenes.end())
            bosses.push_back(m);
    // An empty required list would pass all_done and complete the dungeon at the next check, so it
    // is replaced only when a living boss was found.
    if (!bosses.empty()) {
        record->required_monsters = std::move(bosses);
        record->has_required = true;
    }
    return true;
}

// Meant to be called repeatedly: the finished flags make each run and each dungeon come out once.
// Within an instance its runs are reported before the dungeon itself, and instances follow
// creation order.
std::vector<DungeonInstances::Completion> DungeonInstances::check_completion(
    int64_t now_msec, const std::function<bool(engine::Node&)>& dead) {
    std::vector<Completion> out;
    for (const std::string& zone : _order) {
        Instance& record = _instances.find(zone)->second;
        for (Run& run : record.runs) {
            // A run that nobody joined or that received no monsters cannot complete, however many
            // checks pass.
            if (run.finished || run.participants.empty() || run.monsters.empty() || !all_done(run.monsters, dead))
                continue;
            run.finished = true;
            // A run whose monsters all fell before any hit has no start of its own: no time.
            run.final_ms = run.start_msec >= 0 ? now_msec - run.start_msec : -1;
            out.push_back(Completion{zone, run.id, run.final_ms});
        }
        if (record.finished || record.monster_total <= 0) continue;
        if (!all_done(record.has_required ? record.required_monsters : record.monsters, dead)) continue;
        record.finished = true;
        // If no hit started the timer, time counts from the creation: created at 1000, never
        // started and done at 61000 gives 60000 ms.
        const int64_t start = record.start_msec >= 0 ? record.start_msec : record.created_msec;
        record.final_ms = now_msec - start;
        out.push_back(Completion{zone, "", record.final_ms});
    }
    return out;
}

}  // namespace velmora::game
