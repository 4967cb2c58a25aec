/*
 * Talks a new player through the tutorial as its guide, choosing a dialogue from the avatar's
 * current step. In the early steps, answering the introduction opens the gift dialogue, and
 * answering that one sends requests through the network manager. Nothing here changes the step or
 * hands out an item: TutorialServer does both when it handles a request. The guide and the site
 * join the groups by which the server finds them.
 */
#include "game/tutorial/tutorial_guide.hpp"

#include "engine/render/painter.hpp"
#include "engine/scene/class_registry.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/dialogue_manager.hpp"
#include "game/text/loc.hpp"
#include "game/tutorial/tutorial_server.hpp"
#include "game/tutorial/tutorial_steps.hpp"

namespace velmora::game {

TutorialGuide::TutorialGuide(std::string name) : engine::WorldNode(std::move(name)) {
    add_to_group("npcs");
    add_to_group(TutorialServer::GUIDE_GROUP);
}

// The step is read when the player interacts, and the first matching branch answers. Without a
// dialogue box the call does nothing.
void TutorialGuide::interact(PlayerCharacter& avatar) {
    DialogueManager* box = DialogueManager::current();
    if (!box) return;
    const std::string title = Loc::t(npc_name);
    const int step = TutorialSteps::step_of(avatar);
    if (step == TutorialSteps::DONE) {
        box->ask(title, Loc::t("Orsinel t'emmène à Morbel, la grande ville. Bonne aventure !"), {Loc::t("Merci !")});
        return;
    }
    if (step <= TutorialSteps::TALK_GUIDE) {
        // The answer arrives later, when either node may be gone, so the callback holds weak
        // references and tests both instead of capturing this and the avatar.
        engine::NodeRef<TutorialGuide> self(this);
        engine::NodeRef<PlayerCharacter> who(&avatar);
        box->ask(title,
                 Loc::t("Bienvenue à Olvaris, aventurier ! Ici, tu vas apprendre l'essentiel en quelques minutes. "
                        "Ensuite, tu rejoindras Morbel, la grande ville."),
                 {Loc::t("Suivant")}, [self, who](int) {
                     TutorialGuide* g = self.get();
                     PlayerCharacter* p = who.get();
                     if (g && p) g->gift(*p);
                 });
        return;
    }
    if (step == TutorialSteps::MORBEL) {
        box->ask(title, Loc::t("Tu as fini ton apprentissage ici : découvre maintenant Morbel !"),
                 {Loc::t("D'accord")});
        return;
    }
    box->ask(title,
             Loc::fill(Loc::t("Ton objectif : %s."), {Loc::t(TutorialSteps::objective(step))}) + "\n" +
                 TutorialSteps::hint(step, false),
             {Loc::t("D'accord")});
}

void TutorialGuide::gift(PlayerCharacter& avatar) {
    DialogueManager* box = DialogueManager::current();
    if (!box) return;
    engine::NodeRef<PlayerCharacter> who(&avatar);
    box->ask(Loc::t(npc_name),
             Loc::t("Prends cette Épée d'Apprenti et ces Potions de vie mineures. Commence par t'équiper : suis "
                    "l'objectif en haut de l'écran."),
             {Loc::t("Merci !")}, [who](int) {
                 PlayerCharacter* p = who.get();
                 NetworkManager* network = p ? NetworkManager::of(p) : nullptr;
                 // The state is read again at the click, since the tutorial may have ended while
                 // the box was open.
                 if (!p || !network || p->tutorial_done) return;
                 if (TutorialSteps::step_of(*p) == TutorialSteps::WELCOME) network->request_tutorial("start");
                 network->request_tutorial("talk_guide");
             });
}

void TutorialGuide::draw(engine::Painter& painter) {
    // The circles stack upwards from the node's origin, y being negative above it: the body spans
    // -28 to -4, the head -44 to -28, so they meet, and the top one, -53 to -43, overlaps the head
    // by one unit.
    painter.fill_circle({0, -16}, 12, engine::Color{0.55, 0.2, 0.6, 1}, 20);
    painter.fill_circle({0, -36}, 8, engine::Color{0.9, 0.78, 0.62, 1}, 16);
    painter.fill_circle({0, -48}, 5, engine::Color{0.95, 0.85, 0.3, 1}, 12);
}

TutorialSite::TutorialSite(std::string name) : engine::WorldNode(std::move(name)) {
    add_to_group(TutorialServer::SITE_GROUP);
}

void TutorialGuide::register_classes(engine::ClassRegistry& registry) {
    // The test on the name lets this be called again without registering a class twice.
    if (!registry.has(CLASS_NAME))
        registry.add_class<TutorialGuide>(CLASS_NAME, "WorldNode")
            .field(
                "npc_name", [](const TutorialGuide& g) { return g.npc_name; },
                [](TutorialGuide& g, std::string v) { g.npc_name = std::move(v); });
    if (!registry.has(TutorialSite::CLASS_NAME))
        registry.add_class<TutorialSite>(TutorialSite::CLASS_NAME, "WorldNode");
}

}  // namespace velmora::game
