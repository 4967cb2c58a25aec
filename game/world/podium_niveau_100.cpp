/*
 * Turns ranked ladder entries into three places and paints them as steps, statues and name
 * plaques. On entering the tree it shows the empty podium, subscribes to podium pushes and only
 * then requests one, so the reply finds its listener. Each push goes through show_podium(), which
 * builds the pictures and positions once; draw() only paints what was stored. An entry's rank is
 * its position in the list, and that index is shared by the tops, metals, plaques and statues,
 * with 0 as the winner.
 */
#include "game/world/podium_niveau_100.hpp"

#include <algorithm>
#include <map>

#include "engine/render/canvas.hpp"
#include "engine/render/font_library.hpp"
#include "engine/render/painter.hpp"
#include "engine/render/picture_effects.hpp"
#include "engine/scene/class_registry.hpp"
#include "engine/scene/picture_material.hpp"
#include "game/data/item_data.hpp"
#include "game/net/ladder_service.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/character_preview.hpp"
#include "game/player/character_recolor.hpp"

namespace velmora::game {

using engine::Variant;
using engine::Vec2;

namespace {

// The three steps, drawn under the statues: widths and the stone's two faces.
constexpr double STEP_WIDTH = 36.0;
// The steps share this base line and their tops have negative y, so a step's height is 0 - top.y:
// 49 for the default winner, 43.7 and 25.8 for the others.
constexpr double STEP_BOTTOM = 0.0;
constexpr engine::Color STEP_FACE{0.55, 0.53, 0.5, 1};
constexpr engine::Color STEP_TOP{0.7, 0.68, 0.64, 1};
constexpr engine::Color STEP_EDGE{0.25, 0.23, 0.2, 1};

}  // namespace

PodiumNiveau100::PodiumNiveau100(std::string name) : engine::WorldNode(std::move(name)) {}

void PodiumNiveau100::register_class(engine::ClassRegistry& registry) {
    if (!registry.has(CLASS_NAME)) registry.add_class<PodiumNiveau100>(CLASS_NAME, "WorldNode");
}

void PodiumNiveau100::on_enter_tree() {
    // Entering the tree again must not subscribe a second time.
    if (_started) return;
    NetworkManager* nm = NetworkManager::of(this);
    // The dedicated server draws nothing and asks nothing.
    if (nm && nm->is_dedicated_server) return;
    // Set only past the dedicated server's return, so draw() paints nothing there.
    _started = true;
    show_podium(Variant::array());
    if (!nm) return;
    nm->ladder().podium_received.connect(this, [this](Variant entries) { show_podium(entries); });
    if (nm->is_active()) nm->ladder().request_podium();
}

void PodiumNiveau100::show_podium(const Variant& entries) {
    // Anything but an array counts as no entries, which empties all the places.
    const int count = entries.is_array() ? std::min(PLACES, static_cast<int>(entries.size())) : 0;
    for (int i = 0; i < PLACES; ++i) {
        const size_t at = static_cast<size_t>(i);
        // Statues and plaques take their positions from the tops here, while draw() reads the tops
        // directly for the steps. After set_tops(), another show_podium() is needed to bring them
        // back together.
        const Vec2 top = _tops[at];
        const Metal& metal = METALS[at];
        // Cleared before the empty-place branch, so a place that lost its entry does not keep its
        // old statue.
        _statues[at].reset();
        Plaque& plaque = _plaques[at];
        if (i >= count) {
            plaque = {"?", EMPTY_PLAQUE_SIZE, metal.plaque.with_alpha(0.8), top + Vec2(-70, -30)};
            continue;
        }
        const Variant& entry = entries[at];
        // Starts at the top of the statue's view, 160 * 1.4 = 224 above the step. build_statue()
        // replaces it only on success, so a character without a statue still gets its name at this
        // height.
        double head_line = top.y - FEET_AT.y * STATUE_SCALE;
        _statues[at] = build_statue(entry, i, top, head_line);
        std::string name = entry.is_object() ? engine::variant_string(entry, "name") : std::string();
        if (name.empty()) name = "?";
        // Half of the 140-wide plaque box is 70, which centres it on the step.
        plaque = {std::move(name), NAME_PLAQUE_SIZE, metal.plaque, Vec2(top.x - 70, head_line - 20)};
    }
    // The winner's plaque stands clear above the others' so the three names never overlap.
    if (count >= 2) {
        // Smaller y is higher. With three figures of equal height on the default tops, the second
        // plaque is the higher of the two, 5.3 below the winner's; the 15 gap then raises the
        // winner's by 9.7. Empty places are not considered.
        double highest = _plaques[1].top_left.y;
        if (count >= 3) highest = std::min(highest, _plaques[2].top_left.y);
        _plaques[0].top_left.y = std::min(_plaques[0].top_left.y, highest - PLAQUE_GAP);
    }
    queue_redraw();
}

std::optional<PodiumNiveau100::Statue> PodiumNiveau100::build_statue(const Variant& entry, int place, Vec2 top,
                                                                     double& head_line) {
    if (!entry.is_object()) return std::nullopt;
    // Worn items only from the packaged item templates; anything else is left off.
    std::map<std::string, ItemData> worn;
    const Variant equipped = entry.value("equipped", Variant());
    if (equipped.is_object())
        for (const auto& [slot, path] : equipped.items()) {
            if (!path.is_string()) continue;
            if (auto item = ItemData::load_template(path.get<std::string>())) worn.emplace(slot, *item);
        }
    std::string gender = engine::variant_string(entry, "gender");
    if (gender.empty()) gender = "male";
    CharacterPreview preview;
    const CharacterPreview::Colors colors{CharacterRecolor::DEFAULT_OUTFIT, CharacterRecolor::DEFAULT_HAIR,
                                          CharacterRecolor::DEFAULT_ACCENT, CharacterRecolor::DEFAULT_SKIN};
    // Leaves before `head_line` is touched, so the caller's starting value stands.
    if (!preview.setup_character(engine::variant_string(entry, "class_id"), gender, colors, worn) || !preview.texture())
        return std::nullopt;
    // The framing comes before the anchor and scale are read below, since the placement is worked
    // out inside this view.
    preview.frame_feet(VIEW_SIZE, 1.0, FEET_AT);

    const Metal& metal = METALS[static_cast<size_t>(place)];
    engine::PictureMaterial material(engine::PictureEffects::METAL_STATUE);
    material.set_color("metal_light", metal.light);
    material.set_color("metal_dark", metal.dark);
    material.set_param("shine", Variant(SHINE));
    Statue statue;
    statue.picture = engine::PictureEffects::shared().apply(preview.texture(), material);

    // The figure as the preview frames it in its view, then the view scaled onto the step.
    const Vec2 view_top_left = top - FEET_AT * STATUE_SCALE;
    // For the default winner the view's corner is (0 - 84, -49 - 224) = (-84, -273); the feet
    // point (60, 160) scaled by 1.4 is (84, 224), which lands exactly on the step's top (0, -49).
    const Vec2 shown = preview.texture()->size() * preview.body_scale() * preview.thumbnail_scale();
    // The body position marks the picture's centre, while the rectangle needs its top-left corner,
    // hence the half size taken off.
    const Vec2 in_view = preview.rig_anchor() + preview.body_position() * preview.thumbnail_scale() - shown * 0.5;
    statue.rect = engine::Rect(view_top_left + in_view * STATUE_SCALE, shown * STATUE_SCALE);

    const engine::Rect& bounds = preview.body_bounds();
    // Leaves 6 view units above the body's top edge, 8.4 once scaled. Bounds without height give
    // 0, the top of the view, as in the caller's default.
    const double head_offset =
        bounds.size.y > 0 ? preview.rig_anchor().y + bounds.position.y * preview.thumbnail_scale() - 6.0 : 0.0;
    head_line = view_top_left.y + head_offset * STATUE_SCALE;
    return statue;
}

void PodiumNiveau100::draw(engine::Painter& painter) {
    if (!_started) return;
    // Steps: back to front so the lower ones overlap the winner's base as they stand nearer.
    for (int i : {0, 1, 2}) {
        const Vec2 t = _tops[static_cast<size_t>(i)];
        const engine::Rect face(Vec2(t.x - STEP_WIDTH / 2, t.y), Vec2(STEP_WIDTH, STEP_BOTTOM - t.y));
        painter.fill_rect(face, STEP_FACE);
        painter.fill_rect(engine::Rect(face.position, Vec2(STEP_WIDTH, 4)), STEP_TOP);
        painter.draw_rect_outline(face, STEP_EDGE, 1.0);
    }
    // All statues come after all steps, and the plaques after all statues, so a neighbouring
    // figure cannot cover a name.
    for (const auto& statue : _statues)
        if (statue && statue->picture) painter.draw_texture(statue->picture, statue->rect);
    auto& fonts = engine::FontLibrary::shared();
    for (const Plaque& plaque : _plaques) {
        engine::TextStyle style;
        style.size = plaque.size;
        style.color = plaque.color;
        style.outline_size = PLAQUE_OUTLINE;
        style.outline_color = PLAQUE_OUTLINE_COLOR;
        // Measured with the same font and size it is drawn with, or the centring would be off.
        const Vec2 size = fonts.measure(style.font, style.size, plaque.text);
        // A 60 by 12 text in the 140 by 24 box is shifted by (40, 6). A name wider than the box
        // gives a negative shift and spills out equally on both sides.
        const Vec2 at = plaque.top_left + Vec2((PLAQUE_SIZE.x - size.x) / 2, (PLAQUE_SIZE.y - size.y) / 2);
        painter.draw_text(plaque.text, at, style);
    }
}

}  // namespace velmora::game
