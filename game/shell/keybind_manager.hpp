#pragma once
// KeybindManager: the client settings store. It owns the 20 rebindable actions of the game
// (their keys live in the ActionMap it is given) and every setting the player can change:
// spell preview, automatic approach per spell slot, music and sound-effect volumes, the
// transparency of spell visuals per side, the chat's text size, enlarged form and server
// tips, and the on-screen joystick choice. It loads "keybindings.json" from the per-user
// folder when it enters the tree, applies it (input map, audio buses) and then serves the
// values; every change goes through a setter that applies it, rewrites the whole file
// atomically and, for some settings, emits a signal. The settings window is its main
// writer. An always-present singleton that the game assembly creates with `install` in
// every role (the dedicated server only reads a file that lies in its own user folder).
// Main thread.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"

namespace velmora::engine {
class ActionMap;
class AudioServer;
class NodeTree;
}  // namespace velmora::engine

namespace velmora::game {

class KeybindManager : public engine::Node {
public:
    static constexpr std::string_view NODE_NAME = "KeybindManager";
    static constexpr int ACTION_COUNT = 20;
    static constexpr int AUTO_APPROACH_SLOTS = 6;

    struct DefaultBinding {
        std::string_view action;
        std::string_view key_name;  // as the input layer names the key
        std::string_view label;     // what the settings window shows
    };
    static const std::array<DefaultBinding, ACTION_COUNT> DEFAULT_BINDINGS;
    static const std::array<std::string_view, ACTION_COUNT> ACTION_ORDER;
    static constexpr std::array<int, 4> CHAT_FONT_SIZES = {12, 14, 17, 20};
    static constexpr int DEFAULT_CHAT_FONT_SIZE = 14;
    static constexpr std::array<std::string_view, 3> EFFECT_SIDES = {"self", "allies", "enemies"};
    static constexpr std::string_view BUS_MUSIC = "Music";
    static constexpr std::string_view BUS_SFX = "SFX";
    static constexpr std::string_view AUTO_APPROACH_SAVE_KEY = "auto_approach_v2";
    static constexpr std::string_view SAVE_PATH = "keybindings.json";
    // Why `rebind` refused a key, for the settings window to show.
    static constexpr std::string_view KEY_TAKEN = "Déjà utilisée !";

    // `settings_file` empty: SAVE_PATH in the per-user folder.
    KeybindManager(engine::ActionMap& actions, engine::AudioServer& audio, std::filesystem::path settings_file = {});
    ~KeybindManager() override;

    // The tree's store, made under its root on the first call (it loads as it enters).
    static KeybindManager* install(engine::NodeTree& tree, engine::ActionMap& actions, engine::AudioServer& audio,
                                   std::filesystem::path settings_file = {});
    static KeybindManager* current();

    static std::string_view action_label(std::string_view action);
    static int32_t default_key(std::string_view action);
    // Keys held by controls the player cannot rebind: Enter opens the chat, Shift holds
    // the hero wheel.
    static bool is_reserved_key(int32_t key_code);

    const std::filesystem::path& settings_file() const { return _file; }

    // --- key bindings --------------------------------------------------------------
    int32_t get_key_for(std::string_view action) const;
    static std::string key_display_name(int32_t key_code);
    // Empty when `rebind` would take the key, else the reason it is refused.
    std::string rebind_refusal(std::string_view action, int32_t key_code) const;
    // False (nothing changed or saved) for an unknown action, a key outside the key
    // range, a reserved key, or a key another of the 20 actions holds; 0 clears the key.
    bool rebind(std::string_view action, int32_t key_code);

    // --- settings ------------------------------------------------------------------
    bool show_spell_preview() const { return _show_spell_preview; }
    void set_spell_preview_enabled(bool enabled);
    bool is_auto_approach_enabled(int spell_index) const;
    void set_auto_approach_enabled(int spell_index, bool enabled);

    double music_volume() const { return _music_volume; }
    double sfx_volume() const { return _sfx_volume; }
    void set_music_volume(double volume);
    void set_sfx_volume(double volume);
    void apply_audio_volumes();

    double effect_transparency(std::string_view side) const;
    double effect_opacity(std::string_view side) const;
    void set_effect_transparency(std::string_view side, double transparency);

    int chat_font_size() const { return _chat_font_size; }
    bool chat_large() const { return _chat_large; }
    bool chat_show_server_tips() const { return _chat_show_server_tips; }
    void set_chat_font_size(int size);
    void set_chat_large(bool large);
    void set_chat_show_server_tips(bool show);

    bool virtual_joysticks_enabled() const;
    void set_virtual_joysticks_enabled(bool enabled);

    void reset_to_defaults();
    // Every non-positional player below `root` on bus "Master" moves to bus "Music".
    static void route_music(engine::Node* root);

    // The file's content as the store would write it now.
    engine::Variant to_settings() const;

    engine::Signal<> effect_transparency_changed;
    engine::Signal<> chat_appearance_changed;
    engine::Signal<bool> virtual_joysticks_toggled;

protected:
    void on_enter_tree() override;

private:
    void load_and_apply();
    void apply_bindings(const engine::Variant& values);
    void read_settings(const engine::Variant& values);
    void save();
    int side_index(std::string_view side) const;

    engine::ActionMap& _actions;
    engine::AudioServer& _audio;
    std::filesystem::path _file;
    bool _started = false;
    bool _write_warned = false;

    bool _show_spell_preview = true;
    std::array<bool, AUTO_APPROACH_SLOTS> _auto_approach{};
    double _music_volume = 1.0;
    double _sfx_volume = 1.0;
    std::array<double, EFFECT_SIDES.size()> _effect_transparency{};
    int _chat_font_size = DEFAULT_CHAT_FONT_SIZE;
    bool _chat_large = false;
    bool _chat_show_server_tips = true;
    std::optional<bool> _virtual_joysticks_choice;
};

}  // namespace velmora::game
