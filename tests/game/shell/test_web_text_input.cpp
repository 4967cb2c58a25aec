// The browser's text-input overlay, against a page that records what the game asks of it:
// a tap or a focus right after a touch opens it on the field, a keyboard focus never does, a
// covered field is not hit, a tap elsewhere closes it, and text and Enter from the page reach
// the field at the end of the frame.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/platform/inert_browser_bridge.hpp"
#include "engine/ui/ui_panel.hpp"
#include "engine/ui/ui_test_scene.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "game/shell/web_text_input.hpp"

namespace velmora::testing {
namespace {

using engine::Variant;
using engine::Vec2;
using game::WebTextInput;

// Plays the browser page and keeps each overlay call as plain text. evaluate() answers the API
// probe from has_api; for a script that starts with the guard prefix it stores only the rest, so
// "window.vlTextInput && window.vlTextInput.hide()" is kept as "hide()". Other scripts leave no
// trace.
class RecordingPage final : public engine::BrowserBridge {
public:
    bool has_api = true;
    std::vector<std::string> calls;  // what the game asked of vlTextInput
    std::map<std::string, Callback> callbacks;
    bool is_available() const override { return true; }
    std::optional<Variant> evaluate(std::string_view script) override {
        if (script.find("typeof window.vlTextInput") != std::string_view::npos) return Variant(has_api);
        const std::string_view prefix = "window.vlTextInput && window.vlTextInput.";
        if (script.rfind(prefix, 0) == 0) calls.emplace_back(script.substr(prefix.size()));
        return std::nullopt;
    }
    void register_callback(const std::string& name, Callback callback) override { callbacks[name] = callback; }
    std::string page_url() const override { return {}; }
    std::optional<std::string> local_storage_get(std::string_view) const override { return std::nullopt; }
    void local_storage_set(std::string_view, std::string_view) override {}
    void local_storage_remove(std::string_view) override {}

