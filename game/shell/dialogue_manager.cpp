/*
 * Builds one hidden box and refills it for each question. `ask` and `ask_from_player` both end in
 * `show`, which sets the texts, makes one button per option and keeps the question in `_shown`; a
 * press runs `choose`, which closes the box, calls the asker back and then shows the next waiting
 * question. The visibility of `_layout` is the state that tells whether a question is open, so it
 * must change together with `_shown` and `_callback`.
 */
#include "game/shell/dialogue_manager.hpp"

#include "engine/core/node_tree.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_panel.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

namespace {
DialogueManager* g_current = nullptr;
}

DialogueManager::DialogueManager() : DrawLayer(std::string(NODE_NAME)) {
    set_layer(LAYER);
    g_current = this;
    auto layout = std::make_unique<engine::UiControl>("Layout");
    layout->place_at(engine::UiControl::AnchorPreset::Whole);
    // Already translated when set: the labels and buttons never translate again.
    layout->set_auto_translate(engine::UiControl::AutoTranslate::Off);
    _layout = add_child(std::move(layout));
    // The backdrop stops the mouse and does nothing: only an option closes the box.
    engine::UiPanel* panel = NpcUI::modal_frame(*_layout, "Panel", {360, 0});
    auto* column = panel->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Vertical, "Column"));
    column->set_spacing(10);
    _title = column->add_child(std::make_unique<engine::UiLabel>(std::string(), "TitleLabel"));
    _title->set_font_size(20);
    _message = column->add_child(std::make_unique<engine::UiLabel>(std::string(), "MessageLabel"));
    _message->set_wrapping(true);
    _buttons = column->add_child(std::make_unique<engine::UiBox>(engine::UiBox::Orientation::Horizontal, "ButtonsRow"));
    _buttons->set_spacing(8);
    _buttons->set_alignment(engine::UiBox::Alignment::Center);
    _layout->hide();
    set_visible(false);
}

DialogueManager::~DialogueManager() {
    if (g_current == this) g_current = nullptr;
}

DialogueManager* DialogueManager::install(engine::NodeTree& tree) {
    if (auto* existing = dynamic_cast<DialogueManager*>(tree.root()->find_child(NODE_NAME))) return existing;
    return tree.root()->add_child(std::make_unique<DialogueManager>());
}

DialogueManager* DialogueManager::current() { return g_current; }

std::vector<engine::UiButton*> DialogueManager::option_buttons() const {
    std::vector<engine::UiButton*> out;
    // The references are weak: a button already destroyed drops out of the list instead of being
    // returned.
    for (auto& b : _option_buttons)
        if (b.valid()) out.push_back(b.get());
    return out;
}

bool DialogueManager::is_shown() const { return _layout->is_visible(); }

// Takes the screen at once. A covered player question goes to the front of the queue, ahead of
// those that came after it, and returns when this one is answered. A covered question that came
// from `ask` is not kept.
void DialogueManager::ask(const std::string& title, const std::string& message, const std::vector<std::string>& options,
                          Callback callback) {
    // A player's question that this one covers waits for its turn instead of being lost.
    if (is_shown() && _shown_from_player) _waiting.push_front(std::move(_shown));
    show({title, message, options, std::move(callback), false});
}

void DialogueManager::ask_from_player(const std::string& title, const std::string& message,
                                      const std::vector<std::string>& options, Callback callback) {
    Question q{title, message, options, std::move(callback), true};
    if (!is_shown()) {
        show(std::move(q));
        return;
    }
    // With 16 waiting, a seventeenth pushes out the oldest, whose callback is then never called.
    if (_waiting.size() >= MAX_WAITING) _waiting.pop_front();
    _waiting.push_back(std::move(q));
}

void DialogueManager::show(Question question) {
    _title->set_text(Loc::translate_message(question.title));
    _message->set_text(Loc::translate_message(question.message));
    // The pending callback is dropped uncalled: its question is gone.
    _callback = question.callback;
    _shown_from_player = question.from_player;
    // A callback that asks again runs inside the press of one of these buttons: they go at
    // the end of the frame, hidden until then.
    for (auto& old : _option_buttons)
        if (engine::UiButton* b = old.get()) {
            b->hide();
            if (b->is_inside_tree())
                b->delete_later();
            else
                _buttons->remove_child(b);
        }
    _option_buttons.clear();
    // A copy, so that the "OK" added below stays out of `question.options`: `choose` recognises a
    // question without options by that list being empty.
    std::vector<std::string> options = question.options;
    if (options.empty()) options.emplace_back(NO_OPTION_TEXT);
    for (size_t i = 0; i < options.size(); ++i) {
        auto* button = _buttons->add_child(
            std::make_unique<engine::UiButton>(Loc::translate_message(options[i]), "Option" + std::to_string(i)));
        button->set_requested_minimum(engine::Vec2(90, 34));
        // The position in the options is captured by value; it is the number the asker's callback
        // receives.
        button->pressed.connect(this, [this, i] { choose(static_cast<int>(i)); });
        _option_buttons.emplace_back(button);
    }
    // Kept whole, with its callback, because `ask` may have to put it back in the queue. It moves
    // only now, after the last read of `question`.
    _shown = std::move(question);
    set_visible(true);
    _layout->show();
}

// Closes the box and clears the state before calling back, since the callback may ask again and
// fill that same state. Clearing afterwards would wipe out the new question.
void DialogueManager::choose(int index) {
    if (!is_shown()) return;
    _layout->hide();
    set_visible(false);
    // Held in a local so that a new question can replace `_callback` while this one is still
    // running. A moved-from function has no guaranteed content, hence the explicit reset.
    Callback callback = std::move(_callback);
    _callback = {};
    // Must be read before `_shown` is emptied on the next line.
    const bool answered = !_shown.options.empty();
    _shown = {};
    _shown_from_player = false;
    // The "OK" of a question without options only closes the box.
    if (callback && answered) callback(index);
    // If the callback asked something, that question is on screen and the queue waits. With B
    // waiting, A answered and C asked from A's callback, the order is A, C, B.
    if (!is_shown()) show_next_waiting();
}

void DialogueManager::show_next_waiting() {
    if (_waiting.empty()) return;
    Question next = std::move(_waiting.front());
    _waiting.pop_front();
    show(std::move(next));
}

}  // namespace velmora::game
