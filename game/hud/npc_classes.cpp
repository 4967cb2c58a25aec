/*
 * Gathers the registration of the talking characters in one call, each class or family declaring
 * itself through its own static function.
 */
#include "game/hud/npc_classes.hpp"

#include "engine/scene/class_registry.hpp"
#include "game/hud/alchimiste.hpp"
#include "game/hud/conteur_foret.hpp"
#include "game/hud/orsinel.hpp"
#include "game/hud/passeur_donjon.hpp"
#include "game/hud/service_npc.hpp"
#include "game/hud/vendeuse.hpp"
#include "game/tutorial/tutorial_guide.hpp"

namespace velmora::game {

void NpcClasses::register_into(engine::ClassRegistry& registry) {
    // ConteurForet stands for the whole set: once the registry holds it, none of the calls below
    // runs again.
    if (registry.has(ConteurForet::CLASS_NAME)) return;
    Alchimiste::register_class(registry);
    ServiceNpc::register_services(registry);
    Vendeuse::register_class(registry);
    ConteurForet::register_class(registry);
    Orsinel::register_class(registry);
    PasseurDonjon::register_class(registry);
    TutorialGuide::register_classes(registry);
}

}  // namespace velmora::game
