#pragma once
// NicknameBackground: the plate above an avatar's head, its child of that name. A panel with
// the character's name on one line ("NicknameLabel"), its displayed title on a second line
// above it ("TitleLabel", made the first time a title is shown) and, behind it, the account's
// paragon emblem ("ParagonEmblem", made the first time the level reaches 100). Its bottom edge
// stays NICKNAME_BOTTOM above the avatar's origin whatever it holds; a title makes it grow
// upward. The avatar creates it when its identity is applied on a client and feeds it the
// name, title, level and visibility; the plate knows no avatar. Another player's plate turns
// lighter under the pointer but lets clicks through to the world; one's own ignores the
// pointer. Main thread, clients (the dedicated server never makes one).
#include <cstdint>
#include <memory>
#include <string>

#include "engine/math/color.hpp"
#include "engine/ui/ui_control.hpp"

namespace velmora::engine {
class FlatBoxStyle;
class UiLabel;
}  // namespace velmora::engine

namespace velmora::game {

class ParagonEmblem;

class NicknameBackground : public engine::UiControl {
public:
    static constexpr const char* NODE_NAME = "NicknameBackground";
    static constexpr const char* NAME_LABEL = "NicknameLabel";
    static constexpr const char* TITLE_LABEL = "TitleLabel";
    static constexpr engine::Color BG_COLOR_NORMAL{0.1, 0.1, 0.1, 0.55};
    static constexpr engine::Color BG_COLOR_HOVER{0.35, 0.35, 0.35, 0.75};
    static constexpr engine::Color TITLE_COLOR{1.0, 0.82, 0.38};
    static constexpr double NICKNAME_BOTTOM = -76.0;
    static constexpr double NICKNAME_LINE_HEIGHT = 19.0;
    static constexpr double TITLE_LINE_HEIGHT = 15.0;
    static constexpr double NICKNAME_MIN_WIDTH = 112.0;
    static constexpr double TEXT_MARGIN = 12.0;
    static constexpr int TITLE_FONT_SIZE = 11;
    // The emblem's tiers start at this level.
    static constexpr int64_t EMBLEM_LEVEL = 100;

    NicknameBackground();
    ~NicknameBackground() override;

    // Own plate: the pointer passes through it untouched. Others: hover colour, clicks
    // still reach the world beneath.
    void set_owned(bool owned);
    // The name line (never translated) and the title line; sizes and places the plate.
    void set_texts(const std::string& name, const std::string& title);
    // The emblem behind the plate: made from EMBLEM_LEVEL on, then re-tiered at each call.
    void set_paragon_level(int64_t level);

    engine::UiLabel* name_label() const { return _name; }
    // Null until a title was first shown.
    engine::UiLabel* title_label() const { return _title; }
    // Null until the level first reached EMBLEM_LEVEL.
    ParagonEmblem* emblem() const { return _emblem; }
    const engine::Color& background_color() const;
    // The plate's rectangle in its avatar's space.
    engine::Rect plate_rect() const { return rect(); }

    void draw_control(engine::Canvas& canvas) override;

private:
    void set_background(const engine::Color& color);

    std::shared_ptr<engine::FlatBoxStyle> _style;
    engine::UiLabel* _name = nullptr;
    engine::UiLabel* _title = nullptr;
    ParagonEmblem* _emblem = nullptr;
};

}  // namespace velmora::game
