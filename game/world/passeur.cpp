/*
 * Runs a ferryman's dialogue, turns the chosen answer into a ferry request on the avatar, and
 * binds the ferryman's settings to scene fields. It works in one of two modes: when
 * `destination_names` is filled, names and points are paired by index; otherwise the single name
 * and destination are used. The count, label, position and dialogue all pick the mode by that same
 * test, so they must change together. No sivres are taken and nobody is moved here: the price
 * check only decides which text is shown.
 */
#include "game/world/passeur.hpp"

#include <algorithm>

#include "engine/render/painter.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/field_codec.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/shell/dialogue_manager.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Variant;
using engine::Vec2;

namespace {

// A list as scene files write it, or as zone maps do (its JSON text).
std::optional<Variant> read_list(const Variant& value, size_t most, std::string& error) {
    // Text is parsed first so that both forms go through the same array and size test.
    Variant list = value;
    if (value.is_string()) list = Variant::parse(value.get<std::string>(), nullptr, false);
    // An oversized list is refused whole, not cut: with a limit of 16, 16 entries pass and 17
    // fail.
    if (!list.is_array() || list.size() > most) {
        error = "liste attendue";
        return std::nullopt;
    }
    return list;
}

}  // namespace

Passeur::Passeur(std::string name) : engine::WorldNode(std::move(name)) { add_to_group(GROUP); }

int Passeur::destination_count() const {
    if (destination_names.empty()) return 1;
    // Three names with two points count as two destinations, so a name without a point is not
    // offered in the dialogue.
    return static_cast<int>(std::min(destination_names.size(), destination_points.size()));
}

std::string Passeur::destination_label(int index) const {
    if (destination_names.empty()) return destination_name;
    // Bounded by the names alone, unlike destination_count(), so a name without a point still has
    // a label here. The single mode ignores the index.
    return index >= 0 && index < static_cast<int>(destination_names.size()) ? destination_names[index] : std::string();
}

Vec2 Passeur::destination_global(int index) const {
    Vec2 local = destination;
    // In list mode an index without a point falls back to the parent's origin and reports nothing,
    // so check it against destination_count() first.
    if (!destination_names.empty())
        local = index >= 0 && index < static_cast<int>(destination_points.size()) ? destination_points[index] : Vec2{};
    // Points are relative to the parent, so moving the ferryman does not move its landing places.
    // Without a WorldNode parent the point is taken as already global.
    const auto* parent = dynamic_cast<const engine::WorldNode*>(get_parent());
    return parent ? parent->to_global(local) : local;
}

void Passeur::interact(PlayerCharacter& avatar) {
    DialogueManager* box = DialogueManager::current();
    if (!box) return;
    const int64_t sivres = avatar.inventory().sivres;
    const std::string title = Loc::t(npc_name);
    // The answer comes back through a callback, by which time either node may have been freed. The
    // references then give null, where captured raw pointers would dangle.
    auto ref = engine::NodeRef<Passeur>(this);
    auto player = engine::NodeRef<PlayerCharacter>(&avatar);
    if (!destination_names.empty()) {
        // Having exactly the price is enough: 500 sivres for a price of 500 goes on to the choice
        // of destination.
        if (sivres < price) {
            box->ask(title,
                     Loc::fill(Loc::t("Je peux t'emmener ailleurs sur l'île pour %d sivres, mais tu n'en as que %d."),
                               {std::to_string(price), std::to_string(sivres)}),
                     {Loc::t("Fermer")});
            return;
        }
        std::vector<std::string> options;
        // Options are added in destination order so that the chosen option's index is the
        // destination index sent with the request.
        for (int i = 0; i < destination_count(); ++i) options.push_back(Loc::t(destination_names[i]));
        options.push_back(Loc::t("Non merci"));
        // Captured by value, so the answer is judged against the options that were shown, even if
        // the lists change while the box is open.
        const int count = destination_count();
        box->ask(title, Loc::fill(Loc::t("Où veux-tu aller ? Le voyage coûte %d sivres."), {std::to_string(price)}),
                 options, [ref, player, count](int chosen) {
                     // "Non merci" sits right after the destinations, so its index equals `count`:
                     // with three destinations, 0 to 2 travel and 3 declines. With names but no
                     // points, `count` is 0 and the sole option declines.
                     if (chosen < 0 || chosen >= count) return;
                     if (Passeur* self = ref.get())
                         if (PlayerCharacter* p = player.get()) p->request_ferry(*self, chosen);
                 });
        return;
    }
    const std::string where = Loc::t(destination_name);
    if (sivres < price) {
        box->ask(title,
                 Loc::fill(Loc::t("Je peux t'emmener vers %s pour %d sivres, mais tu n'en as que %d."),
                           {where, std::to_string(price), std::to_string(sivres)}),
                 {Loc::t("Fermer")});
        return;
    }
    box->ask(
        title,
        Loc::fill(Loc::t("Veux-tu que je t'emmène vers %s ? Ça te coûtera %d sivres."), {where, std::to_string(price)}),
        {Loc::fill(Loc::t("Traverser (%d sivres)"), {std::to_string(price)}), Loc::t("Non merci")},
        [ref, player](int chosen) {
            // Option 0 is the crossing; any other answer declines.
            if (chosen != 0) return;
            if (Passeur* self = ref.get())
                if (PlayerCharacter* p = player.get()) p->request_ferry(*self, 0);
        });
}

