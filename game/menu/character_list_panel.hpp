#pragma once
// CharacterListPanel: the character half of the start screen, once an account is logged in:
// the account's characters as rows (CharacterMenuRow) in the left column, the creation form
// with its live preview (CharacterPreview) on the right, the hero team picker that starts
// play with up to two other characters, and the deletion behind a question. It sends the
// network manager's character requests and shows the answers; the server decides each.
// Owned by CharacterMenu, which says when the list is empty because nobody is logged in and
// when the connection was lost. Main thread, clients that draw.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/vec2.hpp"

namespace velmora::engine {
class UiBox;
class UiButton;
class UiColorPicker;
class UiControl;
class UiLabel;
class UiOptionButton;
class UiTextField;
}  // namespace velmora::engine

namespace velmora::game {

class CharacterMenu;
class CharacterPreview;
class NetworkManager;

class CharacterListPanel {
public:
    static constexpr engine::Vec2 PREVIEW_BOX_SIZE{140, 160};
    static constexpr engine::Vec2 REFERENCE_SCREEN_SIZE{93 * 1.2086957, 109 * 1.2};

    explicit CharacterListPanel(CharacterMenu& menu) : _menu(menu) {}
    CharacterListPanel(const CharacterListPanel&) = delete;
    CharacterListPanel& operator=(const CharacterListPanel&) = delete;

    // "CharacterScroll" with the rows, at the foot of the left column.
    void build_list(engine::UiBox& column);
    // "RightPanel", the creation form, on the screen's right half.
    void build_form();
    void connect(NetworkManager& network);

    // The creation form's classes and genders in the current language, choices kept.
    void fill_creation_form();
    // The rows again from the last list the server sent.
    void refresh();
    void set_form_shown(bool shown);
    void on_lost();
    // Answers the deletion question that is waiting, if any.
    void confirm_delete(bool confirmed);

    const engine::Variant& hosted_characters() const { return _hosted_characters; }
    bool team_picker_open() const { return _team_overlay.valid(); }
    bool delete_pending() const { return _pending_delete_id.has_value(); }
    const CharacterPreview* preview() const { return _preview; }
    // The ids of the classes in the order of ClassOption.
    const std::vector<std::string>& class_ids() const { return _class_ids; }

private:
    void _ensure_valid_gender_for_class();
    void _update_preview();
    void _on_create_pressed();
    void _on_play_pressed(const engine::Variant& record);
    void _play_with_team(const std::string& id, const std::vector<std::string>& hero_ids);
    void _open_team_picker(const engine::Variant& leader);
    void _close_team_picker();
    void _on_delete_pressed(const engine::Variant& record);
    std::string selected_class() const;
    std::string selected_gender() const;

    CharacterMenu& _menu;
    bool _play_pending = false;
    engine::Variant _hosted_characters = engine::Variant::array();
    engine::UiBox* _character_list = nullptr;
    engine::UiControl* _right_panel = nullptr;
    engine::UiTextField* _name_input = nullptr;
    engine::UiOptionButton* _class_option = nullptr;
    engine::UiOptionButton* _gender_option = nullptr;
    std::vector<engine::UiColorPicker*> _pickers;
    CharacterPreview* _preview = nullptr;
    engine::UiLabel* _error_label = nullptr;
    engine::UiButton* _create_button = nullptr;
    std::vector<std::string> _class_ids;

    engine::NodeRef<engine::UiControl> _team_overlay;
    engine::Variant _team_leader;
    std::vector<std::string> _team_selection;
    std::optional<std::string> _pending_delete_id;
};

}  // namespace velmora::game
