/*
 * Stages each listed monster against its own dummy and measures the fights for a set time.
 * on_ready builds the pairs, places the camera and starts a one-shot timer. Signal handlers then
 * add up damage and regained vitality, while each fixed update samples cooldowns, debuffs and
 * summons. All of it gathers in `_records`, one per listed monster in the same order, and finish
 * prints it once. Options must be set before on_ready, which reads the focus and starts the timer.
 */
#include "game/monster/monster_spell_arena.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/timer.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/scene/view_camera.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/monster/monster.hpp"
#include "game/monster/monster_ai.hpp"

namespace velmora::game {

using engine::Node;
using engine::Vec2;

namespace {

constexpr engine::Color DUMMY_TINT{0.55, 0.75, 1.0};

// A positive, finite number of seconds from an option's text, or nothing.
std::optional<double> seconds_of(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must be a number: "12" passes, while "12s", "inf", "0" and an empty text are
    // refused.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0.0) return std::nullopt;
    return value;
}

}  // namespace

// Unknown words are ignored. A duration changed after on_ready would alter the divisor used by
// report but not the timer already running.
void MonsterSpellArena::set_options(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        if (word == "--auto") {
            _auto_quit = true;
        } else if (word.starts_with("--duration=")) {
            // 11 is the length of "--duration="; the value is then capped at MAX_DURATION.
            if (auto s = seconds_of(word.substr(11)))
                _duration = std::min(*s, MAX_DURATION);
            else
                engine::log_error("Arène : --duration= attend un nombre de secondes positif ; " +
                                  engine::format_text("%.0f s gardées.", _duration));
        } else if (word.starts_with("--focus=")) {
            _focus = word.substr(8);
        }
    }
}

Vec2 MonsterSpellArena::origin_of(size_t index) const {
    // At least one per row, since the index is divided by it. With four per row, index 5 lands in
    // column 1 of row 1, both counted from 0.
    const size_t row = static_cast<size_t>(std::max(1, per_row));
    return ORIGIN + Vec2{static_cast<double>(index % row) * spacing.x, static_cast<double>(index / row) * spacing.y};
}

void MonsterSpellArena::on_ready() {
    _records.clear();
    // Room for every record up front keeps the reference held by stage valid while the arenas are
    // built.
    _records.reserve(monsters.size());
    for (size_t i = 0; i < monsters.size(); ++i) stage(i);

    auto* camera = add_child(std::make_unique<engine::ViewCamera>("Camera"));
    const auto focused = std::find(monsters.begin(), monsters.end(), _focus);
    if (_focus.empty()) {
        camera->set_position(overview_center);
        camera->set_zoom({overview_zoom, overview_zoom});
    } else {
        // A name that is not staged looks left of the first arena.
        camera->set_position(focused == monsters.end()
                                 ? Vec2{-320.0, 360.0}
                                 : origin_of(static_cast<size_t>(focused - monsters.begin())) + Vec2{60.0, -20.0});
        camera->set_zoom({FOCUS_ZOOM, FOCUS_ZOOM});
    }
    camera->make_current();

    auto* timer = add_child(std::make_unique<engine::Timer>("Measure"));
    timer->set_one_shot(true);
    timer->set_wait_time(_duration);
    timer->timeout.connect(this, [this] { finish(); });
    timer->start();
    // Sampling starts once every arena is staged.
    set_fixed_update_enabled(true);
}

void MonsterSpellArena::stage(size_t index) {
    // Added before anything can fail, so a monster without a scene still gets its report line and
    // record numbers keep matching `monsters`.
    Record& record = _records.emplace_back();
    record.name = monsters[index];
    const Vec2 origin = origin_of(index);
    std::unique_ptr<Node> built = engine::SceneFile::build_path(MONSTER_FOLDER + record.name);
    auto* body = dynamic_cast<Monster*>(built.get());
    if (!body) {
        engine::log_error("Arène : aucune scène de monstre « " + record.name + " », arène vide.");
        return;
    }
    body->set_position(origin);
    auto* monster = static_cast<Monster*>(add_child(std::move(built)));
    Node* dummy = make_dummy(origin + DUMMY_OFFSET, record);
    record.monster = engine::NodeRef<Monster>(monster);
    record.caster = engine::NodeRef<Node>(PlayerSpellCaster::of(monster));
    CharacterStats* stats = monster->stats();
    // Without statistics there is nothing to measure on the monster and no wake-up hit, though its
    // dummy is already in place.
    if (!stats) return;
    // Room to regain vitality: any rise is a heal or a life steal.
    stats->vitality_regen = 0.0;
    stats->vitality = stats->max_vitality / 2.0;
    // The starting level is stored before the handler is connected, so the halving itself is not
    // taken for a change and the first signal compares with the right value.
    record.last_vitality = stats->vitality;
    // The handler keeps an index rather than a reference, which would dangle if the vector moved
    // its records.
    const size_t at = index;
    stats->vitality_changed.connect(this, [this, at](double vitality, double) {
        Record& r = _records[at];
        // Only rises are added: 200, then 190, then 195 counts 5 regained.
        if (vitality > r.last_vitality) r.stolen += vitality - r.last_vitality;
        r.last_vitality = vitality;
    });
    // One light hit from its dummy wakes the monster; it then fights its nearest foe.
    engine::NodeRef<Monster> ref(monster);
    // The hit runs later, when either node may be gone, so the lambda holds node references and
    // looks them up at that moment.
    engine::NodeRef<Node> foe(dummy);
    if (tree())
        tree()->call_deferred([ref, foe] {
            if (Monster* m = ref.get())
                if (CharacterStats* s = m->stats()) s->take_damage(1.0, foe.get());
        });
}

