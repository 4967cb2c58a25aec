// The avatar's own state: passive slots opening with the level, paragon points and their
// reset price, bonuses that never heal when they are applied again, titles cut between code
// points, and a death followed by the authority's respawn at the save point.
#include "engine/core/files.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/data/class_table.hpp"
#include "game/data/paragon_system.hpp"
#include "game/save/save_manager.hpp"
#include "player_world.hpp"

using velmora::engine::Variant;
using velmora::game::CharacterStats;
using velmora::game::ParagonSystem;
using velmora::game::PlayerCharacter;
using namespace velmora::test;

namespace {

// Offline fixture: one avatar, added for peer 1, on which the tests call the server-side methods
// directly and read the answer at once. An empty string from those methods means accepted;
// anything else is the refusal shown to the player.
class StateTest : public ::testing::Test, public PlayerWorld {
protected:
    void SetUp() override {
        avatar = add_avatar(offline(), 1);
        avatar->life().watch_state();
    }
    CharacterStats& stats() { return *avatar->stats(); }
    // Fills both pools to their effective maxima, which the passive and spell changes demand. Call
    // it after setting the level or changing a bonus, because the maxima are read at the moment of
    // the call and a later rise would leave the pools short again.
    void rest() {
        stats().vitality = stats().effective_max_vitality();
        stats().mana = stats().effective_max_mana();
    }
    PlayerCharacter* avatar = nullptr;
};

// Both sides of the threshold are tried for slots 0, 1 and 3: slot 0 is refused at 24 and opens at
// 25. Slots 4 and -1 lie just outside the four that exist and get a different message, even at
// level 100.
TEST_F(StateTest, PassiveSlotsOpenAtTheirLevels) {
    struct Case {
        int slot;
        int64_t level;
        const char* refusal;
    };
    for (Case c : {Case{0, 24, "Cet emplacement de passif se débloque au niveau 25."}, Case{0, 25, ""},
                   Case{1, 49, "Cet emplacement de passif se débloque au niveau 50."}, Case{1, 50, ""}, Case{2, 75, ""},
                   Case{3, 99, "Cet emplacement de passif se débloque au niveau 100."}, Case{3, 100, ""},
                   Case{4, 100, "Emplacement de passif invalide."}, Case{-1, 100, "Emplacement de passif invalide."}}) {
        // The list is emptied directly, without the server's checks, so that a passive accepted in
        // one case does not carry over into the next one.
        avatar->progression().passives.assign(4, "");
        stats().level = c.level;
        rest();
        EXPECT_EQ(avatar->progression().server_set_passive(c.slot, "robustesse"), c.refusal)
            << c.slot << " at " << c.level;
    }
    // Level 100 opens the four slots and the pools are full, so the unknown name is what remains
    // to be refused.
    stats().level = 100;
    rest();
    EXPECT_EQ(avatar->progression().server_set_passive(0, "pas_un_passif"), "Passif inconnu.");
}

// Level 60 opens slots 0 and 1 (levels 25 and 50), the two that the passive moves between.
TEST_F(StateTest, PassivesMoveRatherThanDoubleAndNeedRest) {
    stats().level = 60;
    avatar->progression().passives.assign(4, "");
    rest();
    const double base = stats().max_vitality;
    ASSERT_EQ(avatar->progression().server_set_passive(0, "robustesse"), "");
    const double bonus = stats().max_vitality - base;
    EXPECT_GT(bonus, 0.0);
    // The first passive has just raised the maximum, so the pools are filled again; otherwise the
    // second request could be turned down for lack of rest.
    rest();
    ASSERT_EQ(avatar->progression().server_set_passive(1, "robustesse"), "");
    // Setting the passive in slot 1 empties slot 0, and the maximum stays at one bonus above the
    // base rather than two.
    EXPECT_EQ(avatar->progression().passives[0], "");
    EXPECT_DOUBLE_EQ(stats().max_vitality, base + bonus);
    // With vitality at 10 even taking a passive off is refused, so the bonus is still in place for
    // the refresh below.
    stats().vitality = 10.0;
    EXPECT_EQ(avatar->progression().server_set_passive(1, ""),
              "Repose-toi pour changer de passifs : vitalité et mana au maximum, aucun sort en recharge.");
    // Applying the same passives again moves nothing and heals nothing.
    avatar->progression().refresh_passive_bonuses();
    EXPECT_DOUBLE_EQ(stats().vitality, 10.0);
    EXPECT_DOUBLE_EQ(stats().max_vitality, base + bonus);
}

// A raised maximum also lifts current vitality by the same amount, but by the difference between
// the old and the new bonus. Going from 5 to 6 points adds the sixth point's share to the 10
// vitality left; removing and adding back the whole bonus would show up here as healing.
TEST_F(StateTest, AParagonPointAddsOnlyItsOwnShare) {
    avatar->progression().paragon_level = 10;
    ASSERT_EQ(avatar->progression().server_set_paragon_points(Variant{{"vitality_bonus", 5}}), "");
    stats().vitality = 10.0;
    const double max_before = stats().max_vitality;
    ASSERT_EQ(avatar->progression().server_set_paragon_points(Variant{{"vitality_bonus", 6}}), "");
    // Taken as value_of(6) minus value_of(5), so the test holds whatever the shape of the curve
    // between points.
    const double one_point =
        ParagonSystem::value_of("vitality_bonus", 6) - ParagonSystem::value_of("vitality_bonus", 5);
    EXPECT_NEAR(stats().max_vitality, max_before + one_point, 1e-9);
    EXPECT_NEAR(stats().vitality, 10.0 + one_point, 1e-9);
    // The points have not changed since the last call, so the difference to apply is zero and both
    // pools stay put.
    avatar->progression().refresh_paragon_bonuses();
    EXPECT_NEAR(stats().vitality, 10.0 + one_point, 1e-9);
    // More than the account's level allows, or more keys than there are stats: refused.
    EXPECT_NE(avatar->progression().server_set_paragon_points(Variant{{"vitality_bonus", 11}}), "");
    // The 39 entries are all worth zero, so the sum of points stays within paragon level 10 and
    // cannot be the reason for the refusal.
    Variant crowded = Variant::object();
    for (int i = 0; i < 39; ++i) crowded["k" + std::to_string(i)] = 0;
    EXPECT_NE(avatar->progression().server_set_paragon_points(crowded), "");
}

// The price is 100 sivres per point spent: 4 points take 500 down to 100, while 6 points would
// cost 600 and are refused with the purse untouched. With no points spent the reset is refused
// before anything is paid.
TEST_F(StateTest, ParagonResetPrice) {
    avatar->progression().paragon_level = 20;
    struct Case {
        int64_t points;
        int64_t sivres;
        const char* refusal;
        int64_t left;
    };
    for (Case c :
         {Case{0, 500, "Aucun point de parangon à réinitialiser.", 500}, Case{1, 500, "", 400}, Case{4, 500, "", 100},
          Case{6, 500, "Il te faut 600 sivres pour réinitialiser tes points de parangon.", 500}}) {
        // The case refused for lack of sivres keeps its points, so they are wiped directly here.
        // The refresh that follows brings the stat bonuses back in line with the emptied list.
        avatar->progression().paragon_points = Variant::object();
        avatar->progression().refresh_paragon_bonuses();
        if (c.points > 0) {
            ASSERT_EQ(avatar->progression().server_set_paragon_points(Variant{{"armor_bonus", c.points}}), "");
        }
        avatar->inventory().sivres = c.sivres;
        EXPECT_EQ(avatar->progression().server_reset_paragon(), c.refusal) << c.points;
        EXPECT_EQ(avatar->inventory().sivres, c.left) << c.points;
    }
    // With no points at all the price is still that of one point, so a caller cannot read "nothing
    // to reset" from a cost of zero; server_reset_paragon answers that case with its own refusal.
    EXPECT_EQ(ParagonSystem::reset_cost({}), 100);
}

// The limit is 40 code points, not bytes. 39 letters and "éé" make 41 code points, so one "é" goes
// and the kept title is 40 code points but 41 bytes long. Outer spaces are trimmed, and a lone
// lead byte such as \xC3 is dropped rather than kept as broken text.
TEST_F(StateTest, TitlesAreCutBetweenCodePointsAndPublishedOnChange) {
    const std::string forty(40, 'a');
    struct Case {
        std::string given;
        std::string kept;
    };
    for (const Case& c : {Case{forty + "é", forty}, Case{std::string(39, 'a') + "éé", std::string(39, 'a') + "é"},
                          Case{"  Héros  ", "Héros"}, Case{"\xC3", ""}, Case{"   ", ""}}) {
        const std::string cut = velmora::game::AvatarProgression::cut_title(c.given);
        EXPECT_EQ(cut, c.kept);
        EXPECT_TRUE(velmora::engine::is_valid_utf8(cut));
    }
    // Counts how often titles_changed fires, so that requests which change nothing can be told
    // from those that do.
    int published = 0;
    avatar->progression().titles_changed.connect([&] { ++published; });
    // Both texts cut to the same 40 code points, so the first is granted and the second is a
    // duplicate: it returns false and publishes nothing.
    EXPECT_TRUE(avatar->progression().server_grant_title(std::string(39, 'a') + "éé"));
    EXPECT_FALSE(avatar->progression().server_grant_title(std::string(39, 'a') + "éèê"));
    EXPECT_EQ(published, 1);
    // Of these three calls one publishes: the first sets the title, the second repeats it, and the
    // third names a title the avatar does not hold. With the grant above that makes two.
    avatar->progression().server_set_active_title(std::string(39, 'a') + "é");
    avatar->progression().server_set_active_title(std::string(39, 'a') + "é");
    avatar->progression().server_set_active_title("pas à moi");
    EXPECT_EQ(published, 2);
    // Revoked with the text it was granted with.
    EXPECT_TRUE(avatar->progression().server_revoke_title(std::string(39, 'a') + "éé"));
    // Revoking the title that was being worn also clears active_title, so an avatar never keeps
    // showing a title it has lost.
    EXPECT_TRUE(avatar->progression().titles.empty());
    EXPECT_EQ(avatar->progression().active_title, "");

    // A saved list is cut the same way (an older or edited file), so revoking still finds it.
    avatar->record().set_titles({"  Héros  ", forty + "é", forty, ""}, forty + "é");
    EXPECT_EQ(avatar->progression().titles, (std::vector<std::string>{"Héros", forty}));
    EXPECT_EQ(avatar->progression().active_title, forty);
    EXPECT_TRUE(avatar->progression().server_revoke_title(forty + "é"));
    EXPECT_EQ(avatar->progression().titles, std::vector<std::string>{"Héros"});
}

// --- online ---------------------------------------------------------------------------------

class OnlineStateTest : public ::testing::Test, public PlayerWorld {
protected:
    // One character exists three times under the owner's peer id: on the server, on its owner's
    // client and on another client. A fourth avatar on the server stands for the other client's
    // own character. Tests act on one copy, step the world and then read the others.
    void SetUp() override {
        start_server();
        owner = &join();
        other = &join();
        const int peer = owner->session.own_peer_id();
        on_server = add_avatar(*server, peer);
        on_server->life().watch_state();
        own = add_avatar(*owner, peer);
        seen = add_avatar(*other, peer);
        // The other client's own avatar stands in the same zone: it sees the first one.
        PlayerCharacter* watcher = add_avatar(*server, other->session.own_peer_id());
        // The save point (300, 400) is set away from the current position (900, 900), so a respawn
        // shows as a move. The zones match, so the respawn needs no change of zone.
        for (PlayerCharacter* a : {on_server, own, seen, watcher}) {
            a->add_to_group("player");
            a->current_zone = std::string(velmora::game::SaveManager::START_SCENE);
            a->respawn_zone = a->current_zone;
            a->respawn_position = {300.0, 400.0};
            a->set_position({900.0, 900.0});
        }
        step(2);
    }
    velmora::testing::GamePeer* owner = nullptr;
    velmora::testing::GamePeer* other = nullptr;
    // The authoritative copy. Tests change levels, pools and deaths here, because requests are
    // judged against this one.
    PlayerCharacter* on_server = nullptr;
    // The owner's copy, from which requests are sent and on which refusals arrive.
    PlayerCharacter* own = nullptr;
    // The same character as the other client sees it, used to check what does and does not reach
    // bystanders.
    PlayerCharacter* seen = nullptr;
};

TEST_F(OnlineStateTest, TheServerPlacesTheDeadAtTheirSavePointTenSecondsLater) {
    // One step is 0.025 s. Death comes at the start, 4 steps bring 0.1 s, and 380 more bring 9.6
    // s, still short of ten seconds. The last 40 steps reach 10.6 s, after the respawn.
    on_server->stats()->kill_self();
    step(4);
    EXPECT_TRUE(on_server->avatar_is_dead());
    // While the avatar waits to respawn, the server takes no positions reported by the owner, so a
    // client cannot move its body in the meantime.
    EXPECT_FALSE(on_server->life().accepts_transform_reports());
    // A second death report during the wait starts no second countdown.
    on_server->stats()->died.emit();
    step(static_cast<int>(9.5 / 0.025));
    EXPECT_TRUE(on_server->avatar_is_dead());
    step(40);
    EXPECT_FALSE(on_server->avatar_is_dead());
    EXPECT_DOUBLE_EQ(on_server->stats()->vitality, on_server->stats()->effective_max_vitality());
    // The position and the return to life are the server's decision, so they must have reached
    // both clients as well as its own copy.
    for (PlayerCharacter* a : {on_server, own, seen}) {
        EXPECT_EQ(a->position(), (velmora::engine::Vec2{300.0, 400.0})) << a->name();
        EXPECT_FALSE(a->avatar_is_dead()) << a->name();
    }
}

TEST_F(OnlineStateTest, OwnerRequestsAreRefusedAloudAndOthersIgnored) {
    std::vector<std::string> refusals;
    // Connected on the owner's copy: the refusal is decided on the server and has to travel back
    // to be heard here.
    own->state_refusal.connect([&](std::string line) { refusals.push_back(line); });
    on_server->stats()->level = 10;
    own->progression().request_set_passive(0, "robustesse");
    step(4);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0], "Cet emplacement de passif se débloque au niveau 25.");
    // A title asked by another client, even of one the character owns, changes nothing.
    on_server->progression().server_grant_title("Veilleur");
    step(4);
    // The call goes to peer 1, the server, from a client that does not own this character. The
    // title is one it could wear, so the sender is the only thing wrong with the request.
    other->session.call_remote_to(1, seen, "_req_set_title", std::string("Veilleur"));
    step(4);
    EXPECT_EQ(on_server->progression().active_title, "");
    own->progression().request_set_title("Veilleur");
    step(4);
    EXPECT_EQ(on_server->progression().active_title, "Veilleur");
    // Unlike buffs, the worn title is public, so the other client's copy follows too.
    EXPECT_EQ(seen->progression().active_title, "Veilleur");
}

