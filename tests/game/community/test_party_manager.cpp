// Party groups on the server: invitations and their refusals, joins, leaves, kicks and
// promotions with what every member reads, marks, point signals and the members' vitals.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/community/party_manager.hpp"

namespace velmora::game {
namespace {

using engine::Variant;

// Drives the server side of the party manager without a network: its hooks answer from plain maps
// and sets, and whatever it would send is recorded as Sent entries. A test acts through the
// manager's calls, then reads the group directly or what a given peer was told. Invitations,
// marks, signals and vitals are paced by the settable clock, so a test advances `now` before a
// repeated action that is meant to get through. Tests with a case table build a fresh world per
// case, since groups and open invitations outlast the call that made them.
struct Sent {
    int peer;
    std::string method;
    Variant args;
};

// The hooks capture `this`, so a copied world would keep answering from the maps of the one it was
// copied from. Build each world in place.
struct PartyWorld {
    PartyWorld() {
        auto& h = parties.server_hooks();
        h.has_avatar = [this](int peer) { return present.count(peer) > 0; };
        h.name_of = [](int peer) { return "P" + std::to_string(peer); };
        // The pair is ordered target first: {3, 2} means that 3 ignores 2, and says nothing about
        // 2 ignoring 3.
        h.is_ignoring = [this](int target, int sender) { return ignoring.count({target, sender}) > 0; };
        h.hero_count = [this](int peer) { return heroes.count(peer) ? heroes[peer] : 0; };
        // An absent peer has no position at all, while a present one without an entry gets a
        // default Vec2. A test that measures distance must therefore set the sender's position
        // itself.
        h.position_of = [this](int peer) -> std::optional<engine::Vec2> {
            if (!present.count(peer)) return std::nullopt;
            return positions[peer];
        };
        // Peers share one zone unless a test moves them, so zone filtering shows only where
        // `zones` is filled.
        h.zone_of = [this](int peer) { return zones.count(peer) ? zones[peer] : std::string("Scenes/zone/olvaris"); };
        h.look_of = [](int) { return Variant{{"class_id", "brask"}}; };
        h.forget_instance = [this](const std::string& key) { forgotten.push_back(key); };
        h.outbox = [this](int peer, const std::string& method, const Variant& args) {
            sent.push_back({peer, method, args});
        };
        h.now_ms = [this] { return now; };
    }
    // `inviter` invites `target`, who accepts.
    void join(int inviter, int target) {
        // Advancing a full interval first lets the same inviter join several members in a row.
        // Note the argument order below: the invitation takes the target first, the answer takes
        // the inviter first.
        now += PartyManager::INVITE_INTERVAL_MS;
        parties.try_invite(target, inviter);
        parties.try_resolve_invite_response(inviter, target, true);
    }
    // Keeps the order of sending, so back() on the result is the newest message of that kind.
    std::vector<Sent> to(int peer, std::string_view method) const {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.peer == peer && s.method == method) out.push_back(s);
        return out;
    }
    std::string last_notice(int peer) const {
        auto states = to(peer, "_send_group_state");
        return states.empty() ? std::string("<none>") : states.back().args[3].get<std::string>();
    }
    std::string refusal(int peer) const {
        auto results = to(peer, "_invite_result");
        return results.empty() ? std::string() : results.back().args[1].get<std::string>();
    }

