/*
 * Resolves which own heroes an input concerns, sends their orders and stances through HeroManager,
 * and draws the resulting markers each time the control is drawn. Keys and hero-card buttons meet
 * in order_at_cursor, which fills in the arguments and passes to send_order or cycle_stance.
 * Selection and last sent orders are static, so the class-wide functions work with no layer in the
 * tree, while markers and the targeting mode belong to the layer instance. Hero facts are read
 * from the manager's mirror first, then from the avatar or a local fallback. A marker drops out
 * once hero_order stops naming its order, after a minimum time.
 */
#include "game/hud/hero_order_input.hpp"

#include <SDL2/SDL_keycode.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/input/action_map.hpp"
#include "engine/input/player_input.hpp"
#include "engine/render/scene_drawer.hpp"
#include "engine/scene/view_camera.hpp"
#include "engine/ui/ui_label.hpp"
#include "game/combat/character_stats.hpp"
#include "game/hero/hero_manager.hpp"
#include "game/hud/hero_roster.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/zone_entity.hpp"
#include "game/player/avatar_input.hpp"
#include "game/player/player_character.hpp"
#include "game/shell/npc_ui.hpp"
#include "game/text/loc.hpp"

namespace velmora::game {

using engine::Node;
using engine::Variant;
using engine::Vec2;

// Rows are found by id, and the same id strings are compared in order_at_cursor, draw_order_glyph
// and the marker code, so renaming one here means renaming it there. The "hold" and "focus" rows
// must stay: the marker drawing dereferences them without a null check. An empty message means
// send_order shows no system line; otherwise its %s receives the hero names.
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

// The pointer leads into the static table and stays valid for the rest of the run. An unknown id
// gives null, and so does the empty string hero_order returns when no order is known.
const HeroOrderInput::OrderText* HeroOrderInput::order_text(std::string_view id) {
    for (const OrderText& o : orders())
        if (o.id == id) return &o;
    return nullptr;
}

std::string_view HeroOrderInput::stance_label(std::string_view stance) { return HeroManager::stance_label(stance); }

// Ignoring the pointer lets clicks reach the world; the targeting mode gets its clicks through
// on_input_before_ui instead.
HeroOrderInput::HeroOrderInput() : engine::UiControl(NODE_NAME) { set_pointer_mode(PointerMode::Ignore); }

void HeroOrderInput::on_enter_tree() {
    engine::UiControl::on_enter_tree();
    s_instance = this;
    set_anchors(0, 0, 1, 1);
    set_offsets(0, 0, 0, 0);
    // The hint stays a child when the layer leaves the tree, so entering again must not build a
    // second one.
    if (_hint) return;
    auto hint = NpcUI::label("", 18, NpcUI::COL_GOLD);
    hint->set_name("TargetingHint");
    hint->set_pointer_mode(PointerMode::Ignore);
    hint->set_outline(5, engine::Color(0, 0, 0, 1));
    // Both horizontal anchors sit at the middle with equal offsets, giving a zero-width box that
    // grows both ways, so the text stays centred whatever its length.
    hint->set_anchors(0.5, 0, 0.5, 0);
    hint->set_offsets(0, 110, 0, 110);
    hint->set_grow_horizontal(Grow::BothWays);
    hint->hide();
    _hint = add_child(std::move(hint));
}

void HeroOrderInput::on_exit_tree() {
    // Cleared only if it still names this layer: when a new layer enters before the old one
    // leaves, the new one stays registered.
    if (s_instance.get() == this) s_instance.reset();
    engine::UiControl::on_exit_tree();
}

// Tree clock in milliseconds, or 0 outside a tree. Marker ages are differences of two such
// readings.
int64_t HeroOrderInput::_now() const { return tree() ? tree()->clock().ticks_msec() : 0; }

// Looked up afresh at each call, with nothing cached, so callers must accept null whenever the
// network manager or its root is absent.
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

// A selection counts only while that hero is present; otherwise the order goes to all present
// heroes. With slot 1 selected and only slot 0 present, the result is {0}. The selection itself is
// left alone, so it applies again once hero 1 is back.
std::vector<int> HeroOrderInput::target_slots(engine::NodeTree& tree) {
    const std::vector<int> present = present_slots(tree);
    if (s_selection >= 0 && std::find(present.begin(), present.end(), s_selection) != present.end())
        return {s_selection};
    return present;
}

namespace {
// Null when the slot has no local hero or its node is not a PlayerCharacter.
PlayerCharacter* avatar_of(engine::NodeTree& tree, int slot) {
    if (HeroManager* m = HeroOrderInput::heroes(tree))
        for (const auto& [s, node] : m->local_heroes())
            if (s == slot) return dynamic_cast<PlayerCharacter*>(node);
    return nullptr;
}
}  // namespace

Node* HeroOrderInput::hero_node(engine::NodeTree& tree, int slot) { return avatar_of(tree, slot); }

std::string HeroOrderInput::hero_name(engine::NodeTree& tree, int slot) {
    HeroManager* m = heroes(tree);
    // With no manager an empty object stands in for the mirror, so the lookups below find nothing
    // and fall through to the next source. The other hero readers do the same.
    const Variant mirror = m ? m->mirror(slot) : Variant::object();
    if (std::string name = engine::variant_string(mirror, "character_name"); !name.empty()) return name;
    if (PlayerCharacter* a = avatar_of(tree, slot); a && !a->character_name.empty()) return a->character_name;
    // Slots count from 0 but the shown number from 1: slot 0 reads "Héros 1" before translation.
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
    // The integer check comes before the conversion, so a missing or differently typed level falls
    // back to the avatar's stats, and to 1 without those.
    if (mirror.contains("level") && mirror["level"].is_number_integer()) return mirror["level"].get<int>();
    PlayerCharacter* a = avatar_of(tree, slot);
    return a && a->stats() ? static_cast<int>(a->stats()->level) : 1;
}

std::string HeroOrderInput::hero_stance(engine::NodeTree& tree, int slot) {
    HeroManager* m = heroes(tree);
    const Variant mirror = m ? m->mirror(slot) : Variant::object();
    if (std::string s = engine::variant_string(mirror, "stance"); !s.empty()) return s;
    // The class used here goes through its own mirror-then-avatar fallback, so a default can be
    // given even before a mirror names a stance.
    return HeroManager::default_stance(hero_class(tree, slot));
}

// The mirror's order wins over what this client last sent. The sent order answers only while the
// mirror names none, so right after a new order this may still return the previous one;
// MARKER_MIN_MS covers that gap for the markers.
std::string HeroOrderInput::hero_order(engine::NodeTree& tree, int slot) {
    HeroManager* m = heroes(tree);
    const Variant mirror = m ? m->mirror(slot) : Variant::object();
    if (std::string o = engine::variant_string(mirror, "order"); !o.empty()) return o;
    auto it = s_sent_orders.find(slot);
    return it == s_sent_orders.end() ? std::string() : it->second;
}

void HeroOrderInput::set_selection(engine::NodeTree& tree, int slot) {
    // Stored before the rosters refresh, so one that reads selection() while refreshing sees the
    // new value. A value of -1 means no single hero is selected.
    s_selection = slot;
    for (Node* roster : tree.nodes_in_group("hero_roster"))
        if (auto* r = dynamic_cast<HeroRoster*>(roster)) r->refresh_now();
}

// Empty slots mean the current targets. The request goes out first, then the order is recorded
// locally, marked and announced without waiting for an answer. Nothing is recorded or shown when
// there is no hero or no manager. `target` serves only the local marker; what the server needs
// must be in `args`.
void HeroOrderInput::send_order(engine::NodeTree& tree, const std::string& order, const Variant& args,
                                std::vector<int> slots, Node* target) {
    if (slots.empty()) slots = target_slots(tree);
    HeroManager* m = heroes(tree);
    if (slots.empty() || !m) return;
    m->request_order(slots, order, args);
    std::string names;
    for (int s : slots) {
        s_sent_orders[s] = order;
        // Joins names with a separator only between them: heroes Ana and Bo give "Ana, Bo", which
        // fills the single %s of the message.
        names += (names.empty() ? "" : ", ") + hero_name(tree, s);
    }
    // The layer may be absent, as this function is static; the order is then sent and announced
    // but leaves no marker.
    if (HeroOrderInput* layer = instance()) layer->_on_order_sent(order, args, slots, target);
    const OrderText* text = order_text(order);
    NetworkManager* nm = NetworkManager::of(m);
    // An id without a table row is still requested, just without a system line.
    if (text && !text->message.empty() && nm)
        nm->show_system_message(engine::format_text(Loc::t(std::string(text->message)).c_str(), names.c_str()));
}

// Each hero advances from its own stance, so two heroes in different stances stay different after
// one key press.
void HeroOrderInput::cycle_stance(engine::NodeTree& tree, std::vector<int> slots) {
    if (slots.empty()) slots = target_slots(tree);
    for (int s : slots) {
        const std::string now = hero_stance(tree, s);
        // The first stance is the answer for a current stance that is not in the list; a known one
        // takes its successor, and the last wraps to the first through the modulo.
        std::string next(HeroManager::STANCES.front());
        for (size_t i = 0; i < HeroManager::STANCES.size(); ++i)
            if (HeroManager::STANCES[i] == now) next = HeroManager::STANCES[(i + 1) % HeroManager::STANCES.size()];
        set_stance(tree, s, next);
    }
}

// Unlike an order, a stance is not recorded locally: hero_stance keeps reading the mirror or the
// class default.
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

// Scans the "enemies" group and keeps the nearest candidate within the pick radius. A body without
// CharacterStats still qualifies, with the default bar offset; one whose stats say dead does not.
// Null means nothing was close enough.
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
        // Online, a monster counts only if both it and the local player have a zone and the two
        // match, so without a local player nothing can be picked. Offline the zone test is
        // skipped.
        if (online && (!z || !own || z->current_zone != own->current_zone)) continue;
        CharacterStats* s = CharacterStats::of(n);
        if (s && s->is_dead) continue;
        const Vec2 bars = s ? s->bars_offset : DEFAULT_BARS_OFFSET;
        const Vec2 feet = body->global_position();
        // Measures to the feet and to a point halfway up to the bars, so aiming at the body works
        // too. With the default offset of -55, a point 60 above the feet is 60 from them but 32.5
        // from the middle, within the radius of 48.
        const double d = std::min(point.distance_to(feet), point.distance_to(feet + Vec2{0.0, bars.y / 2.0}));
        // On equal distances the later node in the group wins.
        if (d <= FOCUS_PICK_RADIUS && d <= best_d) {
            best_d = d;
            best = n;
        }
    }
    return best;
}

