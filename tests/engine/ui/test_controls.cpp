/*
 * Drives single controls with simulated mouse, key, text and frame steps and checks the values
 * they hold, the signals they send and what they draw. A test that needs input builds its own
 * UiTestScene, adds controls to it and keeps the raw pointers, while lambdas on the signals count
 * or collect into locals. World sits beneath the interface where a test must know whether an event
 * got past the controls. Counts add up through a test, so its steps depend on their order. The
 * clipboard and the translation service are reached through shared() and belong to no scene.
 */
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/i18n/translation_service.hpp"
#include "engine/input/input_listener.hpp"
#include "engine/ui/clipboard.hpp"
#include "engine/ui/flat_box_style.hpp"
#include "engine/ui/ui_box.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_color_block.hpp"
#include "engine/ui/ui_label.hpp"
#include "engine/ui/ui_number_field.hpp"
#include "engine/ui/ui_overlay_panel.hpp"
#include "engine/ui/ui_progress_bar.hpp"
#include "engine/ui/ui_rich_text_view.hpp"
#include "engine/ui/ui_scroll_box.hpp"
#include "engine/ui/ui_text_area.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "ui_test_scene.hpp"

using namespace velmora::engine;
using velmora::engine::test::UiTestScene;

namespace {

// The world under the interface: counts the clicks that no control took.
class World : public Node, public InputListener {
public:
    World() : Node("World") {}
    // Only presses count, so a click adds one and its release nothing. Wheel notches are sent as
    // mouse buttons too and would be counted here.
    bool on_input_after_ui(const PlayerInput& e) override {
        if (e.kind == InputKind::MouseButton && e.pressed) ++clicks;
        if (e.kind == InputKind::Key && e.pressed) ++keys;
        return true;
    }
    int clicks = 0;
    int keys = 0;
};

UiButton* add_button(UiTestScene& scene, Rect at, const char* text = "Fermer") {
    auto* b = scene.add(std::make_unique<UiButton>(text));
    b->set_position(at.position);
    b->set_size(at.size);
    return b;
}

}  // namespace

TEST(UiButton, AClickThroughTheInputPassesPressesItAndNotTheWorld) {
    UiTestScene scene;
    auto* world = scene.add(std::make_unique<World>());
    auto* button = add_button(scene, Rect(100, 100, 120, 40));
    int presses = 0;
    button->pressed.connect([&] { ++presses; });

    scene.click(Vec2(150, 120));
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(world->clicks, 0) << "the button consumed the click";
    EXPECT_EQ(scene.dispatcher.last_stage(), InputDispatcher::Stage::Ui);

    scene.click(Vec2(400, 400));
    EXPECT_EQ(world->clicks, 1) << "outside any control the world gets it";

    // Released elsewhere: no press; a right click: nothing.
    scene.press(Vec2(150, 120));
    scene.release(Vec2(500, 500));
    scene.click(Vec2(150, 120), MouseButton::Right);
    EXPECT_EQ(presses, 1);

    // Disabled, it still keeps the click from the world.
    button->set_disabled(true);
    scene.click(Vec2(150, 120));
    EXPECT_EQ(presses, 1);
    // Still 1 from the click at (400, 400): neither the right click nor the one on the disabled
    // button got through.
    EXPECT_EQ(world->clicks, 1);

    // Hidden, it is not there at all.
    button->set_disabled(false);
    button->hide();
    scene.click(Vec2(150, 120));
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(world->clicks, 2);
}

