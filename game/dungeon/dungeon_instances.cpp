#include "game/dungeon/dungeon_instances.hpp"

#include <algorithm>

#include "game/dungeon/dungeon_manager.hpp"

namespace velmora::game {

DungeonInstances::Entry DungeonInstances::enter(const std::string& zone, int peer, std::string_view own_key,
                                                int64_t now_msec) {
    Entry entry;
    const std::string key = DungeonManager::instance_key_from_zone(zone);
    const std::string base = DungeonManager::strip_instance_key(zone);
    if (key.empty() || key != own_key || !DungeonManager::is_dungeon_zone(base)) return entry;
    if (!is_member(zone, peer)) {
        // Not inside yet: only a pass for this very dungeon lets it in, and it is spent.
        auto pass = _passes.find(peer);
        if (pass == _passes.end() || pass->second != base) return entry;
        _passes.erase(pass);
    }
    entry.allowed = true;
    auto it = _instances.find(zone);
    if (it == _instances.end()) {
        Instance fresh;
        fresh.created_msec = now_msec;
        it = _instances.emplace(zone, std::move(fresh)).first;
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
        _instances.erase(it);
        _order.erase(std::find(_order.begin(), _order.end(), zone));
        out.cleaned = true;
    }
    return out;
}

std::string DungeonInstances::release(int peer, Leave* outcome) {
    _passes.erase(peer);
    _pending_rejects.erase(peer);
    for (const std::string& zone : _order)
        if (is_member(zone, peer)) {
            std::string found = zone;
            const Leave left = leave(found, peer);
            if (outcome) *outcome = left;
            return found;
        }
    return {};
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

const DungeonInstances::Instance* DungeonInstances::instance(const std::string& zone) const {
    auto it = _instances.find(zone);
    return it == _instances.end() ? nullptr : &it->second;
}

}  // namespace velmora::game