// Turns an order id and a world point into a request. "hold" needs the point, "focus" a monster
// near it, "stance" is a stance change rather than an order, and the rest ignore the point. Empty
// slots are passed on and resolved to the current targets further down.
void HeroOrderInput::order_at_cursor(const std::string& order, std::vector<int> slots, Vec2 world_point) {
    engine::NodeTree* t = tree();
    if (!t) return;
    if (order == "hold") return send_order(*t, "hold", Variant{{"pos", engine::vec2_to_variant(world_point)}}, slots);
    if (order == "focus") {
        Node* monster = enemy_under(*t, world_point);
        // Without a monster no order is sent, so the heroes' present orders and markers stay as
        // they are.
        if (!monster) {
            if (NetworkManager* nm = NetworkManager::of(this)) nm->show_system_message(Loc::t(NO_MONSTER));
            return;
        }
        // The server is told the monster's node name; the pointer goes along only for the local
        // marker.
        return send_order(*t, "focus", Variant{{"target", monster->name()}}, slots, monster);
    }
    if (order == "stance") return cycle_stance(*t, slots);
    send_order(*t, order, Variant::object(), slots);
}

// Returns true only when one of the hero actions matched; otherwise the event is left to others.
bool HeroOrderInput::on_input_after_ui(const engine::PlayerInput& event) {
    // Key repeats are dropped, so holding the stance key changes the stance once rather than
    // running through the list.
    if (!event.is_key() || !event.pressed || event.repeat || !tree()) return false;
    const engine::ActionMap* map = AvatarInput::pointer().actions;
    if (!map || present_slots(*tree()).empty()) return false;
    // The -1 of "hero_select_both" is the same value the selection starts with, and makes
    // target_slots return all present heroes.
    static constexpr std::array<std::pair<std::string_view, int>, 3> SELECT = {
        {{"hero_select_1", 0}, {"hero_select_2", 1}, {"hero_select_both", -1}}};
    for (const auto& [action, slot] : SELECT)
        if (map->event_matches(event, action)) {
            set_selection(*tree(), slot);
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
            // The pointer's world function may be unset, and calling an empty one must be avoided;
            // a default point is used then.
            const Vec2 point = AvatarInput::pointer().world ? AvatarInput::pointer().world() : Vec2{};
            order_at_cursor(std::string(order), {}, point);
            return true;
        }
    return false;
}

