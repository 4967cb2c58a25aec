/*
 * Turns test-set fields into answers to the game's subsystem interfaces and gathers the objects
 * into one SubsystemDoors. Each override reads its field or callback at the moment of the call, so
 * a test that keeps its own shared_ptr can change an answer after installing the door. Callbacks
 * are tested before use because calling an empty std::function throws. doors_of passes each object
 * to the place_door overload for its interface.
 */
#pragma once
// Stand-ins for the doors of subsystems not built yet: each answers what its test sets,
// and neutrally otherwise. A test installs them on its manager (or through the assembly,
// which also hands the party directory to the dungeon manager).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/net/subsystem_doors.hpp"

namespace velmora::testing {

// The fields are independent: setting own_in_party leaves own_group at 0 and own_peers empty, so a
// test must set a consistent group itself.
struct StandInParties : game::PartyDirectory {
    std::function<int(int)> party;
    std::function<std::vector<int>(int)> members;
    engine::Variant party_rows = engine::Variant::array();
    bool own_in_party = false;
    int own_group = 0;
    std::vector<int> own_peers;
    std::vector<MapSignal> signals;
    std::function<bool(engine::Node*, engine::Vec2)> click;

    // With no callback set, party_of(7) gives -1 while members_of(7) gives an empty list.
    int party_of(int peer) const override { return party ? party(peer) : -1; }
    std::vector<int> members_of(int peer) const override { return members ? members(peer) : std::vector<int>{}; }
    engine::Variant rows() const override { return party_rows; }
    bool in_party() const override { return own_in_party; }
    int own_instance_group() const override { return own_group; }
    std::vector<int> own_members() const override { return own_peers; }
    std::vector<MapSignal> live_signals() const override { return signals; }
    bool nameplate_click(engine::Node* other, engine::Vec2 point) override { return click && click(other, point); }
};

struct StandInTrades : game::TradeGate {
    std::function<bool(int)> trading;
    bool peer_trading(int peer) const override { return trading && trading(peer); }
};

struct StandInHeroes : game::HeroCompanions {
    std::function<void(int)> team_spawned;
    void spawn_team(int peer) override {
        if (team_spawned) team_spawned(peer);
    }
};

struct StandInTutorial : game::TutorialHooks {
    std::function<bool(const std::string&)> sends_to;
    bool sends_players_to(const std::string& zone) const override { return sends_to && sends_to(zone); }
};

struct StandInDungeonRuns : game::DungeonRuns {
    std::function<int(const std::string&)> difficulty;
    engine::Variant run_rows = engine::Variant::array();
    std::function<std::optional<TimerLine>()> timer;
    // The fallback is 1, not 0, for every zone name.
    int difficulty_of(const std::string& zone) const override { return difficulty ? difficulty(zone) : 1; }
    engine::Variant rows() const override { return run_rows; }
    std::optional<TimerLine> own_timer() const override { return timer ? timer() : std::nullopt; }
};

// The doors a test installs, each stand-in in its own place; the others stay neutral.
inline void place_door(game::SubsystemDoors& d, std::shared_ptr<game::PartyDirectory> door) {
    d.parties = std::move(door);
}
inline void place_door(game::SubsystemDoors& d, std::shared_ptr<game::TradeGate> door) { d.trades = std::move(door); }
inline void place_door(game::SubsystemDoors& d, std::shared_ptr<game::HeroCompanions> door) {
    d.heroes = std::move(door);
}
inline void place_door(game::SubsystemDoors& d, std::shared_ptr<game::TutorialHooks> door) {
    d.tutorial = std::move(door);
}
inline void place_door(game::SubsystemDoors& d, std::shared_ptr<game::DungeonRuns> door) {
    d.dungeon_runs = std::move(door);
}
template <class... Door>
game::SubsystemDoors doors_of(std::shared_ptr<Door>... doors) {
    game::SubsystemDoors out;
    (place_door(out, std::move(doors)), ...);
    return out;
}

}  // namespace velmora::testing