    // at() throws when the overlay never registered the name, so a test cannot pass by sending an
    // event to nobody.
    void page_calls(std::string_view name, Variant args) { callbacks.at(std::string(name))(args); }
    int count(std::string_view method) const {
        int n = 0;
        for (const auto& c : calls) n += c.rfind(method, 0) == 0;
        return n;
    }
};

class TextOverlay : public ::testing::Test {
protected:
    // name covers x 100 to 300, y 100 to 130, and password the same x, y 200 to 230; the taps in
    // the tests refer to these boxes. The scene owns the nodes, so the raw pointers hold only
    // while it lives.
    void SetUp() override {
        name = field_at("Nom", {100, 100});
        password = field_at("MotDePasse", {100, 200});
        password->set_secret(true);
        overlay = scene.add(std::make_unique<WebTextInput>(page));
        scene.frame();
    }
    engine::UiTextField* field_at(const std::string& id, Vec2 at) {
        auto* f = scene.add(std::make_unique<engine::UiTextField>(id));
        f->set_position(at);
        f->set_size({200, 30});
        return f;
    }
    void touch(Vec2 p) {
        scene.send(engine::PlayerInput::touch(0, true, p));
        scene.send(engine::PlayerInput::touch(0, false, p));
    }
    engine::test::UiTestScene scene;
    RecordingPage page;
    engine::UiTextField* name = nullptr;
    engine::UiTextField* password = nullptr;
    WebTextInput* overlay = nullptr;
};

TEST_F(TextOverlay, KeyboardFocusOpensNothingButAFocusRightAfterATouchDoes) {
    ASSERT_FALSE(overlay->is_inert());
    name->take_focus();
    scene.frame();
    EXPECT_EQ(page.count("show("), 0);
    EXPECT_EQ(overlay->field(), nullptr);
    name->drop_focus();
    scene.frame();
    // (500, 500) lies outside both fields, so this touch focuses nothing and only shows that a
    // finger was used. The focus was dropped first because take_focus() below must be a fresh gain
    // of focus.
    touch({500, 500});
    scene.frame(700);
    name->take_focus();
    scene.frame();
    ASSERT_EQ(page.count("show("), 1);
    EXPECT_EQ(overlay->field(), name);
    EXPECT_EQ(page.calls.back().rfind("show(\"\",\"text\",0,0,100.0,100.0,200.0,30.0)", 0), 0u) << page.calls.back();
}

TEST_F(TextOverlay, ATapOpensTheTappedFieldAndATapElsewhereClosesIt) {
    // The callback acts at once: focus and the overlay's field are checked with no frame in
    // between. (150, 210) is inside the password box, (700, 500) inside neither.
    page.page_calls(WebTextInput::ON_TOUCH_END, Variant::array({150, 210}));
    EXPECT_TRUE(password->has_focus());
    EXPECT_EQ(overlay->field(), password);
    EXPECT_NE(page.calls.back().find("\"password\""), std::string::npos) << page.calls.back();
    page.page_calls(WebTextInput::ON_TOUCH_END, Variant::array({700, 500}));
    EXPECT_FALSE(password->has_focus());
    EXPECT_EQ(overlay->field(), nullptr);
    EXPECT_EQ(page.count("hide("), 1);
}

// The window spans x 50 to 450, y 50 to 150 and so covers the whole name field. The tap at (150,
// 110) is the one that opens the field in the next test, so only the window makes the difference.
TEST_F(TextOverlay, AFieldUnderAWindowIsNotHit) {
    auto* window = scene.add(std::make_unique<engine::UiPanel>());
    window->set_position({50, 50});
    window->set_size({400, 100});
    window->set_pointer_mode(engine::UiControl::PointerMode::Consume);
    page.page_calls(WebTextInput::ON_TOUCH_END, Variant::array({150, 110}));
    EXPECT_FALSE(name->has_focus());
    EXPECT_EQ(page.count("show("), 0);
}

TEST_F(TextOverlay, PageTextAndEnterReachTheFieldAtTheEndOfTheFrame) {
    page.page_calls(WebTextInput::ON_TOUCH_END, Variant::array({150, 110}));
    ASSERT_EQ(overlay->field(), name);
    std::vector<std::string> edits, submits;
    name->text_edited.connect(name, [&](const std::string& t) { edits.push_back(t); });
    name->submitted.connect(name, [&](const std::string& t) { submits.push_back(t); });
    // "É" takes two bytes in UTF-8, so the carets here count characters: 3 falls after "Élo", and
    // 6 is the end of a seven-byte string.
    page.page_calls(WebTextInput::ON_INPUT, Variant::array({"Élodie", 3}));
    EXPECT_EQ(name->text(), "");
    scene.frame();
    EXPECT_EQ(name->text(), "Élodie");
    EXPECT_EQ(name->caret(), 3);
    // Only the caret moves, the text being the same, so text_edited must not fire again and edits
    // keeps its single entry.
    page.page_calls(WebTextInput::ON_INPUT, Variant::array({"Élodie", 6}));
    scene.frame();
    EXPECT_EQ(edits, std::vector<std::string>{"Élodie"});
    page.page_calls(WebTextInput::ON_ENTER, Variant::array({"Élodie B"}));
    scene.frame();
    EXPECT_EQ(name->text(), "Élodie B");
    EXPECT_EQ(name->caret(), 8);
    EXPECT_EQ(submits, std::vector<std::string>{"Élodie B"});
    // The game's own edits go back to the page element.
    name->set_text("Nouveau");
    scene.frame();
    EXPECT_EQ(page.calls.back(), "setValue(\"Nouveau\")");
}

// With a page but no API the overlay stays in the scene, inert and with no callbacks registered.
// With no page it is gone after one frame, which is why a NodeRef holds it: a raw pointer would
// dangle, while the reference turns null.
TEST(TextOverlayWithoutPage, WithoutTheApiItIsInertAndWithoutAPageItLeaves) {
    engine::test::UiTestScene scene;
    RecordingPage page;
    page.has_api = false;
    EXPECT_TRUE(scene.add(std::make_unique<WebTextInput>(page))->is_inert());
    EXPECT_TRUE(page.callbacks.empty());
    engine::InertBrowserBridge none;
    engine::NodeRef<WebTextInput> gone(scene.add(std::make_unique<WebTextInput>(none)));
    scene.frame();
    EXPECT_EQ(gone.get(), nullptr);
}

}  // namespace
}  // namespace velmora::testing