TEST(UiButton, LaterSiblingsOnTopGetTheClickAndMouseFiltersDecideWhoElse) {
    UiTestScene scene;
    auto* below = add_button(scene, Rect(0, 0, 200, 200), "Dessous");
    auto* above = scene.add(std::make_unique<UiColorBlock>(Color(0, 0, 0, 0.55)));
    above->set_size(Vec2(200, 200));
    int below_presses = 0;
    below->pressed.connect([&] { ++below_presses; });

    scene.click(Vec2(50, 50));
    EXPECT_EQ(below_presses, 0) << "a backdrop stops the mouse";
    // Ignore takes the block out of the search for a control under the pointer, so the button
    // below is found again.
    above->set_pointer_mode(UiControl::PointerMode::Ignore);
    scene.click(Vec2(50, 50));
    EXPECT_EQ(below_presses, 1);

    // A label child of the button lets the click through to it.
    auto* label = below->add_child(std::make_unique<UiLabel>("texte"));
    label->set_size(Vec2(200, 200));
    scene.click(Vec2(50, 50));
    EXPECT_EQ(below_presses, 2);
    EXPECT_EQ(scene.router->control_at(Vec2(50, 50)), below);
}

TEST(UiButton, KeyboardFocusTogglesAndHover) {
    UiTestScene scene;
    auto* world = scene.add(std::make_unique<World>());
    auto* a = add_button(scene, Rect(0, 0, 100, 30), "Un");
    auto* b = add_button(scene, Rect(0, 40, 100, 30), "Deux");
    // With toggles on, an activation flips the state and switched carries the new one: Space gives
    // true, Return then false.
    b->set_toggles(true);
    std::vector<bool> toggles;
    b->switched.connect([&](bool on) { toggles.push_back(on); });

    scene.click(Vec2(10, 10));
    EXPECT_TRUE(a->has_focus());
    EXPECT_TRUE(scene.key(SDLK_TAB));
    EXPECT_TRUE(b->has_focus());
    EXPECT_TRUE(scene.key(SDLK_SPACE));
    EXPECT_TRUE(scene.key(SDLK_RETURN));
    EXPECT_EQ(toggles, (std::vector<bool>{true, false}));
    EXPECT_FALSE(scene.key(SDLK_a)) << "a button lets other keys through";
    // Only the letter arrived: Tab, Space and Return had been taken by the interface.
    EXPECT_EQ(world->keys, 1);

    // Never-focus buttons (window toolkit) leave the keyboard alone.
    a->set_focus_mode(UiControl::FocusMode::Never);
    // b held the focus until now; the click on a button that cannot take it still removes it, so
    // no control has it afterwards.
    scene.click(Vec2(10, 10));
    EXPECT_EQ(scene.router->focused(), nullptr);

    scene.move_to(Vec2(10, 50));
    EXPECT_TRUE(b->is_hovered());
    EXPECT_EQ(b->draw_state(), UiButton::DrawState::Hover);
    scene.move_to(Vec2(300, 300));
    EXPECT_FALSE(b->is_hovered());
}

TEST(UiRichTextView, ParsesTagsEscapesAndLeavesUnknownTagsAsWritten) {
    const Color link(0, 0, 1);
    // The plain text is that of the spans joined, with a newline between paragraphs. Brackets
    // written as [lb] and [rb] come out as text; an unknown tag, a closing tag with nothing open
    // and a colour that cannot be read stay as typed. A known tag left open is still taken out of
    // the text.
    struct Case {
        const char* markup;
        std::string plain;
    } cases[] = {
        {"[b]Gras[/b] normal", "Gras normal"},
        {"[lb]b[rb] n'est pas une balise", "[b] n'est pas une balise"},
        {"[i]inconnu[/i] et [/b] seul", "[i]inconnu[/i] et [/b] seul"},
        {"[color=rouge]x[/color]", "[color=rouge]x[/color]"},
        {"crochet [ sans fin", "crochet [ sans fin"},
        {"[b]jamais fermé", "jamais fermé"},
        {"deux\nparagraphes", "deux\nparagraphes"},
    };
    for (const auto& c : cases) {
        auto ps = UiRichTextView::parse(c.markup, link);
        std::string plain;
        for (size_t i = 0; i < ps.size(); ++i) {
            if (i) plain += '\n';
            for (const auto& s : ps[i].spans) plain += s.text;
        }
        EXPECT_EQ(plain, c.plain) << c.markup;
    }
    // Four spans come out: "rouge ", "gras", the space between the two tags, and the link, which
    // is why the link is spans[3].
    auto ps = UiRichTextView::parse("[color=#ff0000]rouge [b]gras[/b][/color] [url=item:42]Épée[/url]", link);
    ASSERT_EQ(ps.size(), 1u);
    const auto& spans = ps[0].spans;
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ(spans[0].color, Color(1, 0, 0));
    EXPECT_FALSE(spans[0].bold);
    EXPECT_TRUE(spans[1].bold);
    EXPECT_EQ(spans[1].color, Color(1, 0, 0));
    EXPECT_EQ(spans[3].meta, "item:42");
    EXPECT_EQ(spans[3].color, link) << "links take the link colour unless coloured";
}

