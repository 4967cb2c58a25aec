#pragma once
// LadderMenu: the ranking window a ranking board opens. Its experience tab lists the
// server's experience ladder (the 20 characters with the most total experience), asked
// for at each opening and drawn from the network manager's ladder answers, which it hears
// for its whole life, hidden or not. The dungeon and arena tabs stay disabled until those
// records are kept by the server. Client main thread.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/variant.hpp"
#include "game/shell/npc_window.hpp"

namespace velmora::engine {
class UiBox;
class UiButton;
class UiLabel;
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
    static constexpr const char* NOT_YET = "Ces records ne sont pas encore tenus par le serveur.";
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
    const engine::UiLabel* message() const { return _message; }

protected:
    void build_frame() override;

private:
    void add_row(const std::array<std::string, 5>& cells, bool header);

    int _tab = 0;
    std::vector<engine::UiButton*> _tabs;
    engine::UiLabel* _subtitle = nullptr;
    engine::UiScrollBox* _experience_page = nullptr;
    engine::UiBox* _experience_rows = nullptr;
    engine::UiLabel* _message = nullptr;
};

}  // namespace velmora::game