// --- targeting -----------------------------------------------------------------------------

void HeroOrderInput::begin_targeting(const std::string& order, std::vector<int> slots) {
    _targeting = order;
    _targeting_slots = std::move(slots);
    if (!_hint) return;
    _hint->set_text(Loc::t(order == "hold" ? HOLD_HINT : FOCUS_HINT));
    _hint->show();
}

// An empty `_targeting` is what marks the mode as off, so calling this with no mode running
// changes nothing visible.
void HeroOrderInput::cancel_targeting() {
    _targeting.clear();
    _targeting_slots.clear();
    if (_hint) _hint->hide();
}

// Takes events only while a mode is on: Escape or a right press cancels, a left press on the world
// gives the order. Everything else returns false, so other keys keep working during targeting.
bool HeroOrderInput::on_input_before_ui(const engine::PlayerInput& event) {
    if (_targeting.empty()) return false;
    if ((event.is_key() && event.pressed && event.key_code == SDLK_ESCAPE) ||
        event.is_mouse_press(engine::MouseButton::Right)) {
        cancel_targeting();
        return true;
    }
    if (!event.is_mouse_press(engine::MouseButton::Left)) return false;
    // A press on a control goes to that control; the mode stays on.
    const AvatarInput::Pointer& pointer = AvatarInput::pointer();
    if (pointer.over_ui && pointer.over_ui()) return false;
    // Copied first because cancel_targeting clears both members. The mode ends before the order is
    // given, so a focus click that finds no monster also ends it.
    const std::string order = _targeting;
    const std::vector<int> slots = _targeting_slots;
    cancel_targeting();
    engine::NodeTree* t = tree();
    engine::ViewCamera* camera = t ? engine::SceneDrawer::find_camera(t->root()) : nullptr;
    // The event position is in view space while orders need world space; with no camera it is used
    // unchanged.
    order_at_cursor(order, slots, camera ? camera->view_to_world(event.position, view_size()) : event.position);
    return true;
}

