// The start screen over a loopback server, driven through its own controls: the road from
// the connection to the zone and back, the client-side checks that send nothing, the guest
// file, the version timer of a stale attempt, the lost connection, the creation form and
// its preview, the team picker and the one waiting deletion; and the address rules.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/net/loopback_transport.hpp"
#include "engine/platform/browser_bridge.hpp"
#include "engine/ui/ui_color_picker.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_option_button.hpp"
#include "game/account/hosted_characters.hpp"
#include "game/data/class_table.hpp"
#include "game/menu/character_menu_row.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/character_preview.hpp"
#include "game/player/player_character.hpp"
#include "game/zone/zone_loading_screen.hpp"
#include "start_screen_world.hpp"

namespace velmora::testing {
namespace {

using engine::Variant;
using game::AccountPanel;
using game::CharacterListPanel;
using game::CharacterMenu;
using game::CharacterMenuRow;
using game::ConnectionRoad;
using game::ZoneLoader;

// Tests that drive the start screen through its named controls. menu(c) is null while the client
// shows a zone, so rows, empty_line and create may be called only when the start screen is the
// current scene.
class StartScreen : public StartScreenWorld {
protected:
    // Asks for Row0, Row1 and so on and stops at the first missing name, so the rows must be
    // numbered without gaps. The pointers belong to the screen; fetch them again after the list
    // changes rather than keeping them across steps.
    std::vector<CharacterMenuRow*> rows(GamePeer* c) {
        std::vector<CharacterMenuRow*> out;
        for (int i = 0;; ++i) {
            auto* row = menu(c)->control_as<CharacterMenuRow>("Row" + std::to_string(i));
            if (!row) return out;
            out.push_back(row);
        }
    }
    // A missing label gives an empty string, which makes the caller's comparison fail with a
    // readable message instead of crashing.
    std::string empty_line(GamePeer* c) {
        auto* line = menu(c)->control_as<engine::UiLabel>("EmptyListLine");
        return line ? line->text() : std::string();
    }
    // The player existing with the right zone path is not enough: the loading screen must be gone
    // too. A null local player fails the cast and counts as not there yet, so this can be polled
    // from the first frame.
    bool in_zone(GamePeer* c, const std::string& path) {
        auto* mine = dynamic_cast<game::PlayerCharacter*>(c->manager->local_player.get());
        return mine && mine->current_zone == path && !ZoneLoader::running_screen();
    }
    // The e-mail is built from the name because sign_up finds its code by address; two accounts in
    // one test therefore need different names. An assertion that fails inside sign_up only leaves
    // that helper, so the client is still returned and the test goes on with the failure recorded.
    GamePeer* logged_in_screen(const std::string& name) {
        start_mailing_server();
        GamePeer* c = open_screen();
        sign_up(c, name, name + "@example.org");
        return c;
    }
    // Only fills in the name and presses the button. The result comes in later frames, so a test
    // that expects a character must step until in_zone or until the status line changes.
    void create(GamePeer* c, const std::string& name) {
        type(c, "NameInput", name);
        press(c, "CreateButton");
    }
};

TEST_F(StartScreen, TheRoadRunsFromTheConnectionIntoTheZoneAndBackWithoutANewLogin) {
    start_mailing_server();
    GamePeer* c = open_screen();
    ASSERT_NE(menu(c), nullptr);
    EXPECT_EQ(menu(c)->status_source(), "Connexion au serveur...");
    // The row must already exist here, only hidden: control() is dereferenced at once, and the
    // login form may not show before the connection is ready.
    EXPECT_FALSE(menu(c)->control("LoginRow")->is_visible());
    ASSERT_TRUE(status_is(c, "Connecté — identifie-toi ci-dessous."));
    EXPECT_TRUE(menu(c)->control("LoginRow")->is_visible());
    EXPECT_FALSE(menu(c)->control("RightPanel")->is_visible());

    sign_up(c, "aude", "aude@example.org");
    EXPECT_TRUE(menu(c)->control("RightPanel")->is_visible());
    EXPECT_FALSE(menu(c)->control("LoginRow")->is_visible());
    EXPECT_TRUE(step_until([&] { return empty_line(c) == "Aucun personnage pour l'instant. Crée-en un à droite !"; }))
        << empty_line(c);

    // The spaces around the name are deliberate: the row read back further down must show "Aude",
    // which proves that the name was trimmed on the way.
    create(c, "  Aude ");
    EXPECT_EQ(menu(c)->status_source(), "Création du personnage...");
    // A second press while the request is open sends nothing more.
    EXPECT_TRUE(menu(c)->control_as<engine::UiButton>("CreateButton")->is_disabled());
    // Entering a zone takes longer than a form answer, hence 1500 frames instead of the default
    // 400. At 40 frames to the second that is 37.5 simulated seconds, and the wait ends as soon as
    // the zone is ready.
    ASSERT_TRUE(step_until([&] { return in_zone(c, zone("olvaris")); }, 1500));

    // Leaving brings the start screen back within the call itself: menu(c) is read on the next
    // line without a step in between.
    c->manager->request_leave_character();
    ASSERT_NE(menu(c), nullptr);
    EXPECT_EQ(menu(c)->status_source(), "Connecté — choisis un personnage.");
    EXPECT_EQ(menu(c)->road().connection_attempt(), 0u);  // no new connection was opened
    // The screen comes back before its list does, so the row has to be waited for.
    ASSERT_TRUE(step_until([&] { return rows(c).size() == 1; }));
    EXPECT_EQ(rows(c)[0]->name_shown(), "Aude");
    EXPECT_EQ(rows(c)[0]->info_shown(), "Niveau 1 — Brask");
    EXPECT_TRUE(rows(c)[0]->preview().has_picture());
}

TEST_F(StartScreen, ClientChecksShowTheirSentenceAndSendNothing) {
    start_mailing_server();
    GamePeer* c = open_screen();
    ASSERT_TRUE(status_is(c, "Connecté — identifie-toi ci-dessous."));
    // Both fields are still blank here, and each of the two buttons has its own sentence for that.
    // The status is read without stepping, so the answer can only come from the client.
    press(c, "LoginButton");
    EXPECT_EQ(menu(c)->status_source(), "Entre ton nom d'utilisateur et ton mot de passe.");
    press(c, "CreateAccountButton");
    EXPECT_EQ(menu(c)->status_source(),
              "Choisis un nom d'utilisateur et un mot de passe, puis clique sur \"Créer un compte\".");

    type(c, "UsernameInput", "bruno");
    type(c, "PasswordInput", "mot-de-passe");
    press(c, "CreateAccountButton");
    press(c, "SignupSendButton");
    EXPECT_EQ(menu(c)->status_source(), "Entre ton adresse email.");
    // Too short, a letter among digits, and six Arabic-Indic digits. The last one has six
    // characters but twelve bytes in UTF-8, so neither a byte count nor a Unicode-aware digit test
    // gives the right rule.
    for (const char* code : {"12345", "12a456", "١٢٣٤٥٦"}) {
        type(c, "SignupCodeInput", code);
        press(c, "SignupConfirmButton");
        EXPECT_EQ(menu(c)->status_source(), "Le code fait 6 chiffres.") << code;
        // The button would be disabled while a request is open; finding it enabled shows that the
        // bad code was stopped before sending.
        EXPECT_FALSE(menu(c)->control_as<engine::UiButton>("SignupConfirmButton")->is_disabled()) << code;
    }
    // A password login keeps its buttons disabled until the answer.
    press(c, "LoginButton");
    EXPECT_EQ(menu(c)->status_source(), "Connexion en cours...");
    EXPECT_TRUE(menu(c)->control_as<engine::UiButton>("LoginButton")->is_disabled());
    EXPECT_TRUE(menu(c)->control_as<engine::UiButton>("GuestButton")->is_disabled());
    // The sign-up was never confirmed, so this login has no account made here to open. The test
    // waits for the buttons to come back, not for a given sentence, and then only requires that
    // the waiting sentence is gone.
    ASSERT_TRUE(step_until([&] { return !menu(c)->control_as<engine::UiButton>("LoginButton")->is_disabled(); }));
    EXPECT_NE(menu(c)->status_source(), "Connexion en cours...");
    // The answer also empties the password field, so a new try starts with typing it again.
    EXPECT_TRUE(menu(c)->control_as<engine::UiTextField>("PasswordInput")->text().empty());
}

TEST(StartScreenRules, AnAuthCodeIsExactlySixAsciiDigits) {
    struct Case {
        const char* code;
        bool ok;
    };
    // The length fails on both sides, at five and at seven. "12 456" has the right length but
    // holds a space, and the empty string must be refused without reading a first character.
    for (const Case& c : {Case{"123456", true}, Case{"000000", true}, Case{"12345", false}, Case{"1234567", false},
                          Case{"12 456", false}, Case{"12a456", false}, Case{"١٢٣٤٥٦", false}, Case{"", false}})
        EXPECT_EQ(AccountPanel::is_login_code(c.code), c.ok) << c.code;
}

// A browser page with a chosen address.
class PageBridge : public engine::BrowserBridge {
public:
    // Apart from the address, every answer is empty: no script result, no stored value. The
    // address rules can therefore depend only on the page given here, the option and the web flag.
    explicit PageBridge(std::string url) : _url(std::move(url)) {}
    // True even for the cases that are not on the web, so it is the separate web flag, not the
    // bridge, that decides whether the page counts.
    bool is_available() const override { return true; }
    std::optional<Variant> evaluate(std::string_view) override { return std::nullopt; }
    void register_callback(const std::string&, Callback) override {}
    std::string page_url() const override { return _url; }
    std::optional<std::string> local_storage_get(std::string_view) const override { return std::nullopt; }
    void local_storage_set(std::string_view, std::string_view) override {}
    void local_storage_remove(std::string_view) override {}

private:
    std::string _url;
};

TEST(StartScreenRules, TheServerAddressComesFromTheOptionThenThePageThenTheDefault) {
    struct Case {
        std::vector<std::string> args;
        const char* page;
        bool web;
        const char* url;
    };
    // The cases fix the order and the completion. A bare host gets ws and port 7777, and a bare
    // ::1 also gets brackets. An https page gives wss on /ws, while an http page keeps its own
    // port or takes 7777. A file page has no host and falls to the default, as does any page when
    // the web flag is false.
    const std::vector<Case> cases = {
        {{"--server=jeu.example"}, "", false, "ws://jeu.example:7777"},
        {{"--server=wss://jeu.example/ws"}, "", false, "wss://jeu.example/ws"},
        {{"--server=ws://127.0.0.1:9000"}, "https://page.example/", true, "ws://127.0.0.1:9000"},
        {{"--server=::1"}, "", false, "ws://[::1]:7777"},
        {{"--server=ws://[::1]:9000"}, "", false, "ws://[::1]:9000"},
        {{}, "https://jeu.example/jouer?x=1", true, "wss://jeu.example/ws"},
        {{}, "http://jeu.example/", true, "ws://jeu.example:7777"},
        {{}, "http://jeu.example:8080/index.html", true, "ws://jeu.example:8080"},
        {{}, "file:///index.html", true, "ws://127.0.0.1:7777"},
        {{}, "https://page.example/", false, "ws://127.0.0.1:7777"},
    };
    for (const Case& c : cases) {
        PageBridge page(c.page);
        // The expected address is the result of two steps: server_address picks the source, then
        // server_url completes it. A change may move work between them as long as the pair still
        // gives the same url.
        const std::string address = ConnectionRoad::server_address(engine::CommandLine(c.args), page, c.web);
        EXPECT_EQ(game::NetworkManager::server_url(address), c.url) << (c.args.empty() ? c.page : c.args[0]);
    }
}

TEST(StartScreenRules, APlainWebSocketToAnotherHostIsWarnedAbout) {
    PageBridge none("");
    // The second option has no scheme and is a private network address. It still counts as another
    // host reached without encryption, so it warns just like the full ws address.
    for (const char* option : {"--server=ws://jeu.example:7777", "--server=10.1.2.3"}) {
        // A new capture for each option keeps the counts apart; with a shared one the second
        // option would see two warnings.
        engine::LogCapture log;
        ConnectionRoad::server_address(engine::CommandLine({option}), none, false);
        EXPECT_EQ(log.count(engine::LogLevel::Warning), 1) << option;
    }
    // No warning for two reasons: localhost and ::1 stay on the same machine, and wss is encrypted
    // although it goes to another host.
    for (const char* option : {"--server=ws://localhost:7777", "--server=wss://jeu.example/ws", "--server=::1"}) {
        engine::LogCapture log;
        ConnectionRoad::server_address(engine::CommandLine({option}), none, false);
        EXPECT_EQ(log.count(engine::LogLevel::Warning), 0) << option;
    }
}

TEST_F(StartScreen, TheFirstGuestLoginKeepsItsTokenAndALaterOneResumesIt) {
    start_mailing_server();
    GamePeer* c = open_screen();
    ASSERT_TRUE(status_is(c, "Connecté — identifie-toi ci-dessous."));
    auto* guest = menu(c)->control_as<engine::UiButton>("GuestButton");
    EXPECT_EQ(guest->text(), "Jouer en invité");
    press(c, "GuestButton");
    ASSERT_TRUE(status_is(c, "Connecté — choisis un personnage."));
    // Read back from disk instead of from the screen, so this checks what a later start will find.
    // The pointer-like result must be asserted before its fields are used.
    const auto saved = AccountPanel::read_guest_file(AccountPanel::guest_file_path());
    ASSERT_TRUE(saved);
    // rfind with position 0 can match only at the start, so this is a prefix test: it gives 0 for
    // "Invite-abc" and npos when the prefix is missing or comes later.
    EXPECT_EQ(saved->id.rfind("Invite-", 0), 0u);
    EXPECT_EQ(saved->token.size(), 32u);
    // Compact, in the order id, token.
    EXPECT_EQ(*engine::read_text(AccountPanel::guest_file_path()),
              "{\"id\":\"" + saved->id + "\",\"token\":\"" + saved->token + "\"}");
    EXPECT_TRUE(menu(c)->control("GuestBanner")->is_visible());

    // The second client reads the same guest file while the first one is still running. Its button
    // carries the saved id before anything is pressed.
    GamePeer* again = open_screen();
    ASSERT_TRUE(status_is(again, "Connecté — identifie-toi ci-dessous."));
    EXPECT_EQ(menu(again)->control_as<engine::UiButton>("GuestButton")->text(),
              "Reprendre en invité (" + saved->id + ")");
}

TEST_F(StartScreen, AGuestFileThatCannotBeWrittenIsSaidInTheStatusLine) {
    start_mailing_server();
    // A folder where the file should be: the write fails.
    std::filesystem::create_directories(AccountPanel::guest_file_path());
    // The temporary name is blocked as well, so the save fails whether it writes to the final path
    // or beside it first.
    std::filesystem::create_directories(AccountPanel::guest_file_path().string() + ".tmp");
    GamePeer* c = open_screen();
    ASSERT_TRUE(status_is(c, "Connecté — identifie-toi ci-dessous."));
    // The capture must start before the press, because the write fails while the login answer is
    // being handled.
    engine::LogCapture log;
    press(c, "GuestButton");
    // Waits for the login itself, not for the usual sentence: a failed save must not stop the
    // guest from getting in, but it changes what the status line says.
    ASSERT_TRUE(step_until([&] { return menu(c)->road().connected_as_client(); }));
    world.step(2);
    // Searches for a part of the line, since the notice may stand next to other text.
    EXPECT_NE(menu(c)->status_source().find("Compte invité non enregistré sur cet appareil"), std::string::npos)
        << menu(c)->status_source();
    EXPECT_TRUE(log.contains(AccountPanel::GUEST_FILE));
}

TEST(StartScreenRules, AGuestFileCountsOnlyWithBothFieldsAsText) {
    test::TempDir dir;
    const auto path = dir.path / "compte_invite.json";
    struct Case {
        const char* text;
        bool valid;
    };
    // Besides the good file: a missing token, an empty one, an array instead of an object, a
    // number as id, and text that is not JSON. Each must read as no guest at all, without a
    // half-filled account.
    for (const Case& c :
         {Case{R"({"id":"Invite-abc123","token":"00ff"})", true}, Case{R"({"id":"Invite-abc123"})", false},
          Case{R"({"id":"Invite-abc123","token":""})", false}, Case{R"(["Invite-abc123","00ff"])", false},
          Case{R"({"id":7,"token":"00ff"})", false}, Case{"{pas du json", false}}) {
        // Each case overwrites the same file, so nothing may be remembered from the read before.
        test::write_raw(path, c.text);
        EXPECT_EQ(AccountPanel::read_guest_file(path).has_value(), c.valid) << c.text;
    }
}

// The stale timer: the first attempt's check is still pending when the connection drops;
// its 5 s timer must not judge the next attempt, whose check is pending when it fires.
TEST_F(StartScreen, AVersionTimerActsOnlyForItsOwnAttempt) {
    // On this port the transport below accepts connections but never replies, which keeps the
    // version check pending for as long as the test wants.
    constexpr int SILENT_PORT = 47990;
    engine::LoopbackTransport silent(world.network);
    ASSERT_TRUE(silent.listen(SILENT_PORT).ok());
    GamePeer* c = open_screen(SILENT_PORT);
    // The silent side must be polled on each frame, or the connection would not progress. Its
    // events are drained and dropped, so the client's question gets no answer. 40 frames make one
    // second.
    auto step_silent = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            silent.poll();
            engine::TransportEvent e;
            while (silent.next_event(e)) {
            }
            world.step();
        }
    };
    step_silent(4);
    ASSERT_EQ(menu(c)->status_source(), "Vérification de la version du jeu...");
    step_silent(40);  // one second of the first attempt's five
    // Dropped from the server's side with about four of the first timer's five seconds left, so
    // that timer is still running when the retry begins.
    for (int peer : silent.peers()) silent.disconnect_peer(peer);
    step_silent(4);
    ASSERT_EQ(menu(c)->road().connection_attempt(), 1u);
    // The retry three seconds later: the second attempt is up and checking.
    step_silent(130);
    // 178 frames have passed, about 4.5 seconds, so the first timer has not fired yet. The second
    // attempt began some three seconds after the drop, near frame 165.
    ASSERT_EQ(menu(c)->road().connection_attempt(), 2u);
    ASSERT_EQ(menu(c)->status_source(), "Vérification de la version du jeu...");
    // Past the first timer's five seconds: the second check still waits.
    step_silent(40);
    // Now at frame 218, or 5.45 seconds: the first timer's time is over, while the second attempt
    // has used little more than one second of its own five. A timer that ignored the attempt
    // number would show the timeout here.
    EXPECT_EQ(menu(c)->status_source(), "Vérification de la version du jeu...");
    // Its own five seconds: refused for good, the connection closed.
    step_silent(160);
    // At frame 378 the second attempt is just past its limit, which falls near frame 365.
    EXPECT_EQ(menu(c)->status_source(), ConnectionRoad::VERSION_TIMEOUT_MESSAGE);
    EXPECT_FALSE(c->manager->is_active());
    // Five seconds, longer than the three-second retry delay. An unchanged count then proves that
    // a timeout, unlike a lost connection, is not retried.
    step_silent(200);
    EXPECT_EQ(menu(c)->road().connection_attempt(), 2u);
}

