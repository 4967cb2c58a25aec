// The HUD's binding to the local avatar and what follows it: orbs, level and experience,
// slots, the buff bar, the chat panel, the menu buttons and the respawn countdown.
#include "game/hud/hud.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/timer.hpp"
#include "engine/net/multiplayer_session.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_progress_bar.hpp"
#include "game/combat/character_stats.hpp"
#include "game/combat/player_spell_caster.hpp"
#include "game/community/chat_panel.hpp"
#include "game/data/paragon_system.hpp"
#include "game/hud/active_buffs_bar.hpp"
#include "game/hud/boss_bar.hpp"
#include "game/hud/circle_menu_button.hpp"
#include "game/hud/minimap.hpp"
#include "game/hud/potion_slot.hpp"
#include "game/hud/resource_orb.hpp"
#include "game/hud/spell_slot.hpp"
#include "game/hud/ultimate_slot.hpp"
#include "game/hud/virtual_joysticks.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"

namespace velmora::game {

// True for the avatar this HUD should follow: a PlayerCharacter in the "player" group, not about
// to be deleted and, when the network is active, under this peer's authority.
bool HUD::_is_ours(engine::Node* node) const {
    auto* avatar = dynamic_cast<PlayerCharacter*>(node);
    if (!avatar || !avatar->is_in_group("player") || avatar->is_queued_for_deletion()) return false;
    // Offline the zone's own avatar is the one played, whatever its authority.
    if (!_network || !_network->is_active()) return true;
    const engine::MultiplayerSession* session = engine::MultiplayerSession::of(this);
    // Online, other players' avatars are in the same group, so authority is what tells them apart.
    // With no session nothing counts as ours.
    return session && session->is_authority(avatar);
}

// Looks first among the avatars already in the tree, since node_added will not fire again for
// them, and listens for a new one only if none is ours.
void HUD::_find_local_player() {
    if (!tree()) return;
    for (engine::Node* node : tree()->nodes_in_group("player"))
        if (_is_ours(node)) {
            // The cast is unchecked because _is_ours has just proved the type with a dynamic_cast.
            bind_when_ready(static_cast<PlayerCharacter*>(node));
            return;
        }
    listen_for_avatar();
}

// Watches every node that enters the tree until one is our avatar. The _listening flag keeps a
// second call from connecting a second watcher.
void HUD::listen_for_avatar() {
    if (_listening || !tree()) return;
    _listening = true;
    _avatar_watch = tree()->node_added.connect(this, [this](engine::Node* node) {
        // The cheap flags are tested before _is_ours, as this runs for each node added anywhere.
        // The avatar must already be in the "player" group at that moment, or this event passes it
        // over.
        if (!_listening || _bound_once || _bind_queued || !_is_ours(node)) return;
        // The first own avatar ends the listening; later ones are never bound.
        _listening = false;
        _avatar_watch.disconnect();
        _bind_queued = true;
        // The deferred call holds references rather than raw pointers, since the HUD or the avatar
        // may be freed before it runs; get() then gives null.
        engine::NodeRef<PlayerCharacter> avatar(static_cast<PlayerCharacter*>(node));
        engine::NodeRef<HUD> self(this);
        // Bound once the avatar has finished its own start, at the end of this frame.
        tree()->call_deferred([self, avatar] {
            if (HUD* hud = self.get()) hud->_bind_player(avatar.get());
        });
    });
}

// An avatar that has its stats has started and is bound at once. Otherwise the binding waits for
// the deferred call, and _bind_queued keeps the watcher from queuing another meanwhile.
void HUD::bind_when_ready(PlayerCharacter* avatar) {
    if (avatar->stats()) {
        _bind_player(avatar);
        return;
    }
    _bind_queued = true;
    engine::NodeRef<PlayerCharacter> kept(avatar);
    engine::NodeRef<HUD> self(this);
    tree()->call_deferred([self, kept] {
        if (HUD* hud = self.get()) hud->_bind_player(kept.get());
    });
}

// Ties the HUD to one avatar for good: connects its signals, shows its present values, then builds
// the slots and sets up the panels.
void HUD::_bind_player(PlayerCharacter* avatar) {
    _bind_queued = false;
    // Binding twice would connect each signal twice and add a second set of slots, so _bound_once
    // is never cleared here. It is set only after the stats are found, so a refused call leaves
    // the HUD unbound.
    if (!avatar || _bound_once || avatar->is_queued_for_deletion()) return;
    CharacterStats* stats = avatar->stats();
    if (!stats) return;
    _bound_once = true;
    _player = avatar;
    _stats = stats;

    stats->vitality_changed.connect(this, [this](double current, double max) {
        if (health_orb) health_orb->set_value(current, max);
    });
    stats->mana_changed.connect(this, [this](double current, double max) {
        if (mana_orb) mana_orb->set_value(current, max);
    });
    stats->xp_changed.connect(this, [this](int64_t xp, int64_t needed) { set_xp(xp, needed); });
    stats->leveled_up.connect(this, [this](int64_t level) {
        if (level_label) level_label->set_text(level_text(level));
    });
    stats->died.connect(this, [this] { _on_player_died(); });
    // Paragon experience fills the same bar as ordinary experience, so it is drawn only at
    // MAX_LEVEL; below that it would overwrite the progress to the next level.
    avatar->progression().paragon_changed.connect(this, [this] {
        const CharacterStats* s = _stats.get();
        if (s && s->level >= MAX_LEVEL && xp_bar) xp_bar->set_value(_paragon_bar_percent());
    });
    // The server's word on the spell bar.
    avatar->spells_mirrored.connect(this, [this] { refresh_spell_icons(); });

    // The signals report later changes only, so the values the avatar already has are shown once
    // here.
    show_current_state(*stats);
    // What the overlay shows at binding, for the client's journal (and the scripted checks).
    engine::log_info(engine::format_text("[HUD] %s : vitalité %s, mana %s, %s", avatar->character_name.c_str(),
                                         health_orb ? health_orb->value_text().c_str() : "-",
                                         mana_orb ? mana_orb->value_text().c_str() : "-",
                                         level_label ? level_label->text().c_str() : "-"));
    build_slots(*avatar);
    if (active_buffs_bar) active_buffs_bar->setup(stats);
    if (chat_panel) chat_panel->setup(avatar);
    if (minimap) minimap->setup(avatar);
    if (boss_bar) boss_bar->setup(avatar);
    if (virtual_joysticks) virtual_joysticks->setup(avatar);
    // The trade window gets the avatar here when it exists.
    wire_binding_buttons();
}

// Reads the stats directly instead of waiting for signals, and so fills the same widgets as the
// handlers connected in _bind_player.
void HUD::show_current_state(CharacterStats& stats) {
    if (health_orb) health_orb->set_value(stats.vitality, stats.effective_max_vitality());
    if (mana_orb) mana_orb->set_value(stats.mana, stats.effective_max_mana());
    if (level_label) level_label->set_text(level_text(stats.level));
    // At MAX_LEVEL there is no next level, so 0 is passed as the need, which makes set_xp show
    // paragon progress.
    set_xp(stats.xp, stats.level >= MAX_LEVEL ? 0 : stats.xp_required_for_next_level());
}

// A need above 0 shows progress to the next level; 0 or less switches the bar to paragon progress.
// The need is remembered even when there is no bar.
void HUD::set_xp(int64_t xp, int64_t needed) {
    _last_needed = needed;
    if (!xp_bar) return;
    xp_bar->set_value(needed > 0 ? xp_percent(xp, needed) : _paragon_bar_percent());
}

// Progress through the current paragon level, from 0 to 100. With 250 points of 1000 needed it
// gives 25. With no avatar, or a level that needs nothing, the bar is full.
double HUD::_paragon_bar_percent() const {
    const PlayerCharacter* avatar = player();
    if (!avatar) return 100.0;
    const int64_t needed = ParagonSystem::xp_for_level(avatar->progression().paragon_level);
    if (needed <= 0) return 100.0;
    const double percent = 100.0 * static_cast<double>(avatar->progression().paragon_xp) / static_cast<double>(needed);
    // Points beyond the need are held at full: 1200 of 1000 would be 120 and becomes 100.
    return std::isfinite(percent) ? std::clamp(percent, 0.0, 100.0) : 100.0;
}

// Fills the containers made by build_layout. It adds without clearing, so it must run once per
// HUD, which _bound_once in _bind_player ensures.
void HUD::build_slots(PlayerCharacter& avatar) {
    if (spell_slots_container) {
        for (int i = 0; i < 5; ++i) {
            auto slot = std::make_unique<SpellSlot>();
            slot->set_name("SpellSlot" + std::to_string(i + 1));
            // Ownership has moved to the container, so setup goes through the returned pointer;
            // slot is empty from here on.
            SpellSlot* made = spell_slots_container->add_child(std::move(slot));
            made->setup(&avatar, i, spell_key_label(i));
        }
        // The ultimate sits in the row right after the spell slots.
        if (engine::Node* bar_row = spell_slots_container->get_parent()) {
            UltimateSlot* ultimate = bar_row->add_child(std::make_unique<UltimateSlot>());
            // add_child puts the ultimate last, after the menu column. The row starts with the
            // health orb at 0 and the spell slots at 1, so it moves to 2 and pushes the potions to
            // 3.
            bar_row->move_child(ultimate, spell_slots_container->index_in_parent() + 1);
            ultimate->setup(&avatar);
        }
    }
    if (potion_slots_container)
        for (int i = 0; i < 3; ++i) {
            auto slot = std::make_unique<PotionSlot>();
            slot->set_name("PotionSlot" + std::to_string(i + 1));
            PotionSlot* made = potion_slots_container->add_child(std::move(slot));
            made->setup(&avatar.inventory(), i, potion_key_label(i));
        }
}

// Rewrites the key names on the existing slots, for use after the key bindings change. Before
// build_slots has run there are no slots and nothing happens.
void HUD::refresh_key_labels() {
    if (spell_slots_container) {
        // Counts slots, not children, so a child of another type would not shift the labels after
        // it.
        int i = 0;
        for (int c = 0; c < spell_slots_container->child_count(); ++c)
            if (auto* slot = dynamic_cast<SpellSlot*>(spell_slots_container->child(c)))
                slot->set_key_text(spell_key_label(i++));
    }
    if (potion_slots_container) {
        int i = 0;
        for (int c = 0; c < potion_slots_container->child_count(); ++c)
            if (auto* slot = dynamic_cast<PotionSlot*>(potion_slots_container->child(c)))
                slot->set_key_text(potion_key_label(i++));
    }
}

// Has each spell slot read its icon again; called when the avatar's spells_mirrored signal fires.
void HUD::refresh_spell_icons() {
    if (!spell_slots_container) return;
    for (int c = 0; c < spell_slots_container->child_count(); ++c)
        if (auto* slot = dynamic_cast<SpellSlot*>(spell_slots_container->child(c))) slot->_update_icon();
}

// Called at the end of the binding, so these three buttons do nothing until there is an avatar,
// unlike the social button.
void HUD::wire_binding_buttons() {
    if (stats_button) stats_button->pressed.connect(this, [this] { toggle_window(STATS_MENU); });
    if (spellbook_button) spellbook_button->pressed.connect(this, [this] { toggle_window(SPELLBOOK_MENU); });
    if (inventory_button) inventory_button->pressed.connect(this, [this] { toggle_window(INVENTORY_MENU); });
}

// Starts the countdown on screen. It only drives the label; nothing here brings the avatar back.
void HUD::_on_player_died() {
    const PlayerCharacter* avatar = _player.get();
    if (!avatar || !respawn_label) return;
    // Rounded up to whole seconds, so the label does not run out before the delay does: a delay of
    // 4.5 would start at 5.
    _respawn_left = static_cast<int>(std::ceil(AvatarLife::RESPAWN_DELAY));
    show_respawn_left();
    respawn_label->set_visible(true);
    // The timer is made at the first death and reused afterwards, so its timeout is connected only
    // once.
    if (!_respawn_timer) {
        auto timer = std::make_unique<engine::Timer>("RespawnCountdown");
        timer->set_wait_time(1.0);
        _respawn_timer = add_child(std::move(timer));
        _respawn_timer->timeout.connect(this, [this] { tick_respawn(); });
    }
    _respawn_timer->start();
}

// Runs once a second. Starting from 5, the label shows 5, 4, 3, 2, 1, and the fifth tick reaches 0
// and hides it. An avatar that no longer exists ends the countdown early.
void HUD::tick_respawn() {
    if (--_respawn_left <= 0 || !_player.valid()) {
        _respawn_left = 0;
        if (_respawn_timer) _respawn_timer->stop();
        if (respawn_label) respawn_label->set_visible(false);
        return;
    }
    show_respawn_left();
}

void HUD::show_respawn_left() {
    if (!respawn_label) return;
    respawn_label->set_text(respawn_text(_respawn_left));
    // Each second of the countdown, for the client's journal (and the scripted checks).
    engine::log_info("[HUD] " + respawn_label->text());
}

}  // namespace velmora::game
