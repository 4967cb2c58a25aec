#pragma once
// LadderMenu: the ranking window a ranking board opens. Its experience tab lists the
// server's experience ladder (the 20 characters with the most total experience); its
// dungeon tab the 3 best times of the dungeon (or timed run) chosen in its selector, per
// team size; its arena tab the arena's best results per team size. Both lists are asked
// for at each opening and drawn from the network manager's ladder answers and the dungeon
// manager's records answers, which it hears owner-bound for its whole life, hidden or not.
// Client main thread.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/variant.hpp"
#include "game/shell/npc_window.hpp"

namespace velmora::engine {
class UiBox;
class UiButton;
class UiControl;
class UiLabel;
class UiOptionButton;
class UiScrollBox;
}  // namespace velmora::engine

namespace velmora::game {

class LadderMenu : public NpcWindow {
public:
    static constexpr const char* NODE_NAME = "LadderMenu";
    static constexpr std::array<const char*, 3> TAB_NAMES = {"Expérience", "Donjons", "Arène"};
    static constexpr std::array<const char*, 3> SUBTITLES = {
        "Les 20 personnages ayant accumulé le plus d'expérience",
        "Les 3 meilleurs temps par donjon et par taille d'équipe",
        "Le plus de vagues vaincues dans l'arène, par taille d'équipe"};
    static constexpr const char* LOADING = "Chargement...";
    static constexpr const char* EMPTY = "Aucun personnage classé pour l'instant.";
    static constexpr const char* NO_TIME = "Aucun temps enregistré";
    static constexpr const char* NO_SCORE = "Aucun score enregistré";
    static constexpr std::array<int, 5> CELL_WIDTHS = {36, 200, 120, 50, 130};

    LadderMenu();

    // Shows the window and asks the server for the ladder.
    void open();
    void show_tab(int index);
    int selected_tab() const { return _tab; }
    // The rows of an answer: a header then one per entry, best first.
    void show_ladder(const engine::Variant& entries);
    // 1234567 -> "1 234 567"; 999 -> "999".
    static std::string grouped_digits(int64_t value);
    int ladder_rows() const;
    // A records payload: kept, the selector refilled (the dungeon chosen stays while its
    // index exists), the records page redrawn.
    void show_records(const engine::Variant& payload);
    // The records page's panels (category headers and record rows), in order.
    std::vector<const engine::UiControl*> record_rows() const;
    engine::UiOptionButton* dungeon_selector() const { return _selector; }
    const engine::UiLabel* message() const { return _message; }

protected:
    void build_frame() override;

private:
    void add_row(const std::array<std::string, 5>& cells, bool header);
    void draw_records();
    void add_record_row(const std::string& place, const std::string& score, const std::string& players,
                        const std::string& tooltip);

    int _tab = 0;
    std::vector<engine::UiButton*> _tabs;
    engine::UiLabel* _subtitle = nullptr;
    engine::UiScrollBox* _experience_page = nullptr;
    engine::UiBox* _experience_rows = nullptr;
    engine::UiLabel* _message = nullptr;
    engine::UiBox* _records_page = nullptr;
    engine::UiOptionButton* _selector = nullptr;
    engine::UiBox* _record_rows = nullptr;
    engine::Variant _records = engine::Variant::object();
};

}  // namespace velmora::game