// Returns null when the scene is missing or is not a world node; the arena then runs without a
// target. `record` must be the last one in `_records`, because the damage handler finds it by that
// position.
Node* MonsterSpellArena::make_dummy(Vec2 at, Record& record) {
    std::unique_ptr<Node> built = engine::SceneFile::build_path(DUMMY_SCENE);
    auto* body = dynamic_cast<engine::WorldNode*>(built.get());
    if (!body) {
        engine::log_error("Arène : la scène du mannequin manque.");
        return nullptr;
    }
    body->set_position(at);
    // The groups are swapped before the body enters the tree, so it joins as an ally and not as
    // one of the enemies that tick searches for summons.
    body->remove_from_group("enemies");
    body->add_to_group("allies");
    // The dummy never moves, targets or casts by itself.
    if (Node* brain = body->find_child("AI")) std::unique_ptr<Node> gone = body->remove_child(brain);
    body->set_modulate(DUMMY_TINT);
    Node* dummy = add_child(std::move(built));
    record.dummy = engine::NodeRef<Node>(dummy);
    // Set once it is in: statistics fill vitality to the maximum as they enter.
    if (CharacterStats* s = CharacterStats::of(dummy)) {
        s->armor = 0.0;
        s->max_vitality = DUMMY_VITALITY;
        s->vitality = DUMMY_VITALITY;
        s->vitality_regen = 0.0;
        const size_t at_index = _records.size() - 1;
        s->took_damage.connect(this, [this, at_index](double amount) {
            // One infinite or NaN amount would spoil the total for the rest of the run.
            if (std::isfinite(amount)) _records[at_index].damage += amount;
        });
    }
    return dummy;
}

// A plain list keeps the spells in the order of their first cast, which is the order report
// prints.
void MonsterSpellArena::count_cast(Record& record, const std::string& spell_name) {
    for (auto& [name, count] : record.casts)
        if (name == spell_name) {
            ++count;
            return;
        }
    record.casts.emplace_back(spell_name, 1);
}

void MonsterSpellArena::fixed_update(double) { tick(); }

// Extremes are kept rather than current values, because a debuff or a summon may be gone by the
// time the report is made.
void MonsterSpellArena::tick() {
    for (Record& r : _records) {
        if (auto* caster = dynamic_cast<PlayerSpellCaster*>(r.caster.get())) {
            const std::vector<SpellRef>& slots = caster->slots();
            for (size_t i = 0; i < slots.size(); ++i) {
                const int slot = static_cast<int>(i);
                const double left = caster->cooldown_left(slot);
                // A slot seen for the first time compares with 0, so a spell already cooling down
                // at the first sample counts as one cast.
                auto [seen, fresh] = r.last_cooldowns.try_emplace(slot, 0.0);
                (void)fresh;
                // A cooldown shrinks with time, so a clear rise means a new cast: going from 0.2
                // to 6.0 seconds is a rise of 5.8, compared with CAST_RISE. The margin keeps tiny
                // rises from counting.
                if (slots[i] && left > seen->second + CAST_RISE) count_cast(r, slots[i]->spell_name);
                // Stored at every sample, cast or not, so the next comparison is with the latest
                // value.
                seen->second = left;
            }
        }
        if (const CharacterStats* d = CharacterStats::of(r.dummy.get())) {
            r.min_speed = std::min(r.min_speed, d->movement_speed_percent);
            r.min_armor = std::min(r.min_armor, d->armor);
            if (track_damage_debuff) r.min_dmg = std::min(r.min_dmg, d->damage_bonus_percent);
        }
        Monster* m = r.monster.get();
        // Once the monster is gone its record keeps what was measured so far.
        if (!m) continue;
        if (const CharacterStats* s = m->stats()) r.rage = std::max(r.rage, s->damage_bonus_percent);
        // Counts the living enemies whose AI names this monster as summoner. The record keeps the
        // largest number seen together: two alive, one lost and one replaced still gives 2, not 3.
        int alive = 0;
        if (tree())
            for (Node* unit : tree()->nodes_in_group("enemies")) {
                const auto* ai = dynamic_cast<const MonsterAI*>(unit->find_child("AI"));
                const CharacterStats* s = CharacterStats::of(unit);
                if (ai && ai->summoner.get() == m && s && !s->is_dead) ++alive;
            }
        r.max_summons = std::max(r.max_summons, alive);
    }
}