TEST_F(OnlineStateTest, TheOwnerHearsItsBuffsAndOnlyItsOwn) {
    auto cry = velmora::game::SpellData::load("data://Spells/Class/Brask/cri_de_guerre.json");
    ASSERT_TRUE(cry);
    on_server->stats()->apply_buff(cry, 12, 0, 0, false);
    step(2);
    ASSERT_EQ(own->stats()->get_active_buffs().size(), 1u);
    EXPECT_EQ(own->stats()->get_active_buffs()[0].spell, cry);
    // The tolerance of 0.2 s leaves room for the two steps already run, 0.05 s in all, and for the
    // time the message takes.
    EXPECT_NEAR(own->stats()->get_active_buffs()[0].remaining, cry->buff_duration, 0.2);
    EXPECT_TRUE(seen->stats()->get_active_buffs().empty()) << "another client hears nothing of it";
    // It counts down by itself and ends with the server's.
    step(static_cast<int>((cry->buff_duration + 0.5) / 0.025));
    EXPECT_TRUE(own->stats()->get_active_buffs().empty());
}

TEST_F(OnlineStateTest, ASpellChangeReachesTheOwnerFromTheServerAndARefusalChangesNothing) {
    for (PlayerCharacter* a : {on_server, own}) {
        a->class_info = velmora::game::ClassTable::classes()["brask"];
        a->spell_slots.assign(6, nullptr);
    }
    // Level and full pools are set on the server's copy, since that is where a spell change is
    // judged; the owner's own values are left as they are.
    on_server->stats()->level = 20;
    on_server->stats()->vitality = on_server->stats()->effective_max_vitality();
    on_server->stats()->mana = on_server->stats()->effective_max_mana();
    const auto book = own->class_spellbook();
    ASSERT_TRUE(book);
    const std::string path = book->spells[0]->resource_path;
    int mirrored = 0;
    std::vector<std::string> refusals;
    own->spells_mirrored.connect([&] { ++mirrored; });
    own->state_refusal.connect([&](std::string line) { refusals.push_back(line); });
    own->request_equip_spell(0, path);
    // The request returns without filling the slot locally, so there is nothing to roll back when
    // the server says no, as happens further down.
    EXPECT_EQ(own->spell_in_slot(0), nullptr) << "online the owner waits for the server's word";
    step(4);
    ASSERT_NE(own->spell_in_slot(0), nullptr);
    EXPECT_EQ(own->spell_in_slot(0)->resource_path, path);
    // At least one, because the mirror signal may fire more than once for a single change.
    EXPECT_GE(mirrored, 1);
    // Hurt on the server: the change is refused, said to the owner, and its bar stays.
    on_server->stats()->vitality = 1;
    own->request_equip_spell(1, book->spells[1]->resource_path);
    step(4);
    EXPECT_EQ(own->spell_in_slot(1), nullptr);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0], PlayerCharacter::SPELL_REFUSED);
}

}  // namespace