TEST_F(StartScreen, ALostConnectionEmptiesTheListClosesThePickerAndRetries) {
    GamePeer* c = logged_in_screen("carla");
    // Two characters are needed: the picker opens on one row while the deletion waits on the
    // other.
    create(c, "Carla");
    ASSERT_TRUE(step_until([&] { return in_zone(c, zone("olvaris")); }, 1500));
    c->manager->request_leave_character();
    create(c, "Cyril");
    ASSERT_TRUE(step_until([&] { return in_zone(c, zone("olvaris")); }, 1500));
    c->manager->request_leave_character();
    ASSERT_TRUE(step_until([&] { return rows(c).size() == 2; }));
    rows(c)[0]->play_button()->press();
    EXPECT_TRUE(menu(c)->characters().team_picker_open());
    rows(c)[1]->delete_button()->press();
    EXPECT_TRUE(menu(c)->characters().delete_pending());

    // The connection drops: the screen that was up hears it.
    CharacterMenu* screen = menu(c);
    // The server closes the connection, so the client meets it as a loss and not as its own
    // logout.
    server->session.transport()->disconnect_peer(peer_of(c));
    ASSERT_TRUE(status_is(c, std::string(game::NetworkManager::CONNECTION_LOST_MESSAGE) + " Nouvelle tentative..."))
        << menu(c)->status_source();
    // The same object must still be there. If the screen had been rebuilt, the closed picker and
    // the empty list below would prove nothing about cleaning up.
    ASSERT_EQ(menu(c), screen);
    EXPECT_FALSE(menu(c)->characters().team_picker_open());
    EXPECT_FALSE(menu(c)->characters().delete_pending());
    EXPECT_TRUE(rows(c).empty());
    EXPECT_EQ(empty_line(c), "Connecte-toi pour voir tes personnages.");
    EXPECT_FALSE(menu(c)->control("RightPanel")->is_visible());
    EXPECT_TRUE(c->manager->last_disconnect_reason.empty());
    // Three seconds later it tries again, once.
    const uint64_t attempts = menu(c)->road().connection_attempt();
    // 125 frames are 3.125 seconds, just past the retry delay. The exact count of one more attempt
    // also catches a retry that was scheduled twice.
    world.step(125);
    EXPECT_EQ(menu(c)->road().connection_attempt(), attempts + 1);
}

