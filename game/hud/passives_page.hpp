#pragma once
// PassivesPage: the spell book's "Passifs" page: the four passive slot cards (open by
// level, locked ones naming their level) and the passives the subject's class may choose,
// in three groups (simple, trade-offs, the class's own). A press on an unlocked card picks
// the slot that "Choisir" fills; every choice is a request of the subject
// (`request_set_passive`), and the page shows it only once the subject's passives change
// (the spell book forwards `passives_changed`, or the hero's `mirror_changed`). The subject
// is the leader's avatar, held by reference, or one of its heroes, read from its mirror at
// each use (HeroSubject). Owned by SpellBookMenu; rebuilt only while shown. Client main
// thread.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/ui/ui_box.hpp"
#include "game/hud/hero_subject.hpp"

namespace velmora::engine {
class UiButton;
class UiLabel;
}  // namespace velmora::engine

namespace velmora::game {

class PlayerCharacter;
class PlayerSpellCaster;

class PassivesPage : public engine::UiBox {
public:
    static constexpr double CARD_MIN_HEIGHT = 74;
    static constexpr engine::Color CARD_OPEN{0.29, 0.22, 0.13};
    static constexpr engine::Color CARD_LOCKED{0.45, 0.4, 0.32};
    static constexpr engine::Color EQUIPPED_ROW{0.93, 0.84, 0.6};
    static constexpr std::string_view STATUS_READY =
        "Choisis un emplacement, puis un passif. Même règle que les sorts : à changer au repos.";
    static constexpr std::string_view STATUS_TIRED =
        "Repose-toi pour changer de passifs : vitalité et mana au maximum, aucun sort en recharge.";
    static constexpr std::string_view STATUS_NO_SLOT = "Ton premier emplacement de passif se débloque au niveau %d.";
    static constexpr std::string_view HERO_STATUS_NO_SLOT =
        "Le premier emplacement de passif du héros se débloque au niveau %d.";
    static constexpr std::string_view HERO_STATUS =
        "Choisis un emplacement, puis un passif pour le héros. À changer au repos.";

    PassivesPage();

    // A new opening or subject: the default slot is chosen again.
    void setup(PlayerCharacter* subject);
    // The same for the leader's hero of that slot.
    void setup_hero(int hero_slot);
    int hero_slot() const { return _hero_slot; }
    void rebuild();
    void refresh_status(PlayerSpellCaster* caster);
    void select_slot(int slot);
    // The slot "Choisir" fills: the first open empty one, else 0.
    int default_passive_slot() const;

    int passive_slot() const { return _passive_slot; }
    engine::UiBox* slot_row() const { return _slots; }
    engine::UiBox* list() const { return _list; }
    engine::UiLabel* status() const { return _status; }
    // The button of a passive's row ("Choisir" or "Emplacement %d"), null when not listed.
    engine::UiButton* row_button(const std::string& passive_id) const;
    engine::UiButton* slot_card(int slot) const;

private:
    // What the page reads of its subject, afresh at each use; none without a subject.
    struct Holder {
        std::string class_id;
        int level = 1;
        std::vector<std::string> passives;
    };
    std::optional<Holder> holder() const;
    void request(int slot, const std::string& passive_id);
    int subject_level() const;
    void add_card(int slot, bool unlocked, const Holder& h);
    void add_row(const std::string& id, bool any_slot, const Holder& h);

    engine::NodeRef<PlayerCharacter> _subject;
    int _hero_slot = -1;
    mutable HeroSubject _hero;
    int _passive_slot = 0;
    engine::UiLabel* _status = nullptr;
    engine::UiBox* _slots = nullptr;
    engine::UiBox* _list = nullptr;
};

}  // namespace velmora::game
