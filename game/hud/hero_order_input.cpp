#include "game/hud/hero_order_input.hpp"

#include <algorithm>
#include <limits>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/input/action_map.hpp"
#include "engine/input/player_input.hpp"
#include "game/combat/character_stats.hpp"
#include "game/hero/hero_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_entity.hpp"
#include "game/player/avatar_input.hpp"
#include "game/player/player_character.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Node;
using engine::Variant;
using engine::Vec2;

const std::array<HeroOrderInput::OrderText, 7>& HeroOrderInput::orders() {
    static const std::array<OrderText, 7> table = {{
        {"follow",
         "Décroche",
         "%s : je décroche et je reviens.",
         "Décroche : le héros arrête de se battre pendant 3 s et revient près de toi, puis repasse en Libre.",
         {0.45, 0.78, 0.98}},
        {"assist", "Assiste", "%s : j'attaque ta cible.", "Assiste : le héros attaque ta cible.", {0.95, 0.55, 0.25}},
        {"hold",
         "Va ici",
         "%s : je tiens la position.",
         "Va ici : le héros va au point choisi et tient la position.",
         {0.55, 0.9, 0.45}},
        {"focus",
         "Focus",
         "%s : j'attaque ce monstre.",
         "Focus : le héros attaque le monstre désigné.",
         {0.95, 0.3, 0.28}},
        {"ultimate",
         "Ultime",
         "%s : ultime dès qu'il est prêt !",
         "Ultime : le héros lance son ultime dès qu'il est prêt.",
         {0.98, 0.8, 0.3}},
        {"stance", "Posture", "", "Posture suivante : mêlée, distance, soigneur, tank, passif.", {0.8, 0.65, 0.95}},
        {"free",
         "Libre",
         "",
         "Libre : aucun ordre. Le héros se bat selon sa posture contre les monstres qui attaquent ton équipe et reste "
         "près de toi.",
         {1.0, 1.0, 1.0}},
    }};
    return table;
}

const HeroOrderInput::OrderText* HeroOrderInput::order_text(std::string_view id) {
    for (const OrderText& o : orders())
        if (o.id == id) return &o;
    return nullptr;
}

std::string_view HeroOrderInput::stance_label(std::string_view stance) { return HeroManager::stance_label(stance); }

HeroOrderInput::HeroOrderInput() : engine::Node(NODE_NAME) {}

HeroManager* HeroOrderInput::heroes(engine::NodeTree& tree) {
    NetworkManager* nm =
        tree.root() ? dynamic_cast<NetworkManager*>(tree.root()->find_child("NetworkManager")) : nullptr;
    return nm ? HeroManager::of(nm) : nullptr;
}

std::vector<int> HeroOrderInput::present_slots(engine::NodeTree& tree) {
    std::vector<int> out;
    if (HeroManager* m = heroes(tree))
        for (const auto& [slot, node] : m->local_heroes()) out.push_back(slot);
    return out;
}

std::vector<int> HeroOrderInput::target_slots(engine::NodeTree& tree) {
    const std::vector<int> present = present_slots(tree);
    if (s_selection >= 0 && std::find(present.begin(), present.end(), s_selection) != present.end())
        return {s_selection};
    return present;
}

namespace {
PlayerCharacter* avatar_of(engine::NodeTree& tree, int slot) {
    if (HeroManager* m = HeroOrderInput::heroes(tree))
        for (const auto& [s, node] : m->local_heroes())
            if (s == slot) return dynamic_cast<PlayerCharacter*>(node);
    return nullptr;
}
}  // namespace

std::string HeroOrderInput::hero_name(engine::NodeTree& tree, int slot) {
    HeroManager* m = heroes(tree);
    const Variant mirror = m ? m->mirror(slot) : Variant::object();
    if (std::string name = engine::variant_string(mirror, "character_name"); !name.empty()) return name;
    if (PlayerCharacter* a = avatar_of(tree, slot); a && !a->character_name.empty()) return a->character_name;
    return engine::format_text(Loc::t(HERO_NAME).c_str(), slot + 1);
}

std::string HeroOrderInput::hero_class(engine::NodeTree& tree, int slot) {
    HeroManager* m = heroes(tree);
    const Variant mirror = m ? m->mirror(slot) : Variant::object();
    if (std::string c = engine::variant_string(mirror, "class_id"); !c.empty()) return c;
    PlayerCharacter* a = avatar_of(tree, slot);
    return a ? a->class_id : std::string();
}

int HeroOrderInput::hero_level(engine::NodeTree& tree, int slot) {
    HeroManager* m = heroes(tree);
    const Variant mirror = m ? m->mirror(slot) : Variant::object();
    if (mirror.contains("level") && mirror["level"].is_number_integer()) return mirror["level"].get<int>();
    PlayerCharacter* a = avatar_of(tree, slot);
    return a && a->stats() ? static_cast<int>(a->stats()->level) : 1;
}

std::string HeroOrderInput::hero_stance(engine::NodeTree& tree, int slot) {
    HeroManager* m = heroes(tree);
    const Variant mirror = m ? m->mirror(slot) : Variant::object();
    if (std::string s = engine::variant_string(mirror, "stance"); !s.empty()) return s;
    return HeroManager::default_stance(hero_class(tree, slot));
}

std::string HeroOrderInput::hero_order(engine::NodeTree& tree, int slot) {
    HeroManager* m = heroes(tree);
    const Variant mirror = m ? m->mirror(slot) : Variant::object();
    if (std::string o = engine::variant_string(mirror, "order"); !o.empty()) return o;
    auto it = s_sent_orders.find(slot);
    return it == s_sent_orders.end() ? std::string() : it->second;
}