// --- markers -------------------------------------------------------------------------------

void HeroOrderInput::_on_order_sent(const std::string& order, const Variant& args, const std::vector<int>& slots,
                                    Node* target) {
    const int64_t now = _now();
    for (int s : slots) {
        // Any new order removes both of the hero's old markers at once, without waiting for the
        // mirror: a hero holding a point loses its flag as soon as "follow" is sent.
        _hold_markers.erase(s);
        _focus_marks.erase(s);
        if (order == "hold")
            _hold_markers[s] = {engine::variant_to_vec2(args.contains("pos") ? args["pos"] : Variant()), now};
        else if (order == "focus" && dynamic_cast<engine::WorldNode*>(target))
            _focus_marks[s] = {engine::NodeRef<Node>(target), now};
    }
}

std::vector<std::pair<int, HeroOrderInput::HoldMarker>> HeroOrderInput::live_hold_markers() {
    std::vector<std::pair<int, HoldMarker>> out;
    engine::NodeTree* t = tree();
    // Without present heroes no order can be in force, so the focus marks are dropped here too.
    if (!t || present_slots(*t).empty()) {
        _hold_markers.clear();
        _focus_marks.clear();
        return out;
    }
    const int64_t now = _now();
    for (auto it = _hold_markers.begin(); it != _hold_markers.end();) {
        // The order is checked only after the minimum time, as the mirror may still tell the older
        // one. A flag born at 10000 stays through 13000 whatever the order; from 13001 it needs
        // hero_order to say "hold".
        if (now - it->second.born_ms > MARKER_MIN_MS && hero_order(*t, it->first) != "hold") {
            it = _hold_markers.erase(it);
            continue;
        }
        // Heroes sent to the very same point share one flag.
        const bool seen = std::any_of(out.begin(), out.end(), [&](const auto& m) {
            // Exact comparison of doubles is enough, because one send_order gives its slots the
            // same position. The duplicate is only left out of the result and stays in the map, so
            // the flag remains if the first hero gets another order.
            return m.second.pos.x == it->second.pos.x && m.second.pos.y == it->second.pos.y;
        });
        if (!seen) out.emplace_back(it->first, it->second);
        ++it;
    }
    return out;
}

