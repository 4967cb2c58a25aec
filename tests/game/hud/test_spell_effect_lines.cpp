// The spell book's effect lines worded from spell data (numbers with two decimals at most,
// the type blocks, the nested spells under their headings) and the two guards: a spell
// that leads back to itself is worded once, and the summon estimate reruns only when the
// spell or the summoner's shared statistics change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/hud/spell_effect_lines.hpp"
#include "game/hud/summon_estimate_cache.hpp"
#include "support/unit_stats_table.hpp"

using namespace velmora::game;
using velmora::test::UnitStatsTable;

namespace {

// The path doubles as the name, which is why the headings expected below read like paths. Spells
// made with the default path share it but remain separate records.
std::shared_ptr<SpellData> spell(SpellType type, const std::string& path = "Spells/Test/essai") {
    auto s = std::make_shared<SpellData>();
    s->spell_type = type;
    s->resource_path = path;
    s->spell_name = path;
    return s;
}

// A new SpellEffectLines is made for each call, so nothing carries over from one wording to the
// next. "A" is the key label that the ultimate's line quotes.
std::vector<std::string> texts(const SpellRef& s, SpellEffectLines::SummonEstimator estimator = {}) {
    std::vector<std::string> out;
    for (const EffectLine& line : SpellEffectLines("A", std::move(estimator)).lines(s)) out.push_back(line.text);
    return out;
}

bool has(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// 10, 100 and 50 catch a trim of trailing zeros that eats into the whole digits. 1.999 rounds to
// 2.00 and loses its decimals, and -0.001 rounds to a zero that must not keep its minus sign.
TEST(SpellEffectLines, NumbersKeepTheirWholeDigitsAndAtMostTwoDecimals) {
    struct Case {
        double value;
        const char* shown;
    };
    for (Case c : {Case{10, "10"}, Case{100, "100"}, Case{2.5, "2.5"}, Case{0.25, "0.25"}, Case{1.999, "2"},
                   Case{0.333, "0.33"}, Case{50, "50"}, Case{-0.001, "0"}})
        EXPECT_EQ(SpellEffectLines::fmt(c.value), c.shown) << c.value;
    // whole() cuts toward zero instead of rounding: 12.6 gives 12 and -80.9 gives -80. NaN reads
    // as 0, and a huge value is held at 9e18, which still fits a signed 64-bit integer.
    EXPECT_EQ(SpellEffectLines::whole(12.6), "12");
    EXPECT_EQ(SpellEffectLines::whole(-80.9), "-80");
    EXPECT_EQ(SpellEffectLines::whole(std::nan("")), "0");
    EXPECT_EQ(SpellEffectLines::whole(1e300), "9000000000000000000");
}

// The whole vector is compared, so a line moved, added or lost fails the test, not just a changed
// wording.
TEST(SpellEffectLines, DamageBlockInItsOrder) {
    auto s = spell(SpellType::DAMAGE);
    s->delivery_mode = DeliveryMode::TRAP;
    // The lower bound goes through the cut of whole(): 12.9 is shown as 12, not 13.
    s->damage_min = 12.9;
    s->damage_max = 20;
    s->damage_mode = DamageMode::OVER_TIME;
    s->tick_interval = 0.5;
    s->can_crit = true;
    s->crit_chance = 12.5;
    s->crit_bonus_percent = 50;
    // The sign picks the word: -80 is worded as an attraction of 80 px, while the +40 further down
    // is a push. The number itself is shown without its sign.
    s->knockback_distance = -80;
    s->knockback_origin = KnockbackOrigin::FROM_IMPACT;
    const std::vector<std::string> expected = {
        "Piège : posé au sol pendant 30 secondes, se déclenche quand un ennemi passe à moins de 35 px (5 pièges "
        "posés au maximum)",
        "Dommages: 12 à 20",
        "Intervalle de dégâts: 0.5 secondes",
        "Chance de critique: 12.5%",
        "Bonus critique: +50%",
        "Attraction: 80 px (depuis le point d'impact)",
    };
    EXPECT_EQ(texts(s), expected);

    // A charge never shows the damage interval, and its push follows the charge.
    s->spell_type = SpellType::CHARGE;
    // The same record is reused with its old fields left in: the damage is still OVER_TIME, the
    // origin still FROM_IMPACT and the critical chance still 12.5. The expected lines show that
    // the charge type and can_crit override them.
    s->delivery_mode = DeliveryMode::INSTANT;
    s->can_crit = false;
    s->knockback_distance = 40;
    const std::vector<std::string> charge = {
        "Dommages: 12 à 20",
        "Charge : percute tous les ennemis sur le trajet (couloir de 60 px)",
        "Poussée: 40 px (dans le sens de la charge)",
    };
    EXPECT_EQ(texts(s), charge);
}

// A debuff shows its stored amount negated (20 becomes -20), whereas a buff keeps the stored sign
// (-5 stays -5). Invisibility is worded as a sentence without a number. The buff sets no duration,
// so its 10 seconds are the record's default.
TEST(SpellEffectLines, StatSpellsSignTheirValuesAndNameTheirDuration) {
    auto debuff = spell(SpellType::DEBUFF);
    debuff->set_stat_amount("armor_bonus", 20);
    debuff->delivery_mode = DeliveryMode::AURA;
    debuff->buff_duration = 4;
    EXPECT_EQ(texts(debuff), (std::vector<std::string>{"Aura : suit le lanceur et affecte les ennemis à portée",
                                                       "Armure: -20", "Durée du malus sur la cible: 4 secondes"}));
    auto buff = spell(SpellType::BUFF);
    buff->set_stat_amount("armor_bonus", -5);
    buff->set_stat_amount("invisibility", 1);
    buff->scaling_percent_per_level = 1.5;
    EXPECT_EQ(texts(buff), (std::vector<std::string>{"Armure: -5", "Invisible : les monstres perdent ta trace",
                                                     "Montée en puissance: +1.5% par niveau du lanceur",
                                                     "Durée du bonus sur la cible: 10 secondes"}));
}

// A duration of 0 means no limit in time, not an instant end. With no estimator the vitality and
// DPS lines are left out altogether.
TEST(SpellEffectLines, SummonLinesWithAndWithoutAnEstimate) {
    auto s = spell(SpellType::SUMMON);
    s->summon_duration = 0;
    s->summon_count = 2;
    EXPECT_EQ(texts(s), (std::vector<std::string>{"Durée de l'invocation: illimitée (jusqu'à sa mort)",
                                                  "Invocations simultanées max: 1", "Invocations par lancer: 2"}));
    // The estimate's numbers are rounded, unlike the damage bounds that whole() cuts: vitality to
    // a unit (130.6 gives 131), DPS to one decimal (15.06 gives 15.1).
    auto estimator = [](const SpellRef&) {
        SpellEffectLines::SummonEstimates e;
        e.base = {100.4, 12.34, true};
        e.mine = {130.6, 15.06, true};
        return std::optional(e);
    };
    s->summon_duration = 20;
    const auto lines = texts(s, estimator);
    EXPECT_EQ(lines.front(), "Durée de l'invocation: 20 secondes");
    EXPECT_TRUE(has(lines, "Vitalité de l'invocation: 100 de base, 131 avec tes stats"));
    EXPECT_TRUE(has(lines, "DPS moyen estimé: 12.3 de base, 15.1 avec tes stats"));
}

// The wording goes depth first: the spell's own lines, then the on-hit spell under its heading,
// then the extra casts. A nested spell's lines directly follow its heading, so the order of the
// list is all that ties them together.
TEST(SpellEffectLines, NestedSpellsFollowTheirHeadingAndALoopIsWordedOnce) {
    auto burn = spell(SpellType::DAMAGE, "Spells/Test/brulure");
    burn->damage_min = burn->damage_max = 3;
    auto regen = spell(SpellType::HEAL, "Spells/Test/regain");
    regen->heal_mode = HealMode::OVER_TIME;
    regen->duration = 6;
    auto s = spell(SpellType::DAMAGE, "Spells/Test/coup");
    s->on_hit_spell = burn;
    s->also_cast = {regen};
    const auto lines = texts(s);
    const std::vector<std::string> expected = {"Dommages: 0 à 0",   "Sur chaque cible touchée : Spells/Test/brulure",
                                               "Dommages: 3 à 3",   "En plus : Spells/Test/regain",
                                               "Soin: 0 à 0",       "Intervalle de soin: 0.5 secondes",
                                               "Durée : 6 secondes"};
    EXPECT_EQ(lines, expected);

    // A spell whose extra cast is itself (data the loader would refuse, or a variant made
    // in memory) gets its heading, not a second wording of itself.
    auto loop = spell(SpellType::DAMAGE, "Spells/Test/boucle");
    loop->also_cast = {loop};
    EXPECT_EQ(texts(loop), (std::vector<std::string>{"Dommages: 0 à 0", "En plus : Spells/Test/boucle"}));
    loop->also_cast.clear();  // the record points at itself; let it go

    // A chain of distinct spells stops at the depth limit; a wide tree at the line limit.
    std::vector<std::shared_ptr<SpellData>> chain;
    for (int i = 0; i < 50; ++i) chain.push_back(spell(SpellType::DISPLACEMENT, "Spells/Test/c" + std::to_string(i)));
    // The links are made once all the records exist, and the loop stops one short because the last
    // has no successor. The chain has no cycle, so the shared pointers free it without the clear()
    // the loop above needed.
    for (int i = 0; i + 1 < 50; ++i) chain[static_cast<size_t>(i)]->also_cast = {chain[static_cast<size_t>(i) + 1]};
    EXPECT_EQ(texts(chain.front()).size(), static_cast<size_t>(SpellEffectLines::MAX_DEPTH));
    auto wide = spell(SpellType::DAMAGE, "Spells/Test/large");
    for (int i = 0; i < 400; ++i) wide->also_cast.push_back(burn);
    // Each extra cast brings at least a heading, so 400 of them overrun the limit and the list has
    // to stop at exactly MAX_LINES.
    EXPECT_EQ(texts(wide).size(), SpellEffectLines::MAX_LINES);
}

// The key in the text is the "A" that texts() hands to the constructor, not something read from
// the spell.
TEST(SpellEffectLines, UltimateLinesNameItsKey) {
    auto s = spell(SpellType::DISPLACEMENT);
    s->is_ultimate = true;
    EXPECT_EQ(texts(s).front(), "Ultime : se place tout seul dans sa case à côté des sorts (touche A).");
    EXPECT_EQ(texts(s).size(), 2u);
}

// A summon of fixed statistics that casts one spell; counts its builds.
class CountedSummon : public DetachedSummon {
public:
    // The table belongs to the summon, so the returned pointer is good only as long as the summon
    // lives.
    UnitStatsView* stats() override { return &table; }
    bool has_caster() const override { return true; }
    std::vector<SpellRef> caster_spells() const override { return {hit}; }
    UnitStatsTable table{{"max_vitality", 200.0}, {"max_mana", 100.0}};
    SpellRef hit;
};

// Two counters are followed: runs() counts estimates, two for a new spell (base and mine), and
// builds counts the summons the factory made for them. They move together, as each estimate gets a
// fresh summon.
TEST(SummonEstimateCache, RerunsOnlyWhenItsInputsChange) {
    int builds = 0;
    auto hit = std::make_shared<SpellData>();
    hit->damage_min = hit->damage_max = 10;
    // The lambda holds builds and hit by reference; both are declared before the cache and so
    // outlive it.
    SummonEstimateCache cache([&](const std::string&) -> std::unique_ptr<DetachedSummon> {
        ++builds;
        auto s = std::make_unique<CountedSummon>();
        s->hit = hit;
        return s;
    });
    auto summon = spell(SpellType::SUMMON);
    summon->summon_scene = "Scenes/monstre/loup";
    UnitStatsTable leader{{"max_vitality", 1000.0}, {"damage_bonus", 5.0}};
    auto first = cache.get(summon, &leader);
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->base.vitality, 200.0);
    // The summon's own 200 plus 30 % of the leader's 1000 gives 500. With the leader at 2000
    // further down, the same share gives 200 + 600 = 800.
    EXPECT_DOUBLE_EQ(first->mine.vitality, 500.0);
    EXPECT_EQ(cache.runs(), 2);
    // Unchanged inputs, or a change the stat share never reads: no new run.
    leader.set_stat("armor", 50.0);
    for (int i = 0; i < 5; ++i) cache.get(summon, &leader);
    EXPECT_EQ(cache.runs(), 2);
    // A shared statistic changes: only "mine" reruns.
    leader.set_stat("max_vitality", 2000.0);
    EXPECT_DOUBLE_EQ(cache.get(summon, &leader)->mine.vitality, 800.0);
    EXPECT_EQ(cache.runs(), 3);
    // Three builds for three runs: the unchanged base came from the cache and built nothing.
    EXPECT_EQ(builds, 3);
    // Another record (a passive variant) is estimated anew; no summon scene, nothing.
    auto variant = std::make_shared<SpellData>(*summon);
    // The copy has the same contents but is another object, and both its estimates run again (3 +
    // 2 = 5). The cache therefore tells spells apart by record, not by value or path.
    cache.get(variant, &leader);
    EXPECT_EQ(cache.runs(), 5);
    // A spell without a summon scene gives an empty result before any estimate is run, so the
    // counter stays at 5.
    EXPECT_FALSE(cache.get(spell(SpellType::SUMMON), &leader));
    EXPECT_EQ(cache.runs(), 5);
}

}  // namespace