namespace {

TEST_F(StateTest, ASpellTakesOneOrdinarySlotOfTheClassBookOnly) {
    avatar->class_info = velmora::game::ClassTable::classes()["brask"];
    const auto book = avatar->class_spellbook();
    ASSERT_TRUE(book);
    velmora::game::SpellRef plain;
    velmora::game::SpellRef ultimate;
    // Picks the first ordinary spell up to level 20 and the first ultimate from the book itself,
    // so the test does not depend on spell names.
    for (const auto& spell : book->spells) {
        if (spell && !spell->is_ultimate && spell->level_required <= 20 && !plain) plain = spell;
        if (spell && spell->is_ultimate && !ultimate) ultimate = spell;
    }
    ASSERT_TRUE(plain);
    rest();
    const std::string path = plain->resource_path;
    EXPECT_EQ(avatar->server_equip_spell(0, path), "");
    // Equipping the same spell in slot 1 moves it out of slot 0; it never sits in both.
    EXPECT_EQ(avatar->server_equip_spell(1, path), "");
    EXPECT_EQ(avatar->spell_slots[0], nullptr);
    EXPECT_EQ(avatar->spell_slots[1], plain);
    // Unchanged is accepted even when tired; a change is not.
    stats().mana = 0.0;
    EXPECT_EQ(avatar->server_equip_spell(1, path), "");
    EXPECT_EQ(avatar->server_equip_spell(2, path), PlayerCharacter::SPELL_REFUSED);
    rest();
    // A potion's spell, a path leaving the data tree and an ultimate are refused alike, because
    // the path must name an ordinary spell of the class book. If the book held no ultimate, a path
    // to nothing takes its place in the list.
    for (const std::string& refused : {std::string("Spells/Potions/potion_force"), std::string("../../etc/passwd"),
                                       ultimate ? ultimate->resource_path : std::string("Spells/nulle_part")})
        EXPECT_EQ(avatar->server_equip_spell(2, refused), PlayerCharacter::SPELL_REFUSED) << refused;
    // The pools are full and the spell is valid, so the slot itself is refused: index 5 is not
    // open to ordinary spells.
    EXPECT_EQ(avatar->server_equip_spell(5, path), PlayerCharacter::SPELL_REFUSED);
    stats().level = std::max<int64_t>(1, plain->level_required - 1);
    // A spell required from level 1 has no lower level to test, so the check is skipped for it.
    if (plain->level_required > 1) {
        EXPECT_EQ(avatar->server_equip_spell(3, path), PlayerCharacter::SPELL_REFUSED);
    }
    // An empty path clears the slot, and is accepted even with the level now lowered.
    EXPECT_EQ(avatar->server_equip_spell(1, ""), "");
    EXPECT_EQ(avatar->spell_slots[1], nullptr);
}

}  // namespace