TEST(UiRichTextView, ABracketOfTextAroundATagLeavesTheTagWorking) {
    // The first bracket opens no tag, so its text must end at the next opening bracket; reading on
    // to the first closing one would swallow the url tag. The last bracket is plain text again.
    const auto spans = UiRichTextView::parse("[De [url=joueur:Ana]Ana[/url]] salut", Color(0, 0, 1))[0].spans;
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0].text, "[De ");
    EXPECT_EQ(spans[1].text, "Ana");
    EXPECT_EQ(spans[1].meta, "joueur:Ana");
    EXPECT_EQ(spans[2].text, "] salut");
}

TEST(UiRichTextView, ALinkPressEmitsItsMetaAndParagraphsCanBeRemoved) {
    UiTestScene scene;
    auto* view = scene.add(std::make_unique<UiRichTextView>());
    view->set_position(Vec2(10, 10));
    view->set_size(Vec2(400, 200));
    view->append_text("Voir [url=item:42]l'Épée du roi[/url] ici");
    // The leading newline starts a second paragraph. A url tag without a value takes its own text
    // as the meta.
    view->append_text("\n[url]https://exemple.org[/url]");
    std::vector<std::string> metas;
    view->link_clicked.connect([&](Variant meta) { metas.push_back(meta.get<std::string>()); });

    // Points into the view's own list of runs, so it is used before the text changes below.
    const UiRichTextView::Run* link = nullptr;
    for (const auto& r : view->runs())
        if (r.text.find("Épée") != std::string::npos) link = &r;
    ASSERT_NE(link, nullptr);
    scene.click(view->global_position() + link->rect.center());
    EXPECT_EQ(metas, (std::vector<std::string>{"item:42"}));
    scene.click(view->global_position() + Vec2(1, 2));  // on "Voir": no link
    EXPECT_EQ(metas.size(), 1u);
    const auto& second = view->runs().back();
    scene.click(view->global_position() + second.rect.center());
    EXPECT_EQ(metas.back(), "https://exemple.org");

    EXPECT_EQ(view->paragraph_count(), 2);
    // Paragraphs count from 0, so the first goes and the second moves up; an index past the end
    // removes nothing and gives false.
    EXPECT_TRUE(view->remove_paragraph(0));
    EXPECT_FALSE(view->remove_paragraph(5));
    EXPECT_EQ(view->plain_text(), "https://exemple.org");
    view->append_text(" [b]suite[/b]");
    EXPECT_EQ(view->plain_text(), "https://exemple.org suite") << "appends continue the last paragraph";
    auto canvas = scene.draw();
    EXPECT_TRUE(canvas.drew_text_containing("suite"));
}

