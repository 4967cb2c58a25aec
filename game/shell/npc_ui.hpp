#pragma once
// NpcUI: the client's window toolkit. It holds the parchment-and-wood colours of every
// window, the currency icon, and the builders windows are made of: style boxes, buttons,
// labels, icon rectangles and item tiles whose tooltips colour malus and boost lines, grids,
// the standard window frame with its backdrop, the menus' modal frame, the two-column layout, result lines, cost
// rows, the bottom action button, and `typed_value`, the amount a player has typed. Static
// only; every in-game window, the character screen and the chat call it. Client main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/math/color.hpp"
#include "engine/ui/ui_control.hpp"
#include "engine/ui/ui_image.hpp"

namespace velmora::engine {
class FlatBoxStyle;
class Node;
class Texture;
class UiBox;
class UiButton;
class UiGrid;
class UiLabel;
class UiNumberField;
class UiPanel;
}  // namespace velmora::engine

namespace velmora::game {

class ItemData;
class ItemFilterBar;

class NpcUI {
public:
    NpcUI() = delete;

    using Color = engine::Color;
    static constexpr Color COL_PARCHMENT{0.87, 0.82, 0.7};
    static constexpr Color COL_SUNKEN{0.78, 0.72, 0.58};
    static constexpr Color COL_CARD{0.83, 0.77, 0.62};
    static constexpr Color COL_DETAIL{0.92, 0.88, 0.77};
    static constexpr Color COL_WOOD{0.27, 0.17, 0.08};
    static constexpr Color COL_BORDER{0.45, 0.33, 0.16};
    static constexpr Color COL_SOFT_BORDER{0.5, 0.4, 0.25};
    static constexpr Color COL_GOLD{0.96, 0.8, 0.38};
    static constexpr Color COL_TEXT{0.22, 0.13, 0.05};
    static constexpr Color COL_MUTED{0.4, 0.32, 0.2};
    static constexpr Color COL_OK{0.15, 0.5, 0.18};
    static constexpr Color COL_BAD{0.7, 0.12, 0.08};
    static constexpr Color BACKDROP{0, 0, 0, 0.55};
    static constexpr Color SUBTITLE{0.85, 0.75, 0.55};
    static constexpr Color PRIMARY_BASE{0.55, 0.16, 0.06};
    static constexpr Color SECONDARY_BASE{0.68, 0.6, 0.44};
    static constexpr Color PRIMARY_TEXT{0.98, 0.93, 0.8};
    static constexpr Color DISABLED_BG{0.5, 0.46, 0.38, 0.6};
    static constexpr Color DISABLED_BORDER{0.35, 0.3, 0.22};
    static constexpr Color DISABLED_TEXT{0.4, 0.36, 0.3};
    static constexpr Color TILE_BG{0.53, 0.46, 0.34};
    static constexpr Color TILE_HOVER_BG{0.62, 0.55, 0.41};
    static constexpr Color TILE_OUTLINE{0.29, 0.22, 0.13};
    static constexpr Color CORNER_TEXT{1, 0.93, 0.7};
    static constexpr std::string_view SIVRES_ICON = "Art/ui/sivres.png";
    static constexpr std::string_view CLOSE_TEXT = "Fermer";
    static constexpr std::string_view COST_TEXT = "Coût";

    // An image rectangle whose tooltip colours the lines of an item's tooltip.
    class TipRect : public engine::UiImage {
    public:
        explicit TipRect(std::shared_ptr<const engine::Texture> texture = nullptr, std::string name = "TipRect");
        std::unique_ptr<engine::UiControl> make_tooltip(const std::string& text) const override;
    };

    // One item or offer in a grid: its icon, two corner texts, an overlay (a socketed gem),
    // the item's frame colour and badges; a left press emits `pressed`.
    class Tile : public engine::UiControl {
    public:
        static constexpr double SIZE = 56;
        Tile(std::shared_ptr<const engine::Texture> icon, const std::string& top_left, const std::string& bottom_right,
             std::shared_ptr<const engine::Texture> overlay = nullptr, bool dim = false,
             const std::string& tooltip = {}, Color frame_color = Color(0, 0, 0, 0), const ItemData* item = nullptr);
        std::string_view theme_type() const override { return "NpcTile"; }

        bool selected() const { return _selected; }
        void set_selected(bool value);
        const Color& frame_color() const { return _frame_color; }

        engine::Signal<> pressed;

        void draw_control(engine::Canvas& canvas) override;
        std::unique_ptr<engine::UiControl> make_tooltip(const std::string& text) const override;

    protected:
        bool handle_input(const engine::PlayerInput& event) override;
        void on_pointer_entered() override { queue_redraw(); }
        void on_pointer_left() override { queue_redraw(); }

