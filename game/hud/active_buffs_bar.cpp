/*
 * Keeps one child slot per running spell by comparing the unit's buff list, on each pass, with a
 * map keyed by spell address. A pass first removes the slots whose spell no longer runs, then
 * walks the buffs in list order, making missing slots and writing time and tooltip. Two buffs of
 * the same spell share one slot, which ends up showing the later one in the list.
 */
#include "game/hud/active_buffs_bar.hpp"

#include <memory>
#include <set>

#include "game/combat/character_stats.hpp"
#include "game/hud/buff_slot.hpp"

namespace velmora::game {

ActiveBuffsBar::ActiveBuffsBar(std::string name) : engine::UiBox(Orientation::Horizontal, std::move(name)) {
    set_spacing(4);
    set_pointer_mode(PointerMode::PassUp);
}

CharacterStats* ActiveBuffsBar::stats() const { return _stats.get(); }

void ActiveBuffsBar::setup(CharacterStats* unit_stats) {
    _stats = unit_stats;
    // Without a unit the per-frame pass is switched off, and since refresh returns early, slots
    // already in the row stay as they are.
    set_update_enabled(unit_stats != nullptr);
    refresh();
}

std::vector<BuffSlot*> ActiveBuffsBar::slots() const {
    std::vector<BuffSlot*> row;
    for (int i = 0; i < child_count(); ++i)
        if (auto* slot = dynamic_cast<BuffSlot*>(child(i)); slot && !slot->is_queued_for_deletion())
            row.push_back(slot);
    return row;
}

void ActiveBuffsBar::update(double) { refresh(); }

void ActiveBuffsBar::refresh() {
    CharacterStats* unit = _stats.get();
    if (!unit) return;
    std::vector<ActiveBuff>& buffs = unit->get_active_buffs();
    std::set<const SpellData*> running;
    for (const ActiveBuff& buff : buffs)
        if (buff.spell) running.insert(buff.spell.get());
    for (auto it = _slots.begin(); it != _slots.end();) {
        if (running.count(it->first)) {
            ++it;
            continue;
        }
        // Deletion is deferred, so the slot can still be among the children for a while; slots()
        // skips it by its queued state.
        if (BuffSlot* slot = it->second.slot.get()) slot->delete_later();
        it = _slots.erase(it);
    }
    for (const ActiveBuff& buff : buffs) {
        if (!buff.spell) continue;
        auto found = _slots.find(buff.spell.get());
        BuffSlot* slot = found != _slots.end() ? found->second.slot.get() : nullptr;
        if (!slot) {
            auto made = std::make_unique<BuffSlot>();
            if (slot_size.x != 0.0 || slot_size.y != 0.0) made->set_requested_minimum(slot_size);
            slot = add_child(std::move(made));
            slot->setup(buff.spell, buff.malus);
            // Also reached when the spell is known but its slot node was freed elsewhere; the
            // stale entry is then overwritten.
            _slots[buff.spell.get()] = Entry{buff.spell, engine::NodeRef<BuffSlot>(slot)};
        }
        slot->update_remaining(buff.remaining);
        slot->refresh_tooltip(buff);
    }
}

}  // namespace velmora::game
