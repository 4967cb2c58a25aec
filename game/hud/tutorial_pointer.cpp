/*
 * Turns the tutorial step shown by the tracker into drawing. On each draw, highlighted_controls
 * maps the step to controls of the HUD and its windows, while world_target maps it to a node of
 * the zone; a step handled by neither gets no marker. The private finders behind them search the
 * live node tree and return an empty list or null when something is absent, so a half-built HUD or
 * zone just draws less. draw_control gates the whole pass, and the tracker's clock drives the
 * pulsing and bobbing.
 */
#include "game/hud/tutorial_pointer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/core/node_tree.hpp"
#include "engine/render/canvas.hpp"
#include "engine/scene/view_camera.hpp"
#include "engine/scene/world_node.hpp"
#include "engine/ui/ui_button.hpp"
#include "engine/ui/ui_grid.hpp"
#include "engine/ui/ui_panel.hpp"
#include "game/data/item_data.hpp"
#include "game/hud/circle_menu_button.hpp"
#include "game/hud/equip_slot_ui.hpp"
#include "game/hud/hud.hpp"
#include "game/hud/inventory_item_entry.hpp"
#include "game/hud/inventory_menu.hpp"
#include "game/hud/spell_list_entry.hpp"
#include "game/hud/spell_slot.hpp"
#include "game/hud/tutorial_tracker.hpp"
#include "game/monster/monster.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/interactable.hpp"
#include "game/player/player_character.hpp"
#include "game/player/player_inventory.hpp"
#include "game/shell/dialogue_manager.hpp"
#include "game/shell/keybind_manager.hpp"
#include "game/tutorial/tutorial_server.hpp"
#include "game/tutorial/tutorial_steps.hpp"
#include "game/world/garde_panda.hpp"
#include "game/world/ground_item.hpp"
#include "game/zone/zone_loader.hpp"