// Two heroes on one monster are both listed, as the result holds slots rather than targets.
std::vector<int> HeroOrderInput::live_focus_marks() {
    std::vector<int> out;
    engine::NodeTree* t = tree();
    if (!t) return out;
    const int64_t now = _now();
    for (auto it = _focus_marks.begin(); it != _focus_marks.end();) {
        Node* monster = it->second.target.get();
        const CharacterStats* stats = monster ? CharacterStats::of(monster) : nullptr;
        // A vanished or dead monster ends the mark at once, without the minimum time that applies
        // to a changed order.
        const bool gone = !monster || (stats && stats->is_dead);
        if (gone || (now - it->second.born_ms > MARKER_MIN_MS && hero_order(*t, it->first) != "focus")) {
            it = _focus_marks.erase(it);
            continue;
        }
        out.push_back(it->first);
        ++it;
    }
    return out;
}

void HeroOrderInput::draw_control(engine::Canvas& canvas) {
    engine::NodeTree* t = tree();
    if (!t) return;
    // These calls also prune the maps, so they must come before the drawing loops.
    const std::vector<std::pair<int, HoldMarker>> holds = live_hold_markers();
    const std::vector<int> focuses = live_focus_marks();
    HeroManager* m = heroes(*t);
    if (!m) return;
    engine::ViewCamera* camera = engine::SceneDrawer::find_camera(t->root());
    const Vec2 view = view_size();
    auto to_screen = [&](Vec2 world) { return camera ? camera->world_to_view(world, view) : world; };
    const int64_t now = _now();
    for (const auto& [slot, marker] : holds) _draw_hold_marker(canvas, to_screen(marker.pos), now - marker.born_ms);
    for (int slot : focuses) {
        // The indexing finds an existing entry, never adding one: live_focus_marks has just kept
        // this slot.
        const FocusMark& mark = _focus_marks[slot];
        if (auto* body = dynamic_cast<engine::WorldNode*>(mark.target.get()))
            _draw_focus_marker(canvas, to_screen(body->global_position()), now - mark.born_ms);
    }
    const engine::Transform base = canvas.transform();
    for (const auto& [slot, node] : m->local_heroes()) {
        auto* body = dynamic_cast<engine::WorldNode*>(node);
        if (!body || body->is_queued_for_deletion() || !body->is_visible_in_tree()) continue;
        const Vec2 feet = to_screen(body->global_position());
        const std::string order = hero_order(*t, slot);
        const OrderText* text = order_text(order);
        // "free" has a table row but means no order, so it shows no glyph, like an unknown or
        // empty order.
        if (text && order != "free") {
            const CharacterStats* stats = CharacterStats::of(body);
            const Vec2 bars = stats ? stats->bars_offset : DEFAULT_BARS_OFFSET;
            // Screen y grows downward, so the glyph sits above the bars: with the default offset
            // its centre is 55 + 22 = 77 above the feet.
            draw_order_glyph(canvas, order, feet + bars - Vec2(0, ICON_ABOVE_BARS), ICON_RADIUS, text->color);
        }
        if (slot == s_selection) {
            // Halving the vertical scale lays the ring flat on the ground: radius 26 becomes an
            // ellipse 26 by 13 in half-axes, centred on the feet.
            canvas.set_transform(base * engine::Transform::from_parts(feet, 0.0, Vec2(1.0, 0.5)));
            canvas.draw_ring(Vec2(), 26, 2.5,
                             engine::Color(NpcUI::COL_GOLD.r, NpcUI::COL_GOLD.g, NpcUI::COL_GOLD.b, 0.85), 40);
            // Restored inside the loop, or the next hero's glyph would be drawn squashed and
            // shifted.
            canvas.set_transform(base);
        }
    }
}

