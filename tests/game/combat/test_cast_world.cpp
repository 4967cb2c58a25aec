// Casts over real world hosting, built by the game assembly: an owner's cast goes to the
// server, which replays it to the peers of its zone only; a summon spell brings its
// invocation through the summon service; a forged landing after a real jump is undone.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/resource_cache.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/combat/spell_effect.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"
#include "game/net/spawn_world.hpp"
#include "game/player/movement_validation.hpp"
#include "game/player/player_character.hpp"

namespace velmora::testing {
namespace {

using engine::Vec2;
using game::CharacterStats;
using game::PlayerCharacter;
using game::PlayerSpellCaster;

// Runs a server and its clients in one process, lets an avatar cast through its owner, and checks
// what the server, the owner and the other clients each hold afterwards. A unit exists once per
// peer, so the tests compare the owner's body, the server's body and the copies seen by others.
// CastWorldTest prepares the first two with the same spells and pools, and world.step carries
// messages between the peers, so checks on another peer come after some steps. Counting spell
// effects through a whole node tree shows whether a client saw a cast at all.
int count_effects(engine::Node* node) {
    int n = dynamic_cast<game::SpellEffect*>(node) ? 1 : 0;
    for (int i = 0; i < node->child_count(); ++i) n += count_effects(node->child(i));
    return n;
}

// Keeps the hosting of SpawnWorld and adds what casting needs: packaged scenes, matching spell
// slots on both sides and a search for summoned monsters.
class CastWorldTest : public SpawnWorld {
protected:
    void SetUp() override {
        // Has to run first, since the links below are created inside the data folder it prepares.
        SpawnWorld::SetUp();
        // The packaged monster and effect scenes beside the test's own small zones.
        namespace fs = std::filesystem;
        // Links rather than copies, so the summoned boar, the wolf and the effects use the
        // packaged scenes. A link that cannot be created throws and fails the test here.
        for (const char* folder : {"monstre", "effects"})
            fs::create_directory_symlink(fs::path(VELMORA_DATA_DIR) / "Scenes" / folder, data.path / "Scenes" / folder);
    }

