#pragma once
// WebTextInput: opens a touch device's on-screen keyboard for the game's text fields in a
// browser. The page gets a hidden HTML input element (the page script `PAGE_SCRIPT` makes
// `window.vlTextInput`); when the player taps a single-line field, or a field takes the focus
// within 800 ms of a touch, that element is laid over the field and focused, text and Enter
// travel back into the field at the end of the frame, and the page keeps the game's size
// while the keyboard is open. A field focused from the keyboard never opens it. The settings
// store makes it its child in browser builds; without a page (or without `vlTextInput`) it
// stays inert, and outside a browser it frees itself as it enters the tree. Client only,
// main thread (page callbacks arrive on it too).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/core/variant.hpp"
#include "engine/input/input_listener.hpp"
#include "engine/math/rect.hpp"
#include "engine/ui/ui_text_field.hpp"

namespace velmora::engine {
class BrowserBridge;
}  // namespace velmora::engine

namespace velmora::game {

class WebTextInput : public engine::Node, public engine::InputListener {
public:
    static constexpr std::string_view NODE_NAME = "WebTextInput";
    static constexpr int64_t TOUCH_FOCUS_WINDOW_MSEC = 800;
    // Page global functions through which the page calls back.
    static constexpr std::string_view ON_INPUT = "vlTextInputOnInput";
    static constexpr std::string_view ON_ENTER = "vlTextInputOnEnter";
    static constexpr std::string_view ON_TOUCH_END = "vlTextInputOnTouchEnd";
    static const std::string_view PAGE_SCRIPT;

    explicit WebTextInput(engine::BrowserBridge& page);

    bool is_inert() const { return !_bound; }
    // The field the page element stands for, or nullptr.
    engine::UiTextField* field() const { return _field.get(); }

    // A tap from the page, in canvas pixels.
    void on_page_touch_end(engine::Vec2 canvas_point);

protected:
    void on_enter_tree() override;
    void update(double delta) override;
    bool on_input_before_ui(const engine::PlayerInput& event) override;

private:
    void watch(engine::Node* node);
    bool counts_as_field(const engine::UiTextField* field) const;
    engine::Rect canvas_rect(const engine::UiTextField& field) const;
    double canvas_scale() const;
    void show(engine::UiTextField& field);
    void hide();
    void apply_page_text(const std::string& text, int caret, bool submit);
    void call_page(std::string_view method, const engine::Variant& arguments);
    int64_t now_msec() const;

    engine::BrowserBridge& _page;
    bool _bound = false;
    engine::NodeRef<engine::UiTextField> _field;
    std::string _sent_text;
    engine::Rect _sent_rect;
    int64_t _last_touch_msec = -100000;
    std::vector<engine::NodeRef<engine::UiTextField>> _known_fields;
};

}  // namespace velmora::game