TEST_F(StartScreen, AConfirmedCharacterWhoseZoneFailsReturnsToTheListAndIsReleased) {
    // The map must be broken before the client enters the zone. The character is still created on
    // the server; only the loading fails.
    test::write_raw(data.path / "Scenes/zone/olvaris.tmj", "{ pas une carte");
    GamePeer* c = logged_in_screen("damien");
    create(c, "Damien");
    ASSERT_TRUE(step_until(
        [&] { return menu(c) && menu(c)->status_source().find("Impossible de charger la zone") != std::string::npos; },
        1500));
    const int peer = peer_of(c);
    // The failed entry does not undo the creation: the character is listed and can be chosen
    // again.
    ASSERT_TRUE(step_until([&] { return rows(c).size() == 1; }));
    // Both sides of the hold must be gone: the peer plays no character, and the character is not
    // locked. If the lock stayed, the player could not enter with it again.
    EXPECT_EQ(nm().peer_character_id(peer), "");
    EXPECT_FALSE(nm().character_locked(engine::variant_string(menu(c)->characters().hosted_characters()[0], "id")));
}

TEST_F(StartScreen, TheCreationFormRefusesBadNamesAndRecoloursItsPreview) {
    GamePeer* c = logged_in_screen("elise");
    auto* error = menu(c)->control_as<engine::UiLabel>("ErrorLabel");
    struct Case {
        std::string name;
        std::string sentence;
    };
    // Three spaces count as no name and get their own sentence. One letter and 21 letters lie just
    // outside the accepted range of 2 to 20.
    for (const Case& k : {Case{"   ", "Entre un nom de personnage."},
                          Case{"A", "Le nom du personnage doit faire entre 2 et 20 caractères."},
                          Case{std::string(21, 'a'), "Le nom du personnage doit faire entre 2 et 20 caractères."}}) {
        auto* field = menu(c)->control_as<engine::UiTextField>("NameInput");
        // Takes off the field's own length limit so that the 21 letters reach the form's check
        // uncut.
        field->set_max_length(0);
        create(c, k.name);
        EXPECT_EQ(error->text(), k.sentence) << k.name;
        // The status line never turned to the creation sentence, so the refusal stayed in the
        // form's error label.
        EXPECT_EQ(menu(c)->status_source(), "Connecté — choisis un personnage.") << k.name;
    }

    const game::CharacterPreview* preview = menu(c)->characters().preview();
    ASSERT_TRUE(preview->has_picture());
    auto before = preview->texture();
    auto* hair = menu(c)->control_as<engine::UiColorPicker>("HairPicker");
    hair->set_color(engine::Color(0.1, 0.3, 0.9, 1.0));
    // The signal is sent by hand to stand for a user's pick. Setting the colour alone is not
    // relied on to tell the preview.
    hair->color_changed.emit(hair->color());
    ASSERT_TRUE(preview->has_picture());
    // The texture itself must be a different one, so the recolour makes a new picture instead of
    // leaving the old one in place.
    EXPECT_NE(preview->texture(), before);
    auto* classes = menu(c)->control_as<engine::UiOptionButton>("ClassOption");
    // The drop-down and class_ids() go together by position, so they must have the same length.
    ASSERT_EQ(classes->item_count(), static_cast<int>(menu(c)->characters().class_ids().size()));
    EXPECT_EQ(menu(c)->characters().class_ids().front(), "brask");
}

