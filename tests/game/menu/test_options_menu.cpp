// The in-game options over a loopback server: back returns to the character list with the
// login kept and the character released; a dead avatar can neither go back nor quit; the
// start screen opens no options.
#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include "engine/ui/ui_button.hpp"
#include "game/combat/character_stats.hpp"
#include "game/menu/options_menu.hpp"
#include "game/menu/settings_menu.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/keybind_manager.hpp"
#include "start_screen_world.hpp"

namespace velmora::testing {
namespace {

using game::CharacterMenu;
using game::OptionsMenu;

class Options : public StartScreenWorld {
protected:
    GamePeer* playing(const std::string& name) {
        start_mailing_server();
        GamePeer* c = open_screen();
        sign_up(c, name, name + "@example.org");
        type(c, "NameInput", "Perso");
        press(c, "CreateButton");
        EXPECT_TRUE(step_until([&] { return avatar(c) && !game::ZoneLoader::running_screen(); }, 1500));
        return c;
    }
    static game::PlayerCharacter* avatar(GamePeer* c) {
        return dynamic_cast<game::PlayerCharacter*>(c->manager->local_player.get());
    }
    static OptionsMenu* options(GamePeer* c) { return OptionsMenu::of(c->tree); }
    static bool escape(GamePeer* c) {
        return options(c)->on_input_before_ui(engine::PlayerInput::key(SDLK_ESCAPE, true));
    }
};

TEST_F(Options, BackReturnsToTheListWithTheLoginKeptAndTheCharacterReleased) {
    GamePeer* c = playing("gaston");
    const int peer = peer_of(c);
    const std::string id = nm().peer_character_id(peer);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(escape(c));
    ASSERT_TRUE(options(c)->is_open());
    options(c)->back_button()->press();
    ASSERT_NE(menu(c), nullptr);
    EXPECT_FALSE(options(c)->is_open());
    EXPECT_EQ(menu(c)->status_source(), "Connecté — choisis un personnage.");
    EXPECT_EQ(menu(c)->road().connection_attempt(), 0u);
    ASSERT_TRUE(step_until([&] { return nm().peer_character_id(peer).empty(); }));
    EXPECT_FALSE(nm().character_locked(id));
    EXPECT_TRUE(c->manager->logged_in);
    // The list comes back without a new login.
    ASSERT_TRUE(step_until([&] { return menu(c)->characters().hosted_characters().size() == 1; }));
    // Escape on the start screen opens nothing.
    EXPECT_FALSE(escape(c));
    options(c)->open();
    EXPECT_FALSE(options(c)->is_open());
}

TEST_F(Options, ADeadAvatarCanNeitherGoBackNorQuit) {
    GamePeer* c = playing("hector");
    avatar(c)->stats()->is_dead = true;
    options(c)->open();
    ASSERT_TRUE(options(c)->is_open());
    EXPECT_TRUE(options(c)->back_button()->is_disabled());
    EXPECT_TRUE(options(c)->quit_button()->is_disabled());
    options(c)->go_back();
    EXPECT_EQ(menu(c), nullptr);
    EXPECT_FALSE(c->tree.quit_requested());
    options(c)->close();

    avatar(c)->stats()->is_dead = false;
    options(c)->open();
    EXPECT_FALSE(options(c)->back_button()->is_disabled());
}

TEST_F(Options, TheSettingsButtonOpensTheSettingsWhereAKeyIsCaptured) {
    GamePeer* c = playing("irene");
    auto* settings = game::SettingsMenu::of(c->tree);
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->is_open());
    ASSERT_TRUE(escape(c));
    options(c)->settings_button()->press();
    EXPECT_FALSE(options(c)->is_open());
    ASSERT_TRUE(settings->is_open());
    int changes = 0;
    settings->keybinds_changed.connect(settings, [&] { ++changes; });
    settings->show_tab(game::SettingsMenu::KEYS_TAB);
    settings->key_button("cast_spell_2")->press();
    // The capture hears the key before the options window does.
    EXPECT_TRUE(settings->on_input_before_ui(engine::PlayerInput::key(SDLK_k, true)));
    EXPECT_EQ(game::KeybindManager::current()->get_key_for("cast_spell_2"), SDLK_k);
    EXPECT_EQ(changes, 1);
    settings->close();
    // Escape in the zone still opens the options.
    ASSERT_TRUE(escape(c));
    EXPECT_TRUE(options(c)->is_open());
}

}  // namespace
}  // namespace velmora::testing
