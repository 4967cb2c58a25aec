#pragma once
// CharacterMenuRow: one row of the start screen's character list: the character's preview,
// its name, "Niveau %d — %s" with its level and class, and the buttons "Jouer" and
// "Supprimer", which only emit; the character screen decides what they do. Built by
// CharacterListPanel for each record of the account's list. Main thread, clients that draw.
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/ui/ui_panel.hpp"

namespace velmora::engine {
class UiButton;
class UiLabel;
}  // namespace velmora::engine

namespace velmora::game {

class CharacterPreview;

class CharacterMenuRow : public engine::UiPanel {
public:
    static constexpr engine::Vec2 PREVIEW_SIZE{64, 88};

    CharacterMenuRow();

    // Fills the row from a character record of the hosted list.
    void setup(const engine::Variant& data);

    engine::Signal<> play_pressed;
    engine::Signal<> delete_pressed;

    engine::UiButton* play_button() const { return _play; }
    engine::UiButton* delete_button() const { return _delete; }
    std::string name_shown() const;
    std::string info_shown() const;
    const CharacterPreview& preview() const { return *_preview; }

    // "Niveau %d — %s" of a record, translated, the class's display name or its id.
    static std::string info_line(const engine::Variant& data);

private:
    CharacterPreview* _preview = nullptr;
    engine::UiLabel* _name = nullptr;
    engine::UiLabel* _info = nullptr;
    engine::UiButton* _play = nullptr;
    engine::UiButton* _delete = nullptr;
};

}  // namespace velmora::game