TEST(UiTextField, SecretModeNeverShowsTheTextInDrawCallsLogsOrClipboard) {
    UiTestScene scene;
    LogCapture logs;
    auto* field = scene.add(std::make_unique<UiTextField>());
    field->set_size(Vec2(200, 30));
    field->set_secret(true);
    field->set_placeholder("Mot de passe");
    // A known text to compare with: a copy or cut that got through would replace it, and the paste
    // at the end uses it.
    Clipboard::shared().set_text("avant");

    scene.click(Vec2(10, 10));
    ASSERT_TRUE(field->has_focus());
    scene.type("Sésame42");
    EXPECT_EQ(field->text(), "Sésame42");
    // Everything is selected first, for without a selection the copy and the cut would have
    // nothing to take and the checks would prove nothing.
    scene.key(SDLK_a, KeyModifiers{false, true, false, false});
    scene.key(SDLK_c, KeyModifiers{false, true, false, false});
    scene.key(SDLK_x, KeyModifiers{false, true, false, false});
    EXPECT_EQ(Clipboard::shared().text(), "avant") << "nothing of a secret is copied";
    EXPECT_EQ(field->text(), "Sésame42") << "nor cut";

    auto canvas = scene.draw();
    for (const auto& t : canvas.texts()) {
        // Both halves of the text are looked for, so a draw call holding just one of them is
        // noticed as well.
        EXPECT_EQ(t.find("Sésame"), std::string::npos);
        EXPECT_EQ(t.find("42"), std::string::npos);
    }
    EXPECT_TRUE(canvas.drew_text_containing("\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"));
    EXPECT_FALSE(field->control_text(TranslatableControl::TextRole::Text).has_value());
    EXPECT_FALSE(logs.contains("Sésame"));

    // Pasting into it is fine.
    field->clear();
    scene.key(SDLK_v, KeyModifiers{false, true, false, false});
    EXPECT_EQ(field->text(), "avant");
}

TEST(UiTextField, EditsByCharacterWithinItsMaximumAndTakesTypedKeys) {
    UiTestScene scene;
    auto* world = scene.add(std::make_unique<World>());
    auto* field = scene.add(std::make_unique<UiTextField>());
    field->set_size(Vec2(200, 30));
    field->set_max_length(6);
    std::vector<std::string> submitted;
    field->submitted.connect([&](std::string t) { submitted.push_back(t); });
    scene.click(Vec2(10, 10));

    scene.type("Élève");
    // The caret counts characters: 5 here, though the text takes 7 bytes.
    EXPECT_EQ(field->caret(), 5);
    scene.key(SDLK_LEFT);
    scene.key(SDLK_BACKSPACE);  // the v
    EXPECT_EQ(field->text(), "Élèe");
    // Four of six places are used, so v and e go in at the caret, before the last e, and s is
    // already too much.
    scene.type("ves\x01\n!");  // control characters never get in; the maximum cuts the rest
    EXPECT_EQ(field->text(), "Élèvee");
    EXPECT_EQ(field->text().size(), 8u) << "six characters, two of them two bytes";
    scene.key(SDLK_HOME);
    // The first modifier extends the selection as the caret moves, here from 0 over two
    // characters, which are three bytes.
    scene.key(SDLK_RIGHT, KeyModifiers{true, false, false, false});
    scene.key(SDLK_RIGHT, KeyModifiers{true, false, false, false});
    EXPECT_EQ(field->selected_text(), "Él");
    scene.key(SDLK_x, KeyModifiers{false, true, false, false});
    EXPECT_EQ(Clipboard::shared().text(), "Él");
    EXPECT_EQ(field->text(), "èvee");
    // After the cut the caret stands at 0, so Delete removes the è to its right.
    scene.key(SDLK_DELETE);
    EXPECT_EQ(field->text(), "vee");
    scene.key(SDLK_RETURN);
    EXPECT_EQ(submitted, (std::vector<std::string>{"vee"}));

    // While it has the focus the letter keys are its own, not the game's.
    EXPECT_TRUE(scene.router->text_entry_has_focus());
    EXPECT_TRUE(scene.key(SDLK_z));
    EXPECT_FALSE(scene.key(SDLK_F1));
    // F1 alone got through; the arrows, editing keys, Return and z pressed before it stayed with
    // the field.
    EXPECT_EQ(world->keys, 1);
    field->set_text("un texte bien trop long");
    EXPECT_EQ(field->text(), "un tex");
}

