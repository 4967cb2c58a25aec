/*
 * Shows the local player's tutorial from the welcome question to the farewell. ensure_for hangs a
 * tracker on the avatar; entering the tree builds the widgets, connects the avatar's signals and
 * takes in the current state once. From then on on_state_changed moves _shown_step, the field that
 * the texts, the checklist and the dialogues all read, and refresh_texts redraws the panel from
 * it. update runs the timers and repeats refresh_texts at a short interval, because zones, open
 * windows and elapsed notes change without a state signal. Player choices leave through send and
 * do not touch _shown_step: the panel moves on when the avatar's state does.
 */
#include "game/hud/tutorial_tracker.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/scene/world_node.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "game/combat/character_stats.hpp"
#include "game/data/item_data.hpp"
#include "game/dungeon/dungeon_manager.hpp"
#include "game/hud/hud.hpp"
#include "game/hud/tutorial_pointer.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/shell/dialogue_manager.hpp"
#include "game/shell/keybind_manager.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"
#include "game/tutorial/tutorial_server.hpp"
#include "game/tutorial/tutorial_steps.hpp"
#include "game/zone/sound_fx.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::game {

using engine::UiBox;
using engine::UiControl;
using engine::Vec2;
using Step = TutorialSteps::Step;

namespace {

constexpr double PANEL_TOP = 8.0;
// Both sides together: once the panel is centred, a narrow screen keeps 16 on the left and 16 on
// the right.
constexpr double SCREEN_SIDE_ROOM = 32.0;
// Stands in for the action bar's height, measured from the bottom of the screen, when the HUD has
// no bar to measure.
constexpr double NO_ACTION_BAR_ROOM = 130.0;
constexpr double ABOVE_BAR_GAP = 10.0;

// Built with empty text, since refresh_texts and show_note fill the labels later. Ignoring the
// pointer keeps a label from catching clicks meant for what lies behind the panel.
std::unique_ptr<engine::UiLabel> panel_label(int size, engine::Color colour, const char* name) {
    auto label = NpcUI::wrapped("", size, colour);
    label->set_name(name);
    label->set_pointer_mode(UiControl::PointerMode::Ignore);
    return label;
}

// The caption is translated once, here; refresh_texts changes the visibility of these buttons but
// not their text.
std::unique_ptr<engine::UiButton> small_button(const char* text, const char* name) {
    auto button = NpcUI::button(Loc::t(text), false);
    button->set_name(name);
    button->set_font_size(12);
    return button;
}

// Reads the list of finished visits from the avatar's loosely typed state. A state that is no
// object, a missing or non-array "visits" and entries that are not strings are passed over, so
// callers get a possibly empty list and need no checks of their own.
std::vector<std::string> visits_of(const PlayerCharacter& avatar) {
    std::vector<std::string> out;
    const engine::Variant& state = avatar.tutorial_state;
    if (!state.is_object()) return out;
    auto it = state.find("visits");
    if (it == state.end() || !it->is_array()) return out;
    for (const auto& v : *it)
        if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

// Reads the step's counter "n", with 0 for anything unusable: missing, not a number, not finite,
// negative, or 1e9 and above. The range test comes before the cast because converting an
// out-of-range double to an integer is undefined. A value of 3.7 gives 3.
int64_t count_of(const PlayerCharacter& avatar) {
    const engine::Variant& state = avatar.tutorial_state;
    if (!state.is_object()) return 0;
    auto it = state.find("n");
    if (it == state.end() || !it->is_number()) return 0;
    const double n = it->get<double>();
    return std::isfinite(n) && n > 0 && n < 1e9 ? static_cast<int64_t>(n) : 0;
}

std::string key_name(const KeybindManager& keys, const char* action) {
    return KeybindManager::key_display_name(keys.get_key_for(action));
}

}  // namespace

// The node name matters: ensure_for looks for a child of this name to avoid a second tracker.
TutorialTracker::TutorialTracker() : engine::DrawLayer(NODE_NAME) { set_layer(LAYER); }

// May be called repeatedly for the same avatar: each test that fails leaves it unchanged. A
// tracker already queued for deletion does not count as present, so a new one can take its place.
void TutorialTracker::ensure_for(PlayerCharacter& avatar) {
    if (avatar.tutorial_done || !avatar.is_inside_tree() || avatar.is_queued_for_deletion()) return;
    if (auto* existing = avatar.find_child(NODE_NAME); existing && !existing->is_queued_for_deletion()) return;
    NetworkManager* network = NetworkManager::of(&avatar);
    if (network && network->is_dedicated_server) return;
    if (network && network->is_active()) {
        // Online, avatars of other peers can exist here too, so the authority must be this peer.
        // An avatar that has a hero owner is refused even when this peer controls it. Offline
        // there is no peer to compare, and membership of the "player" group decides instead.
        if (avatar.authority_peer() != network->own_peer_id() || PlayerCharacter::hero_owner_of(&avatar)) return;
    } else if (!avatar.is_in_group("player")) {
        return;
    }
    // Without this test the tracker would be built only to end itself in its first
    // on_state_changed.
    if (TutorialSteps::step_of(avatar) == Step::DONE) return;
    auto tracker = std::make_unique<TutorialTracker>();
    // Must be set before add_child: on_enter_tree reads _player to connect the signals and returns
    // early when it is null.
    tracker->_player = engine::NodeRef<PlayerCharacter>(&avatar);
    avatar.add_child(std::move(tracker));
}

// ---------------------------------------------------------------------------------------
// Building
// ---------------------------------------------------------------------------------------

void TutorialTracker::on_enter_tree() {
    engine::DrawLayer::on_enter_tree();
    // Entering the tree again must not build a second panel or connect the signals twice; _panel
    // being set marks the first pass as done.
    if (_panel) return;
    build();
    set_update_enabled(true);
    PlayerCharacter* p = _player.get();
    if (!p) return;
    p->private_sync().tutorial_changed.connect(this, [this] { on_state_changed(); });
    if (CharacterStats* stats = p->stats()) stats->leveled_up.connect(this, [this](int64_t) { on_level_up(); });
    // Visits finished before this tracker existed count as already seen, so they are not
    // announced. This has to come before on_state_changed, which announces each key that
    // _seen_visits lacks.
    _seen_visits = visits_of(*p);
    on_state_changed();
}

// Creates the widgets once and leaves them empty and hidden. The raw pointers kept in the fields
// come from add_child, which takes over the ownership, so they are valid as long as those children
// are.
void TutorialTracker::build() {
    // Under the panel, so its shadow and the highlights never cover the panel's buttons.
    _pointer = add_child(std::make_unique<TutorialPointer>(*this));
    auto panel = std::make_unique<engine::UiPanel>("Panel");
    panel->set_style(NpcUI::style(BG_COLOR, BORDER_COLOR, 2, 10, 10));
    panel->set_pointer_mode(UiControl::PointerMode::Ignore);
    // The texts have already been through Loc::t, so the toolkit must not translate them a second
    // time.
    panel->set_auto_translate(UiControl::AutoTranslate::Off);
    _panel = add_child(std::move(panel));
    auto* column = _panel->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Column"));
    column->set_spacing(4);
    column->set_pointer_mode(UiControl::PointerMode::Ignore);

    auto* head = column->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Header"));
    head->set_pointer_mode(UiControl::PointerMode::Ignore);
    _header = head->add_child(panel_label(13, BORDER_COLOR, "HeaderLabel"));
    // The header stays on one line and takes the spare width of its row, which pushes the skip
    // button to the right edge.
    _header->set_wrapping(false);
    _header->set_h_flags(UiControl::CELL_EXPAND_FILL);
    _skip = head->add_child(small_button("Passer le tutoriel", "SkipButton"));
    _skip->pressed.connect(this, [this] { ask_skip(); });

    _objective = column->add_child(panel_label(19, TITLE_COLOR, "ObjectiveLabel"));
    _hint = column->add_child(panel_label(14, TEXT_COLOR, "HintLabel"));
    _progress = column->add_child(panel_label(14, DONE_COLOR, "ProgressLabel"));
    _checklist = column->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical, "Visits"));
    _checklist->set_spacing(0);
    _checklist->set_pointer_mode(UiControl::PointerMode::Ignore);
    _note = column->add_child(panel_label(14, DONE_COLOR, "NoteLabel"));

    auto* foot = column->add_child(std::make_unique<UiBox>(UiBox::Orientation::Horizontal, "Footer"));
    foot->set_alignment(UiBox::Alignment::End);
    foot->set_pointer_mode(UiControl::PointerMode::Ignore);
    _finish = foot->add_child(small_button("Terminer le tutoriel", "FinishButton"));
    // Only sends the request. The tracker closes later, when the avatar's state reports the end
    // and on_state_changed calls end.
    _finish->pressed.connect(this, [this] { send("finish"); });
    // Stays hidden until refresh_texts finds a step that has a panel, so nothing empty is shown
    // during the welcome.
    _panel->hide();
}

