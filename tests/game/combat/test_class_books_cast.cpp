// Offline, every class book's spells cast for real at dummies: one spell of each type and
// delivery mode per book, and what it leaves on the caster, an ally and the foes.
#include <map>
#include <set>

#include "caster_fixture.hpp"
#include "game/combat/aura.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/data/class_table.hpp"

namespace velmora::test {
namespace {

using game::DeliveryMode;
using game::SpellType;

// Casts spells from each class book on a live fixture tree and checks what is left after four
// simulated seconds. The spell's type is mapped to an outcome, and a switch turns that outcome
// into assertions on the vitality, buffs, slow or position of a caster, an ally and three dummies.
// The bodies are built anew for each cast and removed before the next, so one spell's traces don't
// count for another.
enum class Outcome { FOE_HURT_OR_HINDERED, FRIEND_HEALED, FRIEND_BUFFED, FOE_DEBUFFED, CASTER_MOVED, NOTHING };

// What a spell of each type must leave behind, whatever its delivery.
Outcome expected_for(SpellType type) {
    static const std::map<SpellType, Outcome> table = {
        {SpellType::DAMAGE, Outcome::FOE_HURT_OR_HINDERED},
        {SpellType::HEAL, Outcome::FRIEND_HEALED},
        {SpellType::BUFF, Outcome::FRIEND_BUFFED},
        {SpellType::DEBUFF, Outcome::FOE_DEBUFFED},
        {SpellType::DISPLACEMENT, Outcome::CASTER_MOVED},
        {SpellType::CHARGE, Outcome::CASTER_MOVED},
        {SpellType::SUMMON, Outcome::NOTHING},
    };
    // at() throws for a type without a row, so a new SpellType needs an entry in the table before
    // a book may use it.
    return table.at(type);
}

class ClassBookCastTest : public CasterTest {};

TEST_F(ClassBookCastTest, OneSpellOfEachKindPerBookDoesWhatItsTypeSays) {
    int cast = 0;
    for (std::string_view class_id : game::ClassTable::CLASS_IDS) {
        const engine::Variant& entry = game::ClassTable::classes()[std::string(class_id)];
        auto book = game::ClassSpellbook::load(entry["spellbook"].get<std::string>());
        ASSERT_TRUE(book) << class_id;
        std::set<std::pair<SpellType, DeliveryMode>> seen;
        for (const game::SpellRef& s : book->spells) {
            // The null test must come first, since building the pair dereferences s. A pair
            // already cast from this book is skipped; seen starts empty for each book, so another
            // book casts the same pair again.
            if (!s || !seen.insert({s->spell_type, s->delivery_mode}).second) continue;
            SCOPED_TRACE(s->resource_path);
            const double reach = s->range_for(nullptr);
            // A reach of 200 aims at (80, 0) and one of 50 at (50, 0); a reach of zero puts the
            // aim point, and the first dummy, at the origin.
            const engine::Vec2 point{reach > 0.0 ? std::min(reach, 80.0) : 0.0, 0.0};
            FixtureBody* me = caster_at();
            me->stats->vitality = 500.0;
            FixtureBody* ally = unit("Ami", false, {10.0, 0.0});
            ally->stats->vitality = 500.0;
            std::vector<FixtureBody*> foes = {dummy(point, 1.0e6), dummy({30.0, 0.0}, 1.0e6),
                                              dummy({15.0, 5.0}, 1.0e6)};
            me->caster->spells = {s};
            me->caster->try_cast(0, point);
            ++cast;
            run(4.0, 0.05);

            const auto buffed = [](FixtureBody* b) { return !b->stats->get_active_buffs().empty(); };
            const auto hindered = [&](FixtureBody* foe) {
                // An active buff entry on a foe is enough, so an effect that neither hurts nor
                // slows still counts.
                return foe->stats->vitality < 1.0e6 || foe->stats->applied_slow() > 0.0 || buffed(foe);
            };
            bool foe_touched = false;
            for (FixtureBody* foe : foes) foe_touched = foe_touched || hindered(foe);
            switch (expected_for(s->spell_type)) {
                case Outcome::FOE_HURT_OR_HINDERED:
                case Outcome::FOE_DEBUFFED: EXPECT_TRUE(foe_touched); break;
                case Outcome::FRIEND_HEALED:
                    EXPECT_TRUE(me->stats->vitality > 500.0 || ally->stats->vitality > 500.0 || buffed(me) ||
                                buffed(ally));
                    break;
                case Outcome::FRIEND_BUFFED:
                    EXPECT_TRUE(buffed(me) || buffed(ally));
                    for (FixtureBody* foe : foes) EXPECT_FALSE(buffed(foe));
                    break;
                case Outcome::CASTER_MOVED: EXPECT_GT(me->global_position().length(), 1.0); break;
                case Outcome::NOTHING: break;
            }
            for (engine::Node* n : std::vector<engine::Node*>{me, ally, foes[0], foes[1], foes[2]}) n->delete_later();
            for (int i = 0; i < tree.root()->child_count(); ++i)
                if (tree.root()->child(i)->name() != game::CastWorld::NODE_NAME) tree.root()->child(i)->delete_later();
            // Deletion is deferred, so the tree has to run once more before the next spell's
            // bodies are spawned.
            run(0.05);
        }
    }
    EXPECT_GT(cast, 40);
}

}  // namespace
}  // namespace velmora::test