// Damage is divided by the configured duration, not by time really fought: 3000 damage over 30
// seconds prints 100 even if the monster died halfway.
std::string MonsterSpellArena::report() const {
    std::string out = engine::format_text(
        "===== %s : %.0f s de combat (dégâts avant armure, bonus fixe des monstres compris) =====\n", heading.c_str(),
        _duration);
    for (const Record& r : _records) {
        std::string casts;
        for (const auto& [name, count] : r.casts) {
            if (!casts.empty()) casts += ", ";
            casts += engine::format_text("%s x%d", name.c_str(), count);
        }
        out += engine::format_text("%-22s %6.0f dps | %s\n", r.name.c_str(), r.damage / _duration, casts.c_str());
        // Each mark appears only when its value left zero in the expected direction, and a monster
        // without marks gets no second line.
        std::vector<std::string> marks;
        if (r.min_speed < 0.0) marks.push_back(engine::format_text("vitesse mannequin min %+.0f %%", r.min_speed));
        if (r.min_armor < 0.0) marks.push_back(engine::format_text("armure mannequin min %+.0f", r.min_armor));
        if (r.max_summons > 0) marks.push_back(engine::format_text("invocations vivantes max %d", r.max_summons));
        if (r.stolen > 0.0) marks.push_back(engine::format_text("vie volée %.0f", r.stolen));
        if (r.min_dmg < 0.0) marks.push_back(engine::format_text("dégâts mannequin min %+.0f %%", r.min_dmg));
        if (r.rage > 0.0) marks.push_back(engine::format_text("buff +%.0f %% dégâts", r.rage));
        if (marks.empty()) continue;
        std::string joined;
        for (const std::string& m : marks) joined += (joined.empty() ? "" : ", ") + m;
        out += engine::format_text("%-22s        -> %s\n", "", joined.c_str());
    }
    return out;
}

void MonsterSpellArena::finish() {
    // A second call prints nothing, so the report comes out once per arena.
    if (_reported) return;
    _reported = true;
    const std::string text = report();
    std::fputs(text.c_str(), stdout);
    // Flushed before the quit request so the text is out even when the output is piped. Without
    // --auto the scene stays open after the report.
    std::fflush(stdout);
    if (_auto_quit && tree()) tree()->request_quit(0);
}

// The monster list and layout fields take effect in on_ready, so they must be set before it; the
// heading is read when the report is made. A per_row outside 1 to 16 is pulled to the nearest
// bound: 0 becomes 1 and 40 becomes 16.
void MonsterSpellArena::register_class(engine::ClassRegistry& registry) {
    registry.add_class<MonsterSpellArena>("MonsterSpellArena", "WorldNode")
        .field(
            "monsters",
            [](const MonsterSpellArena& a) {
                engine::Variant list = engine::Variant::array();
                for (const std::string& name : a.monsters) list.push_back(name);
                return list;
            },
            [](MonsterSpellArena& a, engine::Variant v, std::string& error) {
                if (!v.is_array()) {
                    error = "liste de noms de monstres attendue";
                    return false;
                }
                // Cleared after the type test, so a wrong value keeps the former list; entries
                // that are empty or not text are skipped.
                a.monsters.clear();
                for (const auto& name : v)
                    if (name.is_string() && !name.get<std::string>().empty())
                        a.monsters.push_back(name.get<std::string>());
                return true;
            })
        .field(
            "heading", [](const MonsterSpellArena& a) { return a.heading; },
            [](MonsterSpellArena& a, std::string v) { a.heading = std::move(v); })
        .field(
            "per_row", [](const MonsterSpellArena& a) { return a.per_row; },
            [](MonsterSpellArena& a, int v) { a.per_row = std::clamp(v, 1, 16); })
        .field(
            "spacing", [](const MonsterSpellArena& a) { return a.spacing; },
            [](MonsterSpellArena& a, Vec2 v) {
                // A non-finite vector is dropped without an error and the former spacing stays.
                if (v.is_finite()) a.spacing = v;
            })
        .field(
            "overview_center", [](const MonsterSpellArena& a) { return a.overview_center; },
            [](MonsterSpellArena& a, Vec2 v) {
                if (v.is_finite()) a.overview_center = v;
            })
        .field(
            "overview_zoom", [](const MonsterSpellArena& a) { return a.overview_zoom; },
            [](MonsterSpellArena& a, double v) {
                // Zero, negative and non-finite zooms are ignored in the same way.
                if (std::isfinite(v) && v > 0.0) a.overview_zoom = v;
            })
        .field(
            "track_damage_debuff", [](const MonsterSpellArena& a) { return a.track_damage_debuff; },
            [](MonsterSpellArena& a, bool v) { a.track_damage_debuff = v; });
}

}  // namespace velmora::game