namespace {

// Adds a class and level 100 to the offline avatar, so each test starts with the class ultimate
// already in its slot.
class UltimateTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        // The class comes first, because class_ultimate() is looked up from it.
        avatar->class_info = velmora::game::ClassTable::classes()["brask"];
        ultimate = avatar->ultimate().class_ultimate();
        ASSERT_TRUE(ultimate);
        stats().level = 100;
        // Writing the level directly does not update the slot by itself, so the tests call
        // refresh_slot after each such change.
        avatar->ultimate().refresh_slot();
        ASSERT_EQ(avatar->ultimate().spell(), ultimate);
    }
    // Moves the clock alone and runs no world steps, so combat timing can be tested without
    // simulating the seconds in between.
    void later(int64_t msec) { clock.advance_msec(msec); }
    velmora::game::SpellRef ultimate;
};

TEST_F(UltimateTest, TheSlotFollowsTheLevelAndNoOrdinarySlotKeepsAnUltimate) {
    // Places the ultimate where it does not belong, to check that the refresh takes it out of the
    // ordinary bar. One level below the requirement the ultimate slot is empty too, unless the
    // requirement is level 1 and there is no lower level.
    avatar->spell_slots[0] = ultimate;
    stats().level = std::max<int64_t>(1, ultimate->level_required - 1);
    avatar->ultimate().refresh_slot();
    EXPECT_EQ(avatar->spell_slots[0], nullptr);
    EXPECT_EQ(avatar->ultimate().spell(), ultimate->level_required > 1 ? nullptr : ultimate);
    stats().level = ultimate->level_required;
    avatar->ultimate().refresh_slot();
    EXPECT_EQ(avatar->ultimate().spell(), ultimate);
}