namespace velmora::game {

using engine::Color;
using engine::Rect;
using engine::UiControl;
using engine::Vec2;
using engine::WorldNode;
using Step = TutorialSteps::Step;

namespace {

// Matched as text at run time: when no visible world node carries this group, GO_MORBEL falls back
// to a visible GardePanda.
constexpr const char* EXIT_GROUP = "tutorial_exit";
constexpr const char* HUNT_CHILD = "Chasse";

Color faded(Color c, double alpha) {
    c.a = std::clamp(alpha, 0.0, 1.0);
    return c;
}

// Null is accepted and gives false, as does a node that is not a VisualNode. Nodes queued for
// deletion are still in the tree, so they are excluded here.
bool shown(const engine::Node* node) {
    const auto* visual = dynamic_cast<const engine::VisualNode*>(node);
    return visual && visual->is_visible_in_tree() && !visual->is_queued_for_deletion();
}

template <class T>
std::vector<T*> descendants_of(engine::Node* root) {
    std::vector<T*> out;
    if (!root) return out;
    std::vector<engine::Node*> stack{root};
    while (!stack.empty()) {
        engine::Node* n = stack.back();
        stack.pop_back();
        if (auto* hit = dynamic_cast<T*>(n)) out.push_back(hit);
        // Children are pushed last to first so that the first child is popped next. Matches
        // therefore come out in tree order, parents before children, which the callers that stop
        // at the first match depend on.
        for (int i = n->child_count() - 1; i >= 0; --i) stack.push_back(n->child(i));
    }
    return out;
}

// The first slot id of a kind, cosmetic slots left out.
std::string slot_id_of(ItemData::EquipSlot kind) {
    for (const auto& s : ItemData::SLOT_IDS)
        if (!s.cosmetic && s.kind == kind) return std::string(s.id);
    // Reached when no non-cosmetic slot has this kind; the caller still gets a usable id.
    return "weapon";
}

HUD* hud_of(const engine::Node& node) { return node.tree() ? HUD::of(*node.tree()) : nullptr; }

template <class T>
T* window_of(HUD& hud, const char* name) {
    return dynamic_cast<T*>(hud.find_child(name));
}

}  // namespace

TutorialPointer::TutorialPointer(TutorialTracker& tracker) : UiControl(NODE_NAME), _tracker(tracker) {
    // Global rects of other controls go to the canvas unchanged, so this surface has to coincide
    // with the screen.
    place_at(AnchorPreset::Whole);
    set_pointer_mode(PointerMode::Ignore);
}

// ---------------------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------------------

std::array<Vec2, 7> TutorialPointer::arrow_points(Vec2 tip, Vec2 d, double length) {
    // `s` is `d` turned by a quarter, `b` the centre of the head's base and `e` the shaft's end.
    // The whole arrow is 1.25 times `length`: tip (100, 100), direction (0, 1) and length 16 put
    // the base at y 90.4 and the end at y 80, with a head 17.6 wide. draw_arrow relies on the
    // order of the points: 0, 1 and 6 are the head, 2 to 5 the shaft.
    const Vec2 s{-d.y, d.x};
    const Vec2 b = tip - d * (0.6 * length);
    const Vec2 e = tip - d * (1.25 * length);
    return {tip,
            b + s * (0.55 * length),
            b + s * (0.22 * length),
            e + s * (0.22 * length),
            e - s * (0.22 * length),
            b - s * (0.22 * length),
            b - s * (0.55 * length)};
}

std::optional<Vec2> TutorialPointer::edge_tip(Vec2 size, Vec2 toward) {
    const Vec2 centre = size * 0.5;
    const Vec2 offset = toward - centre;
    // The finite test also catches NaN, which the first comparison lets through.
    if (offset.length() <= 0.0 || !std::isfinite(offset.length())) return std::nullopt;
    const Vec2 d = offset.normalized();
    const Vec2 half{std::max(0.0, centre.x - EDGE_MARGIN), std::max(0.0, centre.y - EDGE_MARGIN)};
    // The nearer of the two borders limits the distance; the 0.001 floor avoids dividing by zero
    // on an axis-parallel direction. On a 1920 by 1080 screen with `toward` at (3000, 540), half
    // is (904, 484), the scale is min(904, 484000) = 904 and the tip lands at (1864, 540).
    const double scale = std::min(half.x / std::max(std::abs(d.x), 0.001), half.y / std::max(std::abs(d.y), 0.001));
    return centre + d * scale;
}

// ---------------------------------------------------------------------------------------
// What the step asks for
// ---------------------------------------------------------------------------------------

std::vector<UiControl*> TutorialPointer::equipment_controls(HUD& hud, const std::string& template_path,
                                                            const std::string& slot_id) const {
    auto* menu = window_of<InventoryMenu>(hud, HUD::INVENTORY_MENU);
    // With the window closed the only useful hint is the button that opens it. That pointer may be
    // null; highlighted_controls drops nulls at its end.
    if (!menu || !menu->is_visible()) return {hud.inventory_button};
    std::vector<UiControl*> out;
    if (menu->current_category() != ItemData::Category::EQUIPMENT)
        if (UiControl* tab = menu->tab(ItemData::Category::EQUIPMENT)) out.push_back(tab);
    // Only the cell's path is reduced with plain_path, so `template_path` must already be in that
    // form. The search stops at the first match, so duplicates of the item do not all pulse.
    for (InventoryItemEntry* cell : descendants_of<InventoryItemEntry>(menu->item_grid()))
        if (cell->item() && TutorialServer::plain_path(cell->item()->record_path()) == template_path) {
            out.push_back(cell);
            break;
        }
    for (EquipSlotUI* slot : menu->_equip_slots())
        if (slot->slot_id == slot_id) out.push_back(slot);
    return out;
}

std::vector<UiControl*> TutorialPointer::spell_controls(HUD& hud) const {
    auto* book = window_of<UiControl>(hud, HUD::SPELLBOOK_MENU);
    // This test comes before the one for missing spells, so the button is returned while the book
    // is closed even if nothing is missing.
    if (!book || !book->is_visible()) return {hud.spellbook_button};
    std::vector<UiControl*> out;
    PlayerCharacter* p = _tracker.player();
    if (!p) return out;
    const std::vector<std::string> missing = TutorialServer::missing_spells(*p);
    if (missing.empty()) return out;
    // Only the first missing spell is pointed out. Hidden rows are skipped rather than accepted,
    // since stopping at one would leave nothing visible to highlight.
    for (SpellListEntry* row : descendants_of<SpellListEntry>(book))
        if (row->spell() && row->spell()->resource_path == missing.front() && shown(row)) {
            out.push_back(row);
            break;
        }
    for (SpellSlot* slot : descendants_of<SpellSlot>(hud.spell_slots_container)) {
        // A negative index is treated as slot 0, which keeps the cast to an unsigned type from
        // wrapping. An index beyond the player's slots fails the next test, and the first empty
        // slot ends the search; if all are filled, only the book's row is returned.
        const auto index = static_cast<size_t>(std::max(0, slot->spell_index));
        if (index < p->spell_slots.size() && !p->spell_slots[index]) {
            out.push_back(slot);
            break;
        }
    }
    return out;
}

std::vector<UiControl*> TutorialPointer::highlighted_controls() const {
    PlayerCharacter* p = _tracker.player();
    HUD* hud = hud_of(*this);
    if (!p || !hud) return {};
    std::vector<UiControl*> out;
    switch (_tracker.shown_step()) {
        case Step::EQUIP_SWORD: {
            auto sword = ItemData::load_template(TutorialServer::TUTORIAL_REWARD_PATH);
            // If the template fails to load, the weapon slot is assumed.
            const auto kind = sword ? sword->equip_slot : ItemData::EquipSlot::WEAPON;
            out = equipment_controls(*hud, TutorialServer::TUTORIAL_REWARD_PATH, slot_id_of(kind));
            break;
        }
        case Step::EQUIP_PIECE: {
            TutorialServer* server = TutorialServer::of(*p);
            if (!server) break;
            // The first tutorial piece in inventory order decides both the cell and the slot;
            // without one, nothing is highlighted.
            for (const ItemData& item : p->inventory().items)
                if (server->is_piece_path(item.record_path())) {
                    out = equipment_controls(*hud, TutorialServer::plain_path(item.record_path()),
                                             slot_id_of(item.equip_slot));
                    break;
                }
            break;
        }
        case Step::SPELLS: out = spell_controls(*hud); break;
        case Step::FIGHT: {
            const KeybindManager* keys = KeybindManager::current();
            // With virtual joysticks enabled no spell slot is highlighted in this step; otherwise
            // each filled slot is.
            if (keys && keys->virtual_joysticks_enabled()) break;
            for (SpellSlot* slot : descendants_of<SpellSlot>(hud->spell_slots_container)) {
                const auto index = static_cast<size_t>(std::max(0, slot->spell_index));
                if (index < p->spell_slots.size() && p->spell_slots[index]) out.push_back(slot);
            }
            break;
        }
        case Step::POTION:
            if (UiControl* row = hud->potion_slots_container)
                for (int i = 0; i < row->child_count(); ++i)
                    if (auto* first = dynamic_cast<UiControl*>(row->child(i))) {
                        out.push_back(first);
                        break;
                    }
            break;
        default: break;
    }
    out.erase(std::remove(out.begin(), out.end(), nullptr), out.end());
    return out;
}

WorldNode* TutorialPointer::first_visible(const char* group) const {
    if (!tree()) return nullptr;
    for (engine::Node* n : tree()->nodes_in_group(group))
        if (auto* w = dynamic_cast<WorldNode*>(n); w && shown(w)) return w;
    return nullptr;
}

WorldNode* TutorialPointer::training_monster() const {
    PlayerCharacter* p = _tracker.player();
    if (!p || !tree()) return nullptr;
    NetworkManager* network = NetworkManager::of(p);
    // Without an active network the player's own id is taken to be 1, and the owner stored on the
    // monster is compared with it.
    const int64_t own = network && network->is_active() ? network->own_peer_id() : 1;
    for (engine::Node* n : tree()->nodes_in_group("enemies")) {
        auto* w = dynamic_cast<WorldNode*>(n);
        if (!w || !shown(w) || !n->has_meta(TutorialServer::OWNER_META)) continue;
        const engine::Variant owner = n->get_meta(TutorialServer::OWNER_META);
        // The type is checked before the value is read, so a monster whose owner is not an integer
        // is skipped.
        if (!owner.is_number_integer() || owner.get<int64_t>() != own) continue;
        if (auto* m = dynamic_cast<Monster*>(n); m && m->is_dead) continue;
        return w;
    }
    return nullptr;
}

WorldNode* TutorialPointer::piece_on_ground() const {
    PlayerCharacter* p = _tracker.player();
    TutorialServer* server = p ? TutorialServer::of(*p) : nullptr;
    if (!server || !tree()) return nullptr;
    // Takes the first match in group order, not the nearest. Pieces this player cannot collect are
    // passed over.
    for (engine::Node* n : tree()->nodes_in_group(GroundItem::GROUP)) {
        auto* drop = dynamic_cast<GroundItem*>(n);
        if (drop && drop->item && shown(drop) && server->is_piece_path(drop->item->record_path()) &&
            drop->can_be_collected_by(p))
            return drop;
    }
    return nullptr;
}

WorldNode* TutorialPointer::hunt_target() const {
    PlayerCharacter* p = _tracker.player();
    if (!p || !tree() || !_tracker.in_tutorial_zone()) return nullptr;
    const Vec2 from = p->global_position();
    WorldNode* best = nullptr;
    // Starting from the reach makes it a strict limit: with enemies at 1800 and 2600 the first is
    // chosen, while one at 2600 alone leaves `best` null and the site's marker is used.
    double best_distance = HUNT_REACH;
    for (engine::Node* n : tree()->nodes_in_group("enemies")) {
        auto* w = dynamic_cast<WorldNode*>(n);
        // Monsters with an owner mark belong to the training fight and do not count for the hunt.
        if (!w || !shown(w) || n->has_meta(TutorialServer::OWNER_META)) continue;
        if (auto* m = dynamic_cast<Monster*>(n); m && m->is_dead) continue;
        const double d = w->global_position().distance_to(from);
        if (d < best_distance) {
            best_distance = d;
            best = w;
        }
    }
    if (best) return best;
    // The fallback has no distance limit, so it can lead the player from afar. A visible site
    // lacking the child is passed over for the next one.
    for (engine::Node* site : tree()->nodes_in_group(TutorialServer::SITE_GROUP))
        if (shown(site))
            if (auto* hunt = dynamic_cast<WorldNode*>(site->find_child(HUNT_CHILD))) return hunt;
    return nullptr;
}

WorldNode* TutorialPointer::world_target() const {
    PlayerCharacter* p = _tracker.player();
    if (!p) return nullptr;
    switch (_tracker.shown_step()) {
        case Step::GO_GUIDE:
        case Step::TALK_GUIDE: return first_visible(TutorialServer::GUIDE_GROUP);
        case Step::FIGHT: return training_monster();
        case Step::LOOT: return piece_on_ground();
        case Step::HUNT: return hunt_target();
        case Step::GO_MORBEL: {
            if (WorldNode* exit = first_visible(EXIT_GROUP)) return exit;
            for (GardePanda* guard : descendants_of<GardePanda>(ZoneLoader::current_scene(tree())))
                if (shown(guard)) return guard;
            return nullptr;
        }
        case Step::MORBEL: {
            if (!_tracker.in_morbel()) return nullptr;
            const std::string key = _tracker.current_visit_key();
            if (key.empty()) return nullptr;
            return dynamic_cast<WorldNode*>(
                TutorialServer::find_visit_npc(ZoneLoader::current_scene(tree()), key, p->global_position()));
        }
        default: return nullptr;
    }
}

// ---------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------

void TutorialPointer::draw_arrow(engine::Canvas& canvas, Vec2 tip, Vec2 d, double length) {
    const std::array<Vec2, 7> pts = arrow_points(tip, d, length);
    // Head and shaft are each convex; together they make the arrow.
    const std::array<Vec2, 3> head{pts[0], pts[1], pts[6]};
    canvas.fill_polygon(head, ARROW_COLOR);
    const std::array<Vec2, 4> shaft{pts[2], pts[3], pts[4], pts[5]};
    canvas.fill_polygon(shaft, ARROW_COLOR);
    // The modulo joins the last point to the first, closing the outline.
    for (size_t i = 0; i < pts.size(); ++i) canvas.draw_line(pts[i], pts[(i + 1) % pts.size()], ARROW_OUTLINE, 2.0);
}

void TutorialPointer::draw_highlight(engine::Canvas& canvas, const Rect& area, double pulse) const {
    const Rect r = area.grown(4.0);
    canvas.fill_rect(r, faded(ARROW_COLOR, 0.12 * pulse));
    canvas.draw_rect_outline(r, faded(ARROW_COLOR, 0.35 + 0.65 * pulse), 3.0);
    // Swings between -5 and 5, so the tip stays 3 to 13 pixels away from the grown rectangle.
    const double bob = std::sin(6.0 * _tracker.time()) * 5.0;
    const double mid = r.position.x + r.size.x / 2.0;
    // The arrow goes on the side with room. At a view height of 1080 the limit is 432: a slot at y
    // 900 gets it above, pointing down, and a button at y 40 gets it below, pointing up.
    if (r.position.y > view_size().y * 0.4)
        draw_arrow(canvas, {mid, r.position.y - 8.0 - bob}, {0, 1}, 16.0);
    else
        draw_arrow(canvas, {mid, r.position.y + r.size.y + 8.0 + bob}, {0, -1}, 16.0);
}

void TutorialPointer::draw_target(engine::Canvas& canvas, WorldNode& target, double pulse) const {
    const engine::ViewCamera* camera = tree() ? engine::ViewCamera::current_in(tree()->root()) : nullptr;
    const Vec2 screen = view_size();
    // Without a camera, world coordinates are used as screen coordinates.
    const auto to_screen = [camera, screen](Vec2 world) {
        return camera ? camera->world_to_view(world, screen) : world;
    };
    const Vec2 at = target.global_position();
    Vec2 head_offset{0, -36};
    // The Interactable test comes first, so its interaction point wins even for a node that is
    // also in the enemies group.
    if (const auto* talker = dynamic_cast<const Interactable*>(&target))
        head_offset = talker->get_interact_point() - at + Vec2{0, -40};
    else if (target.is_in_group("enemies"))
        head_offset = {0, -70};
    const Vec2 ground = to_screen(at);
    const Vec2 head = to_screen(at + head_offset);
    const Rect inner{{EDGE_MARGIN, EDGE_MARGIN}, {screen.x - 2 * EDGE_MARGIN, screen.y - 2 * EDGE_MARGIN}};
    // The head, not the feet, decides whether the target counts as on screen. The margin is the
    // one edge_tip uses.
    if (inner.has_point(head)) {
        const double zoom = camera ? camera->zoom().x : 1.0;
        std::vector<Vec2> ring;
        for (int i = 0; i <= 32; ++i) {
            const double a = 2.0 * std::numbers::pi * i / 32.0;
            // `ground` is already in screen space, so the radii are scaled by the zoom to keep the
            // ellipse in proportion to the world; the arrow keeps its size. Step 32 repeats the
            // angle of step 0 and closes the ring.
            ring.push_back(ground + Vec2{std::cos(a) * 34.0 * zoom, std::sin(a) * 14.0 * zoom});
        }
        const Color line = faded(ARROW_COLOR, 0.25 + 0.4 * pulse);
        for (size_t i = 0; i + 1 < ring.size(); ++i) canvas.draw_line(ring[i], ring[i + 1], line, 3.0);
        // The absolute value makes the arrow bounce 0 to 12 pixels upward and never sink below the
        // head point.
        draw_arrow(canvas, head - Vec2{0, std::abs(std::sin(4.0 * _tracker.time())) * 12.0}, {0, 1}, 24.0);
        return;
    }
    const std::optional<Vec2> tip = edge_tip(screen, head);
    if (!tip) return;
    draw_arrow(canvas, *tip, (head - screen * 0.5).normalized(), 22.0 + 4.0 * pulse);
}

void TutorialPointer::draw_control(engine::Canvas& canvas) {
    if (!_tracker.player() || !_tracker.panel_shown() || ZoneLoader::running_screen()) return;
    // Ranges from 0.1 to 1.0, so highlights dim but never vanish entirely.
    const double pulse = 0.55 + 0.45 * std::sin(5.0 * _tracker.time());
    // The panel's soft shadow.
    if (const UiControl* panel = _tracker.panel()) {
        const Rect r = panel->global_rect();
        // Three faint copies shifted down by 3, 4 and 5 pixels overlap, so the shadow fades out at
        // its lower edge.
        for (int i = 1; i <= 3; ++i)
            canvas.fill_rounded_rect(Rect{r.position + Vec2{0, 2.0 + i}, r.size}, engine::Corners{10, 10, 10, 10},
                                     Color(0, 0, 0, 0.07));
    }
    // highlighted_controls may return hidden controls, hence the filter here.
    for (UiControl* control : highlighted_controls())
        if (shown(control)) draw_highlight(canvas, control->global_rect(), pulse);
    // An open dialogue suppresses only the world marker; the control highlights are already drawn
    // by now.
    if (const DialogueManager* box = DialogueManager::current(); box && box->is_shown()) return;
    if (WorldNode* target = world_target()) draw_target(canvas, *target, pulse);
}

}  // namespace velmora::game
