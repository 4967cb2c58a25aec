#pragma once
// A fixture for the start screen: the loopback world of the spawn tests (its zones, the
// generated class art) with a server that mails codes to a file, and clients that "draw"
// (their assembly builds the real start screen) driven through the screen's own controls.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/config_file.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "game/account/mail_sender.hpp"
#include "game/menu/character_menu.hpp"
#include "game/net/spawn_world.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::testing {

class StartScreenWorld : public SpawnWorld {
protected:
    void start_mailing_server() {
        server = world.add_peer({"--test-client", "--port=" + std::to_string(PORT), "--dev-mail"});
        ASSERT_EQ(nm().host_dedicated_server(), 0);
        world.step();
    }
    // A client whose assembly builds the start screen, pointed at `port`.
    GamePeer* open_screen(int port = PORT) {
        // The screen speaks French here, whatever the machine's language.
        engine::ConfigFile language;
        language.set_value("language", "code", "fr");
        EXPECT_TRUE(language.save(user.path / "language.cfg").ok);
        world.peers.push_back(std::make_unique<GamePeer>(
            world.clock, world.factory,
            std::vector<std::string>{"--test-client", "--server=ws://localhost:" + std::to_string(port)}, true));
        return world.peers.back().get();
    }
    static game::CharacterMenu* menu(GamePeer* c) {
        return dynamic_cast<game::CharacterMenu*>(game::ZoneLoader::current_scene(&c->tree));
    }
    template <class Done>
    bool step_until(Done done, int frames = 400) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            engine::ResourceCache::shared().wait_background();
            world.step();
        }
        return done();
    }
    bool status_is(GamePeer* c, const std::string& sentence) {
        return step_until([&] { return menu(c) && menu(c)->status_source() == sentence; });
    }
    static void type(GamePeer* c, const char* field, const std::string& text) {
        auto* f = menu(c)->control_as<engine::UiTextField>(field);
        ASSERT_NE(f, nullptr) << field;
        f->set_text(text);
    }
    static void press(GamePeer* c, const char* button) {
        auto* b = menu(c)->control_as<engine::UiButton>(button);
        ASSERT_NE(b, nullptr) << button;
        b->press();
    }
    std::string mailed_code(const std::string& email) const {
        std::ifstream in(user.path / game::MailSender::DEV_CODES_FILE);
        std::string code, line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string a, c;
            if (fields >> a >> c && a == email) code = c;
        }
        return code;
    }
    // Signs up through the form: the login row, "Créer un compte", the e-mail and the code.
    void sign_up(GamePeer* c, const std::string& name, const std::string& email) {
        ASSERT_TRUE(status_is(c, "Connecté — identifie-toi ci-dessous."));
        type(c, "UsernameInput", name);
        type(c, "PasswordInput", "mot-de-passe");
        press(c, "CreateAccountButton");
        type(c, "SignupEmailInput", email);
        press(c, "SignupSendButton");
        ASSERT_TRUE(step_until([&] { return !mailed_code(email).empty(); }));
        type(c, "SignupCodeInput", mailed_code(email));
        press(c, "SignupConfirmButton");
        ASSERT_TRUE(status_is(c, "Connecté — choisis un personnage."));
    }
};

}  // namespace velmora::testing