TEST_F(UltimateTest, ManaCountsInCombatOrJustBeforeIt) {
    std::vector<double> heard;
    avatar->ultimate().charge_changed.connect([&](double charge) { heard.push_back(charge); });
    // In combat: 1000 mana fill the charge.
    avatar->ultimate().mark_in_combat();
    avatar->ultimate().add_mana(600.0);
    avatar->ultimate().add_mana(400.0);
    EXPECT_DOUBLE_EQ(avatar->ultimate().charge(), 1.0);
    // Full, more mana is lost; the ultimate itself empties it.
    avatar->ultimate().add_mana(300.0);
    EXPECT_DOUBLE_EQ(avatar->ultimate().charge(), 1.0);
    avatar->ultimate().consume();
    EXPECT_DOUBLE_EQ(avatar->ultimate().charge(), 0.0);
    // Emptying the charge is announced through charge_changed as well, so a display bound to the
    // signal falls back to zero.
    EXPECT_DOUBLE_EQ(heard.back(), 0.0);

    struct Case {
        int64_t hit_after_msec;
        double charge;
    };
    // Mana spent outside combat is held back and credited if a fight begins soon after: 300 mana
    // give 0.3 when the hit comes 4 s later and nothing after 6 s. Until then the charge reads
    // zero.
    for (Case c : {Case{4000, 0.3}, Case{6000, 0.0}}) {
        avatar->ultimate().consume();
        later(10000);  // out of combat
        avatar->ultimate().add_mana(300.0);
        EXPECT_DOUBLE_EQ(avatar->ultimate().charge(), 0.0);
        later(c.hit_after_msec);
        avatar->ultimate().mark_in_combat();
        EXPECT_NEAR(avatar->ultimate().charge(), c.charge, 1e-9) << c.hit_after_msec;
    }
    // Spends 4 s apart add up; a gap of 6 s drops what waited before it.
    for (Case c : {Case{4000, 0.2}, Case{6000, 0.1}}) {
        avatar->ultimate().consume();
        later(10000);
        avatar->ultimate().add_mana(100.0);
        later(c.hit_after_msec);
        avatar->ultimate().add_mana(100.0);
        later(1000);
        avatar->ultimate().mark_in_combat();
        EXPECT_NEAR(avatar->ultimate().charge(), c.charge, 1e-9) << c.hit_after_msec;
    }
    // The dead credit nothing.
    avatar->ultimate().consume();
    // Combat is marked before the death, so the 500 mana would have counted for a living avatar.
    avatar->ultimate().mark_in_combat();
    stats().kill_self();
    avatar->ultimate().add_mana(500.0);
    EXPECT_DOUBLE_EQ(avatar->ultimate().charge(), 0.0);
}

}  // namespace