void HeroOrderInput::_draw_hold_marker(engine::Canvas& canvas, Vec2 at, int64_t age) {
    const engine::Color c = order_text("hold")->color;
    auto alpha = [&c](double a) { return engine::Color(c.r, c.g, c.b, a); };
    const engine::Transform base = canvas.transform();
    canvas.set_transform(base * engine::Transform::from_parts(at, 0.0, Vec2(1.0, 0.5)));
    canvas.fill_circle(Vec2(), MARKER_RADIUS, alpha(0.18), 40);
    canvas.draw_ring(Vec2(), MARKER_RADIUS, 3, alpha(0.9), 40);
    // Swings between 0 and 1 about every 1.6 s (2π × 260 ms), which moves the inner ring's radius
    // between 13.5 and 18 inside the outer 30.
    const double pulse = 0.5 + 0.5 * std::sin(static_cast<double>(age) / 260.0);
    canvas.draw_ring(Vec2(), MARKER_RADIUS * (0.45 + 0.15 * pulse), 2, alpha(0.7), 32);
    // The rings lie flat but the flag stands upright, so the transform goes back before the pole
    // is drawn.
    canvas.set_transform(base);
    const Vec2 top = at - Vec2(0, 34);
    canvas.draw_line(at, top, engine::Color(0.15, 0.1, 0.05), 3);
    const Vec2 pennant[3] = {top, top + Vec2(18, 6), top + Vec2(0, 12)};
    canvas.fill_polygon(pennant, c);
    const engine::Color dark(0.1, 0.06, 0.02);
    canvas.draw_line(pennant[0], pennant[1], dark, 1.5);
    canvas.draw_line(pennant[1], pennant[2], dark, 1.5);
}

void HeroOrderInput::_draw_focus_marker(engine::Canvas& canvas, Vec2 at, int64_t age) {
    const engine::Color c = order_text("focus")->color;
    const engine::Transform base = canvas.transform();
    canvas.set_transform(base * engine::Transform::from_parts(at, 0.0, Vec2(1.0, 0.5)));
    canvas.draw_ring(Vec2(), 34, 3, engine::Color(c.r, c.g, c.b, 0.85), 40);
    // In radians: a full turn takes about 5.7 s, though with four equal ticks the picture repeats
    // every quarter turn.
    const double spin = static_cast<double>(age) / 900.0;
    for (int k = 0; k < 4; ++k) {
        const double a = spin + k * M_PI / 2;
        const Vec2 dir(std::cos(a), std::sin(a));
        // The ticks run from 26 to 42 and so cross the ring at 34; drawn under the flattened
        // transform, they turn in the ground plane.
        canvas.draw_line(dir * 26.0, dir * 42.0, engine::Color(c.r, c.g, c.b, 0.95), 4);
    }
    canvas.set_transform(base);
}