TEST(UiTextArea, TypesLinesAndKeepsTheColumnMovingUpAndDown) {
    UiTestScene scene;
    auto* edit = scene.add(std::make_unique<UiTextArea>());
    edit->set_size(Vec2(300, 120));
    scene.click(Vec2(5, 5));
    ASSERT_TRUE(edit->has_focus());
    scene.type("Première ligne");
    scene.key(SDLK_RETURN);
    scene.type("deux");
    scene.key(SDLK_RETURN);
    scene.type("troisième ligne");
    EXPECT_EQ(edit->line_count(), 3);
    EXPECT_EQ(edit->caret_line(), 2);
    // The caret leaves column 15 at the end of the third line. The wanted column stays 15 while
    // the actual one is cut to the line's length: 4 on "deux", 14 on the first line, 15 again two
    // lines down.
    scene.key(SDLK_UP);
    EXPECT_EQ(edit->caret_line(), 1);
    EXPECT_EQ(edit->caret_column(), 4) << "clamped to the short line";
    scene.key(SDLK_UP);
    EXPECT_EQ(edit->caret_column(), 14);
    scene.key(SDLK_DOWN);
    scene.key(SDLK_DOWN);
    EXPECT_EQ(edit->caret_line(), 2);
    EXPECT_EQ(edit->caret_column(), 15) << "the wanted column comes back on a long line";
    scene.key(SDLK_UP);
    scene.key(SDLK_UP);
    scene.key(SDLK_END);
    scene.key(SDLK_BACKSPACE);
    EXPECT_EQ(edit->lines()[0], "Première lign");
    auto canvas = scene.draw();
    EXPECT_TRUE(canvas.drew_text_containing("troisième ligne"));
}

TEST(UiTranslation, LabelsShowTheTranslationAndFallBackToTheSource) {
    UiTestScene scene;
    auto* label = scene.add(std::make_unique<UiLabel>("Fermer"));
    auto* untouched = scene.add(std::make_unique<UiLabel>("Inventaire"));
    // Same source as label, so the switched-off translation alone makes the difference.
    auto* fixed = scene.add(std::make_unique<UiLabel>("Fermer"));
    fixed->set_auto_translate(UiControl::AutoTranslate::Off);
    auto* broken_entry = scene.add(std::make_unique<UiLabel>("Sac"));
    auto& service = TranslationService::shared();
    auto en = std::make_shared<TranslationTable>("en");
    en->add("Fermer", "Close");
    en->add("Sac", "");  // an entry cut short
    en->add("", "Ghost");
    service.add_table(en);
    // Holds the entry that the English table lacks, so the check on untouched also shows that
    // another locale's table is not consulted.
    auto other = std::make_shared<TranslationTable>("de");
    other->add("Inventaire", "Inventar");
    service.add_table(other);

    service.set_locale("en");
    auto canvas = scene.draw();
    auto texts = canvas.texts();
    EXPECT_EQ(label->shown_text(), "Close");
    EXPECT_EQ(untouched->shown_text(), "Inventaire") << "no English entry: the source";
    EXPECT_EQ(fixed->shown_text(), "Fermer") << "translation switched off";
    EXPECT_EQ(broken_entry->shown_text(), "Sac") << "an empty translation never blanks a label";
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Close"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Sac"), texts.end());
    EXPECT_EQ(label->control_text(TranslatableControl::TextRole::Text), "Fermer") << "the source stays the text";

    service.set_locale("fr");
    EXPECT_EQ(label->shown_text(), "Fermer");
}

