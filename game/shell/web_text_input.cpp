/*
 * Mirrors one game text field at a time in an HTML input element. Entering the tree installs the
 * page script, registers the callbacks and binds them; until that succeeds, update and the touch
 * handler do nothing. A tap or a recent touch followed by focus leads to show, after which update
 * sends the page only what changed in the field's text or place. Typing and Enter come back
 * through deferred calls to apply_page_text. The last text and rectangle sent are remembered,
 * which keeps the page's own edits from being echoed back to it.
 */
#include "game/shell/web_text_input.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/node_tree.hpp"
#include "engine/platform/browser_bridge.hpp"
#include "engine/platform/platform.hpp"
#include "engine/ui/ui_control.hpp"
#include "engine/ui/ui_event_router.hpp"
#include "engine/ui/ui_number_field.hpp"
#include "engine/ui/ui_text_field.hpp"
#include "engine/ui/utf8_text.hpp"

namespace velmora::game {

namespace {
// Gives nullptr outside a tree or when the group holds no router; both callers treat that as
// nothing on top and nothing focused.
engine::UiEventRouter* router_of(const engine::Node& node) {
    if (!node.tree()) return nullptr;
    return dynamic_cast<engine::UiEventRouter*>(node.tree()->first_in_group(engine::UiEventRouter::GROUP));
}

// Rejects NaN and infinities, and the bound of 1e7 keeps a later cast to int in range.
bool finite(double v) { return std::isfinite(v) && std::abs(v) < 1e7; }
}  // namespace

WebTextInput::WebTextInput(engine::BrowserBridge& page) : Node(std::string(NODE_NAME)), _page(page) {}

int64_t WebTextInput::now_msec() const { return tree() ? tree()->clock().ticks_msec() : 0; }

void WebTextInput::on_enter_tree() {
    if (!_page.is_available()) {
        delete_later();
        return;
    }
    _page.evaluate(PAGE_SCRIPT);
    // The page is asked whether the object really exists. If not, no callback is registered and
    // _bound stays false, which is what is_inert reports.
    auto has_api = _page.evaluate("typeof window.vlTextInput === 'object' && window.vlTextInput !== null");
    if (!has_api || !has_api->is_boolean() || !has_api->get<bool>()) return;  // the game's own input works alone
    // The page may call after this node is gone: every callback checks it first.
    engine::NodeRef<WebTextInput> self(this);
    _page.register_callback(std::string(ON_INPUT), [self](const engine::Variant& args) {
        WebTextInput* me = self.get();
        if (!me || !args.is_array() || args.empty() || !args[0].is_string()) return;
        std::string text = args[0].get<std::string>();
        const double caret = args.size() > 1 && args[1].is_number() ? args[1].get<double>() : -1.0;
        // A caret that is missing, negative or out of range becomes -1, which tells
        // apply_page_text to leave the caret where the field puts it.
        const int at = finite(caret) && caret >= 0 ? static_cast<int>(caret) : -1;
        // The text is moved into the deferred call because it runs after this callback has
        // returned, and the reference is checked again since the node may go in between.
        me->tree()->call_deferred([self, text = std::move(text), at] {
            if (WebTextInput* still = self.get()) still->apply_page_text(text, at, false);
        });
    });
    _page.register_callback(std::string(ON_ENTER), [self](const engine::Variant& args) {
        WebTextInput* me = self.get();
        if (!me || !args.is_array() || args.empty() || !args[0].is_string()) return;
        me->tree()->call_deferred([self, text = args[0].get<std::string>()] {
            if (WebTextInput* still = self.get()) still->apply_page_text(text, -1, true);
        });
    });
    _page.register_callback(std::string(ON_TOUCH_END), [self](const engine::Variant& args) {
        WebTextInput* me = self.get();
        if (!me || !args.is_array() || args.size() < 2 || !args[0].is_number() || !args[1].is_number()) return;
        const double x = args[0].get<double>(), y = args[1].get<double>();
        // Handled at once, unlike typing and Enter: right after this call the page's touchend
        // handler reads the pending flag that show sets, so it can focus the element inside the
        // player's gesture. Mobile browsers generally open the keyboard only then.
        if (finite(x) && finite(y)) me->on_page_touch_end({x, y});
    });
    // Has to follow the three registrations, because the expression reads the global functions at
    // the moment it runs and hands their values to bind.
    _page.evaluate("window.vlTextInput.bind(window." + std::string(ON_INPUT) + ", window." + std::string(ON_ENTER) +
                   ", window." + std::string(ON_TOUCH_END) + ")");
    _bound = true;
    // The walk collects the fields already in the tree and the signal below collects those added
    // later, so a tap can be tested against both.
    watch(tree()->root());
    tree()->node_added.connect(this, [this](engine::Node* node) {
        if (auto* field = dynamic_cast<engine::UiTextField*>(node)) _known_fields.emplace_back(field);
    });
    set_update_enabled(true);
}

void WebTextInput::watch(engine::Node* node) {
    if (auto* field = dynamic_cast<engine::UiTextField*>(node)) _known_fields.emplace_back(field);
    for (int i = 0; i < node->child_count(); ++i) watch(node->child(i));
}

// Only notes the time and returns false for every event. The time is what update compares a new
// focus against.
bool WebTextInput::on_input_before_ui(const engine::PlayerInput& event) {
    if (event.kind == engine::InputKind::Touch) _last_touch_msec = now_msec();
    return false;
}

// Accepts nullptr, so the result of a failed cast can be passed straight in.
bool WebTextInput::counts_as_field(const engine::UiTextField* field) const {
    return field && field->is_editable() && field->is_visible_in_tree();
}

// The factor from interface units to canvas pixels. A zero or negative scale counts as 1, since
// on_page_touch_end divides by it.
double WebTextInput::canvas_scale() const {
    const double scale = engine::Platform::shared().screen_scale();
    return scale > 0 ? scale : 1.0;
}

// With a scale of 2, a field at (100, 50) sized 200 by 30 gives (200, 100) and 400 by 60. The page
// script then converts canvas pixels to its own layout pixels.
engine::Rect WebTextInput::canvas_rect(const engine::UiTextField& field) const {
    const engine::Rect r = field.global_rect();
    const double s = canvas_scale();
    return {r.position * s, r.size * s};
}

void WebTextInput::on_page_touch_end(engine::Vec2 canvas_point) {
    if (!_bound) return;
    _last_touch_msec = now_msec();
    const engine::Vec2 point = canvas_point / canvas_scale();
    engine::UiEventRouter* router = router_of(*this);
    const engine::UiControl* on_top = router ? router->control_at(point) : nullptr;
    engine::UiTextField* hit = nullptr;
    // The list is rebuilt from a copy while it is walked, so references to fields that no longer
    // exist drop out at each tap.
    std::vector<engine::NodeRef<engine::UiTextField>> fields = _known_fields;
    _known_fields.clear();
    for (auto& ref : fields) {
        engine::UiTextField* field = ref.get();
        if (!field) continue;
        _known_fields.push_back(ref);
        if (!counts_as_field(field) || !field->global_rect().has_point(point)) continue;
        // Covered by another control (a window above it): not hit.
        if (on_top && on_top != field && !field->is_ancestor_of(on_top)) continue;
        // There is no break here: the loop must go on to keep the remaining live references, and
        // where fields overlap the last one in the list wins.
        hit = field;
    }
    if (hit) {
        if (!hit->has_focus()) hit->take_focus();
        // Called even when this field is already shown, so another tap can bring back a keyboard
        // the player has closed.
        show(*hit);
    } else if (engine::UiTextField* current = _field.get()) {
        // The focus has to go as well as the page element. Otherwise update would find the field
        // focused within 800 ms of this very tap and open the keyboard again.
        current->drop_focus();
        hide();
    }
}

void WebTextInput::update(double) {
    if (!_bound) return;
    engine::UiEventRouter* router = router_of(*this);
    auto* focused = dynamic_cast<engine::UiTextField*>(router ? router->focused() : nullptr);
    // A focused field that is hidden or read-only is treated as no focus at all, so it cannot open
    // the keyboard and one that becomes so while shown closes it.
    if (!counts_as_field(focused)) focused = nullptr;
    if (focused != _field.get()) {
        // After a touch at 5000 ms, a focus seen at 5800 opens the element and one seen at 5801
        // does not. The starting value of -100000 keeps a focus at clock 0 from passing as
        // touched.
        if (focused && now_msec() - _last_touch_msec <= TOUCH_FOCUS_WINDOW_MSEC)
            show(*focused);
        else
            hide();
    }
    // Read again because show or hide above may just have changed it.
    engine::UiTextField* field = _field.get();
    if (!field) {
        _field = nullptr;
        return;
    }
    if (!field->has_focus() || !field->is_visible_in_tree()) {
        hide();
        return;
    }
    // Text typed in the page is already in _sent_text, so only changes made on the game's side go
    // out. If the page sent "12a" and the field kept "12", the two differ and the page is
    // corrected to "12".
    if (field->text() != _sent_text) {
        _sent_text = field->text();
        call_page("setValue", engine::Variant::array({_sent_text}));
    }
    const engine::Rect rect = canvas_rect(*field);
    // The rectangle is compared each frame, so the element follows a field that moves or resizes
    // without a page call on frames where it stays put.
    if (rect.position != _sent_rect.position || rect.size != _sent_rect.size) {
        _sent_rect = rect;
        call_page("place", engine::Variant::array({rect.position.x, rect.position.y, rect.size.x, rect.size.y}));
    }
}

// Text and rectangle are remembered as they are sent; update goes on to compare them in the same
// frame and finds nothing more to send.
void WebTextInput::show(engine::UiTextField& field) {
    _field = &field;
    _sent_text = field.text();
    _sent_rect = canvas_rect(field);
    // Secrecy is tested first, so a secret field inside a number field still gets the password
    // type. A number field is recognised by the parent, because the text field is its child.
    const char* kind = field.is_secret()                                          ? "password"
                       : dynamic_cast<engine::UiNumberField*>(field.get_parent()) ? "number"
                                                                                  : "text";
    // The order must match the parameters of api.show in PAGE_SCRIPT: text, kind, length limit,
    // caret, then x, y, width and height. The script turns a limit of 0 or less into its own large
    // one.
    call_page("show",
              engine::Variant::array({_sent_text, kind, field.max_length(), field.caret(), _sent_rect.position.x,
                                      _sent_rect.position.y, _sent_rect.size.x, _sent_rect.size.y}));
}

void WebTextInput::hide() {
    // update comes here every frame while a field focused without a touch keeps the focus, so with
    // nothing shown this must end without calling the page.
    if (!_field && _sent_text.empty()) return;
    const bool had = static_cast<bool>(_field.get()) || !_sent_text.empty();
    _field = nullptr;
    _sent_text.clear();
    _sent_rect = {};
    if (had) call_page("hide", engine::Variant::array());
}

// Runs deferred, so the field may have been hidden or freed since the page sent the text; the text
// is then dropped.
void WebTextInput::apply_page_text(const std::string& text, int caret, bool submit) {
    engine::UiTextField* field = _field.get();
    if (!field) return;
    // Recorded before the field is touched, so the next update sends text back only if the field
    // altered what it was given.
    _sent_text = text;
    if (field->text() != text) {
        // The field takes the text with its caret at the end; a typed caret goes where the page had it.
        field->set_text(text);
        if (!submit && caret >= 0) field->set_caret(caret);
    }
    if (!submit) return;
    // Enter carries no caret from the page, so the caret goes behind the last character, counted
    // by Utf8Text and not in bytes.
    field->set_caret(engine::Utf8Text::length(field->text()));
    // Comes last because a handler may change or close the field, and nothing here uses it
    // afterwards.
    field->submitted.emit(field->text());
}

void WebTextInput::call_page(std::string_view method, const engine::Variant& arguments) {
    // The arguments go as JSON with every non-ASCII letter escaped: the text of a field can
    // never become script.
    std::string list = arguments.dump(-1, ' ', true);
    // The arguments must be an array: its JSON without the outer brackets is the argument list.
    // ["a",3] becomes "a",3 and an empty array becomes an empty list.
    list = list.substr(1, list.size() - 2);
    _page.evaluate("window.vlTextInput && window.vlTextInput." + std::string(method) + "(" + list + ")");
}

// Runs once per page: a second run finds `window.vlTextInput` and leaves it.
const std::string_view WebTextInput::PAGE_SCRIPT = R"js((function () {
  if (window.vlTextInput) return;
  var UNFREEZE_DELAY_MS = 1000, NO_LIMIT = 524288;
  var el = document.createElement('input');
  ['autocomplete', 'autocorrect', 'autocapitalize'].forEach(function (a) { el.setAttribute(a, 'off'); });
  el.spellcheck = false;
  var s = el.style;
  s.position = 'fixed'; s.display = 'none'; s.opacity = '0'; s.background = 'transparent';
  s.color = 'transparent'; s.caretColor = 'transparent'; s.zIndex = '10'; s.fontSize = '16px';
  s.border = '0'; s.padding = '0'; s.margin = '0'; s.outline = 'none';
  document.body.appendChild(el);
  var api = { el: el, pending: false, rect: null, cb: null, timer: null };
  var shown = function () { return el.style.display !== 'none'; };
  var canvas = function () { return document.querySelector('canvas'); };
  var isIos = function () {
    return /iPad|iPhone|iPod/.test(navigator.userAgent) ||
           (navigator.platform === 'MacIntel' && navigator.maxTouchPoints > 1);
  };
  el.addEventListener('input', function () {
    if (!api.cb) return;
    var caret = el.selectionEnd;
    api.cb.onInput(el.value, caret === null || caret === undefined ? el.value.length : caret);
  });
  el.addEventListener('keydown', function (e) {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    if (api.cb) api.cb.onEnter(el.value);
  });
  api.place = function (x, y, w, h) {
    api.rect = [x, y, w, h];
    var c = canvas();
    if (!c) return;
    var b = c.getBoundingClientRect();
    var sx = b.width / c.width, sy = b.height / c.height;
    el.style.left = (b.left + x * sx) + 'px';
    el.style.top = (b.top + y * sy) + 'px';
    el.style.width = Math.max(1, w * sx) + 'px';
    el.style.height = Math.max(1, h * sy) + 'px';
  };
  var follow = function () { if (shown() && api.rect) api.place.apply(null, api.rect); };
  if (window.visualViewport) {
    window.visualViewport.addEventListener('resize', follow);
    window.visualViewport.addEventListener('scroll', follow);
  }
  window.addEventListener('scroll', follow);
  // The engine's own hidden input keeps taking the focus while one of its fields has it.
  var tame = function () {
    document.querySelectorAll('div.ime').forEach(function (d) {
      if (d.vlTamed) return;
      d.vlTamed = true;
      var focus = d.focus.bind(d);
      d.focus = function () { if (!shown()) focus.apply(null, arguments); };
    });
  };
  var focusElement = function () {
    tame();
    if (document.activeElement && document.activeElement !== el) document.activeElement.blur();
    el.focus();
  };
  var freeze = function () {
    if (api.timer) { clearTimeout(api.timer); api.timer = null; }
    if (!window.vlFrozenViewport) window.vlFrozenViewport = [window.innerWidth, window.innerHeight];
  };
  var releaseSoon = function () {
    if (api.timer) clearTimeout(api.timer);
    api.timer = setTimeout(function () {
      api.timer = null;
      if (document.activeElement === el) return;
      window.scrollTo(0, 0);
      window.vlFrozenViewport = null;
    }, UNFREEZE_DELAY_MS);
  };
  var setCaret = function (at) { try { el.setSelectionRange(at, at); } catch (e) {} };
  api.bind = function (onInput, onEnter, onTouchEnd) {
    api.cb = { onInput: onInput, onEnter: onEnter, onTouchEnd: onTouchEnd };
  };
  api.show = function (text, kind, maxLength, caret, x, y, w, h) {
    freeze();
    el.type = kind === 'password' ? 'password' : 'text';
    el.inputMode = kind === 'number' ? 'decimal' : 'text';
    el.enterKeyHint = 'done';
    el.maxLength = maxLength > 0 ? maxLength : NO_LIMIT;
    el.value = text;
    api.place(x, y, w, h);
    el.style.display = 'block';
    api.pending = true;
    focusElement();
    setCaret(caret);
  };
  api.setValue = function (text) { if (el.value !== text) el.value = text; };
  api.hide = function () {
    api.pending = false;
    if (document.activeElement === el) el.blur();
    el.style.display = 'none';
    releaseSoon();
  };
  el.addEventListener('blur', function () { if (shown()) releaseSoon(); });
  el.addEventListener('focus', freeze);
  document.addEventListener('touchend', function (e) {
    var c = canvas();
    if (api.cb && api.cb.onTouchEnd && c && e.target === c && e.changedTouches && e.changedTouches.length) {
      var t = e.changedTouches[0], b = c.getBoundingClientRect();
      api.cb.onTouchEnd((t.clientX - b.left) * c.width / b.width, (t.clientY - b.top) * c.height / b.height);
    }
    if (api.pending && shown() && (isIos() || document.activeElement !== el)) {
      if (document.activeElement === el) el.blur();
      el.focus();
      setCaret(el.value.length);
    }
    api.pending = false;
  }, true);
  window.vlTextInput = api;
})())js";

}  // namespace velmora::game
