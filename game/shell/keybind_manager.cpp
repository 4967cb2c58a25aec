/*
 * Loads the player's settings from one JSON file, applies them to the action map and the audio
 * buses, and writes the whole file again after a change. Entering the tree declares the actions,
 * then reads and applies the file; a value that is missing or of the wrong type falls back to its
 * default, so a damaged file still yields a complete set of settings. Keys are not stored here:
 * they live in the ActionMap, and get_key_for and to_settings read them back from there. A setter
 * that has a signal emits it after storing and saving, so listeners see the new value.
 */
#include "game/shell/keybind_manager.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <vector>

#include "engine/audio/audio_player.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/input/action_map.hpp"
#include "engine/input/key_names.hpp"
#include "engine/platform/platform.hpp"
#include "game/shell/web_memory_guard.hpp"
#include "game/shell/web_text_input.hpp"

namespace velmora::game {

namespace {

KeybindManager* g_current = nullptr;

// At or below this a bus is muted. It is also the floor given to log10 in apply_audio_volumes,
// where 0.001 comes out as -60 dB, since the logarithm of 0 is not finite.
constexpr double MUTE_VOLUME = 0.001;

// A number of the file, brought into 0..1; nothing for another type.
std::optional<double> unit_number(const engine::Variant& values, std::string_view key) {
    auto it = values.find(key);
    if (it == values.end() || !it->is_number()) return std::nullopt;
    double v = it->get<double>();
    if (!std::isfinite(v)) return std::nullopt;
    return std::clamp(v, 0.0, 1.0);
}

// A number or a string under the key counts as missing: 1 does not stand for true, the fallback is
// returned.
bool boolean_or(const engine::Variant& values, std::string_view key, bool fallback) {
    auto it = values.find(key);
    return it != values.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// An integer of the file that fits in 64 bits; nothing for another type.
std::optional<int64_t> integer(const engine::Variant& value) {
    if (value.is_number_unsigned()) {
        uint64_t u = value.get<uint64_t>();
        if (u > uint64_t(INT64_MAX)) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    return std::nullopt;
}

// The key the file gives an action: nothing when the action is absent, or its value is not
// an integer of the key range, or a reserved key (the file was edited by hand).
std::optional<int32_t> file_key(const engine::Variant& values, std::string_view action) {
    auto it = values.find(action);
    if (it == values.end()) return std::nullopt;
    std::optional<int64_t> read = integer(*it);
    if (!read) return std::nullopt;
    int64_t code = *read;
    // 0 is a cleared key and is kept as a value, which differs from nothing: apply_bindings leaves
    // such an action unbound instead of giving it its default.
    if (code == 0) return 0;
    // Tested on the 64-bit value, before the casts below narrow it to 32 bits, so a huge number
    // cannot wrap round to an ordinary key code.
    if (!engine::KeyNames::is_valid_key_code(code)) return std::nullopt;
    if (KeybindManager::is_reserved_key(static_cast<int32_t>(code))) return std::nullopt;
    return static_cast<int32_t>(code);
}

}  // namespace

// The order matters: ACTION_ORDER is copied from it, and when the file gives one key to two
// actions the earlier row keeps it. The action names are also the keys of the settings file, so
// renaming one loses its saved binding. The default keys must differ from one another, since
// apply_bindings does not compare the defaults of two unnamed actions.
const std::array<KeybindManager::DefaultBinding, KeybindManager::ACTION_COUNT> KeybindManager::DEFAULT_BINDINGS = {{
    {"cast_spell_1", "1", "Sort 1"},
    {"cast_spell_2", "2", "Sort 2"},
    {"cast_spell_3", "3", "Sort 3"},
    {"cast_spell_4", "4", "Sort 4"},
    {"cast_ultimate", "R", "Ultime"},
    {"use_potion_1", "5", "Potion 1"},
    {"use_potion_2", "6", "Potion 2"},
    {"use_potion_3", "7", "Potion 3"},
    {"toggle_names", "P", "Afficher les noms"},
    {"toggle_loot", "A", "Afficher le loot"},
    {"toggle_minimap", "M", "Mini-carte"},
    {"hero_select_1", "F1", "Choisir le héros 1"},
    {"hero_select_2", "F2", "Choisir le héros 2"},
    {"hero_select_both", "F3", "Choisir les deux héros"},
    {"hero_follow", "Z", "Héros : décroche"},
    {"hero_assist", "X", "Héros : assiste (ta cible)"},
    {"hero_hold", "G", "Héros : va au curseur"},
    {"hero_focus", "C", "Héros : focus (monstre sous le curseur)"},
    {"hero_stance", "V", "Héros : posture suivante"},
    {"hero_ultimate", "B", "Héros : ultime"},
}};

const std::array<std::string_view, KeybindManager::ACTION_COUNT> KeybindManager::ACTION_ORDER = [] {
    std::array<std::string_view, ACTION_COUNT> order{};
    for (size_t i = 0; i < order.size(); ++i) order[i] = DEFAULT_BINDINGS[i].action;
    return order;
}();

KeybindManager::KeybindManager(engine::ActionMap& actions, engine::AudioServer& audio,
                               std::filesystem::path settings_file)
    : Node(std::string(NODE_NAME)), _actions(actions), _audio(audio), _file(std::move(settings_file)) {
    if (_file.empty()) _file = engine::user_dir() / SAVE_PATH;
    g_current = this;
}

KeybindManager::~KeybindManager() {
    // A store built later may already have replaced this one as current; clearing the pointer
    // without the test would lose it.
    if (g_current == this) g_current = nullptr;
}

KeybindManager* KeybindManager::install(engine::NodeTree& tree, engine::ActionMap& actions, engine::AudioServer& audio,
                                        std::filesystem::path settings_file) {
    // A second call returns the store already there and ignores the other arguments.
    if (auto* existing = dynamic_cast<KeybindManager*>(tree.root()->find_child(NODE_NAME))) return existing;
    // Entering the tree runs on_enter_tree, so the settings are loaded and applied before the web
    // helpers below are attached.
    auto* store = tree.root()->add_child(std::make_unique<KeybindManager>(actions, audio, std::move(settings_file)));
    // A page hosts the game: fit it to light pages and keep its memory in the log.
    engine::Platform& platform = engine::Platform::shared();
    if (platform.has_feature(engine::FEATURE_WEB)) {
        store->add_child(std::make_unique<WebMemoryGuard>(platform.browser_bridge()));
        store->add_child(std::make_unique<WebTextInput>(platform.browser_bridge()));
    }
    return store;
}

KeybindManager* KeybindManager::current() { return g_current; }

std::string_view KeybindManager::action_label(std::string_view action) {
    for (auto& b : DEFAULT_BINDINGS)
        if (b.action == action) return b.label;
    return {};
}

int32_t KeybindManager::default_key(std::string_view action) {
    for (auto& b : DEFAULT_BINDINGS)
        if (b.action == action) return engine::KeyNames::key_code_from_name(std::string(b.key_name));
    return 0;
}

bool KeybindManager::is_reserved_key(int32_t key_code) {
    static const std::array<int32_t, 4> reserved = {
        engine::KeyNames::key_code_from_name("Return"), engine::KeyNames::key_code_from_name("Keypad Enter"),
        engine::KeyNames::key_code_from_name("Left Shift"), engine::KeyNames::key_code_from_name("Right Shift")};
    return key_code != 0 && std::find(reserved.begin(), reserved.end(), key_code) != reserved.end();
}

void KeybindManager::on_enter_tree() {
    // Entering again (a moved node) must not reload over what the player changed since.
    if (_started) return;
    _started = true;
    // Every action is declared before load_and_apply gives it a key; the volumes come last because
    // they need the values that read_settings stores.
    for (auto action : ACTION_ORDER) _actions.declare_action(action);
    load_and_apply();
    apply_audio_volumes();
}

void KeybindManager::load_and_apply() {
    engine::Variant values = engine::Variant::object();
    engine::JsonFile file = engine::read_json_file(_file);
    // A missing or unreadable file, or one whose top level is not an object, leaves `values`
    // empty, so both calls below fall back to defaults. Nothing is written here: the file is left
    // alone until a setter saves.
    if (file.state == engine::JsonFileState::Read && file.value && file.value->is_object()) values = *file.value;
    apply_bindings(values);
    read_settings(values);
}

// Reads the keys named by the file, settles conflicts among them, then fills in the actions it
// does not name; the action map is touched only at the end. For example, a file that gives the key
// "5" to both cast_spell_1 and cast_spell_2 leaves it with cast_spell_1. cast_spell_2 returns to
// "2" if no other action holds that, and use_potion_1, if unnamed, ends with no key because its
// default "5" is taken.
void KeybindManager::apply_bindings(const engine::Variant& values) {
    std::array<std::optional<int32_t>, ACTION_COUNT> named{};
    for (size_t i = 0; i < ACTION_ORDER.size(); ++i) named[i] = file_key(values, ACTION_ORDER[i]);

    // Looks at the whole file, later actions included, so a fallback does not take a key that an
    // action further down asks for.
    auto claimed_by_file = [&](int32_t key) {
        return std::any_of(named.begin(), named.end(), [&](auto& k) { return k && *k == key; });
    };
    std::array<int32_t, ACTION_COUNT> keys{};
    // Two actions with one key (a file edited by hand, or written before a default moved):
    // the first keeps it, the later one falls back to its default when nobody holds that.
    for (size_t i = 0; i < ACTION_ORDER.size(); ++i) {
        if (!named[i]) continue;
        int32_t key = *named[i];
        // Only the entries before i are settled yet. 0 is exempt, since several actions may be
        // unbound.
        bool taken = key != 0 && std::find(keys.begin(), keys.begin() + i, key) != keys.begin() + i;
        if (taken) {
            int32_t fallback = default_key(ACTION_ORDER[i]);
            bool fallback_free =
                !claimed_by_file(fallback) && std::find(keys.begin(), keys.begin() + i, fallback) == keys.begin() + i;
            key = fallback_free ? fallback : 0;
        }
        keys[i] = key;
    }
    // An action the file does not name (added to the game later) takes its default key
    // only when the player has not given that key to another action.
    for (size_t i = 0; i < ACTION_ORDER.size(); ++i) {
        if (named[i]) continue;
        int32_t fallback = default_key(ACTION_ORDER[i]);
        bool held = false;
        // keys[j] is compared rather than named[j], because the loop above may have moved or
        // cleared the key the file asked for.
        for (size_t j = 0; j < ACTION_ORDER.size(); ++j)
            if (named[j] && keys[j] == fallback) held = true;
        keys[i] = held ? 0 : fallback;
    }
    for (size_t i = 0; i < ACTION_ORDER.size(); ++i) _actions.rebind_key(ACTION_ORDER[i], keys[i]);
}

void KeybindManager::read_settings(const engine::Variant& values) {
    _show_spell_preview = boolean_or(values, "show_spell_preview", true);
    _auto_approach.fill(false);
    // The flags count only when the marker is present and true; otherwise every slot stays off,
    // even if the file holds an array of flags.
    auto marker = values.find(AUTO_APPROACH_SAVE_KEY);
    auto flags = values.find("auto_approach_enabled");
    if (marker != values.end() && marker->is_boolean() && marker->get<bool>() && flags != values.end() &&
        flags->is_array()) {
        for (size_t i = 0; i < _auto_approach.size() && i < flags->size(); ++i)
            _auto_approach[i] = (*flags)[i].is_boolean() && (*flags)[i].get<bool>();
    }
    _music_volume = unit_number(values, "music_volume").value_or(1.0);
    _sfx_volume = unit_number(values, "sfx_volume").value_or(1.0);
    _effect_transparency.fill(0.0);
    auto sides = values.find("effect_transparency");
    if (sides != values.end() && sides->is_object())
        for (size_t i = 0; i < EFFECT_SIDES.size(); ++i)
            _effect_transparency[i] = unit_number(*sides, EFFECT_SIDES[i]).value_or(0.0);
    _chat_font_size = DEFAULT_CHAT_FONT_SIZE;
    auto size = values.find("chat_font_size");
    if (std::optional<int64_t> s = size != values.end() ? integer(*size) : std::nullopt)
        if (std::find(CHAT_FONT_SIZES.begin(), CHAT_FONT_SIZES.end(), *s) != CHAT_FONT_SIZES.end())
            _chat_font_size = static_cast<int>(*s);
    _chat_large = boolean_or(values, "chat_large", false);
    _chat_show_server_tips = boolean_or(values, "chat_show_server_tips", true);
    // No value means the player has made no choice, and virtual_joysticks_enabled then asks the
    // device.
    _virtual_joysticks_choice.reset();
    auto joysticks = values.find("virtual_joysticks");
    if (joysticks != values.end() && joysticks->is_boolean()) _virtual_joysticks_choice = joysticks->get<bool>();
}

// Starts from an empty object, so an entry of the loaded file that is not written here disappears
// at the next save. A new setting needs a line here and one in read_settings under the same name.
engine::Variant KeybindManager::to_settings() const {
    engine::Variant out = engine::Variant::object();
    for (auto action : ACTION_ORDER) out[std::string(action)] = get_key_for(action);
    out["show_spell_preview"] = _show_spell_preview;
    out["auto_approach_enabled"] = engine::Variant::array();
    for (bool on : _auto_approach) out["auto_approach_enabled"].push_back(on);
    out[std::string(AUTO_APPROACH_SAVE_KEY)] = true;
    out["music_volume"] = _music_volume;
    out["sfx_volume"] = _sfx_volume;
    out["effect_transparency"] = engine::Variant::object();
    for (size_t i = 0; i < EFFECT_SIDES.size(); ++i)
        out["effect_transparency"][std::string(EFFECT_SIDES[i])] = _effect_transparency[i];
    out["chat_font_size"] = _chat_font_size;
    out["chat_large"] = _chat_large;
    out["chat_show_server_tips"] = _chat_show_server_tips;
    // Left out while no choice was made; writing the device's answer would turn it into a choice
    // on the next load.
    if (_virtual_joysticks_choice) out["virtual_joysticks"] = *_virtual_joysticks_choice;
    return out;
}

void KeybindManager::save() {
    engine::WriteResult result = engine::write_text_atomic(_file, engine::dump_json(to_settings()));
    if (result) return;
    // The change stays in effect; a player moving a slider would otherwise fill the log.
    if (_write_warned) return;
    // Stays set for the life of the store, so only the first failed write is logged, even if
    // others succeed in between.
    _write_warned = true;
    engine::log_warn("Réglages non enregistrés (" + std::string(std::generic_category().message(result.error_code)) +
                     ") : " + _file.string());
}

int32_t KeybindManager::get_key_for(std::string_view action) const { return _actions.first_key(action); }

std::string KeybindManager::key_display_name(int32_t key_code) { return engine::KeyNames::key_display_name(key_code); }

// An unknown action or an invalid code answers "?", a reserved or occupied key answers KEY_TAKEN.
// The action itself is skipped in the search, so giving it the key it already has is accepted. 0
// is let through early because several actions may be unbound at once.
std::string KeybindManager::rebind_refusal(std::string_view action, int32_t key_code) const {
    if (action_label(action).empty()) return "?";
    if (key_code == 0) return {};
    if (!engine::KeyNames::is_valid_key_code(key_code)) return "?";
    if (is_reserved_key(key_code)) return std::string(KEY_TAKEN);
    for (auto other : ACTION_ORDER)
        if (other != action && get_key_for(other) == key_code) return std::string(KEY_TAKEN);
    return {};
}

bool KeybindManager::rebind(std::string_view action, int32_t key_code) {
    if (!rebind_refusal(action, key_code).empty()) return false;
    _actions.rebind_key(action, key_code);
    save();
    return true;
}

void KeybindManager::set_spell_preview_enabled(bool enabled) {
    _show_spell_preview = enabled;
    save();
}

bool KeybindManager::is_auto_approach_enabled(int spell_index) const {
    return spell_index >= 0 && spell_index < AUTO_APPROACH_SLOTS && _auto_approach[spell_index];
}

void KeybindManager::set_auto_approach_enabled(int spell_index, bool enabled) {
    if (spell_index < 0 || spell_index >= AUTO_APPROACH_SLOTS) return;
    _auto_approach[spell_index] = enabled;
    save();
}

void KeybindManager::set_music_volume(double volume) {
    _music_volume = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : _music_volume;
    apply_audio_volumes();
    save();
}

void KeybindManager::set_sfx_volume(double volume) {
    _sfx_volume = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : _sfx_volume;
    apply_audio_volumes();
    save();
}

// Creates a missing bus under Master first, because mute and volume are set by bus name. The
// volume goes from linear to decibels: 1.0 gives 0 dB, 0.5 about -6 dB, and anything at or below
// 0.001 gives -60 dB on a muted bus.
void KeybindManager::apply_audio_volumes() {
    for (auto [bus, volume] : {std::pair{BUS_MUSIC, _music_volume}, std::pair{BUS_SFX, _sfx_volume}}) {
        if (_audio.bus_index(bus) < 0) _audio.add_bus(bus, engine::BUS_MASTER);
        _audio.set_bus_mute(bus, volume <= MUTE_VOLUME);
        _audio.set_bus_volume_db(bus, 20.0 * std::log10(std::max(volume, MUTE_VOLUME)));
    }
}

int KeybindManager::side_index(std::string_view side) const {
    for (size_t i = 0; i < EFFECT_SIDES.size(); ++i)
        if (EFFECT_SIDES[i] == side) return static_cast<int>(i);
    return -1;
}

double KeybindManager::effect_transparency(std::string_view side) const {
    int i = side_index(side);
    return i < 0 ? 0.0 : _effect_transparency[i];
}

double KeybindManager::effect_opacity(std::string_view side) const { return 1.0 - effect_transparency(side); }

void KeybindManager::set_effect_transparency(std::string_view side, double transparency) {
    int i = side_index(side);
    if (i < 0 || !std::isfinite(transparency)) return;
    _effect_transparency[i] = std::clamp(transparency, 0.0, 1.0);
    save();
    effect_transparency_changed.emit();
}

void KeybindManager::set_chat_font_size(int size) {
    bool listed = std::find(CHAT_FONT_SIZES.begin(), CHAT_FONT_SIZES.end(), size) != CHAT_FONT_SIZES.end();
    // A size outside the list selects the default, not the nearest size: 18 gives 14, not 17.
    _chat_font_size = listed ? size : DEFAULT_CHAT_FONT_SIZE;
    save();
    chat_appearance_changed.emit();
}

void KeybindManager::set_chat_large(bool large) {
    _chat_large = large;
    save();
    chat_appearance_changed.emit();
}

void KeybindManager::set_chat_show_server_tips(bool show) {
    _chat_show_server_tips = show;
    save();
    chat_appearance_changed.emit();
}

bool KeybindManager::virtual_joysticks_enabled() const {
    return _virtual_joysticks_choice.value_or(engine::Platform::shared().has_touch_screen());
}

void KeybindManager::set_virtual_joysticks_enabled(bool enabled) {
    _virtual_joysticks_choice = enabled;
    save();
    virtual_joysticks_toggled.emit(enabled);
}

void KeybindManager::reset_to_defaults() {
    for (auto action : ACTION_ORDER) _actions.rebind_key(action, default_key(action));
    _show_spell_preview = true;
    _auto_approach.fill(false);
    _music_volume = 1.0;
    _sfx_volume = 1.0;
    apply_audio_volumes();
    _effect_transparency.fill(0.0);
    effect_transparency_changed.emit();
    _virtual_joysticks_choice.reset();
    virtual_joysticks_toggled.emit(virtual_joysticks_enabled());
    _chat_font_size = DEFAULT_CHAT_FONT_SIZE;
    _chat_large = false;
    _chat_show_server_tips = true;
    chat_appearance_changed.emit();
    std::error_code ec;
    // Removing the file, instead of saving the defaults, lets the next start use whatever the
    // defaults are then. It comes after the signals, so a save made by a listener is removed too.
    // A failure is ignored through `ec`.
    std::filesystem::remove(_file, ec);
}

// Walks the subtree with its own stack instead of recursion. Only players still on Master are
// moved, so one that was given another bus keeps it. Players added later need another call.
void KeybindManager::route_music(engine::Node* root) {
    if (!root) return;
    std::vector<engine::Node*> stack{root};
    while (!stack.empty()) {
        engine::Node* node = stack.back();
        stack.pop_back();
        if (auto* player = dynamic_cast<engine::AudioPlayer*>(node); player && player->bus() == engine::BUS_MASTER)
            player->set_bus(std::string(BUS_MUSIC));
        for (int i = 0; i < node->child_count(); ++i) stack.push_back(node->child(i));
    }
}

}  // namespace velmora::game