// ---------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------

void TutorialTracker::on_state_changed() {
    // _ended is tested as well as the avatar, because a tracker waiting for its deletion can still
    // receive the signal and would otherwise say farewell twice.
    PlayerCharacter* p = _player.get();
    if (!p || _ended) return;
    if (p->tutorial_done) {
        end();
        return;
    }
    const int step = TutorialSteps::step_of(*p);
    if (step == Step::DONE) {
        end();
        return;
    }
    if (step != _shown_step) {
        // Only a move forward from a step that had a panel counts as a success. The initial -1 and
        // a step set back to an earlier one bring neither flash nor sound.
        if (_shown_step >= Step::GO_GUIDE && step > _shown_step) {
            _flash_left = FLASH_SECONDS;
            play_step_sound();
        }
        // A row picked during an earlier stay at this step must not steer the arrow on a new one.
        if (step == Step::MORBEL && _shown_step != Step::MORBEL) _selected_visit.clear();
        // Set before the two calls below: announce_new_visits reads it to decide on the sound, and
        // refresh_texts draws the step it names.
        _shown_step = step;
        announce_new_visits();
        refresh_texts();
        // The journal line the screen roads wait for.
        engine::log_info(engine::format_text("[TUTO] panneau : étape %d, %s", step,
                                             _panel->is_visible() ? _objective->text().c_str() : "(caché)"));
        return;
    }
    // Same step, but its data may have changed, such as the counter or the list of visits.
    announce_new_visits();
    refresh_texts();
}

