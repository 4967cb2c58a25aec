// Slots, the waiting queue and the ten-second checks, driven by hand-picked times.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/net/admission_control.hpp"

using velmora::game::AdmissionControl;
using Arrival = AdmissionControl::Arrival;
using Action = AdmissionControl::Action;

namespace {

struct World {
    AdmissionControl control;
    std::map<int, std::string> accounts;
    std::set<int> waiting_for_code;
    std::map<int, int64_t> unsent;
    std::set<int> gone;

    std::vector<AdmissionControl::Verdict> check(int64_t now) {
        return control.check(
            now, [&](int p) { return accounts.count(p) ? accounts[p] : std::string(); },
            [&](int p) { return waiting_for_code.count(p) != 0; },
            [&](int p) { return unsent.count(p) ? unsent[p] : 0; });
    }
    std::vector<int> refill(int64_t now) {
        return control.admit_from_queue(now, [&](int p) { return !gone.count(p); });
    }
};

}  // namespace

TEST(AdmissionControl, FiftySlotsTwoHundredPlacesThenRefusal) {
    World w;
    int peer = 100;
    for (int i = 0; i < AdmissionControl::MAX_PLAYERS; ++i)
        EXPECT_EQ(w.control.on_connected(peer++, 0).outcome, Arrival::Admitted);
    for (int i = 1; i <= AdmissionControl::MAX_QUEUE; ++i) {
        w.control.note_heard(peer);
        auto r = w.control.on_connected(peer++, 0);
        ASSERT_EQ(r.outcome, Arrival::Queued);
        EXPECT_EQ(r.position, i);
    }
    EXPECT_EQ(w.control.on_connected(peer++, 0).outcome, Arrival::Refused);
    EXPECT_FALSE(w.control.is_admitted(150));
    EXPECT_EQ(w.control.queued_count(), 200u);
}

TEST(AdmissionControl, LeaversFreeSlotsForTheOldestWaitingPeerStillThere) {
    World w;
    for (int p = 1; p <= AdmissionControl::MAX_PLAYERS; ++p) w.control.on_connected(p + 1, 0);
    w.control.on_connected(900, 0);
    w.control.on_connected(901, 0);
    w.control.on_connected(902, 0);
    EXPECT_TRUE(w.control.on_disconnected(901));  // a waiting peer leaves its place
    w.gone.insert(900);                           // another has gone without the event yet
    EXPECT_TRUE(w.control.on_disconnected(2));
    EXPECT_EQ(w.refill(1000), std::vector<int>{902});
    EXPECT_TRUE(w.control.is_admitted(902));
    EXPECT_TRUE(w.control.queue_places().empty());
    EXPECT_FALSE(w.control.on_disconnected(12345));  // unknown peer frees nothing
}