void Passeur::draw(engine::Painter& painter) {
    // Negative y is up from the node's origin: the body spans -24 to -4 and the head -37 to -23,
    // so they overlap slightly.
    painter.fill_circle({0, -14}, 10, engine::Color{0.25, 0.35, 0.55, 1}, 20);
    painter.fill_circle({0, -30}, 7, engine::Color{0.9, 0.75, 0.6, 1}, 16);
}

void Passeur::register_class(engine::ClassRegistry& registry) {
    if (registry.has(CLASS_NAME)) return;
    registry.add_class<Passeur>(CLASS_NAME, "WorldNode")
        .field(
            "npc_name", [](const Passeur& p) { return p.npc_name; },
            [](Passeur& p, std::string v) { p.npc_name = std::move(v); })
        .field(
            "destination_name", [](const Passeur& p) { return p.destination_name; },
            [](Passeur& p, std::string v) { p.destination_name = std::move(v); })
        .field(
            "destination", [](const Passeur& p) { return p.destination; },
            [](Passeur& p, Vec2 v) { p.destination = v; })
        .field(
            "destination_names",
            [](const Passeur& p) {
                Variant out = Variant::array();
                for (const std::string& n : p.destination_names) out.push_back(n);
                return out;
            },
            [](Passeur& p, Variant value, std::string& error) {
                auto list = read_list(value, MAX_DESTINATIONS, error);
                if (!list) return false;
                // Names are gathered aside and moved in only once the whole list has passed, so
                // one bad entry leaves the previous names in place.
                std::vector<std::string> read;
                for (const Variant& n : *list) {
                    if (!n.is_string()) {
                        error = "un nom de destination est un texte";
                        return false;
                    }
                    read.push_back(n.get<std::string>());
                }
                p.destination_names = std::move(read);
                return true;
            })
        .field(
            "destination_points",
            [](const Passeur& p) {
                Variant out = Variant::array();
                for (Vec2 v : p.destination_points) out.push_back(engine::FieldCodec::write(v));
                return out;
            },
            [](Passeur& p, Variant value, std::string& error) {
                // Read independently of the names, since the two fields are set one at a time;
                // their lengths are not compared here but reconciled by destination_count().
                auto list = read_list(value, MAX_DESTINATIONS, error);
                if (!list) return false;
                std::vector<Vec2> read;
                for (const Variant& n : *list) {
                    Vec2 v;
                    if (!engine::FieldCodec::read(n, v, error)) return false;
                    read.push_back(v);
                }
                p.destination_points = std::move(read);
                return true;
            })
        .field(
            "price", [](const Passeur& p) { return p.price; },
            // A negative price stays as written: the server refuses such a ferryman.
            [](Passeur& p, int64_t v) { p.price = v; });
}

}  // namespace velmora::game