    private:
        bool _selected = false;
        Color _frame_color;
    };

    struct WindowFrame {
        engine::UiPanel* panel = nullptr;
        engine::UiBox* body = nullptr;
        engine::UiLabel* title = nullptr;
        engine::UiLabel* subtitle = nullptr;
        engine::UiControl* backdrop = nullptr;
    };
    struct TwoColumns {
        engine::UiBox* left = nullptr;
        engine::UiBox* right = nullptr;
        engine::UiBox* left_header = nullptr;
    };

    struct TabRow {
        std::unique_ptr<engine::UiBox> row;  // not yet added anywhere
        std::vector<engine::UiButton*> tabs;
        std::vector<engine::UiLabel*> values;
    };
    struct Resource {
        std::shared_ptr<const engine::Texture> icon;
        std::string tip;
    };
    // A card line: a text, or a text with a kind ("malus", "boost") that colours it.
    struct CardLine {
        std::string text;
        std::string kind;
    };

    // How a window's close callback reads: a plain close, or one that asks the server to
    // cancel something (a trade), which the wheel must never send by accident.
    enum class CloseMeaning { Local, Server };

    static std::shared_ptr<engine::FlatBoxStyle> style(Color bg, Color border = Color(0, 0, 0, 0), int border_width = 0,
                                                       int radius = 8, int margin = 8);
    static std::unique_ptr<engine::UiButton> button(const std::string& text, bool primary);
    static void set_tab_active(engine::UiButton& tab, bool active);
    static std::unique_ptr<engine::UiLabel> label(const std::string& text, int size = 14, Color color = COL_TEXT);
    static std::unique_ptr<engine::UiLabel> wrapped(const std::string& text, int size = 13, Color color = COL_TEXT);
    static std::unique_ptr<TipRect> icon_rect(std::shared_ptr<const engine::Texture> texture, int size);
    // Detaches every child at once and frees them at the end of the frame.
    static void clear(engine::Node* node);
    static engine::UiGrid* grid(engine::Node* parent, int columns = 6);
    static std::unique_ptr<engine::UiLabel> arrow();
    // The modal frame of the menus and the dialogue box: a "DimBackground" over the whole
    // host, then a "Centre" box holding one panel named `panel_name` at least `minimum` in
    // size, which is returned. Presses around the panel pass up to the host, which decides
    // whether they close it.
    static engine::UiPanel* modal_frame(engine::UiControl& host, const std::string& panel_name, engine::Vec2 minimum);
    static WindowFrame build_window(engine::UiControl& host, const std::string& title, const std::string& subtitle,
                                    std::function<void()> close_callback, engine::Vec2 min_size,
                                    const std::vector<std::shared_ptr<const engine::Texture>>& header_icons = {},
                                    CloseMeaning meaning = CloseMeaning::Local);
    static TwoColumns two_columns(engine::UiBox* body, int left_width = 430);
    static ItemFilterBar* filter_bar(engine::UiControl* header, std::function<void()> on_change);
    static engine::UiLabel* message_label(engine::UiBox* body);
    static void say(engine::UiLabel* message_label, const std::string& text, bool ok);
    static void fade_in(engine::UiControl* host);
    static engine::UiLabel* section(engine::Node* parent, const std::string& title);
    static engine::UiLabel* hint(engine::Node* parent, const std::string& text);
    static std::unique_ptr<engine::UiBox> cost_row(std::shared_ptr<const engine::Texture> icon, const std::string& text,
                                                   int64_t have, int64_t need);
    static std::unique_ptr<engine::UiBox> icon_line(std::shared_ptr<const engine::Texture> icon,
                                                    const std::string& text, Color color = COL_TEXT);
    static std::unique_ptr<engine::UiBox> costs_box();
    static std::unique_ptr<engine::UiPanel> card(std::shared_ptr<const engine::Texture> icon, const std::string& title,
                                                 const std::vector<CardLine>& lines,
                                                 std::shared_ptr<const engine::Texture> overlay = nullptr);
    static TabRow tabs_and_resources(const std::vector<std::string>& tab_names, const std::vector<Resource>& resources);
    static std::vector<engine::UiLabel*> resources_bar(engine::UiBox& row, const std::vector<Resource>& resources);
    static engine::UiLabel* placeholder(engine::Node* parent, const std::string& text);
    // The whole amount typed in the field, even before the field took it: digits and the
    // decimal point (a comma reads as one) clamped to the field's range and cut toward zero;
    // a leading minus reads as the field's minimum; text that is no number gives the value.
    static int64_t typed_value(const engine::UiNumberField& field);
    static engine::UiButton* action_button(engine::Node* parent, const std::string& text, bool enabled,
                                           std::function<void()> callback);
};

}  // namespace velmora::game