// Closes the tracker for good. The farewell belongs to the last step: a tutorial skipped earlier
// ends without sound or dialogue. _ended goes first, so that update and on_state_changed do
// nothing more while the deletion is pending.
void TutorialTracker::end() {
    _ended = true;
    if (_shown_step == Step::MORBEL) {
        play_step_sound();
        if (DialogueManager* box = DialogueManager::current())
            box->ask(Loc::t(GUIDE_NAME),
                     Loc::t("Bravo, tu connais l'essentiel ! Le reste d'Morbel t'attend : la Bijoutière, la "
                            "Bibliothécaire, la Vendeuse de familiers, l'Arène... Bonne aventure !"),
                     {Loc::t("Merci !")});
    }
    delete_later();
}

// Compares the avatar's visits with _seen_visits and shows a note for each new one. There is a
// single note label, so when two visits arrive together the later one in the list stays on screen.
void TutorialTracker::announce_new_visits() {
    PlayerCharacter* p = _player.get();
    if (!p) return;
    for (const std::string& key : visits_of(*p)) {
        if (std::find(_seen_visits.begin(), _seen_visits.end(), key) != _seen_visits.end()) continue;
        // Recorded before the lookup, so a key that visit_info does not know is skipped from the
        // next call on instead of being looked up again.
        _seen_visits.push_back(key);
        const TutorialSteps::Visit* visit = TutorialSteps::visit_info(key);
        if (!visit) continue;
        show_note(Loc::fill(Loc::t("✔ %s : %s"), {Loc::t(visit->label), Loc::t(visit->text)}), VISIT_NOTE_SECONDS);
        if (_shown_step == Step::MORBEL) play_step_sound();
        // The picked visit is done; clearing it lets current_visit_key fall back to the nearest
        // open one.
        if (_selected_visit == key) _selected_visit.clear();
    }
}

// A level alone is not worth a note: it appears only if the avatar has spells still missing from
// its bar.
void TutorialTracker::on_level_up() {
    PlayerCharacter* p = _player.get();
    if (p && !TutorialServer::missing_spells(*p).empty())
        show_note(Loc::t("Niveau supérieur ! Un nouveau sort est disponible dans ton Grimoire."), LEVEL_NOTE_SECONDS);
}

// Shows the label at once; update counts _note_left down and the next refresh_texts after zero
// hides it, so a note can outlast its time by up to one TEXT_REFRESH. A new note replaces the old
// text and restarts the time.
void TutorialTracker::show_note(const std::string& text, double seconds) {
    _note->set_text(text);
    _note_left = seconds;
    _note->show();
}