TEST(UiTooltip, ShowsAfterTheDelayNearThePointerAndGoesOnMove) {
    UiTestScene scene;
    auto* button = add_button(scene, Rect(700, 560, 90, 30), "Sac");
    button->set_tooltip("Ouvre le sac");
    scene.move_to(Vec2(750, 580));
    // Frame times add up while the pointer rests: 200 is below the delay, 200 + 400 = 600 is past
    // it.
    scene.frame(200);
    EXPECT_EQ(scene.router->tooltip(), nullptr);
    scene.frame(400);
    UiControl* tip = scene.router->tooltip();
    ASSERT_NE(tip, nullptr);
    Rect r = tip->global_rect();
    // The pointer rests at (750, 580) in a view of 800 by 600, so a tooltip beside it has little
    // room and must be kept off both edges.
    EXPECT_LE(r.end().x, 800) << "kept on screen";
    EXPECT_LE(r.end().y, 600);
    EXPECT_TRUE(scene.draw().drew_text_containing("Ouvre le sac"));
    EXPECT_EQ(scene.router->control_at(r.center()), nullptr) << "the tooltip itself never takes the mouse";
    scene.move_to(Vec2(10, 10));
    EXPECT_EQ(scene.router->tooltip(), nullptr);
    scene.frame();
}

TEST(UiOverlayPanel, APressOutsideClosesItAndGoesNowhereElse) {
    UiTestScene scene;
    auto* world = scene.add(std::make_unique<World>());
    auto* popup = scene.add(std::make_unique<UiOverlayPanel>());
    auto* item = popup->add_child(std::make_unique<UiButton>("Inviter"));
    int hidden = 0, presses = 0;
    popup->closed.connect([&] { ++hidden; });
    item->pressed.connect([&] { ++presses; });
    // Unmoved it would end at (880, 630), so it shifts by 80 and 30 to start at (700, 560).
    popup->open_at(Vec2(780, 590), Vec2(100, 40));
    Rect r = popup->global_rect();
    EXPECT_EQ(r.end(), Vec2(800, 600)) << "moved back inside the view";

    scene.click(r.center());
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(popup->is_visible());
    scene.click(Vec2(10, 10));
    EXPECT_FALSE(popup->is_visible());
    EXPECT_EQ(hidden, 1);
    // The press that closed the popup was used up by it, though nothing lay under the pointer but
    // the world.
    EXPECT_EQ(world->clicks, 0);

    popup->open_at(Vec2(100, 100));
    EXPECT_TRUE(scene.key(SDLK_ESCAPE));
    EXPECT_FALSE(popup->is_visible());
}

TEST(UiScrollBox, TheWheelScrollsAListOfButtonsAndTheWorldNeverSeesIt) {
    UiTestScene scene;
    auto* world = scene.add(std::make_unique<World>());
    auto* panel = scene.add(std::make_unique<UiPanel>());
    panel->set_size(Vec2(200, 100));
    auto* scroll = panel->add_child(std::make_unique<UiScrollBox>());
    auto* list = scroll->add_child(std::make_unique<UiBox>(UiBox::Orientation::Vertical));
    for (int i = 0; i < 10; ++i) list->add_child(std::make_unique<UiButton>("Ligne"));
    Vec2 over_button = dynamic_cast<UiControl*>(list->child(0))->global_rect().center();

    // A notch is a press and a release of a wheel button, and the pair scrolls one step, not two.
    // The pointer is over a button, so the wheel has to pass from it up to the scroll box.
    scene.press(over_button, MouseButton::WheelDown);
    scene.release(over_button, MouseButton::WheelDown);
    EXPECT_EQ(scroll->scroll().y, UiScrollBox::SCROLL_STEP);
    // At the end of the list the wheel goes on to nothing, still not to the world behind the panel.
    scroll->set_scroll(Vec2(0, 1e9));
    scene.press(over_button, MouseButton::WheelDown);
    EXPECT_EQ(world->clicks, 0);

    // Clipped: a button scrolled out of the box cannot be clicked where it would be.
    auto* first = dynamic_cast<UiButton*>(list->child(0));
    int presses = 0;
    first->pressed.connect([&] { ++presses; });
    // Read after the scrolling, so it is where the button would now be, outside the box; the
    // rectangle alone must not make it a target.
    Vec2 hidden_spot = first->global_rect().center();
    scene.click(hidden_spot);
    EXPECT_EQ(presses, 0);
}