// Draws in whatever transform the canvas holds, with sizes scaled from r, so one glyph serves
// different sizes. The outline and symbol take their alpha from `colour`, fading together with the
// disc.
void HeroOrderInput::draw_order_glyph(engine::Canvas& canvas, std::string_view order, Vec2 c, double r,
                                      engine::Color colour) {
    const engine::Color dark(0.1, 0.06, 0.02, colour.a);
    canvas.fill_circle(c, r + 2, dark, 24);
    canvas.fill_circle(c, r, colour, 24);
    // The floor keeps strokes visible on small glyphs: r = 10 gives 1.8, while r = 8 would give
    // 1.44 and is raised to 1.5.
    const double w = std::max(1.5, 0.18 * r);
    // Maps glyph coordinates, where 1 is the disc's radius and negative y is up, to canvas points.
    auto p = [&](double x, double y) { return c + Vec2(x * r, y * r); };
    if (order == "follow") {
        for (double dy : {-0.32, 0.18}) {
            canvas.draw_line(p(-0.5, dy - 0.2), p(0, dy + 0.18), dark, w);
            canvas.draw_line(p(0, dy + 0.18), p(0.5, dy - 0.2), dark, w);
        }
    } else if (order == "assist") {
        canvas.draw_line(p(-0.5, 0.5), p(0.55, -0.55), dark, 1.2 * w);
        canvas.draw_line(p(-0.45, 0.05), p(-0.05, 0.45), dark, w);
    } else if (order == "hold") {
        canvas.draw_line(p(-0.3, 0.6), p(-0.3, -0.6), dark, w);
        const Vec2 pennant[3] = {p(-0.3, -0.6), p(0.55, -0.32), p(-0.3, -0.04)};
        canvas.fill_polygon(pennant, dark);
    } else if (order == "focus") {
        canvas.draw_ring(c, 0.5 * r, w, dark, 24);
        for (int k = 0; k < 4; ++k) {
            const Vec2 dir(std::cos(k * M_PI / 2), std::sin(k * M_PI / 2));
            canvas.draw_line(c + dir * (0.3 * r), c + dir * (0.78 * r), dark, w);
        }
    } else if (order == "ultimate") {
        // Ten points from straight up, clockwise: a convex fan from the centre.
        Vec2 points[10];
        for (int k = 0; k < 10; ++k) {
            // Starts at -90 degrees and steps by 36, alternating outer points at 0.68 r with inner
            // ones at 0.3 r, which makes a five-pointed star.
            const double a = -M_PI / 2 + k * M_PI / 5;
            points[k] = c + Vec2(std::cos(a), std::sin(a)) * (r * (k % 2 == 0 ? 0.68 : 0.3));
        }
        for (int k = 0; k < 10; ++k) {
            // The modulo joins the last point to the first, closing the star.
            const Vec2 tri[3] = {c, points[k], points[(k + 1) % 10]};
            canvas.fill_polygon(tri, dark);
        }
    } else if (order == "stance") {
        canvas.draw_arc(c, 0.5 * r, -0.15 * M_PI, 1.3 * M_PI, w, dark, 16);
        // The arrowhead sits on the arc's start angle of -27 degrees, so this angle must change
        // together with the one in draw_arc. For r = 10 the tip is about (4.5, -2.3) from the
        // centre.
        const Vec2 tip = c + Vec2(std::cos(-0.15 * M_PI), std::sin(-0.15 * M_PI)) * (0.5 * r);
        const Vec2 head[3] = {tip + Vec2(-0.28 * r, -0.1 * r), tip + Vec2(0.22 * r, -0.1 * r),
                              tip + Vec2(0.02 * r, 0.3 * r)};
        canvas.fill_polygon(head, dark);
    } else {
        // "free" and any id without a symbol of its own get a plain dot.
        canvas.fill_circle(c, 0.25 * r, dark, 12);
    }
}

}  // namespace velmora::game