void TutorialTracker::play_step_sound() {
    PlayerCharacter* p = _player.get();
    if (!p || !tree()) return;
    // The sound hangs on the current scene, or on the tree's root when no scene is loaded. It does
    // not hang on the tracker, which end deletes right after asking for the sound.
    engine::Node* scene = ZoneLoader::current_scene(tree());
    SoundFX::play_global(scene ? scene : tree()->root(), STEP_SOUND_PATH, STEP_SOUND_DB);
}

// Does nothing when the avatar is gone or has no network manager.
void TutorialTracker::send(const std::string& action) {
    PlayerCharacter* p = _player.get();
    if (NetworkManager* network = p ? NetworkManager::of(p) : nullptr) network->request_tutorial(action);
}

// ---------------------------------------------------------------------------------------
// Dialogues
// ---------------------------------------------------------------------------------------

void TutorialTracker::tick_welcome(double delta) {
    if (_shown_step != Step::WELCOME || _welcome_asked) return;
    _welcome_timer += delta;
    // The timer keeps running behind a zone screen, so if that screen outlasts WELCOME_DELAY the
    // question comes as soon as it closes.
    if (_welcome_timer < WELCOME_DELAY || ZoneLoader::running_screen()) return;
    // The box shows one question: the welcome waits until the player has answered another.
    DialogueManager* box = DialogueManager::current();
    if (!box || box->is_shown()) return;
    ask_welcome();
}

void TutorialTracker::ask_welcome() {
    DialogueManager* box = DialogueManager::current();
    if (!box) return;
    // Set before the question opens, so that tick_welcome does not ask again while the player is
    // thinking.
    _welcome_asked = true;
    engine::log_info("[TUTO] accueil du Maître Guide");
    // The answer may come after the tracker is deleted. The callback therefore holds a NodeRef and
    // checks it, where a captured this could dangle.
    engine::NodeRef<TutorialTracker> self(this);
    box->ask(Loc::t(GUIDE_NAME),
             Loc::t("Bienvenue à Olvaris, aventurier ! Un court tutoriel va te guider pas à pas : suis l'objectif "
                    "affiché en haut de l'écran."),
             {Loc::t("Suivre le tutoriel"), Loc::t("Je connais le jeu : passer")}, [self](int choice) {
                 // The choice is the index in the list of answers: 0 follows the tutorial,
                 // anything else leads to the skip confirmation.
                 TutorialTracker* t = self.get();
                 if (!t) return;
                 if (choice == 0)
                     t->send("start");
                 else
                     t->ask_skip();
             });
}

// Reached from the skip button and from the second answer of the welcome. "skip" is sent only
// after the first answer here.
void TutorialTracker::ask_skip() {
    DialogueManager* box = DialogueManager::current();
    if (!box) return;
    engine::NodeRef<TutorialTracker> self(this);
    box->ask(Loc::t("Passer le tutoriel ?"),
             Loc::t("Tu ne recevras pas l'équipement ni les potions du tutoriel. Orsinel t'emmène à Morbel quand tu "
                    "veux."),
             {Loc::t("Passer"), Loc::t("Annuler")}, [self](int choice) {
                 TutorialTracker* t = self.get();
                 if (!t) return;
                 if (choice == 0) {
                     t->send("skip");
                 } else if (t->_shown_step == Step::WELCOME) {
                     // Cancelling during the welcome step starts its wait again, and the welcome
                     // returns after WELCOME_DELAY. Without this the player would be left with
                     // neither question nor panel, as the panel is hidden at that step. At later
                     // steps the panel is still there and cancelling needs no action.
                     t->_welcome_asked = false;
                     t->_welcome_timer = 0.0;
                 }
             });
}

// ---------------------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------------------

std::string TutorialTracker::zone_shown() const {
    const PlayerCharacter* p = _player.get();
    // The instance key is stripped so that an instanced copy of a zone compares equal to the zone
    // itself. An empty result, also given without an avatar, makes both zone tests false.
    return p ? DungeonManager::strip_instance_key(p->current_zone) : std::string();
}

