#pragma once
// ZoneLoadingScreen: the full-window screen a client shows while it changes zone, drawn at
// layer 100 over the game and its overlays. It runs one phase step per frame: UNLOADING
// takes the old zone out and waits a few frames on an empty placeholder, LOADING reads the
// new zone scene in the background (at least MIN_SHOW_SECONDS), ARRIVING switches to it
// with its heavy decor blocks detached and puts them back a few milliseconds per frame,
// then waits until the own avatar belongs to the new zone and frames are fast again, and
// FADING fades the screen out before it frees itself. Until the fade it swallows every
// input event. Each step writes a "[ZONE]" line to the crash journal. Created only by
// ZoneLoader::change_scene; main thread, clients.
//
// A zone that fails to load is never passed off as an arrival on the empty placeholder: the
// screen builds the zone the player came from again (or leaves no zone at all when there
// was none, for the character screen to take over) and ZoneLoader reports the failure.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/node_ref.hpp"
#include "engine/input/input_listener.hpp"
#include "engine/scene/draw_layer.hpp"

namespace velmora::engine {
class ZoneMap;
class UiControl;
class UiLabel;
class UiProgressBar;
}  // namespace velmora::engine

namespace velmora::game {

class ZoneLoadingScreen : public engine::DrawLayer, public engine::InputListener {
public:
    enum class Phase { UNLOADING, LOADING, ARRIVING, FADING };

    static constexpr int DRAW_LAYER = 100;
    static constexpr int UNLOAD_FRAMES = 3;
    static constexpr double MIN_SHOW_SECONDS = 0.3;
    static constexpr double STAGE_BUDGET_MS = 5.0;
    static constexpr double ARRIVAL_HOLD = 0.6;
    static constexpr double ARRIVAL_TIMEOUT = 5.0;
    static constexpr int STABLE_FRAMES = 3;
    static constexpr double STABLE_FRAME_MS = 50.0;
    static constexpr double STABLE_MAX_WAIT = 4.0;
    static constexpr double FADE_SECONDS = 0.3;
    // The share of the bar the background load fills; the decor fills the rest.
    static constexpr double LOAD_SHARE = 0.8;

    static constexpr const char* TITLE = "Chargement";
    static constexpr const char* PLACEHOLDER_NAME = "ChargementZone";

    struct ZoneName {
        std::string_view key;   // the zone scene's file name without extension
        std::string_view name;  // French display name
    };
    // Zone display names, by zone scene file name, in the order the admin search lists them.
    static constexpr std::array<ZoneName, 38> ZONE_NAMES = {{
        {"Zone_Morbel", "Morbel"},
        {"olvaris", "Olvaris"},
        {"Pimmora", "Pimmora"},
        {"Kessara", "Kessara"},
        {"Territoire_Embrix", "Territoire Embrix"},
        {"arene", "Arène"},
        {"foret_morbel", "Forêt d'Morbel"},
        {"Carrière_Morbel", "Carrière d'Morbel"},
        {"cimetiere_morbel", "Cimetière d'Morbel"},
        {"peninsule_gelees", "Péninsule des Gelées"},
        {"ile_clovvits", "Île des Clovvits"},
        {"caverne_hurlak", "Le chenil abandonné"},
        {"foret_sylvorns", "Forêt des Sylvorns"},
        {"campement_grulks", "Campement des Grulks"},
        {"ile_taurgax", "Île du Taurgax"},
        {"ile_zelunga", "Île de Zelunga"},
        {"presquile_scalvens", "Presqu'île des Scalvens"},
        {"caverne_fungus", "Caverne des Fungus"},
        {"terrier_pimmora", "Terrier de Pimmora"},
        {"tanieres_morbel", "Tanières d'Morbel"},
        {"grotte_varth", "Grotte de Varth"},
        {"mine_morbel", "Mine d'Morbel"},
        {"crypte_morbel", "Crypte d'Morbel"},
        {"laboratoire_quellith", "Laboratoire de Quellith"},
        {"repaire_clovvits", "Repaire des Clovvits"},
        {"chenil_hurlak", "Fosse du Hurlak"},
        {"sanctuaire_sylvorns", "Sanctuaire des Sylvorns"},
        {"fort_grulks", "Fort des Grulks"},
        {"goulet_tremmic", "Goulet de Tremmic"},
        {"labyrinthe_taurgax", "Labyrinthe du Taurgax"},
        {"canopee_zumbar", "Canopée de Zumbar"},
        {"canopee_orrath", "Canopée d'Orrath"},
        {"antre_abyssor", "Antre du Abyssor"},
        {"recif_scalvens", "Récif des Scalvens"},
        {"coeur_fungus", "Cœur des Fungus"},
        {"Zone_test", "Zone de test"},
        {"chemin_olvaris", "Chemin d'Olvaris"},
        {"port_morbel", "Port d'Morbel"},
    }};
    // The display name of a zone file name; the name itself when the table has no row.
    static std::string zone_display_name(std::string_view file_name);

    // `home` is the tree the screen is made for: it writes its first journal line there
    // before it is attached at the end of the frame.
    explicit ZoneLoadingScreen(engine::NodeTree* home = nullptr);
    ~ZoneLoadingScreen() override;

    // Remembers the path and writes the first journal line.
    void start(const std::string& zone_path);
    // A request that arrives while this screen runs (see the phases above).
    void retarget(const std::string& zone_path);

    Phase phase() const { return _phase; }
    const std::string& zone_path() const { return _path; }
    const std::string& queued_path() const { return _queued; }
    // The bar's value, 0 to 1.
    double progress() const;
    // The zone name as the screen shows it (its French source).
    std::string shown_zone_name() const;
    int staged_total() const { return _staged_total; }
    int staged_placed() const { return _staged_placed; }

    bool on_input_before_ui(const engine::PlayerInput& event) override;

protected:
    void on_enter_tree() override;
    void on_exit_tree() override;
    void update(double delta) override;

private:
    struct StagedLayer {
        engine::NodeRef<engine::Node> layer;
        std::vector<std::unique_ptr<engine::Node>> blocks;
        size_t next = 0;
    };

    void build_widgets();
    void refresh_zone_name();
    void set_phase(Phase phase);
    void step_unloading();
    void step_loading();
    void step_arriving();
    void start_background_load();
    void switch_to_loaded_zone(const engine::ZoneMap& map);
    void fail_load(const std::string& reason);
    void detach_decor(engine::Node& zone_root);
    void place_some_decor();
    void place_all_decor();
    bool avatar_arrived();
    void begin_fade();
    void finish();
    double now_ms() const;
    std::string file_name() const;

    engine::NodeTree* _home = nullptr;
    std::string _path;
    std::string _queued;
    Phase _phase = Phase::UNLOADING;
    int _unload_frames = 0;
    double _elapsed = 0.0;
    int _frames_since_switch = 0;
    double _load_started_ms = 0.0;
    std::optional<double> _arrival_elapsed;
    std::optional<double> _previous_frame_ms;
    double _last_frame_ms = 0.0;
    int _stable_count = 0;
    std::optional<double> _stable_since;
    bool _finished = false;

    std::vector<StagedLayer> _staged;
    int _staged_total = 0;
    int _staged_placed = 0;

    // The scene path of the zone the player was in when the screen took it down.
    std::string _previous_path;

    engine::UiControl* _root_panel = nullptr;
    engine::UiLabel* _title = nullptr;
    engine::UiLabel* _zone_name = nullptr;
    engine::UiProgressBar* _bar = nullptr;
};

}  // namespace velmora::game
