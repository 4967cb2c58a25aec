#pragma once
// A process built by the game assembly with the interface's event router and input passes
// wired as the client loop wires them, the key bindings installed, a brask avatar of the
// test's level at full vitality and mana, a stand-in for an action bar slot at the bottom
// left of the screen (a drop of a spell asks the avatar to equip it in slot 0, as the bar
// does) and the spell book above it. Online, the avatar is the client's own and the server
// holds its twin.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio_server.hpp"
#include "engine/input/action_map.hpp"
#include "engine/input/input_dispatcher.hpp"
#include "engine/input/input_state.hpp"
#include "engine/ui/ui_event_router.hpp"
#include "game/data/class_spellbook.hpp"
#include "game/data/class_table.hpp"
#include "game/hud/spell_book_menu.hpp"
#include "game/hud/spell_list_entry.hpp"
#include "game/player/player_world.hpp"
#include "game/shell/keybind_manager.hpp"

namespace velmora::test {

class SpellBookWorld : public ::testing::Test, public PlayerWorld {
protected:
    static constexpr engine::Vec2 SLOT_AT{30, 690};

    // Builds the interface on `peer`, around `own` (the avatar the book shows).
    void build_interface(velmora::testing::GamePeer& peer, game::PlayerCharacter* own) {
        engine::UiControl::set_view_size(engine::Vec2(1280, 720));
        ui = &peer;
        avatar = own;
        engine::Node* root = peer.tree.root();
        game::KeybindManager::install(peer.tree, peer.game.actions(), engine::AudioServer::shared());
        router = root->add_child(std::make_unique<engine::UiEventRouter>());
        dispatcher = std::make_unique<engine::InputDispatcher>(root, &state);
        dispatcher->set_ui_pass(router);
        auto made = std::make_unique<engine::UiControl>("SlotStandIn");
        made->set_position(SLOT_AT - engine::Vec2(30, 30));
        made->set_size(engine::Vec2(60, 60));
        made->set_drop_target(
            [](engine::Vec2, const engine::Variant& data) {
                return game::SpellListEntry::dragged_spell(data).has_value();
            },
            [this](engine::Vec2, const engine::Variant& data) {
                dropped = data;
                if (auto path = game::SpellListEntry::dragged_spell(data); path && avatar)
                    avatar->request_equip_spell(0, *path);
            });
        slot = root->add_child(std::move(made));
        book = root->add_child(std::make_unique<game::SpellBookMenu>());
        frame();
    }
    void make_brask(game::PlayerCharacter* a, int64_t level) {
        a->class_info = game::ClassTable::classes()["brask"];
        a->class_id = "brask";
        a->spell_slots.assign(game::PlayerCharacter::ORDINARY_SPELL_SLOTS, nullptr);
        a->stats()->level = level;
        rest(a);
    }
    static void rest(game::PlayerCharacter* a) {
        a->stats()->vitality = a->stats()->effective_max_vitality();
        a->stats()->mana = a->stats()->effective_max_mana();
    }
    void TearDown() override { dispatcher.reset(); }

    void frame(int64_t ms = 25) {
        if (server)
            step();
        else {
            clock.advance_msec(ms);
            ui->tree.process_frame(static_cast<double>(ms) / 1000.0);
        }
        state.begin_frame();
    }
    void move_to(engine::Vec2 p) { dispatcher->dispatch(engine::PlayerInput::mouse_motion(p, engine::Vec2())); }
    void press(engine::Vec2 p) {
        move_to(p);
        dispatcher->dispatch(engine::PlayerInput::mouse_button(engine::MouseButton::Left, true, p,
                                                               engine::mouse_button_bit(engine::MouseButton::Left)));
    }
    void release(engine::Vec2 p) {
        dispatcher->dispatch(engine::PlayerInput::mouse_button(engine::MouseButton::Left, false, p, 0));
    }
    // Presses a row and moves the pointer to the slot over a frame, as a hand does.
    void drag_row_to_slot(game::SpellListEntry* row) {
        const engine::Vec2 from = row->global_rect().center();
        press(from);
        move_to(from + engine::Vec2(12, 0));
        frame();
        move_to(SLOT_AT);
    }
    game::SpellListEntry* row_of(const game::SpellRef& spell) const {
        for (game::SpellListEntry* row : book->rows())
            if (row->spell() == spell) return row;
        return nullptr;
    }
    // The first spell of the book whose level is within (or beyond) `level`.
    game::SpellRef spell_where(bool reachable, int64_t level) const {
        for (const auto& s : avatar->class_spellbook()->spells)
            if (s && !s->is_ultimate && (s->level_required <= level) == reachable) return s;
        return nullptr;
    }

    velmora::testing::GamePeer* ui = nullptr;
    engine::ActionMap map;
    engine::InputState state{map};
    engine::UiEventRouter* router = nullptr;
    std::unique_ptr<engine::InputDispatcher> dispatcher;
    engine::UiControl* slot = nullptr;
    game::SpellBookMenu* book = nullptr;
    game::PlayerCharacter* avatar = nullptr;
    engine::Variant dropped;
};

}  // namespace velmora::test