// The start screen stands on its generated background, and the creation preview in its alcove,
// which takes exactly the preview's place so the form lays out as it would without it.
TEST_F(StartScreen, TheScreenAndTheCreationPreviewStandOnTheirPictures) {
    GamePeer* c = logged_in_screen("gaelle");
    auto* background = menu(c)->control_as<engine::UiImage>("Fond");
    ASSERT_NE(background, nullptr);
    ASSERT_NE(background->texture(), nullptr);
    EXPECT_EQ(background->texture()->width(), 640);
    auto* alcove = menu(c)->control_as<engine::UiImage>("PreviewAlcove");
    ASSERT_NE(alcove, nullptr);
    ASSERT_NE(alcove->texture(), nullptr);
    // One frame lets the layout settle before the rectangles are compared.
    world.step();
    const game::CharacterPreview* preview = menu(c)->characters().preview();
    EXPECT_EQ(alcove->global_rect(), preview->global_rect());
    // At least the box size, not exactly: the layout may stretch the preview, but must not squeeze
    // it.
    EXPECT_GE(preview->size().x, CharacterListPanel::PREVIEW_BOX_SIZE.x);
    EXPECT_GE(preview->size().y, CharacterListPanel::PREVIEW_BOX_SIZE.y);
}

TEST(StartScreenRules, APreviewOfAClassWithoutArtIsEmpty) {
    game::CharacterPreview preview;
    // An empty record must still give a usable set of colours, so that the refusal below comes
    // from the unknown class alone.
    const game::CharacterPreview::Colors colors = game::CharacterPreview::colors_of(Variant::object());
    EXPECT_FALSE(preview.show("classe_inconnue", "female", colors));
    EXPECT_FALSE(preview.has_picture());
}

