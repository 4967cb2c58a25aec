#pragma once
// LadderService: the experience ladder (top LADDER_SIZE hosted characters by total
// experience, built from the roster of hosted characters) and the podium of the first
// three characters to reach the top level, kept by LevelPodium, with its announcement.
// Answers go to logged-in peers only, at most one of each kind per peer every
// LADDER_ANSWER_INTERVAL seconds; requests in between are answered once, at the end of that
// window, so a client that hammers the buttons costs one sort of the roster per window.
//
// Owned by NetworkManager (`manager.ladder()`); the server answers, clients ask and hear
// the answers through its `ladder_received` and `podium_received`. The manager's
// remote handlers check role, sender and login before they hand a request over.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "game/net/answer_coalescer.hpp"
#include "game/net/level_podium.hpp"

namespace velmora::game {

class ServiceHost;

class LadderService {
public:
    static constexpr int LADDER_SIZE = 20;
    static constexpr double LADDER_ANSWER_INTERVAL = 0.25;

    struct Hooks {
        // Who a player or hero avatar is on the podium (its character id, name, class,
        // gender and worn items); nothing for a node that is no avatar.
        std::function<std::optional<LevelPodium::Contender>(engine::Node& avatar)> podium_contender;
    };

    explicit LadderService(ServiceHost& network);

    Hooks& hooks() { return _hooks; }
    // Client (or the server asking itself): the ladder and podium answers.
    engine::Signal<engine::Variant> ladder_received;
    engine::Signal<engine::Variant> podium_received;

    // Client (or the server itself): asks; the answer comes as the manager's signal.
    void request_ladder();
    void request_podium();
    // Server: the answers to a checked, logged-in peer, coalesced per peer.
    void answer_ladder(int peer);
    void answer_podium(int peer);
    // Server: a player or hero avatar has just reached the top level.
    void server_podium_reached(engine::Node* player);
    // Ladder entries {name, class, level, xp}, highest total experience first.
    engine::Variant build_ladder();
    // Experience within `level` plus every level's cost from 1 to level - 1 (level clamped 1..100).
    static int64_t total_xp(int64_t level, int64_t xp);
    // The podium store of this server (read from its file on first use).
    LevelPodium& level_podium();
    // Writes a podium change that still waits for its file; true when nothing waits.
    bool flush_podium() { return !_podium || _podium->flush(); }

private:
    // A peer still connected and logged in: its answer due is still sent.
    bool still_wanted(int peer) const;
    void send_ladder(int peer);
    void send_podium(int peer);

    ServiceHost& _network;
    Hooks _hooks;
    AnswerCoalescer _ladder_answers;
    AnswerCoalescer _podium_answers;
    std::shared_ptr<LevelPodium> _podium;
};

}  // namespace velmora::game
