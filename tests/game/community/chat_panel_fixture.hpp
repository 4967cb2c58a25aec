/*
 * Drives a chat panel the way a player would, without a window or a server. Mouse events enter
 * through the dispatcher, which offers them to the interface router in the peer's tree, and
 * frame() moves the clock, the tree and the input state on together. The tree owns the router,
 * avatar and panel, so the raw pointers to them are valid only while the peer lives. The chat
 * history is static and is therefore cleared on both sides of each test.
 */
#pragma once
// A client process (built by the game assembly, offline) with a chat panel bound to its own
// avatar, the interface's event router and input passes wired as the client loop wires
// them, and helpers to click in it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/input/action_map.hpp"
#include "engine/input/input_dispatcher.hpp"
#include "engine/input/input_state.hpp"
#include "engine/net/loopback_network.hpp"
#include "engine/ui/ui_event_router.hpp"
#include "engine/ui/ui_rich_text_view.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "game/community/chat_panel.hpp"
#include "game/player/player_character.hpp"
#include "support/loopback_game.hpp"

namespace velmora::testing {

class ChatPanelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        game::ChatPanel::reset_history();
        // The view size is static as well and is set before any control exists, so that the panel
        // is laid out against 1280 by 720 from its first frame.
        engine::UiControl::set_view_size(engine::Vec2(1280, 720));
        peer = std::make_unique<GamePeer>(clock, factory, std::vector<std::string>{"--test-client"});
        engine::Node* root = peer->tree.root();
        router = root->add_child(std::make_unique<engine::UiEventRouter>());
        dispatcher = std::make_unique<engine::InputDispatcher>(root, &state);
        dispatcher->set_ui_pass(router);
        auto own = std::make_unique<game::PlayerCharacter>("Player_1");
        own->character_name = "Moi";
        avatar = root->add_child(std::move(own));
        panel = root->add_child(std::make_unique<game::ChatPanel>());
        panel->setup(avatar);
        frame();
    }
    void TearDown() override {
        // The dispatcher goes first because it holds pointers to the root and the router, and both
        // die with the peer.
        dispatcher.reset();
        peer.reset();
        game::ChatPanel::reset_history();
    }
    // The input state begins its new frame only after the tree has processed the current one, so
    // events dispatched between two calls are still there when the tree runs.
    void frame(int64_t ms = 25) {
        clock.advance_msec(ms);
        peer->tree.process_frame(static_cast<double>(ms) / 1000.0);
        state.begin_frame();
    }
    void click(engine::Vec2 p) {
        // The pointer is moved to the spot before the press, as a real mouse would be, and the
        // release reports an empty button mask.
        dispatcher->dispatch(engine::PlayerInput::mouse_motion(p, engine::Vec2()));
        dispatcher->dispatch(engine::PlayerInput::mouse_button(engine::MouseButton::Left, true, p,
                                                               engine::mouse_button_bit(engine::MouseButton::Left)));
        dispatcher->dispatch(engine::PlayerInput::mouse_button(engine::MouseButton::Left, false, p, 0));
    }
    // Clicks the first laid out run of the log holding `text`; false when none shows it.
    bool click_log_text(const std::string& text) {
        // Lays out lines added since the last frame; without it the runs searched below could be
        // out of date.
        frame();
        for (const auto& run : panel->log().runs()) {
            if (run.text.find(text) == std::string::npos) continue;
            // Run rectangles are relative to the log's unscrolled content. With a scroll of 40, a
            // run centred at y 100 is clicked 60 below the top of the log.
            click(panel->log().global_position() + run.rect.center() - engine::Vec2(0, panel->log().scroll()));
            return true;
        }
        return false;
    }
    std::string log_text() const { return panel->log().plain_text(); }
    // Sets the text and sends it directly, so neither keyboard events nor the focus of the field
    // play a part.
    void type_and_send(const std::string& text) {
        panel->input().set_text(text);
        panel->send();
    }

    engine::ManualClock clock;
    engine::LoopbackNetwork network;
    LoopbackFactory factory{network};
    // Must stay above the input state, which is constructed from it.
    engine::ActionMap map;
    engine::InputState state{map};
    std::unique_ptr<GamePeer> peer;
    engine::UiEventRouter* router = nullptr;
    std::unique_ptr<engine::InputDispatcher> dispatcher;
    game::PlayerCharacter* avatar = nullptr;
    game::ChatPanel* panel = nullptr;
};

}  // namespace velmora::testing