TEST(StartScreenRules, TheRecolourPaintsEachReferenceRegionWithItsChosenColour) {
    // Only outfit and skin have a reference colour here; hair and accent are left out to reach the
    // defaults. The centres are listed by position, in the order outfit, hair, accent, skin.
    const Variant reference = {{"outfit", {{"r", 1.0}, {"g", 0.0}, {"b", 0.0}}},
                               {"skin", {{"r", 0.0}, {"g", 1.0}, {"b", 0.0}}},
                               {"value_center", Variant::array({0.86, 0.55, -1.0, -1.0})},
                               {"value_tolerance", 0.2}};
    // Same order as the swaps: outfit blue, hair and accent white, skin grey. Changing the order
    // of the regions would paint the wrong part without any error.
    game::CharacterPreview::Colors chosen = {engine::Color(0, 0, 1, 1), engine::Color(1, 1, 1, 1),
                                             engine::Color(1, 1, 1, 1), engine::Color(0.5, 0.5, 0.5, 1)};
    const engine::RecolorParams params = game::CharacterPreview::recolor_params(reference, chosen);
    ASSERT_EQ(params.swaps.size(), 4u);
    EXPECT_EQ(params.swaps[0].reference, engine::Color(1, 0, 0, 1));
    EXPECT_EQ(params.swaps[0].target, chosen[0]);
    EXPECT_DOUBLE_EQ(params.swaps[0].value_center, 0.86);
    // A region the reference lacks is painted in its default colour.
    EXPECT_EQ(params.swaps[1].reference, game::ClassTable::default_region_color("hair"));
    // The centre goes by position even when the region has no reference colour: hair is second, so
    // it takes 0.55.
    EXPECT_DOUBLE_EQ(params.swaps[1].value_center, 0.55);
    EXPECT_EQ(params.swaps[3].reference, engine::Color(0, 1, 0, 1));
    EXPECT_EQ(params.swaps[3].target, chosen[3]);
    // A negative centre is passed through as it is, not clamped to zero.
    EXPECT_DOUBLE_EQ(params.swaps[3].value_center, -1.0);
    EXPECT_DOUBLE_EQ(params.value_tolerance, 0.2);
    // With no reference at all there are still four swaps, from the default colours to the chosen
    // ones, so the player's choice is not lost.
    const engine::RecolorParams plain = game::CharacterPreview::recolor_params(Variant(), chosen);
    ASSERT_EQ(plain.swaps.size(), 4u);
    EXPECT_EQ(plain.swaps[2].reference, game::ClassTable::default_region_color("accent"));
    EXPECT_EQ(plain.swaps[2].target, chosen[2]);
}