TEST(UiProgressBar, FillsItsShareFromTheChosenSide) {
    UiTestScene scene;
    auto* bar = scene.add(std::make_unique<UiProgressBar>());
    bar->set_size(Vec2(200, 20));
    bar->set_range(0, 100);
    bar->set_value(150);
    EXPECT_EQ(bar->value(), 100) << "clamped";
    bar->set_value(25);
    EXPECT_DOUBLE_EQ(bar->ratio(), 0.25);
    // 0.25 of 200 gives 50 from the left; 0.3 of 100 gives 30 from the bottom, so that part starts
    // at y 70.
    EXPECT_EQ(UiProgressBar::filled_part(Vec2(200, 20), 0.25, FillFrom::Left), Rect(0, 0, 50, 20));
    EXPECT_EQ(UiProgressBar::filled_part(Vec2(40, 100), 0.3, FillFrom::Bottom), Rect(0, 70, 40, 30));
    bar->override_style("filled", std::make_shared<FlatBoxStyle>(Color(0, 1, 0)));
    auto canvas = scene.draw();
    bool drew_fill = false;
    for (const auto& c : canvas.calls())
        if (c.kind == RecordingCanvas::Kind::Rect && c.color == Color(0, 1, 0))
            drew_fill = c.rect == Rect(0, 0, 50, 20);
    EXPECT_TRUE(drew_fill);
    // The maximum may not lie below the minimum, so 5 becomes 10 and the span is 0, for which the
    // ratio is given as 0.
    bar->set_range(10, 5);
    EXPECT_EQ(bar->maximum(), 10);
    EXPECT_EQ(bar->ratio(), 0) << "an empty range never divides by zero";
}

TEST(UiNumberField, TakesTypedNumbersWithinItsRangeAndStepsWithTheArrows) {
    UiTestScene scene;
    auto* field = scene.add(std::make_unique<UiNumberField>());
    field->set_size(Vec2(120, 30));
    field->set_range(0, 2000);
    field->set_value(10);
    EXPECT_EQ(field->line_edit()->text(), "10");
    // The order matters, as a refused text leaves the value alone: "abc" and the empty text keep
    // the 2000 that 9999 was cut to. A space between digits and a decimal comma are accepted, and
    // a number above the range still counts as taken.
    struct Case {
        const char* typed;
        double value;
        bool ok;
    } cases[] = {
        {"1 500", 1500, true}, {"12,5", 12.5, true}, {"9999", 2000, true}, {"abc", 2000, false}, {"", 2000, false}};
    for (const auto& c : cases) {
        field->line_edit()->set_text(c.typed);
        EXPECT_EQ(field->apply_text(), c.ok) << c.typed;
        EXPECT_DOUBLE_EQ(field->value(), c.value) << c.typed;
    }
    field->set_step(1);
    field->set_value(5);
    scene.click(Vec2(10, 10));
    ASSERT_TRUE(field->line_edit()->has_focus());
    EXPECT_TRUE(scene.key(SDLK_UP));
    EXPECT_EQ(field->value(), 6);
    field->line_edit()->set_text("42");
    scene.key(SDLK_RETURN);
    EXPECT_EQ(field->value(), 42);
    scene.click(Vec2(500, 500));  // leaving the field takes what was typed
    // Puts the focus back for a second round, where 7 is taken by the loss of focus alone, without
    // Return.
    field->line_edit()->take_focus();
    field->line_edit()->set_text("7");
    scene.click(Vec2(500, 500));
    EXPECT_EQ(field->value(), 7);
}