    PartyManager parties;
    // Peers 2 to 8 have an avatar from the start; 99 is used as one that has none.
    std::set<int> present{2, 3, 4, 5, 6, 7, 8};
    std::set<std::pair<int, int>> ignoring;
    std::map<int, int> heroes;
    std::map<int, engine::Vec2> positions;
    std::map<int, std::string> zones;
    std::vector<std::string> forgotten;
    std::vector<Sent> sent;
    int64_t now = 100'000;
};

struct PartyTest : ::testing::Test, PartyWorld {};

TEST_F(PartyTest, InvitationRefusalsInOrder) {
    struct Case {
        const char* name;
        std::function<void(PartyWorld&)> setup;
        const char* refusal;
    };
    const Case cases[] = {
        {"target gone", [](PartyWorld& t) { t.present.erase(3); }, PartyManager::NOT_CONNECTED},
        {"target ignores",
         [](PartyWorld& t) {
             t.ignoring.insert({3, 2});
         },
         PartyManager::IGNORED},
        {"target grouped", [](PartyWorld& t) { t.join(4, 3); }, PartyManager::ALREADY_GROUPED},
        {"two players with two heroes each are full",
         [](PartyWorld& t) {
             // A player takes one place plus one per hero, out of six: 2 and 4 fill (1 + 2) + (1 +
             // 2) = 6, so even a newcomer without heroes no longer fits.
             t.heroes[2] = 2;
             t.heroes[4] = 2;
             t.join(2, 4);
         },
         PartyManager::GROUP_FULL},
    };
    for (const Case& c : cases) {
        PartyWorld t;
        c.setup(t);
        // Setup may have joined players, which sends messages and starts the inviter's interval.
        // Clearing the record and advancing the clock leaves the refusal under test as the sole
        // cause of what follows.
        t.sent.clear();
        t.now += PartyManager::INVITE_INTERVAL_MS;
        t.parties.try_invite(3, 2);
        EXPECT_EQ(t.refusal(2), c.refusal) << c.name;
        EXPECT_TRUE(t.to(3, "_receive_invite").empty()) << c.name;
    }
    // Oneself: nothing at all.
    sent.clear();
    parties.try_invite(2, 2);
    EXPECT_TRUE(sent.empty());
}

TEST_F(PartyTest, InvitationsArePacedAndNotResent) {
    parties.try_invite(3, 2);
    parties.try_invite(3, 2);  // within 2 s
    // The interval has passed by now, so the third call is dropped because of the open invitation
    // and not because of pacing.
    now += PartyManager::INVITE_INTERVAL_MS;
    parties.try_invite(3, 2);  // the target still has this one open
    EXPECT_EQ(to(3, "_receive_invite").size(), 1u);
    // A newer inviter replaces it; the first one's answer is dropped.
    parties.try_invite(3, 4);
    // 3 accepts an invitation that has been replaced. The answer must match the current inviter,
    // so no group forms until 3 answers 4.
    parties.try_resolve_invite_response(2, 3, true);
    EXPECT_EQ(parties.group_of(3), -1);
    parties.try_resolve_invite_response(4, 3, true);
    EXPECT_EQ(parties.group_of(3), 1);
    // Nobody without an avatar invites.
    sent.clear();
    parties.try_invite(5, 99);
    EXPECT_TRUE(sent.empty());
}

TEST_F(PartyTest, FirstAcceptanceCreatesGroupOneAndEveryoneReadsTheJoin) {
    join(2, 3);
    EXPECT_EQ(parties.group_of(2), 1);
    EXPECT_EQ(parties.get_group_members(3), (std::vector<int>{2, 3}));
    EXPECT_TRUE(parties.is_peer_leader(2));
    EXPECT_EQ(last_notice(2), "P3 a rejoint le groupe.");
    EXPECT_EQ(last_notice(3), "P3 a rejoint le groupe.");
    // A member who is not the leader invites: the newcomer joins that group, lead unchanged.
    join(3, 4);
    EXPECT_EQ(parties.get_group_members(2), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(parties.group(1)->leader, 2);
    // Declining sends nothing to the inviter.
    now += PartyManager::INVITE_INTERVAL_MS;
    parties.try_invite(5, 2);
    // Cleared after the invitation, so anything recorded from here on would come from the refusal
    // alone.
    sent.clear();
    parties.try_resolve_invite_response(2, 5, false);
    EXPECT_TRUE(sent.empty());
}

TEST_F(PartyTest, AnAcceptanceTheGroupNoLongerFitsIsTold) {
    join(2, 3);
    join(2, 4);
    join(2, 5);
    now += PartyManager::INVITE_INTERVAL_MS;
    parties.try_invite(6, 2);  // 4 + 1 = 5: sent
    // Room is checked again on acceptance, since heroes can change while an invitation is open.
    // The refusal then goes to 6, who accepted.
    heroes[6] = 2;             // it took two heroes before answering: 4 + 3 = 7
    parties.try_resolve_invite_response(2, 6, true);
    EXPECT_EQ(parties.group_of(6), -1);
    EXPECT_EQ(refusal(6), PartyManager::GROUP_FULL);
    // With one hero: 6, accepted.
    heroes[6] = 1;
    join(2, 6);
    EXPECT_EQ(parties.group_of(6), 1);
}

TEST_F(PartyTest, LeavesKicksAndPromotions) {
    struct Case {
        const char* name;
        std::function<void(PartyWorld&)> act;
        // Must not be empty: the first member listed is used to look the group up, so it has to be
        // someone still in it.
        std::vector<int> members;
        int leader;
        std::map<int, std::string> notices;
    };
    const Case cases[] = {
        {"leader leaves a group of three",
         [](PartyWorld& t) { t.parties.try_leave(2, false); },
         {3, 4},
         3,
         {{2, PartyManager::YOU_LEFT}, {3, "P2 a quitté le groupe. P3 est maintenant chef du groupe."}}},
        {"leader kicks",
         [](PartyWorld& t) { t.parties.try_kick(2, 4); },
         {2, 3},
         2,
         {{4, PartyManager::YOU_KICKED}, {2, "P4 a été exclu du groupe."}}},
        {"promotion then the new leader leaves",
         [](PartyWorld& t) {
             // 4 leads first, then drops out. The lead falls to the first member listed among
             // those who remain, here 2, just as it falls to 3 when 2 leaves the group of three.
             t.parties.try_promote(2, 4);
             t.parties.handle_peer_disconnected(4);
         },
         {2, 3},
         2,
         {{3, "P4 a quitté le groupe. P2 est maintenant chef du groupe."}}},
        {"a non-leader's kick and promotion change nothing",
         [](PartyWorld& t) {
             t.parties.try_kick(3, 4);
             t.parties.try_promote(3, 3);
             t.parties.try_kick(2, 2);
         },
         {2, 3, 4},
         2,
         {{3, "<none>"}}},
    };
    for (const Case& c : cases) {
        PartyWorld t;
        t.join(2, 3);
        t.join(2, 4);
        // Drops the notices of the two joins, which would otherwise be read as the result of the
        // action.
        t.sent.clear();
        c.act(t);
        EXPECT_EQ(t.parties.get_group_members(c.members.front()), c.members) << c.name;
        EXPECT_EQ(t.parties.group(1)->leader, c.leader) << c.name;
        for (const auto& [peer, text] : c.notices) EXPECT_EQ(t.last_notice(peer), text) << c.name << " " << peer;
    }
}

TEST_F(PartyTest, TheLastTwoSplitAndTheGroupIsForgotten) {
    join(2, 3);
    // A group needs two members, so this kick also ends it: 3 reads the exclusion, while 2 reads
    // the dissolution and gets group id -1.
    parties.try_kick(2, 3);
    EXPECT_EQ(last_notice(3), PartyManager::YOU_KICKED);
    EXPECT_EQ(last_notice(2), PartyManager::DISSOLVED);
    EXPECT_EQ(to(2, "_send_group_state").back().args[0].get<int>(), -1);
    EXPECT_EQ(parties.group_of(2), -1);
    // The instance key is "g" followed by the group id.
    EXPECT_EQ(forgotten, (std::vector<std::string>{"g1"}));
    join(2, 3);
    // Ids are not reused: the same two players now form group 2.
    EXPECT_EQ(parties.group_of(2), 2);
    // The inviter leaves before the answer: no group.
    now += PartyManager::INVITE_INTERVAL_MS;
    parties.try_invite(5, 4);
    // 4 stays in `present`, so it is the disconnection call that voids the invitation, not a
    // missing avatar.
    parties.handle_peer_disconnected(4);
    parties.try_resolve_invite_response(4, 5, true);
    EXPECT_EQ(parties.group_of(5), -1);
}

TEST_F(PartyTest, MarksMoveAndChangeNothingWhenRepeated) {
    join(2, 3);
    join(2, 4);
    // The setter comes first, then the member marked. 3 does not lead, so any member may set
    // marks.
    parties.try_set_mark(3, 2, "croix");
    now += 500;
    parties.try_set_mark(2, 4, "croix");  // moves
    EXPECT_EQ(parties.group(1)->marks, (std::map<int, std::string>{{4, "croix"}}));
    sent.clear();
    // Puts 500 ms between this and the last mark, beyond the 400 ms pacing, so the repeated mark
    // is dropped for changing nothing and not for coming too soon.
    now += 500;
    parties.try_set_mark(2, 4, "croix");   // changes nothing: dropped
    parties.try_set_mark(2, 4, "soleil");  // no such mark
    parties.try_set_mark(2, 7, "lune");    // not a member
    EXPECT_TRUE(sent.empty());
    parties.try_set_mark(3, 3, "lune");
    parties.try_set_mark(3, 3, "etoile");  // within 400 ms of the last
    EXPECT_EQ(parties.group(1)->marks.at(3), "lune");
    // The group state carries the marks, to every member, without a notice.
    auto state = to(2, "_send_group_state").back();
    EXPECT_EQ(state.args[3].get<std::string>(), "");
    // Marks travel as an object keyed by the peer id written as text, unlike the map of ints kept
    // in the group.
    EXPECT_EQ(state.args[4]["3"].get<std::string>(), "lune");
    // A member who leaves loses its mark.
    parties.try_leave(4, false);
    EXPECT_FALSE(parties.group(1)->marks.count(4));
}

TEST_F(PartyTest, SignalsReachTheMembersOfTheSendersZone) {
    join(2, 3);
    join(2, 4);
    zones[4] = "Scenes/zone/Zone_Morbel";
    positions[2] = {100, 100};
    auto signals_to = [&](int peer) { return to(peer, "_receive_signal").size(); };
    // 1500 - 100 = 1400, and the limit itself is still allowed. The sender gets its own signal
    // back; 4 is in the group but in another zone.
    parties.try_signal(2, "danger", Variant{{"x", 1500.0}, {"y", 100.0}});  // exactly 1400 px
    EXPECT_EQ(signals_to(2), 1u);
    EXPECT_EQ(signals_to(3), 1u);
    EXPECT_EQ(signals_to(4), 0u);
    now += 300;
    parties.try_signal(2, "ici", Variant{{"x", 100.0}, {"y", 100.0}});  // too soon
    // 400 ms have now passed since the first signal. The three below fail on distance, on a
    // coordinate that is not a number and on an unknown kind, and none of them restarts the wait:
    // the call after them passes at the same instant.
    now += 100;
    parties.try_signal(2, "ici", Variant{{"x", 1500.5}, {"y", 100.0}});  // too far
    parties.try_signal(2, "ici", Variant{{"x", "nan"}, {"y", 100.0}});
    parties.try_signal(2, "fete", Variant{{"x", 100.0}, {"y", 100.0}});
    EXPECT_EQ(signals_to(3), 1u);
    // A call is placed at the sender, whatever point came.
    parties.try_signal(2, "soin", Variant{{"x", 9999.0}, {"y", 0.0}});
    auto last = to(3, "_receive_signal").back();
    EXPECT_EQ(last.args[2]["x"].get<double>(), 100.0);
    // Alone, only the sender hears it.
    now += 500;
    // Sent with no point at all and from outside any group.
    parties.try_signal(7, "pret", Variant());
    EXPECT_EQ(signals_to(7), 1u);
}

TEST_F(PartyTest, MemberStatsAreRebuiltCheckedAndPaced) {
    join(2, 3);
    const Variant good{{"vitality", 50.0}, {"max_vitality", 100.0}, {"mana", 5.0}, {"max_mana", 20.0},
                       {"level", 7},       {"extra", "dropped"}};
    parties.relay_member_stats(2, good);
    auto relayed = to(3, "_receive_member_stats");
    ASSERT_EQ(relayed.size(), 1u);
    // The relayed report is built from known fields, so unknown keys do not pass. The zone comes
    // from the server's own hook, as the sender gave none.
    EXPECT_FALSE(relayed[0].args[1].contains("extra"));
    EXPECT_EQ(relayed[0].args[1]["zone"].get<std::string>(), "Scenes/zone/olvaris");
    EXPECT_TRUE(to(2, "_receive_member_stats").empty());
    parties.relay_member_stats(2, good);  // within 0.5 s
    EXPECT_EQ(to(3, "_receive_member_stats").size(), 1u);
    for (Variant bad : {Variant{{"vitality", -1.0}}, Variant{{"level", 1e12}}, Variant{{"max_mana", "x"}}}) {
        // Beyond the 0.5 s pacing, so each report is judged on its one bad field: a negative
        // value, a level out of range, or text in place of a number. One such field drops the
        // whole report.
        now += 600;
        Variant report = good;
        for (auto it = bad.begin(); it != bad.end(); ++it) report[it.key()] = it.value();
        parties.relay_member_stats(2, report);
    }
    EXPECT_EQ(to(3, "_receive_member_stats").size(), 1u);
    // Nobody outside a group reaches anyone.
    now += 600;
    sent.clear();
    parties.relay_member_stats(5, good);
    EXPECT_TRUE(sent.empty());
}

TEST_F(PartyTest, RowsNameEveryGroup) {
    join(2, 3);
    Variant rows = parties.rows();
    ASSERT_EQ(rows.size(), 1u);
    // The leader is given by name, taken from the name hook, not by peer id.
    EXPECT_EQ(rows[0]["leader"].get<std::string>(), "P2");
    EXPECT_EQ(rows[0]["members"].size(), 2u);
}

}  // namespace
}  // namespace velmora::game