bool TutorialTracker::in_tutorial_zone() const {
    const PlayerCharacter* p = _player.get();
    const TutorialServer* server = p ? TutorialServer::of(*p) : nullptr;
    const std::string zone = zone_shown();
    // The tutorial server's own zone goes first; the constant serves when no server object is
    // found.
    return !zone.empty() &&
           ZoneLoader::same_zone(zone, server ? server->tutorial_zone() : std::string(TutorialServer::TUTORIAL_ZONE));
}

bool TutorialTracker::in_morbel() const {
    const std::string zone = zone_shown();
    return !zone.empty() && ZoneLoader::same_zone(zone, TutorialServer::TUTORIAL_MORBEL_ZONE);
}

bool TutorialTracker::panel_shown() const { return _panel && _panel->is_visible(); }

// Picks the most urgent hint, in order: go back to the right zone, then use the window that is
// open, then the general hint of the step. The order matters, since drag instructions are no help
// to a player in the wrong zone.
std::string TutorialTracker::hint_text(int step) const {
    const UiControl* inventory = nullptr;
    const UiControl* book = nullptr;
    if (tree())
        if (HUD* hud = HUD::of(*tree())) {
            inventory = dynamic_cast<const UiControl*>(hud->find_child(HUD::INVENTORY_MENU));
            book = dynamic_cast<const UiControl*>(hud->find_child(HUD::SPELLBOOK_MENU));
        }
    if (step == Step::MORBEL && !in_morbel()) return Loc::t("Rends-toi à Morbel pour découvrir la ville.");
    // GO_MORBEL itself is left out: its player is travelling between the two zones and should not
    // be called back.
    if (step < Step::GO_MORBEL && !in_tutorial_zone()) return Loc::t("Retourne à Olvaris pour continuer le tutoriel.");
    if (inventory && inventory->is_visible() && (step == Step::EQUIP_SWORD || step == Step::EQUIP_PIECE))
        return Loc::t("Fais glisser l'objet en surbrillance sur son emplacement, lui aussi en surbrillance.");
    if (book && book->is_visible() && step == Step::SPELLS)
        return Loc::t("Fais glisser le sort en surbrillance sur la case en surbrillance de ta barre de sorts, en bas.");
    const KeybindManager* keys = KeybindManager::current();
    // Touch players get a different wording from TutorialSteps::hint. Without a key store the
    // keyboard wording is used.
    const bool touch = keys && keys->virtual_joysticks_enabled();
    // Without the key store the hint names the default keys.
    std::map<std::string, std::string> names;
    if (keys)
        names = {{"spell1", key_name(*keys, "cast_spell_1")},
                 {"spell2", key_name(*keys, "cast_spell_2")},
                 {"potion1", key_name(*keys, "use_potion_1")},
                 {"loot", key_name(*keys, "toggle_loot")}};
    return TutorialSteps::hint(step, touch, names);
}

// Gives the progress line for the steps that have one; an empty string tells refresh_texts to hide
// the label.
std::string TutorialTracker::progress_text(int step) const {
    const PlayerCharacter* p = _player.get();
    if (!p) return {};
    switch (step) {
        case Step::SPELLS: {
            const size_t missing = TutorialServer::missing_spells(*p).size();
            const size_t available = TutorialServer::available_spells(*p);
            // The counts are unsigned, so the subtraction is capped: 4 available and 1 missing
            // gives 3/4, while 2 available and 3 missing gives 0/2 instead of wrapping to a huge
            // number.
            return Loc::fill(Loc::t("Sorts placés : %d/%d"),
                             {std::to_string(available - std::min(missing, available)), std::to_string(available)});
        }
        case Step::FIGHT:
            return count_of(*p) > 0 ? Loc::t("✔ Sort lancé : achève-le !") : Loc::t("☐ Lance un sort sur lui");
        case Step::EQUIP_PIECE: {
            TutorialServer* server = TutorialServer::of(*p);
            if (!server) return {};
            // Names the first tutorial piece still in the inventory; with none there, the line
            // stays hidden.
            for (const ItemData& item : p->inventory().items)
                if (server->is_piece_path(item.record_path()))
                    return Loc::fill(Loc::t("À équiper : %s"), {Loc::t(item.item_name)});
            return {};
        }
        case Step::HUNT:
            return Loc::fill(Loc::t("Monstres : %d/%d"),
                             {std::to_string(count_of(*p)), std::to_string(TutorialSteps::HUNT_COUNT)});
        default: return {};
    }
}

