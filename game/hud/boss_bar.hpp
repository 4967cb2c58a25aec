#pragma once
// BossBar: the HUD's child "BossBar" on clients and offline, at the top centre of the
// screen: one BossBarRow per boss the local player fights, at most MAX_BARS, in the order
// the bosses engaged. A boss counts while it is engaged, alive, on the enemies' side and in
// the local avatar's zone (the whole zone path, so another instance of the same dungeon
// never counts); outside dungeons only within OPEN_WORLD_RANGE of the avatar. The local
// avatar is the network manager's own avatar online and the avatar given to `setup`
// offline. Rows are keyed by the boss's node reference (never its address), dropped first
// each frame when their boss is gone, built when a boss starts to count and freed when it
// stops. Reads monsters only (their boss status mirrors the server's on a client); ignores
// the mouse. Built by the HUD. Client main thread.
#include <vector>

#include "engine/core/node_ref.hpp"
#include "engine/math/color.hpp"
#include "engine/ui/ui_box.hpp"

namespace velmora::game {

class BossBarRow;
class Monster;
class PlayerCharacter;

class BossBar : public engine::UiBox {
public:
    static constexpr std::string_view NODE_NAME = "BossBar";
    static constexpr int MAX_BARS = 4;
    static constexpr double BAR_WIDTH = 460;
    static constexpr double EFFECT_SLOT_SIZE = 36;
    static constexpr double OPEN_WORLD_RANGE = 1200;
    static constexpr double TOP_MARGIN = 8;
    static constexpr engine::Color COLOR_PANEL{0.87, 0.82, 0.7, 1};
    static constexpr engine::Color COLOR_BORDER{0.45, 0.33, 0.16, 1};
    static constexpr engine::Color COLOR_NAME{0.35, 0.14, 0.05, 1};
    static constexpr engine::Color COLOR_BAR_BACK{0.3, 0.22, 0.14, 1};
    static constexpr engine::Color COLOR_BAR_FILL{0.78, 0.13, 0.1, 1};

    BossBar();

    // The avatar the bar measures from offline (the HUD's bound avatar).
    void setup(PlayerCharacter* avatar);

    // The bosses to show, in order.
    std::vector<Monster*> shown_bosses() const;
    // The rows shown, in order, and the row of one boss (nullptr when it has none).
    std::vector<BossBarRow*> rows() const;
    BossBarRow* row_of(const Monster* boss) const;

protected:
    void on_enter_tree() override;
    void update(double delta) override;

private:
    PlayerCharacter* local_avatar() const;
    void free_row(BossBarRow* row);
    void log_row_change(const char* change, const Monster& boss) const;

    struct Row {
        engine::NodeRef<Monster> boss;
        engine::NodeRef<BossBarRow> row;
    };
    std::vector<Row> _rows;
    engine::NodeRef<PlayerCharacter> _avatar;
};

}  // namespace velmora::game
