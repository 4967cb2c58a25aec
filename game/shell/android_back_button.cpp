/*
 * Turns a press of the back key into at most one action, tried in a fixed order that stops at the
 * first match. The input handler filters the key and hands a fresh press to on_back, which checks
 * text focus, then the dialogue box, then the windows. No node is kept between presses: they are
 * looked up again in the tree, so windows may come and go.
 */
#include "game/shell/android_back_button.hpp"

#include <string>

#include "engine/core/node_tree.hpp"
#include "engine/input/key_names.hpp"
#include "engine/platform/platform.hpp"
#include "engine/ui/ui_control.hpp"
#include "engine/ui/ui_event_router.hpp"
#include "game/shell/closable.hpp"
#include "game/shell/dialogue_manager.hpp"
#include "game/shell/toggleable.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

// One set for the whole process, built at the first call. Either hook may be left empty, so
// callers test it before calling.
AndroidBackButton::Hooks& AndroidBackButton::hooks() {
    static Hooks installed;
    return installed;
}

int32_t AndroidBackButton::back_key_code() {
    static const int32_t code = engine::KeyNames::key_code_from_name("AC Back");
    return code;
}

AndroidBackButton::AndroidBackButton() : Node(std::string(NODE_NAME)) {}

bool AndroidBackButton::on_input_before_ui(const engine::PlayerInput& event) {
    // A code of 0 counts as no back key; without this test any key event carrying code 0 would be
    // swallowed.
    const int32_t back = back_key_code();
    if (back == 0 || !event.is_key() || event.key_code != back) return false;
    // The release and the repeats are the same press: taken, but acted on once.
    if (event.pressed && !event.repeat) on_back();
    return true;
}

void AndroidBackButton::on_back() {
    if (!tree() || drop_text_focus()) return;
    if (DialogueManager* box = DialogueManager::current(); box && box->is_shown()) return;
    engine::Node* hud = tree()->first_in_group(HUD_GROUP);
    if (!hud) {
        ask_to_quit();
        return;
    }
    // The layer hook may return null: close_top_window then answers false and the HUD gets its
    // turn.
    if (hooks().menu_layer && close_top_window(hooks().menu_layer(*tree()))) return;
    if (close_top_window(hud)) return;
    if (auto* options = dynamic_cast<Toggleable*>(options_menu(*hud))) options->toggle();
}

bool AndroidBackButton::close_top_window(engine::Node* parent) {
    if (!parent) return false;
    // Walked from the last child, so with InventoryMenu then ShopMenu both visible, ShopMenu
    // closes. OptionsMenu is passed over because on_back toggles it as the last resort, and a
    // window that is not Closable does not stop the search.
    for (int i = parent->child_count() - 1; i >= 0; --i) {
        auto* window = dynamic_cast<engine::UiControl*>(parent->child(i));
        if (!window || !window->is_visible() || !window->name().ends_with(WINDOW_SUFFIX) ||
            window->name() == OPTIONS_MENU)
            continue;
        if (auto* closable = dynamic_cast<Closable*>(window)) {
            closable->close();
            return true;
        }
    }
    return false;
}

bool AndroidBackButton::drop_text_focus() {
    auto* router = dynamic_cast<engine::UiEventRouter*>(tree()->first_in_group(engine::UiEventRouter::GROUP));
    engine::UiControl* focused = router ? router->focused() : nullptr;
    if (!focused || !focused->is_text_entry()) return false;
    focused->drop_focus();
    engine::Platform::shared().set_text_input_active(false);
    return true;
}

void AndroidBackButton::ask_to_quit() {
    DialogueManager* box = DialogueManager::current();
    if (!box) return;
    engine::NodeTree* quitting = tree();
    // Option 0 is the quit entry; any other answer does nothing. The callback holds the tree and
    // not this node, so it does not depend on the button still existing.
    box->ask(Loc::t(QUIT_TITLE), Loc::t(QUIT_MESSAGE), {Loc::t(QUIT_OPTION), Loc::t(CANCEL_OPTION)},
             [quitting](int chosen) {
                 if (chosen == 0) quitting->request_quit(0);
             });
}

// An installed hook has the last word: when it returns null the HUD is not searched, and on_back
// does nothing.
engine::Node* AndroidBackButton::options_menu(engine::Node& hud) const {
    if (hooks().options_menu) return hooks().options_menu(*tree());
    return hud.find_child(OPTIONS_MENU);
}

}  // namespace velmora::game
