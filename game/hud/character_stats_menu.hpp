#pragma once
// CharacterStatsMenu: the character sheet, the HUD's child "CharacterStatsMenu" on clients
// and offline, behind the HUD's character button (`toggle` with the bound avatar), the
// Android back action, its close button and its backdrop. It reads the avatar and its
// statistics (which on a client hold what the server mirrors to the owner) and writes
// nothing: a still figure of the character, level, class and experience, the vitality,
// mana and armour gauges, the combat values with the parts of the damage and heal
// percentages, the chosen passives and the specialisation stats by theme. Its second tab
// is the paragon page (`ParagonPage`, owned), where points are planned and asked for.
//
// While it is shown, every change of the statistics, vitality, mana, experience, level,
// passives or paragon marks it stale; it is rebuilt at most once per frame, so a potion
// drunk with the sheet open shows its vitality at once. Hidden, it costs nothing. The avatar
// is held by reference and its connections are bound to this window, once per avatar.
// The tab shown last and the "Tout afficher" box are kept for the run of the client.
// Client main thread.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node_ref.hpp"
#include "game/shell/npc_window.hpp"

namespace velmora::engine {
class UiBox;
class UiButton;
class UiLabel;
class UiProgressBar;
}  // namespace velmora::engine

namespace velmora::game {

class CharacterPreview;
class ParagonPage;
class PlayerCharacter;

class CharacterStatsMenu : public NpcWindow {
public:
    static constexpr std::string_view NODE_NAME = "CharacterStatsMenu";
    static constexpr engine::Vec2 MIN_SIZE{940, 680};
    static constexpr engine::Vec2 PREVIEW_SIZE{64, 100};
    static constexpr double PREVIEW_SCALE = 1.2;
    static constexpr engine::Vec2 PREVIEW_FEET_AT{32, 96};
    static constexpr double PREVIEW_ZOOM = 2;
    static constexpr double DIMMED_ALPHA = 0.4;
    static constexpr engine::Color COL_VITALITY{0.62, 0.12, 0.1};
    static constexpr engine::Color COL_MANA{0.12, 0.3, 0.62};
    static constexpr engine::Color COL_ARMOR{0.3, 0.3, 0.34};
    static constexpr engine::Color COL_XP_BG{0.65, 0.58, 0.44};
    static constexpr engine::Color COL_XP_FILL{0.85, 0.6, 0.15};
    static constexpr engine::Color COL_LEVEL_BONUS{0.14, 0.42, 0.14};
    static constexpr engine::Color COL_EQUIPMENT_BONUS{0.55, 0.38, 0.05};
    static constexpr engine::Color COL_PASSIVE_BONUS{0.42, 0.2, 0.5};
    static constexpr engine::Color COL_PARAGON_BONUS{0.1, 0.38, 0.55};
    static constexpr engine::Color COL_ROW{0.92, 0.88, 0.77, 0.7};
    static constexpr int64_t MAX_LEVEL = 100;

    struct Group {
        std::string_view title;
        std::vector<std::string_view> stats;
    };
    static const std::array<Group, 6>& SPECIALIZATION_GROUPS();

    CharacterStatsMenu();
    ~CharacterStatsMenu() override;

    void open(PlayerCharacter* player);
    void toggle(PlayerCharacter* player);
    PlayerCharacter* player() const;

    // The number forms of the sheet and the paragon page.
    static std::string _fmt(double value);
    static std::string _signed(double value);
    static std::string _thousands(int64_t value);

    void select_tab(bool paragon);
    static bool paragon_tab_open() { return s_paragon_tab_open; }
    static bool show_all_specializations() { return s_show_all; }
    void set_show_all(bool on);

    // The parts tests read.
    engine::UiLabel* level_label() const { return _level; }
    engine::UiLabel* xp_label() const { return _xp_label; }
    engine::UiBox* gauges() const { return _gauges; }
    engine::UiBox* combat_rows() const { return _combat; }
    engine::UiBox* passive_rows() const { return _passives; }
    engine::UiBox* specialization_list() const { return _specs; }
    ParagonPage* paragon_page() const { return _paragon; }
    CharacterPreview* preview() const { return _preview; }
    int refresh_count() const { return _refreshes; }
    // The value shown by the gauge with that title ("Vitalité", "Mana", "Armure").
    std::string gauge_value(std::string_view title) const;

    // Rebuilds everything from the avatar (nothing without one); the paragon page only when
    // asked.
    void refresh(bool with_paragon = true);

protected:
    void build_frame() override;
    void update(double delta) override;

private:
    void listen_to(PlayerCharacter* player);
    void mark_stale();
    void build_preview(PlayerCharacter& player);
    void fill_gauges(PlayerCharacter& player);
    void fill_combat(PlayerCharacter& player);
    void fill_passives(PlayerCharacter& player);
    void fill_specializations(PlayerCharacter& player);

    static inline bool s_show_all = false;
    static inline bool s_paragon_tab_open = false;

    engine::NodeRef<PlayerCharacter> _player;
    bool _stale = false;
    bool _paragon_stale = false;
    int _refreshes = 0;
    engine::UiLabel* _title = nullptr;
    engine::UiLabel* _subtitle = nullptr;
    CharacterPreview* _preview = nullptr;
    engine::UiLabel* _level = nullptr;
    engine::UiLabel* _class = nullptr;
    engine::UiProgressBar* _xp_bar = nullptr;
    engine::UiLabel* _xp_label = nullptr;
    engine::UiBox* _gauges = nullptr;
    std::array<engine::UiButton*, 2> _tabs{};
    engine::UiBox* _stats_page = nullptr;
    engine::UiBox* _combat = nullptr;
    engine::UiBox* _passives = nullptr;
    engine::UiBox* _specs = nullptr;
    engine::UiButton* _show_all = nullptr;
    ParagonPage* _paragon = nullptr;
};

}  // namespace velmora::game