void HeroOrderInput::send_order(engine::NodeTree& tree, const std::string& order, const Variant& args,
                                std::vector<int> slots) {
    if (slots.empty()) slots = target_slots(tree);
    HeroManager* m = heroes(tree);
    if (slots.empty() || !m) return;
    m->request_order(slots, order, args);
    std::string names;
    for (int s : slots) {
        s_sent_orders[s] = order;
        names += (names.empty() ? "" : ", ") + hero_name(tree, s);
    }
    const OrderText* text = order_text(order);
    NetworkManager* nm = NetworkManager::of(m);
    if (text && !text->message.empty() && nm)
        nm->show_system_message(engine::format_text(Loc::t(std::string(text->message)).c_str(), names.c_str()));
}

void HeroOrderInput::cycle_stance(engine::NodeTree& tree, std::vector<int> slots) {
    if (slots.empty()) slots = target_slots(tree);
    for (int s : slots) {
        const std::string now = hero_stance(tree, s);
        std::string next(HeroManager::STANCES.front());
        for (size_t i = 0; i < HeroManager::STANCES.size(); ++i)
            if (HeroManager::STANCES[i] == now) next = HeroManager::STANCES[(i + 1) % HeroManager::STANCES.size()];
        set_stance(tree, s, next);
    }
}

void HeroOrderInput::set_stance(engine::NodeTree& tree, int slot, const std::string& stance) {
    HeroManager* m = heroes(tree);
    if (!m) return;
    m->request_stance(slot, stance);
    std::string label = Loc::t(std::string(stance_label(stance)));
    // Lower case for the sentence; the labels' accents are within the first 128 code points'
    // reach only for ASCII letters, which is all a stance label begins with.
    if (!label.empty() && label[0] >= 'A' && label[0] <= 'Z') label[0] = static_cast<char>(label[0] - 'A' + 'a');
    if (NetworkManager* nm = NetworkManager::of(m))
        nm->show_system_message(
            engine::format_text(Loc::t(STANCE_MESSAGE).c_str(), hero_name(tree, slot).c_str(), label.c_str()));
}

Node* HeroOrderInput::enemy_under(engine::NodeTree& tree, Vec2 point) {
    NetworkManager* nm =
        tree.root() ? dynamic_cast<NetworkManager*>(tree.root()->find_child("NetworkManager")) : nullptr;
    const ZoneEntity* own = nm ? ZoneEntity::of(nm->local_player.get()) : nullptr;
    const bool online = nm && nm->is_active();
    Node* best = nullptr;
    double best_d = std::numeric_limits<double>::infinity();
    for (Node* n : tree.nodes_in_group("enemies")) {
        auto* body = dynamic_cast<engine::WorldNode*>(n);
        if (!body || n->is_queued_for_deletion()) continue;
        const ZoneEntity* z = ZoneEntity::of(n);
        if (online && (!z || !own || z->current_zone != own->current_zone)) continue;
        CharacterStats* s = CharacterStats::of(n);
        if (s && s->is_dead) continue;
        const Vec2 bars = s ? s->bars_offset : DEFAULT_BARS_OFFSET;
        const Vec2 feet = body->global_position();
        const double d = std::min(point.distance_to(feet), point.distance_to(feet + Vec2{0.0, bars.y / 2.0}));
        if (d <= FOCUS_PICK_RADIUS && d <= best_d) {
            best_d = d;
            best = n;
        }
    }
    return best;
}

void HeroOrderInput::order_at_cursor(const std::string& order, std::vector<int> slots, Vec2 world_point) {
    engine::NodeTree* t = tree();
    if (!t) return;
    if (order == "hold") return send_order(*t, "hold", Variant{{"pos", engine::vec2_to_variant(world_point)}}, slots);
    if (order == "focus") {
        Node* monster = enemy_under(*t, world_point);
        if (!monster) {
            if (NetworkManager* nm = NetworkManager::of(this)) nm->show_system_message(Loc::t(NO_MONSTER));
            return;
        }
        return send_order(*t, "focus", Variant{{"target", monster->name()}}, slots);
    }
    if (order == "stance") return cycle_stance(*t, slots);
    send_order(*t, order, Variant::object(), slots);
}

bool HeroOrderInput::on_input_after_ui(const engine::PlayerInput& event) {
    if (!event.is_key() || !event.pressed || event.repeat || !tree()) return false;
    const engine::ActionMap* map = AvatarInput::pointer().actions;
    if (!map || present_slots(*tree()).empty()) return false;
    static constexpr std::array<std::pair<std::string_view, int>, 3> SELECT = {
        {{"hero_select_1", 0}, {"hero_select_2", 1}, {"hero_select_both", -1}}};
    for (const auto& [action, slot] : SELECT)
        if (map->event_matches(event, action)) {
            set_selection(slot);
            return true;
        }
    if (map->event_matches(event, "hero_stance")) {
        cycle_stance(*tree());
        return true;
    }
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> ORDER_KEYS = {
        {{"hero_follow", "follow"},
         {"hero_assist", "assist"},
         {"hero_hold", "hold"},
         {"hero_focus", "focus"},
         {"hero_ultimate", "ultimate"}}};
    for (const auto& [action, order] : ORDER_KEYS)
        if (map->event_matches(event, action)) {
            const Vec2 point = AvatarInput::pointer().world ? AvatarInput::pointer().world() : Vec2{};
            order_at_cursor(std::string(order), {}, point);
            return true;
        }
    return false;
}

}  // namespace velmora::game