TEST(AdmissionControl, UnauthenticatedAndIdleKicks) {
    World w;
    w.control.on_connected(2, 0);  // never logs in
    w.control.on_connected(3, 0);  // waits for an e-mail code
    w.control.on_connected(4, 0);  // logs in then stands still
    w.control.on_connected(5, 0);  // logs in and keeps acting
    w.waiting_for_code.insert(3);
    w.accounts[4] = "Alice";
    w.accounts[5] = "Bob";

    EXPECT_TRUE(w.check(120'000).empty());  // exactly 120 s is not more than 120 s
    auto verdicts = w.check(120'001);
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0].peer, 2);
    EXPECT_EQ(verdicts[0].action, Action::Kick);
    EXPECT_EQ(verdicts[0].reason, "Déconnecté : tu ne t'es pas identifié dans les 2 minutes.");
    EXPECT_EQ(verdicts[0].log, "Serveur dédié : pair 2 coupé (non identifié depuis 120 s).");
    w.control.on_disconnected(2);

    w.control.mark_active(5, 250'000);
    verdicts = w.check(301'000);
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0].peer, 4);
    EXPECT_EQ(verdicts[0].reason, "Déconnecté pour inactivité (5 minutes sans action).");
    EXPECT_EQ(verdicts[0].log, "Serveur dédié : pair 4 (Alice) coupé pour inactivité.");
}

TEST(AdmissionControl, StalledPeersDropAfterThirtyCongestedSeconds) {
    World w;
    w.control.on_connected(2, 0);
    w.accounts[2] = "Alice";
    w.unsent[2] = AdmissionControl::CONGESTION_BYTES + 1;
    EXPECT_TRUE(w.check(10'000).empty());  // first sight: stamped
    EXPECT_TRUE(w.check(40'000).empty());  // 30 s exactly
    w.unsent[2] = 10;                      // it caught up once: the count starts again
    EXPECT_TRUE(w.check(50'000).empty());
    w.unsent[2] = AdmissionControl::CONGESTION_BYTES + 1;
    EXPECT_TRUE(w.check(60'000).empty());
    w.control.mark_active(2, 80'000);
    auto verdicts = w.check(90'001);
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0].action, Action::Drop);
    EXPECT_TRUE(verdicts[0].reason.empty());
    EXPECT_EQ(verdicts[0].log, "Serveur dédié : pair 2 coupé (ne lit plus ses messages depuis 30 s).");
}

TEST(AdmissionControl, SilentConnectionsLeaveTheLineWithinSecondsWhileClientsStay) {
    constexpr int64_t SILENT = AdmissionControl::SILENT_QUEUED_TIMEOUT_MS;
    World w;
    // Slot holders: a silent socket, a client that asked for the version check.
    w.control.on_connected(2, 0);
    w.control.on_connected(3, 0);
    w.control.note_heard(3);
    // Nobody waits yet: a silent slot holder keeps its slot (the two minutes still apply).
    EXPECT_TRUE(w.control.check_silent(SILENT + 1).empty());
    for (int p = 4; p < AdmissionControl::MAX_PLAYERS + 2; ++p) {
        w.control.on_connected(p, 0);
        w.control.note_heard(p);
    }
    w.control.on_connected(700, 1'000);  // waits, and speaks
    w.control.note_heard(700);
    w.control.on_connected(701, 1'000);  // waits, silent
    auto dropped = [&](int64_t now) {
        std::vector<int> peers;
        for (const auto& v : w.control.check_silent(now)) {
            EXPECT_EQ(v.action, Action::Drop);
            peers.push_back(v.peer);
        }
        return peers;
    };
    // Someone waits: the silent slot holder goes, and its slot is free for the line at once.
    EXPECT_EQ(dropped(SILENT + 1'000), std::vector<int>{2});
    EXPECT_FALSE(w.control.is_admitted(2));
    EXPECT_EQ(w.refill(SILENT + 1'000), std::vector<int>{700});
    // The silent one in line goes once its own five seconds are up; the speaking ones stay.
    EXPECT_EQ(dropped(SILENT + 1'001), std::vector<int>{701});
    EXPECT_FALSE(w.control.is_queued(701));
    EXPECT_TRUE(dropped(10 * SILENT).empty());
}

TEST(AdmissionControl, ANewcomerToAFullLineTakesTheOldestSilentPlace) {
    World w;
    int peer = 100;
    for (int i = 0; i < AdmissionControl::MAX_PLAYERS + AdmissionControl::MAX_QUEUE; ++i) {
        w.control.on_connected(peer, 0);
        if (i != AdmissionControl::MAX_PLAYERS + 3 && i != AdmissionControl::MAX_PLAYERS + 7)
            w.control.note_heard(peer);
        ++peer;
    }
    const int first_silent = 100 + AdmissionControl::MAX_PLAYERS + 3;
    auto arrival = w.control.on_connected(peer, 10);
    EXPECT_EQ(arrival.outcome, Arrival::Queued);
    EXPECT_EQ(arrival.position, AdmissionControl::MAX_QUEUE);
    EXPECT_EQ(arrival.gave_way, first_silent);
    EXPECT_FALSE(w.control.is_queued(first_silent));
    // Its disconnection, when it comes back, frees nothing more.
    EXPECT_FALSE(w.control.on_disconnected(first_silent));
    w.control.note_heard(peer);
    EXPECT_EQ(w.control.on_connected(peer + 1, 10).gave_way, first_silent + 4);
    w.control.note_heard(peer + 1);
    // A line of clients that all speak is full: the next one is refused.
    EXPECT_EQ(w.control.on_connected(peer + 2, 10).outcome, Arrival::Refused);
}

TEST(AdmissionControl, OneAddressHoldsOnlyItsShareOfSlotsAndPlaces) {
    World w;
    int peer = 100;
    // Silent sockets from one address: slots and queue places together are capped.
    for (int i = 0; i < AdmissionControl::MAX_PLAYERS - 2; ++i)
        w.control.on_connected(peer++, 0, "10.0.0." + std::to_string(i));
    const int first_flooder = peer;
    std::vector<Arrival> flood;
    for (int i = 0; i < AdmissionControl::MAX_SLOTS_PER_ADDRESS + 1; ++i)
        flood.push_back(w.control.on_connected(peer++, 0, "198.51.100.7").outcome);
    EXPECT_EQ(flood[0], Arrival::Admitted);
    EXPECT_EQ(flood[2], Arrival::Queued);
    EXPECT_EQ(flood.back(), Arrival::AddressFull);
    EXPECT_EQ(w.control.slots_of_address("198.51.100.7"), AdmissionControl::MAX_SLOTS_PER_ADDRESS);
    // Someone else still gets a place in line, and a leaver gives the address its share back.
    EXPECT_EQ(w.control.on_connected(peer++, 0, "203.0.113.1").outcome, Arrival::Queued);
    w.control.on_disconnected(first_flooder);
    EXPECT_EQ(w.control.slots_of_address("198.51.100.7"), AdmissionControl::MAX_SLOTS_PER_ADDRESS - 1);
    EXPECT_EQ(w.control.on_connected(peer++, 0, "198.51.100.7").outcome, Arrival::Queued);
}
