#include "game/hud/npc_classes.hpp"

#include "engine/scene/class_registry.hpp"
#include "game/hud/alchimiste.hpp"
#include "game/hud/banquiere.hpp"
#include "game/hud/bibliothecaire.hpp"
#include "game/hud/bijoutiere.hpp"
#include "game/hud/coloriste.hpp"
#include "game/hud/conteur_foret.hpp"
#include "game/hud/forgeron.hpp"
#include "game/hud/hotel_de_vente.hpp"
#include "game/hud/mystique.hpp"
#include "game/hud/orsinel.hpp"
#include "game/hud/vendeuse.hpp"

namespace velmora::game {

void NpcClasses::register_into(engine::ClassRegistry& registry) {
    if (registry.has(ConteurForet::CLASS_NAME)) return;
    Alchimiste::register_class(registry);
    Banquiere::register_class(registry);
    Bibliothecaire::register_class(registry);
    Bijoutiere::register_class(registry);
    Coloriste::register_class(registry);
    Forgeron::register_class(registry);
    HotelDeVente::register_class(registry);
    Mystique::register_class(registry);
    Vendeuse::register_class(registry);
    ConteurForet::register_class(registry);
    Orsinel::register_class(registry);
}

}  // namespace velmora::game
