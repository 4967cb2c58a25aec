#pragma once
// DialogueManager: the dialogue box. It asks the player one question at a time (a title, a
// message and a row of option buttons, over a dimmed screen at draw layer 50) and hands the
// index of the option pressed to the asker's callback. Talking characters, the paragon
// reset and the character screen ask with `ask`, which replaces the question shown; what
// other players raise (party invitations, trade requests) asks with `ask_from_player`,
// which waits behind the question shown instead of silently replacing it. A question
// without options gets one "OK" that only closes it, so the box can never lock the screen.
// An always-present singleton that the game assembly creates with `install` in every
// role; main thread.
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/scene/draw_layer.hpp"
#include "engine/ui/ui_button.hpp"

namespace velmora::engine {
class NodeTree;
class UiBox;
class UiLabel;
}  // namespace velmora::engine

namespace velmora::game {

class DialogueManager : public engine::DrawLayer {
public:
    static constexpr std::string_view NODE_NAME = "DialogueManager";
    static constexpr int LAYER = 50;
    static constexpr std::string_view NO_OPTION_TEXT = "OK";
    // Player questions waiting behind the shown one; a flood beyond this drops the oldest.
    static constexpr size_t MAX_WAITING = 16;

    using Callback = std::function<void(int)>;

    DialogueManager();
    ~DialogueManager() override;

    static DialogueManager* install(engine::NodeTree& tree);
    static DialogueManager* current();

    void ask(const std::string& title, const std::string& message, const std::vector<std::string>& options,
             Callback callback = {});
    void ask_from_player(const std::string& title, const std::string& message, const std::vector<std::string>& options,
                         Callback callback = {});

    bool is_shown() const;
    size_t waiting_count() const { return _waiting.size(); }
    engine::UiLabel* title_label() const { return _title; }
    engine::UiLabel* message_label() const { return _message; }
    engine::UiBox* buttons_row() const { return _buttons; }
    // The buttons of the question shown, in option order.
    std::vector<engine::UiButton*> option_buttons() const;

    // What pressing option `index` does (the buttons call it).
    void choose(int index);

private:
    struct Question {
        std::string title;
        std::string message;
        std::vector<std::string> options;
        Callback callback;
        bool from_player = false;
    };
    void show(Question question);
    void show_next_waiting();

    engine::UiControl* _layout = nullptr;
    engine::UiLabel* _title = nullptr;
    engine::UiLabel* _message = nullptr;
    engine::UiBox* _buttons = nullptr;
    std::vector<engine::NodeRef<engine::UiButton>> _option_buttons;
    Callback _callback;
    bool _shown_from_player = false;
    Question _shown;
    std::deque<Question> _waiting;
};

}  // namespace velmora::game