// Safe to repeat at any time, since everything shown is derived again from _shown_step, the timers
// and the avatar. Steps outside GO_GUIDE to MORBEL have no panel.
void TutorialTracker::refresh_texts() {
    const PlayerCharacter* p = _player.get();
    if (!p || !_panel) return;
    const int step = _shown_step;
    if (step < Step::GO_GUIDE || step > Step::MORBEL) {
        _panel->hide();
        return;
    }
    _panel->show();
    // For FLASH_SECONDS after a finished step the header congratulates, while the objective and
    // hint below already show the new step.
    if (_flash_left > 0.0) {
        _header->set_text(Loc::t("✔ Bravo !"));
        _header->set_font_color(DONE_COLOR);
    } else {
        _header->set_text(step == Step::MORBEL
                              ? Loc::t("Tutoriel · Morbel")
                              : Loc::fill(Loc::t("Tutoriel · étape %d/%d"),
                                          {std::to_string(step), std::to_string(TutorialSteps::NUMBERED_STEPS)}));
        _header->set_font_color(BORDER_COLOR);
    }
    _objective->set_text(Loc::t(TutorialSteps::objective(step)));
    _hint->set_text(hint_text(step));
    const std::string progress = progress_text(step);
    _progress->set_text(progress);
    _progress->set_visible(!progress.empty());
    _note->set_visible(_note_left > 0.0);
    // Hides the whole footer row, not just the button, so that the column keeps no empty row at
    // its bottom.
    _finish->parent_control()->set_visible(step == Step::MORBEL);
    _skip->set_visible(step != Step::MORBEL);
    rebuild_checklist();
}

// Lists the visits of the Morbel step, ticking the finished ones and marking the one the arrow
// leads to. It is called on each text refresh but replaces the rows only when their content would
// differ.
void TutorialTracker::rebuild_checklist() {
    const PlayerCharacter* p = _player.get();
    const bool shown = p && _shown_step == Step::MORBEL;
    _checklist->set_visible(shown);
    if (!shown) {
        // Forgetting the signature makes the rows be built afresh when the list is next shown.
        _checklist_signature.clear();
        return;
    }
    const std::vector<std::string> done = visits_of(*p);
    const std::string current = current_visit_key();
    std::string signature;
    // With visits a and b done and c as the current one, the signature is "a,b,|c". Either part
    // changing triggers a rebuild, so walking closer to another character moves the mark too.
    for (const std::string& key : done) signature += key + ",";
    signature += "|" + current;
    if (signature == _checklist_signature && _checklist->child_count() > 0) return;
    _checklist_signature = signature;
    NpcUI::clear(_checklist);
    for (const TutorialSteps::Visit& visit : TutorialSteps::MORBEL_VISITS) {
        const std::string key(visit.key);
        const bool is_done = std::find(done.begin(), done.end(), key) != done.end();
        std::string text = std::string(is_done ? "☑" : "☐") + " " + Loc::t(visit.label);
        if (key == current) text += "  ➜";
        auto row = std::make_unique<engine::UiButton>(text, "Visit_" + key);
        row->set_focus_mode(UiControl::FocusMode::Never);
        row->set_font_size(15);
        // Flat: the row is text on the panel, lit only under the pointer.
        for (const char* look : {"normal", "pressed", "disabled"})
            row->override_style(look, NpcUI::style(engine::Color(0, 0, 0, 0), engine::Color(0, 0, 0, 0), 0, 4, 2));
        row->override_style("hover", NpcUI::style(engine::Color(1, 1, 1, 0.25), engine::Color(0, 0, 0, 0), 0, 4, 2));
        row->set_h_flags(UiControl::CELL_FILL);
        row->override_color("text_color", is_done ? DONE_COLOR : TEXT_COLOR);
        row->override_color("text_disabled_color", DONE_COLOR);
        // A finished row is disabled and gets no press handler, so it cannot be picked again. The
        // key is captured by value because the loop's string is gone by the time of the press.
        row->set_disabled(is_done);
        engine::UiButton* placed = _checklist->add_child(std::move(row));
        if (!is_done) placed->pressed.connect(this, [this, key] { pick_visit(key); });
    }
}

