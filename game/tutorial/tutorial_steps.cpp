/*
 * Turns a step number into the texts the player reads, and an avatar's stored state into a step
 * number. The texts sit in one table indexed by step, so the numbers of the Step enum and the
 * order of the rows must stay in line. step_of reads the avatar without changing it, and what it
 * returns can be passed straight to objective and hint.
 */
#include "game/tutorial/tutorial_steps.hpp"

#include <cmath>

#include "game/player/player_character.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

namespace {

// One row per Step value, from WELCOME (0) to DONE (12). Both end rows are blank but must stay,
// because the step number is the index.
struct Row {
    const char* objective;
    const char* hint;
    const char* touch_hint;  // null: the same as the hint
};

// clang-format off
constexpr std::array<Row, 13> ROWS = {{
    {"", "", nullptr},
    {"Rejoins le Maître Guide", "Clique sur le sol pour te déplacer jusqu'à lui.", "Pousse le joystick gauche vers la flèche."},
    {"Parle au Maître Guide", "Clique sur lui pour lui parler.", "Touche-le pour lui parler."},
    {"Équipe l'Épée d'Apprenti", "Ouvre ton Inventaire (bouton en surbrillance), puis fais glisser l'épée sur l'emplacement d'arme.", nullptr},
    {"Place tes sorts sur ta barre", "Ouvre ton Grimoire (bouton en surbrillance), puis fais glisser chaque sort sur une case de ta barre de sorts.", nullptr},
    {"Bats le Fellox d'entraînement", "Maintiens %s ou %s pour voir la portée du sort, puis relâche en visant le Fellox.", "Touche un bouton de sort, à droite : il vise le monstre le plus proche. Fais-le glisser pour viser."},
    {"Ramasse ton butin", "Clique sur l'objet tombé au sol pour le ramasser. La touche %s affiche ou masque le butin.", "Touche l'objet tombé au sol pour le ramasser."},
    {"Équipe ta nouvelle pièce d'équipement", "Ouvre ton Inventaire et fais-la glisser sur son emplacement. Les pièces d'une même panoplie donnent un bonus ensemble.", nullptr},
    {"Bois une potion de vie", "Appuie sur %s : ta potion est sur la première case de potion.", "Touche la première case de potion, à côté de tes sorts."},
    {"Tue 3 monstres d'Olvaris", "Chaque monstre vaincu rapporte de l'expérience et parfois du butin.", nullptr},
    {"Rejoins Morbel", "Parle à Orsinel : il t'emmène à Morbel, la grande ville.", nullptr},
    {"Découvre Morbel", "Clique sur une ligne pour que la flèche t'y guide.", "Touche une ligne pour que la flèche t'y guide."},
    {"", "", nullptr},
}};
// clang-format on

std::string key_or(const std::map<std::string, std::string>& keys, const char* name, const char* fallback) {
    // A binding that is present wins even when its text is empty; the fallback serves only a
    // missing name.
    auto it = keys.find(name);
    return it == keys.end() ? std::string(fallback) : it->second;
}

}  // namespace

// Keys must stay unique, since visit_info returns the first match. visit_keys hands them out in
// this order.
const std::array<TutorialSteps::Visit, 5> TutorialSteps::MORBEL_VISITS = {{
    {"travik", "Totem", "Le Travik",
     "Le travik te téléporte vers les autres zones. Chaque destination indique un niveau conseillé."},
    {"banquiere", "Banquiere", "La Banquière",
     "La Banquière garde tes objets et tes sivres, partagés entre tous les personnages de ton compte."},
    {"alchimiste", "Alchimiste", "L'Alchimiste", "L'Alchimiste fabrique des potions de vie, de mana et de combat."},
    {"forgeron", "Forgeron", "Le Forgeron",
     "Le Forgeron fond l'équipement dont tu ne veux plus pour en tirer de la poudre magique."},
    {"hdv", "HotelDeVente", "L'Hôtel de vente",
     "À l'Hôtel de vente, tu achètes et tu vends des objets aux autres joueurs."},
}};

// Returns the French text untranslated, unlike hint, which goes through Loc. A step outside the
// table gives an empty string.
std::string TutorialSteps::objective(int step) {
    if (step < 0 || step >= static_cast<int>(ROWS.size())) return {};
    return ROWS[static_cast<size_t>(step)].objective;
}

std::string TutorialSteps::hint(int step, bool touch, const std::map<std::string, std::string>& keys) {
    if (step < 0 || step >= static_cast<int>(ROWS.size())) return {};
    const Row& row = ROWS[static_cast<size_t>(step)];
    // Rows without a touch text fall back to the common hint, which may still need its key names
    // filled in below.
    const bool touch_text = touch && row.touch_hint;
    const std::string translated = Loc::t(touch_text ? row.touch_hint : row.hint);
    // Touch texts name no key, so they skip the filling: a %s put in one would reach the player as
    // it is.
    if (touch_text) return translated;
    switch (step) {
        // The names fill the %s marks in order, spell1 first.
        case FIGHT: return Loc::fill(translated, {key_or(keys, "spell1", "1"), key_or(keys, "spell2", "2")});
        case LOOT: return Loc::fill(translated, {key_or(keys, "loot", "A")});
        case POTION: return Loc::fill(translated, {key_or(keys, "potion1", "5")});
        default: return translated;
    }
}

std::vector<std::string> TutorialSteps::visit_keys() {
    std::vector<std::string> out;
    for (const Visit& v : MORBEL_VISITS) out.emplace_back(v.key);
    return out;
}

// The pointer leads into the static table, so it stays valid and must not be freed. The match is
// exact and case-sensitive.
const TutorialSteps::Visit* TutorialSteps::visit_info(std::string_view key) {
    for (const Visit& v : MORBEL_VISITS)
        if (v.key == key) return &v;
    return nullptr;
}

// The tutorial_done flag wins over any stored step. A state that is no object also counts as over,
// while a step that is present but unreadable sends the avatar to the Morbel visits.
int TutorialSteps::step_of(const PlayerCharacter& avatar) {
    if (avatar.tutorial_done) return DONE;
    const engine::Variant& state = avatar.tutorial_state;
    if (!state.is_object()) return DONE;
    auto it = state.find("step");
    if (it == state.end()) return DONE;
    if (!it->is_number()) return MORBEL;
    const double value = it->get<double>();
    // Tested as a double before the cast, because casting NaN or a huge value to int is undefined.
    // 11.9 passes and reads as 11; 12.5 is above DONE and reads as MORBEL.
    if (!std::isfinite(value) || value < static_cast<double>(WELCOME) || value > static_cast<double>(DONE))
        return MORBEL;
    return static_cast<int>(value);
}

}  // namespace velmora::game
