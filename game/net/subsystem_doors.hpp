#pragma once
// SubsystemDoors: the one door of each subsystem built around the network manager, as the
// lower folders reach it: parties, trades, heroes, the tutorial, moderation, dungeon runs.
// GameAssembly installs them on the manager (each a neutral one until its subsystem
// exists); a door left null is filled with its neutral default, so none is ever missing.
// Shared, since the dungeon manager keeps the party directory too. Main thread.
#include <memory>

#include "game/account/hero_companions.hpp"
#include "game/account/moderation_gate.hpp"
#include "game/dungeon/dungeon_runs.hpp"
#include "game/net/party_directory.hpp"
#include "game/net/trade_gate.hpp"
#include "game/net/tutorial_hooks.hpp"

namespace velmora::game {

struct SubsystemDoors {
    std::shared_ptr<PartyDirectory> parties;
    std::shared_ptr<TradeGate> trades;
    std::shared_ptr<HeroCompanions> heroes;
    std::shared_ptr<TutorialHooks> tutorial;
    std::shared_ptr<ModerationGate> moderation;
    std::shared_ptr<DungeonRuns> dungeon_runs;

    // Every null door given its neutral default.
    void fill_neutral() {
        if (!parties) parties = std::make_shared<PartyDirectory>();
        if (!trades) trades = std::make_shared<TradeGate>();
        if (!heroes) heroes = std::make_shared<HeroCompanions>();
        if (!tutorial) tutorial = std::make_shared<TutorialHooks>();
        if (!moderation) moderation = std::make_shared<ModerationGate>();
        if (!dungeon_runs) dungeon_runs = std::make_shared<DungeonRuns>();
    }
};

}  // namespace velmora::game