std::string TutorialTracker::current_visit_key() const {
    const PlayerCharacter* p = _player.get();
    if (!p) return {};
    const std::vector<std::string> done = visits_of(*p);
    const auto is_done = [&done](const std::string& key) {
        return std::find(done.begin(), done.end(), key) != done.end();
    };
    // The player's pick wins as long as it is open; a finished pick is ignored here even before
    // announce_new_visits clears it.
    if (!_selected_visit.empty() && !is_done(_selected_visit)) return _selected_visit;
    engine::Node* scene = tree() ? ZoneLoader::current_scene(tree()) : nullptr;
    if (!scene) return {};
    const Vec2 from = p->global_position();
    std::string best;
    double best_distance = std::numeric_limits<double>::infinity();
    for (const TutorialSteps::Visit& visit : TutorialSteps::MORBEL_VISITS) {
        const std::string key(visit.key);
        if (is_done(key)) continue;
        auto* npc = dynamic_cast<engine::WorldNode*>(TutorialServer::find_visit_npc(scene, key, from));
        // A visit whose character is not found in the scene cannot be pointed at, so it does not
        // compete for nearest.
        if (!npc) continue;
        const double d = npc->global_position().distance_to(from);
        // Strictly less, so at equal distances the visit listed first keeps its place. With open
        // characters at 300 and 120, the second one is chosen.
        if (d < best_distance) {
            best_distance = d;
            best = key;
        }
    }
    return best;
}

// Unknown keys are refused, so _selected_visit holds either nothing or a key that visit_info
// knows.
void TutorialTracker::pick_visit(const std::string& key) {
    if (!TutorialSteps::visit_info(key)) return;
    _selected_visit = key;
    // Picking the row that was already nearest would leave the signature the same; clearing it
    // forces the rebuild.
    _checklist_signature.clear();
    refresh_texts();
}

// ---------------------------------------------------------------------------------------
// Per frame
// ---------------------------------------------------------------------------------------

void TutorialTracker::update(double delta) {
    // The avatar is held by a weak reference and can vanish between frames; a tracker without one
    // has nothing left to show.
    if (!_player.get()) {
        delete_later();
        return;
    }
    if (_ended) return;
    _time += delta;
    // Clamped at zero, because refresh_texts treats any positive rest as still running.
    _flash_left = std::max(0.0, _flash_left - delta);
    _note_left = std::max(0.0, _note_left - delta);
    tick_welcome(delta);
    _text_refresh -= delta;
    // _text_refresh starts at 0, so the first frame refreshes at once.
    if (_text_refresh <= 0.0) {
        _text_refresh = TEXT_REFRESH;
        refresh_texts();
    }
    // Runs each frame, unlike the texts, so the panel follows a resized screen or an opened window
    // without delay.
    place_panel();
    _pointer->queue_redraw();
}

// Centres the panel at the top, or sets it just above the action bar while the inventory or the
// spellbook is open, which keeps it off the upper part of those windows.
void TutorialTracker::place_panel() {
    const Vec2 screen = UiControl::view_size();
    // On a screen 1280 wide the panel is 440 wide and starts at x = 420; on one 400 wide it
    // shrinks to 368 and starts at 16.
    const double width = std::min(PANEL_WIDTH, screen.x - SCREEN_SIDE_ROOM);
    const double height = _panel->minimum_size().y;
    double top = PANEL_TOP;
    if (tree())
        if (HUD* hud = HUD::of(*tree())) {
            const auto* inventory = dynamic_cast<const UiControl*>(hud->find_child(HUD::INVENTORY_MENU));
            const auto* book = dynamic_cast<const UiControl*>(hud->find_child(HUD::SPELLBOOK_MENU));
            if ((inventory && inventory->is_visible()) || (book && book->is_visible())) {
                const auto* bar = dynamic_cast<const UiControl*>(hud->find(HUD::ACTION_BAR_PATH));
                const double bar_top = bar ? bar->global_rect().position.y : screen.y - NO_ACTION_BAR_ROOM;
                // With a screen 720 high, no bar and a panel 150 high: 720 - 130 = 590, then 590 -
                // 150 - 10 gives 430. A panel too tall for that space stops at PANEL_TOP instead
                // of leaving the screen.
                top = std::max(PANEL_TOP, bar_top - height - ABOVE_BAR_GAP);
            }
        }
    _panel->set_position({std::round((screen.x - width) / 2.0), top});
    _panel->set_size({width, height});
}

}  // namespace velmora::game