TEST_F(StartScreen, TheTeamPickerOpensWithSeveralCharactersAndOnlyTheLastDeletionWaits) {
    GamePeer* c = logged_in_screen("fanny");
    for (const char* name : {"Fanny", "Fabien", "Flore"}) {
        // Each creation enters the zone, so the character must be left again before the form can
        // be used for the next one.
        create(c, name);
        ASSERT_TRUE(step_until([&] { return in_zone(c, zone("olvaris")); }, 1500));
        c->manager->request_leave_character();
    }
    ASSERT_TRUE(step_until([&] { return rows(c).size() == 3; }));
    // Below level 30 both places are closed: every tick box is disabled, "Jouer" plays alone.
    rows(c)[0]->play_button()->press();
    ASSERT_TRUE(menu(c)->characters().team_picker_open());
    EXPECT_NE(menu(c)->control_as<engine::UiImage>("TeamEmblem"), nullptr);
    // Starts at 1 because row 0 is the character being played; only the others are offered as
    // companions.
    for (int i = 1; i < 3; ++i) {
        const std::string id = engine::variant_string(menu(c)->characters().hosted_characters()[i], "id");
        auto* tick = menu(c)->control_as<engine::UiButton>("Hero_" + id);
        ASSERT_NE(tick, nullptr);
        EXPECT_TRUE(tick->is_disabled());
    }
    EXPECT_EQ(menu(c)->control_as<engine::UiButton>("TeamPlay")->text(), "Jouer");
    press(c, "TeamCancel");
    // The picker is checked one frame after the press, once the closing has had time to take
    // effect.
    world.step();
    EXPECT_FALSE(menu(c)->characters().team_picker_open());

    // A copy of the list from before the deletion, to compare ids with afterwards; the live list
    // will have changed by then.
    const Variant list = menu(c)->characters().hosted_characters();
    rows(c)[1]->delete_button()->press();
    // This second press replaces the first waiting deletion. There is one confirmation, and it
    // must act on row 2.
    rows(c)[2]->delete_button()->press();
    menu(c)->characters().confirm_delete(true);
    ASSERT_TRUE(step_until([&] { return rows(c).size() == 2; })) << menu(c)->status_source();
    std::vector<std::string> left;
    for (const Variant& record : menu(c)->characters().hosted_characters())
        left.push_back(engine::variant_string(record, "id"));
    // The first two ids remain, in their order. If the first press had won, list[1] would be
    // missing, and if both had been kept, only one row would be left.
    EXPECT_EQ(left,
              (std::vector<std::string>{engine::variant_string(list[0], "id"), engine::variant_string(list[1], "id")}));
}

}  // namespace
}  // namespace velmora::testing
