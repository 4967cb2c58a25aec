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

TEST(AdmissionControl, SilentQueuedConnectionsTimeOutButWaitingClientsStay) {
    World w;
    for (int p = 0; p < AdmissionControl::MAX_PLAYERS; ++p) {
        w.control.on_connected(p + 2, 0);
        w.accounts[p + 2] = "a" + std::to_string(p);
        w.control.mark_active(p + 2, 500'000);
    }
    w.control.on_connected(700, 0);  // a real client: it asked for the version check
    w.control.note_heard(700);
    w.control.on_connected(701, 0);  // a socket that never speaks
    auto verdicts = w.check(AdmissionControl::SILENT_QUEUED_TIMEOUT_MS + 1);
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0].peer, 701);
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
