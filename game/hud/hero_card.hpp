#pragma once
// HeroCard: one hero companion of the own player in the hero roster, a party member card
// with the hero's slot badge, a stance button (next stance), a dismiss button, a K.O. label
// over the portrait and a row of five order buttons; the card's border shows the selected
// hero. Filled from the hero manager's mirror and, when present, the hero's avatar. Main
// thread, clients.
#include <array>
#include <string>

#include "engine/core/variant.hpp"
#include "game/community/party_member_card.hpp"

namespace velmora::engine {
class UiButton;
class UiLabel;
}  // namespace velmora::engine

namespace velmora::game {

class HeroCard : public PartyMemberCard {
public:
    static constexpr std::array<const char*, 5> BUTTON_ORDERS = {"follow", "assist", "hold", "focus", "ultimate"};
    static constexpr engine::Color COLOR_KO{0.55, 0.5, 0.45};
    static constexpr engine::Color COLOR_SELECTED{0.98, 0.78, 0.2};

    // A square flat button drawing an order's glyph, ringed while `active`.
    class GlyphButton : public engine::UiControl {
    public:
        GlyphButton(std::string order, double side);
        void draw_control(engine::Canvas& canvas) override;
        std::string order;
        bool active = false;
        bool disabled = false;
        engine::Signal<> pressed;

    protected:
        bool handle_input(const engine::PlayerInput& event) override;
    };

    HeroCard();
    int slot = -1;

    void setup_hero(int hero_slot);
    // `ko_left` is -1 without a count; `avatar` may be null (the bars then keep what they had).
    void refresh_hero(const engine::Variant& mirror, engine::Node* avatar, double ko_left);
    // The look of a mirror's visible hat, cape and shield, for the portrait.
    static engine::Variant visible_items(const engine::Variant& mirror);

    const engine::UiLabel& ko_label() const { return *_ko_label; }
    const engine::UiLabel& order_label() const { return *_order_label; }
    GlyphButton* order_button(std::string_view order) const;
    engine::UiButton* stance_button() const { return _stance_button; }
    engine::UiButton* dismiss_button() const { return _dismiss_button; }
    const engine::Color& border_color() const;

private:
    void _on_order_button(const std::string& order);
    void _on_dismiss();

    engine::UiLabel* _badge = nullptr;
    engine::UiButton* _stance_button = nullptr;
    engine::UiButton* _dismiss_button = nullptr;
    engine::UiLabel* _ko_label = nullptr;
    engine::UiLabel* _order_label = nullptr;
    std::array<GlyphButton*, 5> _order_buttons{};
};

}  // namespace velmora::game
