// The dialogue box answered by clicks on its buttons, its queue of other players'
// questions, and the cursor keeper's eight pointers.
#include <gtest/gtest.h>

#include "engine/core/paths.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/pointer_cursor.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_test_scene.hpp"
#include "game/shell/cursor_manager.hpp"
#include "game/shell/dialogue_manager.hpp"

using namespace velmora;
using game::CursorManager;
using game::DialogueManager;

namespace {

// The box is installed in the scene's tree, so the scene must be declared first. Callbacks made by
// record() add the chosen option's index to answers.
struct DialogueTest : ::testing::Test {
    engine::test::UiTestScene scene;
    DialogueManager* box = DialogueManager::install(scene.tree);
    std::vector<int> answers;

    DialogueManager::Callback record() {
        return [this](int i) { answers.push_back(i); };
    }
    // Hidden buttons are skipped, so the result is what the player sees rather than every button
    // the box holds.
    std::vector<std::string> shown_options() {
        std::vector<std::string> out;
        for (auto* b : box->option_buttons())
            if (b->is_visible()) out.push_back(b->text());
        return out;
    }
    // Clicks through the scene at the button's centre instead of calling choose(), then runs a
    // frame. A failed ASSERT_LT leaves only this helper, not the calling test.
    void click_option(size_t i) {
        auto buttons = box->option_buttons();
        ASSERT_LT(i, buttons.size());
        scene.click(buttons[i]->global_rect().center());
        scene.frame();
    }
};

TEST_F(DialogueTest, AClickedOptionHidesTheBoxThenAnswers) {
    EXPECT_FALSE(box->is_shown());
    EXPECT_EQ(box->layer(), 50);
    // Starts true, so the check fails both when the box is still shown during the callback and
    // when the callback never runs.
    bool shown_during_callback = true;
    box->ask("Passeur", "Traverser pour 20 sivres ?", {"Accepter", "Refuser"}, [&](int i) {
        shown_during_callback = box->is_shown();
        answers.push_back(i);
    });
    ASSERT_TRUE(box->is_shown());
    EXPECT_EQ(box->title_label()->text(), "Passeur");
    EXPECT_EQ(box->message_label()->text(), "Traverser pour 20 sivres ?");
    EXPECT_EQ(shown_options(), (std::vector<std::string>{"Accepter", "Refuser"}));

    scene.click(engine::Vec2(5, 5));  // the dimmed backdrop does nothing
    scene.key(SDLK_ESCAPE);           // nor does Escape
    EXPECT_TRUE(box->is_shown());
    click_option(0);
    EXPECT_EQ(answers, std::vector<int>{0});
    EXPECT_FALSE(shown_during_callback);
    EXPECT_FALSE(box->is_shown());
}

TEST_F(DialogueTest, AQuestionWithoutOptionsGetsAnOkThatOnlyCloses) {
    box->ask("Info", "Rien à choisir", {}, record());
    EXPECT_EQ(shown_options(), std::vector<std::string>{"OK"});
    click_option(0);
    EXPECT_FALSE(box->is_shown());
    // The added OK is not one of the caller's options, so the callback is not given an index for
    // it.
    EXPECT_TRUE(answers.empty());

    box->ask("Info", "Sans réponse", {"Compris"});  // no callback: the press only hides
    click_option(0);
    EXPECT_FALSE(box->is_shown());
}

TEST_F(DialogueTest, ALaterAskReplacesTheShownQuestion) {
    int first_calls = 0;
    box->ask("Premier", "?", {"A", "B"}, [&](int) { ++first_calls; });
    box->ask("Second", "?", {"C"}, record());
    EXPECT_EQ(shown_options(), std::vector<std::string>{"C"});
    click_option(0);
    // The replaced question is dropped without an answer: its callback is not called, and it does
    // not come back.
    EXPECT_EQ(first_calls, 0);
    EXPECT_EQ(answers, std::vector<int>{0});
}

TEST_F(DialogueTest, ACallbackThatAsksAgainLeavesTheNewQuestionShown) {
    // The box has to hide before it calls back; hiding afterwards would take away the question
    // asked here. Option 1, then option 0 of the new question, gives {1, 0}.
    box->ask("Bienvenue", "Suivre le tutoriel ?", {"Oui", "Non"}, [&](int i) {
        answers.push_back(i);
        box->ask("Passer", "Vraiment ?", {"Oui", "Non"}, record());
    });
    click_option(1);
    EXPECT_TRUE(box->is_shown());
    EXPECT_EQ(box->title_label()->text(), "Passer");
    EXPECT_EQ(shown_options(), (std::vector<std::string>{"Oui", "Non"}));
    click_option(0);
    EXPECT_EQ(answers, (std::vector<int>{1, 0}));
}

TEST_F(DialogueTest, OtherPlayersQuestionsWaitTheirTurn) {
    std::vector<std::string> answered;
    auto from = [&](std::string who) {
        // The name is captured by value because the parameter is gone by the time the answer
        // comes.
        return [&answered, who](int i) { answered.push_back(who + std::to_string(i)); };
    };
    // Lina's request is shown at once and Tom's waits, so one is waiting. Unlike a plain ask,
    // which is lost when replaced, a covered player's request returns to the queue ahead of Tom's,
    // making two.
    box->ask_from_player("Échange", "Lina veut échanger", {"Accepter", "Refuser"}, from("lina"));
    box->ask_from_player("Groupe", "Tom t'invite", {"Accepter", "Refuser"}, from("tom"));
    EXPECT_EQ(box->title_label()->text(), "Échange");
    EXPECT_EQ(box->waiting_count(), 1u);
    // A character's question covers the trade request, which comes back after it.
    box->ask("Passeur", "Traverser ?", {"Oui"}, from("passeur"));
    EXPECT_EQ(box->waiting_count(), 2u);
    click_option(0);
    EXPECT_EQ(box->title_label()->text(), "Échange");
    click_option(1);
    EXPECT_EQ(box->title_label()->text(), "Groupe");
    click_option(0);
    EXPECT_FALSE(box->is_shown());
    EXPECT_EQ(answered, (std::vector<std::string>{"passeur0", "lina1", "tom0"}));
}

TEST(CursorManager, EightPointersWithTheirHotspotsAndUnknownTypesIgnored) {
    engine::set_generated_data_root(VELMORA_GENERATED_DATA_DIR);
    engine::PointerCursor& pointer = engine::PointerCursor::shared();
    // The pointer is shared across the process, so an image left by another test is cleared first,
    // and this test clears its own at the end.
    pointer.clear_arrow_image();
    CursorManager cursors(pointer);
    for (int t = 0; t < 8; ++t) {
        ASSERT_NE(cursors.texture(t), nullptr) << t;
        // Not being null is not enough, since the placeholder is a texture too.
        EXPECT_NE(cursors.texture(t), engine::Texture::placeholder()) << "generated at build time: " << t;
    }
    EXPECT_EQ(cursors.current_type(), -1);
    // Counted before the two identical calls, which must make one change: asking for the type
    // already shown does nothing.
    uint64_t changes = pointer.arrow_image_changes();
    cursors.set_cursor(CursorManager::ATTACK);
    cursors.set_cursor(CursorManager::ATTACK);
    EXPECT_EQ(pointer.arrow_image_changes(), changes + 1);
    EXPECT_EQ(pointer.arrow_hotspot(), engine::Vec2(27, 3));
    // The valid types run from 0 to 7, so these fall below, just past and far beyond the range;
    // the attack pointer stays.
    for (int unknown : {-1, 8, 1000}) cursors.set_cursor(unknown);
    EXPECT_EQ(cursors.current_type(), CursorManager::ATTACK);
    EXPECT_EQ(pointer.arrow_image_changes(), changes + 1);

    cursors.clear();
    EXPECT_FALSE(pointer.has_arrow_image());
    cursors.clear();  // nothing shown: the system arrow stays
    EXPECT_FALSE(pointer.has_arrow_image());
    // The same type as before the clear must show again. If clear kept the remembered type, this
    // call would be skipped as a repeat.
    cursors.set_cursor(CursorManager::ATTACK);
    EXPECT_TRUE(pointer.has_arrow_image());
    cursors.set_cursor(CursorManager::LOOT);
    // The hotspot follows the type: (27, 3) for the attack pointer, (16, 16) for this one.
    EXPECT_EQ(pointer.arrow_hotspot(), engine::Vec2(16, 16));
    cursors.clear();
}

}  // namespace
