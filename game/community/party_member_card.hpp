#pragma once
// PartyMemberCard: one member of the own group in the party roster: a bust portrait, the
// name, the level and a crown for the leader, a red vitality bar and a blue mana bar; dimmed
// while the member is in another zone. The portrait is rebuilt only when the member's look
// key (class, gender, colours, visible hat, cape and shield) changes, whether the look comes
// from the avatar in view or from the member's relayed record, so a member walking into the
// zone keeps its portrait. A press on the card reports its peer id. Also the base of the hero
// cards. Main thread, clients.
#include <memory>
#include <string>

#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/math/color.hpp"
#include "engine/ui/ui_panel.hpp"

namespace velmora::engine {
class FlatBoxStyle;
class UiBox;
class UiLabel;
}  // namespace velmora::engine

namespace velmora::game {

class CharacterPreview;
class PlayerCharacter;

class PartyMemberCard : public engine::UiPanel {
public:
    static constexpr double CARD_WIDTH = 214.0;
    static constexpr engine::Vec2 PORTRAIT_SIZE{44.0, 44.0};
    static constexpr double PORTRAIT_BODY_FRACTION = 0.6;
    static constexpr double PORTRAIT_MAX_SCALE = 1.7;
    static constexpr double PORTRAIT_HEAD_MARGIN = 6.0;
    static constexpr engine::Color COLOR_BG{0.87, 0.82, 0.7, 0.92};
    static constexpr engine::Color COLOR_BG_HOVER{0.94, 0.9, 0.8, 0.95};
    static constexpr engine::Color COLOR_BORDER{0.45, 0.33, 0.16};
    static constexpr engine::Color COLOR_BORDER_SELF{0.96, 0.8, 0.38};
    static constexpr engine::Color COLOR_NAME{0.27, 0.17, 0.08};
    static constexpr engine::Color COLOR_LEVEL{0.4, 0.28, 0.14};
    static constexpr engine::Color COLOR_HP{0.8, 0.16, 0.12};
    static constexpr engine::Color COLOR_MP{0.2, 0.42, 0.9};
    static constexpr const char* AWAY_TIP = "Dans une autre zone";

    // A bar drawn in code: dark track, rounded fill, a light band and the centred text.
    class StatBar : public engine::UiControl {
    public:
        StatBar(engine::Color fill, double height);
        void set_values(double value, double max_value, std::string text);
        void draw_control(engine::Canvas& canvas) override;
        engine::Color fill_color;
        double value = 0.0;
        double max_value = 1.0;
        std::string text;
        int font_size = 9;
    };
    // A 14 x 11 px gold crown.
    class Crown : public engine::UiControl {
    public:
        Crown();
        void draw_control(engine::Canvas& canvas) override;
    };

    PartyMemberCard();
    ~PartyMemberCard() override;

    int peer_id = -1;
    // Where the last press landed, in the card's space (menus open there).
    engine::Vec2 last_press;
    engine::Signal<int> pressed;

    void setup(int member_peer_id, const std::string& member_name, bool is_self, bool is_leader);
    // A member stats record, or the same five fields of an avatar in view.
    void set_stats(const engine::Variant& stats);
    void set_away(bool away);
    void refresh_portrait(const PlayerCharacter* player);
    void refresh_portrait_look(const engine::Variant& look);
    // Whether the portrait shows a picture, and the look key it was built from (tests).
    const std::string& portrait_key() const { return _portrait_key; }
    int portrait_builds() const { return _portrait_builds; }
    // The vitality bar's text ("Mort" at 0), the level text (tests).
    const StatBar& hp_bar() const { return *_hp_bar; }
    const StatBar& mp_bar() const { return *_mp_bar; }
    const engine::UiLabel& level_label() const { return *_level_label; }
    bool crown_shown() const;

    // The five fields of an avatar's statistics, as a member record carries them.
    static engine::Variant stats_of(const PlayerCharacter& avatar);

protected:
    bool handle_input(const engine::PlayerInput& event) override;
    void on_pointer_entered() override;
    void on_pointer_left() override;
    // Builds the portrait for a new key; false when the key is the one shown.
    bool _take_key(const std::string& key);
    void _set_tint(bool grey);

    std::shared_ptr<engine::FlatBoxStyle> _style;
    engine::UiPanel* _portrait_frame = nullptr;
    CharacterPreview* _portrait = nullptr;
    engine::UiBox* _column = nullptr;
    engine::UiBox* _title_row = nullptr;
    Crown* _crown = nullptr;
    engine::UiLabel* _name_label = nullptr;
    engine::UiLabel* _level_label = nullptr;
    StatBar* _hp_bar = nullptr;
    StatBar* _mp_bar = nullptr;
    std::string _portrait_key;
    int _portrait_builds = 0;
};

}  // namespace velmora::game
