#pragma once
// ActiveBuffsBar: the row of a unit's running buffs and debuffs, one BuffSlot per buff in
// order of first appearance (a buff that ends and comes back goes to the end). Every frame,
// while the unit statistics it was given are alive, it drops the slots of ended buffs, adds
// slots for new ones and writes every slot's time and tooltip; once they are freed it stops
// changing. The HUD binds one to its avatar; the boss bar makes one per boss (with
// `slot_size`). Main thread, clients and offline.
#include <map>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/ui/ui_box.hpp"
#include "game/data/spell_data.hpp"

namespace velmora::game {

class BuffSlot;
class CharacterStats;

class ActiveBuffsBar : public engine::UiBox {
public:
    explicit ActiveBuffsBar(std::string name = "ActiveBuffsBar");

    // When not (0, 0), every new slot gets it as its minimum size.
    engine::Vec2 slot_size;

    void setup(CharacterStats* unit_stats);
    CharacterStats* stats() const;
    // The slots in row order.
    std::vector<BuffSlot*> slots() const;
    // One pass of the frame's work (also what tests call).
    void refresh();

protected:
    void update(double delta) override;

private:
    struct Entry {
        // Held so that the key's address stays this spell's while the slot lives.
        SpellRef spell;
        engine::NodeRef<BuffSlot> slot;
    };
    engine::NodeRef<CharacterStats> _stats;
    std::map<const SpellData*, Entry> _slots;
};

}  // namespace velmora::game
