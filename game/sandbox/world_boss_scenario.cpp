/*
 * Two flows run side by side here: fixed_update drives raid, which strikes the boss at a steady
 * rate, while the run coroutine polls the controller's debug state and judges what it finds. They
 * meet in _hitting, which run raises and lowers to start and stop the blows. on_ready fills
 * _controller and _fakes before it starts run, because both flows reach the fight through those
 * references. The settings on_ready gives the controller reappear in run as expected values and
 * time limits, so the two must be changed together.
 */
#include "game/sandbox/world_boss_scenario.hpp"

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/scene/view_camera.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/loot_entry.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/world_boss.hpp"
#include "game/sandbox/sandbox_window.hpp"
#include "game/world/ground_item.hpp"

namespace velmora::game {

using engine::Variant;
using engine::Vec2;

namespace {

constexpr engine::Color GROUND{0.22, 0.27, 0.2};
constexpr const char* HIT_SPELL = "Coup d'essai";
constexpr const char* HEAL_SPELL = "Soin d'essai";
// Template of the one item that run puts in the boss's loot table to make a drop certain.
constexpr const char* LOOT_KEY = "Items/cles/cle_canopee_zumbar";

// An absent or non-numeric entry reads as 0, so a poll for a positive value simply goes on waiting
// when the state is empty.
double num(const Variant& s, const char* key) {
    const auto it = s.find(key);
    return it != s.end() && it->is_number() ? it->get<double>() : 0.0;
}

bool flag(const Variant& s, const char* key) {
    const auto it = s.find(key);
    return it != s.end() && it->is_boolean() && it->get<bool>();
}

// The counts sit one level down, in a "casts" object keyed by spell; a spell without an entry
// there counts as 0.
int casts(const Variant& s, const char* spell) {
    const auto all = s.find("casts");
    if (all == s.end() || !all->is_object()) return 0;
    const auto it = all->find(spell);
    return it != all->end() && it->is_number() ? it->get<int>() : 0;
}

}  // namespace

// Spots lie 60 degrees apart, and the 0.3 radian offset keeps them off the axes. Spot 0 is about
// (401, 89) and spot 3, half a turn further, about (-401, -89).
Vec2 WorldBossScenario::fake_player_spot(int i) {
    const double a = 2.0 * std::numbers::pi * i / FAKE_PLAYERS + 0.3;
    return {420.0 * std::cos(a), 300.0 * std::sin(a)};
}

void WorldBossScenario::on_ready() {
    SandboxWindow::set_clear_color(GROUND);
    auto* camera = add_child(std::make_unique<engine::ViewCamera>("Camera"));
    camera->set_zoom({0.55, 0.55});
    camera->make_current();
    std::unique_ptr<engine::Node> built = engine::SceneFile::build_path(CONTROLLER_SCENE);
    auto* controller = dynamic_cast<WorldBoss*>(built.get());
    // Without a controller there is no fight to check, so the scene asks to quit with status 1 and
    // run is not started.
    if (!controller) {
        report(std::string("[WB] scène du contrôleur introuvable : ") + CONTROLLER_SCENE);
        quit(1);
        return;
    }
    // The settings go in before add_child, so the controller already has them when it joins the
    // tree. The polls in run allow more time than these delays: 10 s for the 6 s respawn, 15 s for
    // the 6 s reset.
    controller->first_spawn_delay = 0.5;
    controller->test_player_count = 8;
    controller->respawn_delay = 6.0;
    controller->enrage_time = 60.0;
    controller->reset_after = 6.0;
    controller->set_position({0.0, 0.0});
    _controller = engine::NodeRef<WorldBoss>(controller);
    // Ownership moves to the tree here; the raw pointer was taken from built beforehand, and later
    // access goes through _controller.
    add_child(std::move(built));
    for (int i = 0; i < FAKE_PLAYERS; ++i) {
        Monster* fake = add_dummy(fake_player_spot(i), true);
        // A dummy that could not be made leaves its slot empty, so index i still means the same
        // fake in _fakes and _taken.
        if (!fake) continue;
        fake->add_to_group("player");
        fake->set_name(engine::format_text("FauxJoueur%d", i));
        if (CharacterStats* stats = fake->stats()) {
            make_dummy_stats(*stats);
            // Set after make_dummy_stats so that this armour is the value that stays.
            stats->armor = FAKE_ARMOR;
            stats->took_damage.connect(this, [this, i](double amount) {
                // A single infinite or NaN amount would spoil the running total for good, so such
                // amounts are left out.
                if (std::isfinite(amount)) _taken[static_cast<size_t>(i)] += amount;
            });
        }
        _fakes[static_cast<size_t>(i)] = engine::NodeRef<Monster>(fake);
    }
    enable_steps();
    engine::start_task(this, run(this));
}

void WorldBossScenario::fixed_update(double delta) {
    SandboxScene::fixed_update(delta);
    // Sums the step times since the scene began; it only feeds the times printed in the check
    // lines.
    _clock += delta;
    raid(delta);
}

// Gives an empty object once the controller is gone, so num reads 0 and flag reads false instead
// of touching a dead node.
Variant WorldBossScenario::state() const {
    const WorldBoss* c = _controller.get();
    return c ? c->debug_state() : Variant::object();
}

// A failed check is counted and the run goes on, so one pass reports on the later stages too.
void WorldBossScenario::check(bool ok, const std::string& text) {
    if (!ok) ++_failures;
    report((ok ? "[WB] OK     " : "[WB] ÉCHEC  ") + text);
}

// Deals the raid's damage in volleys. Time gathers only while _hitting is set and the boss lives;
// the early return leaves the accumulator as it was.
void WorldBossScenario::raid(double delta) {
    WorldBoss* c = _controller.get();
    if (!_hitting || !c || !flag(c->debug_state(), "alive")) return;
    _raid_accum += delta;
    if (_raid_accum < RAID_PERIOD) return;
    // Uses the time really gathered rather than RAID_PERIOD, so a step that overshoots does not
    // lower the rate. At exactly 0.5 s each fake deals 9000 * 0.5 / 6 = 750.
    const double each = RAID_DPS * _raid_accum / FAKE_PLAYERS;
    _raid_accum = 0.0;
    const std::vector<Monster*> tentacles = c->tentacles();
    // Tentacles come first, one at a time, and the boss is struck when none is left. This order is
    // what lets run see the shell fall before the boss loses vitality.
    Monster* target = tentacles.empty() ? c->boss() : tentacles.front();
    for (const auto& ref : _fakes) {
        Monster* fake = ref.get();
        CharacterStats* stats = target ? target->stats() : nullptr;
        // Tested again before each blow, since an earlier fake in the same volley may have killed
        // the target.
        if (!fake || !stats || stats->is_dead) continue;
        stats->take_damage(each, fake, false, 0.0, false, HIT_SPELL);
    }
    Monster* healer = _fakes[0].get();
    Monster* healed = _fakes[1].get();
    // Fake 0 also heals fake 1 with every volley, so the fight contains healing as well as damage.
    if (healer && healed && healed->stats()) healed->stats()->heal(500.0, healer, HEAL_SPELL);
}

// Does nothing without `--shots=`. The callback ignores the result, so run neither waits for the
// picture nor fails a check over it.
void WorldBossScenario::shot(const char* tag) {
    const auto folder = options().value("shots");
    if (!folder) return;
    const std::filesystem::path dir(*folder);
    engine::ensure_directory(dir);
    SandboxWindow::screenshot(this, dir / engine::format_text("wb_%s.png", tag), [](bool) {});
}

// The move is relative, so a call with the opposite vector cancels an earlier one; run uses this
// to send the raid away and bring it back.
void WorldBossScenario::move_fakes(Vec2 by) {
    for (const auto& ref : _fakes)
        if (Monster* fake = ref.get()) fake->set_position(fake->position() + by);
}

// Counts the whole group, whatever dropped the items, so the caller has to compare a count from
// before with one from after.
int WorldBossScenario::ground_items() {
    // Offline the drops land in the local world's item root rather than beside the unit.
    return tree() ? static_cast<int>(tree()->nodes_in_group(GroundItem::GROUP).size()) : 0;
}

engine::Task WorldBossScenario::run(WorldBossScenario* self) {
    SandboxWindow::set_time_scale(TIME_SCALE);
    // Takes a fresh state at each call, which the polls need to notice a change between two waits.
    auto holds = [self](auto cond) { return cond(self->state()); };
    bool ok = false;
    self->_hitting = false;
    // Longer than the first_spawn_delay of 0.5 s, so the boss should be up when the first snapshot
    // is taken.
    co_await engine::wait_seconds(1.5);
    Variant s = self->state();
    self->check(flag(s, "alive"), "le Abyssor apparaît");
    self->check(flag(s, "shielded") && num(s, "armor") >= CharacterStats::ARMOR_FOR_IMMUNITY,
                engine::format_text("carapace active (armure %.0f)", num(s, "armor")));
    self->check(num(s, "tentacles") == 4,
                engine::format_text("4 tentacules (%d)", static_cast<int>(num(s, "tentacles"))));
    WorldBoss* controller = self->_controller.get();
    Monster* boss = controller ? controller->boss() : nullptr;
    // Stays at -1 when the test blow cannot be struck, which makes the check for exactly 0 fail
    // rather than pass unproved.
    double lost = -1.0;
    if (boss && boss->stats() && self->_fakes[0].get()) {
        const double before = boss->stats()->vitality;
        // The raid is still off and there is no wait between the two readings of vitality, so the
        // difference comes from this blow alone.
        boss->stats()->take_damage(50000.0, self->_fakes[0].get(), false, 0.0, false, HIT_SPELL);
        lost = before - boss->stats()->vitality;
    }
    self->check(lost == 0.0, engine::format_text("carapace : 50 000 de dégâts -> %.0f PV perdus", lost));
    self->check(boss && boss->is_in_group("enemies") && boss->has_meta(WorldBoss::BOSS_META),
                "boss marqué world_boss (hors PartyScaling)");
    self->shot("01_apparition");

    self->_hitting = true;
    // Pattern of the polls below: the condition is tested before the time limit, so the state is
    // looked at once more after the last wait. With 5 s and a POLL of 0.25 that makes up to 20
    // waits and 21 tests, and ok tells whether the condition held or time ran out.
    for (double w = 0.0; !(ok = holds([](const Variant& v) { return flag(v, "fighting"); })) && w < 5.0; w += POLL)
        co_await engine::wait_seconds(POLL);
    self->check(ok, "combat engagé");
    s = self->state();
    const double hp_per = controller ? controller->hp_per_player : 0.0;
    const double tentacle_per = controller ? controller->tentacle_hp_per_player : 0.0;
    // The factor 8 is the test_player_count set in on_ready, not the six fakes standing in the
    // scene.
    self->check(num(s, "max_hp") == 8.0 * hp_per, engine::format_text("PV pour 8 joueurs : %.0f", num(s, "max_hp")));
    double tentacle_max = 0.0;
    if (controller && !controller->tentacles().empty())
        if (CharacterStats* t = controller->tentacles().front()->stats()) tentacle_max = t->effective_max_vitality();
    self->check(tentacle_max == 8.0 * tentacle_per,
                engine::format_text("tentacule pour 8 joueurs : %.0f PV", tentacle_max));

    // The raid has to cut all the tentacles within this limit, as it turns to the boss only
    // afterwards.
    for (double w = 0.0; !(ok = holds([](const Variant& v) { return !flag(v, "shielded"); })) && w < 20.0; w += POLL)
        co_await engine::wait_seconds(POLL);
    self->check(ok, engine::format_text("tentacules tranchées -> carapace retirée (t=%.1f s)", self->_clock));
    s = self->state();
    self->check(num(s, "expose_left") > 0.0 && num(s, "armor") < 4000.0,
                engine::format_text("exposé : armure %.0f, %.0f s", num(s, "armor"), num(s, "expose_left")));
    self->shot("02_expose");

    for (double w = 0.0; !(ok = holds([](const Variant& v) { return num(v, "phase") >= 2; })) && w < 30.0; w += POLL)
        co_await engine::wait_seconds(POLL);
    s = self->state();
    // Three tentacles are enough, because the raid keeps striking and may already have cut one of
    // the new four before this snapshot. The lower bound of 1 on max_hp avoids a division by zero
    // when the state is empty.
    self->check(ok && flag(s, "shielded") && num(s, "tentacles") >= 3,
                engine::format_text("phase 2 sous 70 %% : replonge, carapace, 4 tentacules (PV %.0f %%)",
                                    100.0 * num(s, "hp") / std::max(num(s, "max_hp"), 1.0)));
    for (double w = 0.0; !(ok = holds([](const Variant& v) { return num(v, "inks") > 0; })) && w < 12.0; w += POLL)
        co_await engine::wait_seconds(POLL);
    self->check(ok,
                engine::format_text("phase 2 : Encres invoquées (%d)", static_cast<int>(num(self->state(), "inks"))));
    self->shot("03_phase2");

    for (double w = 0.0; !(ok = holds([](const Variant& v) { return num(v, "phase") >= 3; })) && w < 90.0; w += POLL)
        co_await engine::wait_seconds(POLL);
    self->check(ok, engine::format_text("phase 3 sous 35 %% (t=%.1f s)", self->_clock));
    self->shot("04_phase3");

    // enrage_time is 60 s and the fight is already under way, so 80 s more leaves a margin even if
    // phase 3 came early.
    for (double w = 0.0; !(ok = holds([](const Variant& v) { return flag(v, "enraged"); })) && w < 80.0; w += POLL)
        co_await engine::wait_seconds(POLL);
    self->check(ok, engine::format_text("fureur abyssale après %.0f s de combat", num(self->state(), "fight_time")));
    // Fetched again because many frames have passed during the polls. These pointers are then used
    // up to the loot table without another wait in between.
    controller = self->_controller.get();
    boss = controller ? controller->boss() : nullptr;
    // The bonus is checked only once the enrage has been seen; a missed enrage therefore counts as
    // one failure, not two.
    if (ok && boss && boss->stats()) {
        const double bonus = boss->stats()->damage_bonus_percent;
        self->check(bonus >= 100.0, engine::format_text("fureur : +%.0f %% de dégâts", bonus));
    }

    s = self->state();
    self->check(casts(s, "ysor_raz") >= 2, engine::format_text("Raz-de-marée lancés : %d", casts(s, "ysor_raz")));
    // Both counts come from the same snapshot, so no cast can slip in between them and break the
    // equality.
    self->check(casts(s, "ysor_pluie") >= 6 && casts(s, "ysor_flaque") == casts(s, "ysor_pluie"),
                engine::format_text("Pluies %d / Flaques %d (une par joueur)", casts(s, "ysor_pluie"),
                                    casts(s, "ysor_flaque")));
    // _taken has been adding up since the scene began, so a fake counts as touched if it was hurt
    // at any moment of the fight.
    int touched = 0;
    for (double taken : self->_taken)
        if (taken > 0.0) ++touched;
    self->check(touched >= 4, engine::format_text("%d faux joueurs touchés par le boss et ses pièces", touched));

    auto key = std::make_shared<LootEntry>();
    key->item = ItemData::load_template(LOOT_KEY);
    key->drop_chance = 100.0;
    boss = controller ? controller->boss() : nullptr;
    // Replaces the whole table with one entry at 100 percent, while the boss still lives, so that
    // its death must drop something. If the template does not load, the table stays as it was.
    if (boss && boss->stats() && key->item) boss->stats()->loot_table = {key};
    const int items_before = self->ground_items();

    double death_time = 0.0;
    for (double w = 0.0; !(ok = holds([](const Variant& v) { return !flag(v, "alive"); })) && w < 120.0; w += POLL)
        co_await engine::wait_seconds(POLL);
    death_time = num(self->state(), "fight_time");
    self->check(ok, engine::format_text("le Abyssor meurt (combat %.0f s)", death_time));
    // Gives the drops half a second to appear before they are counted.
    co_await engine::wait_seconds(0.5);
    self->check(self->ground_items() > items_before,
                engine::format_text("butin au sol : %d objets/sivres", self->ground_items() - items_before));
    controller = self->_controller.get();
    boss = controller ? controller->boss() : nullptr;
    // Also holds when the boss node is already gone, since there is then no reward left to read.
    self->check(!boss || !boss->stats() || boss->stats()->xp_reward == 0,
                "XP du partage ordinaire coupée (xp_reward 0 après distribution)");
    self->check(!controller || controller->tentacles().empty(), "tentacules retirées à la mort");

    // The raid steps back while the boss rises, so that its fresh state is read before the
    // brains of the boss and its tentacles see anyone to fight.
    self->_hitting = false;
    self->move_fakes({5000.0, 0.0});
    for (double w = 0.0; !(ok = holds([](const Variant& v) { return flag(v, "alive"); })) && w < 10.0; w += POLL)
        co_await engine::wait_seconds(POLL);
    co_await engine::wait_seconds(POLL);
    s = self->state();
    // Exact equality of hp and max_hp can be asked for because the raid is off and the fakes stand
    // 5000 px away.
    self->check(ok && flag(s, "shielded") && num(s, "tentacles") == 4 && num(s, "hp") == num(s, "max_hp"),
                "réapparition : neuf, carapace, 4 tentacules");
    // A boss at rest is expected to show MIN_PLAYERS; the test count of 8 applies to an engaged
    // fight.
    self->check(!flag(s, "fighting") && num(s, "phase") == 1 && !flag(s, "enraged") && num(s, "expose_left") == 0.0 &&
                    num(s, "contributors") == 0 && num(s, "players") == WorldBoss::MIN_PLAYERS,
                "état remis à zéro");

    self->move_fakes({-5000.0, 0.0});
    self->_hitting = true;
    // Waits for the second fight to begin; otherwise the later poll for "not fighting" would be
    // met at once by the calm before it.
    for (double w = 0.0; !holds([](const Variant& v) { return flag(v, "fighting"); }) && w < 5.0; w += POLL)
        co_await engine::wait_seconds(POLL);
    // A second of blows gives the reset something to undo.
    co_await engine::wait_seconds(1.0);
    self->_hitting = false;
    self->move_fakes({5000.0, 0.0});
    for (double w = 0.0; !(ok = holds([](const Variant& v) { return !flag(v, "fighting"); })) && w < 15.0; w += POLL)
        co_await engine::wait_seconds(POLL);
    s = self->state();
    // The maximum must have fallen back too, from 8 times hp_per to MIN_PLAYERS times hp_per, and
    // not just the vitality been refilled.
    self->check(ok && num(s, "tentacles") == 4 && num(s, "hp") == num(s, "max_hp") &&
                    num(s, "max_hp") == WorldBoss::MIN_PLAYERS * hp_per,
                engine::format_text("abandon : remis à neuf (PV %.0f, %d tentacules)", num(s, "max_hp"),
                                    static_cast<int>(num(s, "tentacles"))));

    std::string sums;
    for (double taken : self->_taken) sums += (sums.empty() ? "" : ", ") + std::to_string(std::llround(taken));
    report("[WB] dégâts encaissés par faux joueur : " + sums);
    report(engine::format_text("[WB] DONE failures=%d", self->_failures));
    // The exit status carries the result to whatever started the scene: 0 without failures, 1
    // otherwise.
    if (self->options().flag("--auto")) self->quit(self->_failures == 0 ? 0 : 1);
}

}  // namespace velmora::game