    // Slot 0 holds `spell_path` on the owner's avatar and on the server's, with mana to spare.
    struct Caster {
        // The client that owns the avatar.
        GamePeer* client = nullptr;
        // The avatar in the owner's own tree, where a cast begins and is predicted.
        PlayerCharacter* own = nullptr;
        // The same avatar in the server's tree, which decides the outcome.
        PlayerCharacter* on_server = nullptr;
    };
    Caster caster_with(GamePeer* c, const std::string& spell_path) {
        // Both bodies are looked up by the owner's peer id, once in the client's world and once in
        // the server's.
        Caster out{c, avatar(*c, peer_of(c)), avatar(*server, peer_of(c))};
        EXPECT_TRUE(out.own && out.on_server);
        // A failed EXPECT does not stop the function, so this return keeps the null bodies from
        // being dereferenced below.
        if (!out.own || !out.on_server) return out;
        const game::SpellRef spell = game::SpellData::load(spell_path);
        EXPECT_NE(spell, nullptr) << spell_path;
        // Both sides need the same slot and pools: the owner checks its cast locally before
        // reporting it, and the server then runs it on its own copy.
        for (PlayerCharacter* body : {out.own, out.on_server}) {
            body->record().set_spell_slots({spell});
            CharacterStats* s = body->stats();
            s->max_vitality = s->vitality = 1000.0;
            s->max_mana = s->mana = 1000.0;
        }
        return out;
    }
    // The Brask ultimate in its slot beside slot 0, on both sides; the slots put there.
    static std::vector<game::SpellRef> with_ultimate(const Caster& c) {
        // Six slots, empty apart from slot 0 and the ultimate. The ultimate's index must stay
        // below this size. The list is returned so that a test can change it and put it back.
        std::vector<game::SpellRef> slots(6);
        slots[0] = c.own->spell_slots[0];
        slots[PlayerSpellCaster::ULTIMATE_INDEX] = game::SpellData::load("Spells/Class/Brask/seisme_du_colosse");
        EXPECT_NE(slots[PlayerSpellCaster::ULTIMATE_INDEX], nullptr);
        for (PlayerCharacter* body : {c.own, c.on_server}) body->record().set_spell_slots(slots);
        return slots;
    }
    // The owner casts as its keys would; the report reaches the server.
    static bool cast(const Caster& c, Vec2 point) { return c.own->cast_slot_at(0, point); }
    // Both cooldowns are cleared, because a second cast has to pass on the owner's side and again
    // on the server's.
    static void cool_down(const Caster& c) {
        for (PlayerCharacter* body : {c.own, c.on_server}) PlayerSpellCaster::of(body)->set_cooldown(0, 0.0);
    }
    std::vector<game::Monster*> summons_of(engine::Node* summoner) {
        std::vector<game::Monster*> out;
        for (int i = 0; i < nm().monsters_root->child_count(); ++i) {
            auto* m = dynamic_cast<game::Monster*>(nm().monsters_root->child(i));
            // The null check on the brain must come before its summoner is read. Monsters already
            // queued for deletion are left out, so a summon just replaced is not counted beside
            // its successor.
            if (m && !m->is_queued_for_deletion() && m->ai() && m->ai()->summoner.get() == summoner) out.push_back(m);
        }
        return out;
    }
};

TEST_F(CastWorldTest, ACastIsReplayedInItsZoneAndNowhereElse) {
    start_server();
    GamePeer* a = player_in(zone("olvaris"));
    GamePeer* b = player_in(zone("olvaris"));
    GamePeer* c = player_in(zone("plaine"));
    // Gives the clients time to receive each other's avatars before they are looked up.
    world.step(20);
    const Caster me = caster_with(a, "Spells/Class/Brask/fendoir_terrestre");
    PlayerCharacter* seen_by_b = avatar(*b, peer_of(a));
    ASSERT_NE(seen_by_b, nullptr);
    EXPECT_EQ(avatar(*c, peer_of(a)), nullptr) << "another zone holds no copy of the caster";
    // A replayed cast names a slot, not a spell, so the copy that b holds needs the caster's slots
    // to play it.
    seen_by_b->record().set_spell_slots(me.own->spell_slots);
    const int west = game::CasterBody::of(seen_by_b)->get_direction_index({-1.0, 0.0});
    // Turns the copy to face east, four of eight directions away from west, so that finding it
    // facing west later can come only from the replay.
    game::CasterBody::of(seen_by_b)->set_last_direction_index((west + 4) % 8);
    // Taken before the cast as a baseline: the other zone is compared with this count, not with
    // zero.
    const int effects_on_c = count_effects(c->tree.root());

    const double mana_before = me.on_server->stats()->mana;
    ASSERT_TRUE(cast(me, me.own->position() + Vec2{-60.0, 0.0}));
    world.step(10);
    EXPECT_LT(me.on_server->stats()->mana, mana_before) << "the server ran the cast";
    EXPECT_GT(PlayerSpellCaster::of(me.on_server)->cooldown_left(0), 0.0);
    EXPECT_EQ(seen_by_b->animator().last_direction_index, west) << "the zone's other client played the cast";
    EXPECT_EQ(count_effects(c->tree.root()), effects_on_c) << "the other zone saw nothing";
}

TEST_F(CastWorldTest, AJumpLandsWhereTheServerSaysAndAForgedLandingIsForcedBack) {
    // A zone wide enough for a long jump and a forgery beyond any walk between two reports.
    std::string wide =
        small_map(engine::Variant::array({map_object(1, "PlayerSpawner", "", OLVARIS_SPAWN.x, OLVARIS_SPAWN.y)}));
    for (const char* size : {"\"width\":8", "\"height\":8"}) {
        const size_t at = wide.find(size);
        ASSERT_NE(at, std::string::npos);
        // Drops the final 8 of the matched text and appends 64, so "width":8 becomes "width":64.
        // The first match is the one replaced, and the assertion above stops the test if the text
        // is absent.
        wide.replace(at, std::string(size).size(), std::string(size, std::string(size).size() - 1) + "64");
    }
    // Written before the server starts, so that the zone is loaded at its new size.
    test::write_raw(data.path / "Scenes/zone/olvaris.tmj", wide);
    start_server();
    GamePeer* a = player_in(zone("olvaris"));
    const Caster me = caster_with(a, "Spells/Class/Velk/pas_de_l_ombre");
    // The jump is 800 long, so both sides get the extra range; with it on one side alone, the
    // owner and the server would disagree about the landing.
    for (PlayerCharacter* body : {me.own, me.on_server}) body->stats()->spell_range_bonus = 650.0;
    // A step is 0.025 seconds, so this waits for the whole arrival grace and one second more.
    // Movement checks are then in normal force when the forged position arrives.
    world.step(static_cast<int>(game::MovementValidation::ARRIVAL_GRACE / 0.025) + 40);
    const Vec2 start = me.on_server->position();
    const Vec2 aim = start + Vec2{800.0, 0.0};
    ASSERT_TRUE(cast(me, aim));
    world.step(3);
    EXPECT_EQ(me.on_server->position(), aim) << "the server lands its own copy";

    // Well inside the caster's reach, far beyond a walk from the server's landing.
    const Vec2 forged = aim + Vec2{0.0, 500.0};
    // Moves the owner's body directly and sends its position, without any cast that could explain
    // the 500 units.
    me.own->set_position(forged);
    me.own->transform_sync().send();
    world.step(3);
    EXPECT_EQ(me.on_server->position(), aim) << "the forged landing is refused";
    // Fifty steps make 1.25 seconds. Repeating the claim must not wear the server down: it holds
    // its own position and moves the owner back to it.
    for (int f = 0; f < 50; ++f) {  // the owner keeps saying so for over a second
        me.own->transform_sync().send();
        world.step();
    }
    EXPECT_EQ(me.own->position(), aim) << "the server put its owner back";
}

TEST_F(CastWorldTest, ASummonSpellBringsItsInvocationWithAShareCappedAndGoneWithItsSummoner) {
    start_server();
    GamePeer* a = player_in(zone("olvaris"));
    world.step(20);
    const Caster me = caster_with(a, "Spells/Class/Thornak/appel_du_sanglier");
    ASSERT_TRUE(cast(me, me.own->position() + Vec2{50.0, 0.0}));
    world.step(20);
    // The summoner is compared with the server's body, since the monsters searched are those of
    // the server's world.
    std::vector<game::Monster*> made = summons_of(me.on_server);
    ASSERT_EQ(made.size(), 1u);
    game::Monster* boar = made.front();
    EXPECT_TRUE(boar->is_in_group("allies"));
    // The scene's 660 and 30 % of the summoner's 1,000.
    EXPECT_DOUBLE_EQ(boar->stats()->max_vitality, 660.0 + 300.0);
    // An invocation gives no experience and no loot, so killing one is worth nothing.
    EXPECT_EQ(boar->stats()->xp_reward, 0);
    EXPECT_TRUE(boar->stats()->loot_table.empty());
    // The invocation carries the caster its brain asks.
    EXPECT_NE(PlayerSpellCaster::of(boar), nullptr);

    // A second cast: the cap of one keeps the newest only.
    engine::NodeRef<engine::Node> first(boar);
    // Without this the second cast would meet the cooldown of the first.
    cool_down(me);
    ASSERT_TRUE(cast(me, me.own->position() + Vec2{0.0, 50.0}));
    world.step(20);
    // The reference tells whether the node still exists, so the check does not touch a freed
    // monster through the old pointer.
    EXPECT_FALSE(first.alive());
    made = summons_of(me.on_server);
    ASSERT_EQ(made.size(), 1u);

    // The summoner leaves the world: the invocation goes with it.
    engine::NodeRef<engine::Node> second(made.front());
    // Takes the server's body out of the tree directly. From here on its pointer is not used
    // again.
    me.on_server->get_parent()->remove_child(me.on_server);
    world.step(3);
    EXPECT_FALSE(second.alive());
}

TEST_F(CastWorldTest, TheOwnerHearsTheServersUltimateChargeAfterARefusedCastAndAfterEachCast) {
    start_server();
    GamePeer* a = player_in(zone("olvaris"));
    world.step(20);
    const Caster me = caster_with(a, "Spells/Class/Brask/fendoir_terrestre");
    const std::vector<game::SpellRef> slots = with_ultimate(me);

    // Mana counts toward the ultimate in a fight; the owner hears the server's charge.
    me.on_server->ultimate().mark_in_combat();
    // A full ULTIMATE_MANA of spending brings the charge from 0 to exactly 1.
    me.on_server->ultimate().add_mana(PlayerCharacter::ULTIMATE_MANA);
    world.step(15);
    ASSERT_DOUBLE_EQ(me.on_server->ultimate().charge(), 1.0);
    EXPECT_DOUBLE_EQ(me.own->ultimate().charge(), 1.0) << "the server's charge reaches its owner";
    // The server no longer holds the ultimate in its slot: the owner's cast is refused there.
    std::vector<game::SpellRef> without = slots;
    // Removed on the server alone. The owner still has the ultimate in its slot, so its cast
    // succeeds locally, and the refusal has to come from the server.
    without[PlayerSpellCaster::ULTIMATE_INDEX] = nullptr;
    me.on_server->record().set_spell_slots(without);
    ASSERT_TRUE(me.own->cast_slot_at(PlayerSpellCaster::ULTIMATE_INDEX, me.own->position() + Vec2{40.0, 0.0}));
    // Checked before any step, while the server's answer cannot have arrived yet. The steps that
    // follow bring the charge back to 1.
    EXPECT_DOUBLE_EQ(me.own->ultimate().charge(), 0.0) << "the prediction spent it";
    world.step(5);
    EXPECT_DOUBLE_EQ(me.on_server->ultimate().charge(), 1.0);
    EXPECT_DOUBLE_EQ(me.own->ultimate().charge(), 1.0) << "the true charge came back";

    // An accepted ordinary cast spends mana in the fight: the server charges (once the
    // ultimate is spent), and the owner sees it.
    me.on_server->record().set_spell_slots(slots);
    // Empties the server's charge and lets the owner hear of it, so that the next value seen can
    // only come from the ordinary cast.
    me.on_server->ultimate().consume();
    world.step(5);
    ASSERT_DOUBLE_EQ(me.own->ultimate().charge(), 0.0);
    me.on_server->ultimate().mark_in_combat();
    ASSERT_TRUE(cast(me, me.own->position() + Vec2{40.0, 0.0}));
    world.step(15);
    // The charge is a fraction of the mana needed: the cost of the spell in slot 0 divided by
    // ULTIMATE_MANA. Both sides must show that same fraction, not a second share added by the
    // owner's prediction.
    const double charged = slots[0]->mana_cost / PlayerCharacter::ULTIMATE_MANA;
    EXPECT_DOUBLE_EQ(me.on_server->ultimate().charge(), charged);
    EXPECT_DOUBLE_EQ(me.own->ultimate().charge(), charged);
}

TEST_F(CastWorldTest, AnUltimateReportFromAnotherPeerSendsTheOwnerNothing) {
    start_server();
    GamePeer* a = player_in(zone("olvaris"));
    GamePeer* b = player_in(zone("olvaris"));
    world.step(20);
    const Caster me = caster_with(a, "Spells/Class/Brask/fendoir_terrestre");
    with_ultimate(me);
    // The combat mark comes before the mana, since mana counts toward the charge during a fight.
    me.on_server->ultimate().mark_in_combat();
    me.on_server->ultimate().add_mana(PlayerCharacter::ULTIMATE_MANA);
    world.step(15);
    ASSERT_DOUBLE_EQ(me.own->ultimate().charge(), 1.0);
    // Makes the two sides differ, 0 for the owner and 1 for the server. Any push of the server's
    // charge would then show up as a 1 on the owner.
    me.own->ultimate().consume();  // the owner's own prediction, not yet answered
    PlayerCharacter* seen_by_b = avatar(*b, peer_of(a));
    ASSERT_NE(seen_by_b, nullptr);
    // Sent to the server, peer 1, from b's session but aimed at a's avatar. The server has to
    // compare the sender with the avatar's owner before it spends or answers anything.
    b->session.call_remote_to(1, seen_by_b, "_report_cast", int64_t{PlayerSpellCaster::ULTIMATE_INDEX},
                              me.own->position());
    world.step(5);
    EXPECT_DOUBLE_EQ(me.on_server->ultimate().charge(), 1.0) << "not the sender's to spend";
    EXPECT_DOUBLE_EQ(me.own->ultimate().charge(), 0.0) << "no push on another peer's say-so";
}

TEST_F(CastWorldTest, AMonsterOfTheBuilderCarriesItsCasterOnEveryPeerAndCastsItsFamilySpellAtAPlayer) {
    start_server();
    GamePeer* a = player_in(zone("olvaris"));
    world.step(20);
    const Caster me = caster_with(a, "Spells/Class/Brask/frappe_du_colosse");
    double taken = 0.0;
    // Adds up the damage on the server's body, where hits are decided, so a bite counts even if
    // vitality has regenerated since.
    me.on_server->stats()->took_damage.connect([&taken](double amount) { taken += amount; });
    // Placed 40 units away so that the wolf can reach the player within the ten steps below.
    const Vec2 at = me.on_server->position() + Vec2{40.0, 0.0};
    engine::Node* wolf = nm().monster_spawner->spawn(engine::Variant{{"scene_path", "Scenes/monstre/loup"},
                                                                     {"position", engine::Variant::array({at.x, at.y})},
                                                                     {"monster_id", nm().next_monster_id()},
                                                                     {"zone", zone("olvaris")},
                                                                     {"faction", "enemies"}});
    ASSERT_NE(wolf, nullptr);
    ASSERT_NE(PlayerSpellCaster::of(wolf), nullptr) << "the builder's monster carries its caster";
    world.step(10);
    // The client's copy carries the same node name as the server's monster, which is how the two
    // are matched.
    auto* copy = dynamic_cast<game::Monster*>(a->manager->monsters_root->find_child(wolf->name()));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(PlayerSpellCaster::of(copy), nullptr) << "and so does its copy on the client, to replay its casts";
    EXPECT_GT(taken, 0.0) << "the wolf's bite hit the player";
    // A running cooldown in slot 0 shows that the damage came from a spell cast through the wolf's
    // caster.
    EXPECT_GT(PlayerSpellCaster::of(wolf)->cooldown_left(0), 0.0);
}

TEST_F(CastWorldTest, SummonsOfSeveralUnitsStandEvenlyAroundThePoint) {
    game::SpellData spell;
    spell.summon_count = 4;
    const auto points = PlayerSpellCaster::summon_points(spell, {100.0, 100.0});
    ASSERT_EQ(points.size(), 4u);
    // Four units stand a quarter turn apart on a circle of radius 40, the first at angle 0: 100 +
    // 40 gives 140 on x, and the next adds its 40 on y.
    const Vec2 expected[] = {{140.0, 100.0}, {100.0, 140.0}, {60.0, 100.0}, {100.0, 60.0}};
    for (size_t i = 0; i < 4; ++i) EXPECT_LT(points[i].distance_to(expected[i]), 1e-9) << i;
    // A count of 0 still gives one point, and 50 is cut to 10.
    spell.summon_count = 0;
    EXPECT_EQ(PlayerSpellCaster::summon_points(spell, {5.0, 5.0}).size(), 1u);
    spell.summon_count = 50;
    EXPECT_EQ(PlayerSpellCaster::summon_points(spell, {5.0, 5.0}).size(), 10u);

    CharacterStats stats;
    const struct {
        double bonus;
        int whole;
    } cases[] = {{1.7, 1}, {-2.0, 0}, {0.0, 0}, {std::nan(""), 0}, {1e300, PlayerSpellCaster::MAX_SUMMON_COUNT_BONUS}};
    // Fractions are dropped, so 1.7 counts as 1, and a negative bonus counts as 0. NaN and 1e300
    // have no int value, so they must be caught before any conversion: the first gives 0, the
    // second the maximum.
    for (const auto& c : cases) {
        stats.summon_count_bonus = c.bonus;
        EXPECT_EQ(PlayerSpellCaster::summon_count_bonus_of(&stats), c.whole) << c.bonus;
    }
}

}  // namespace
}  // namespace velmora::testing
