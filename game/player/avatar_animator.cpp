/*
 * Chooses the body's animation and frame set from facing and headwear, and keeps the accessory
 * sprites attached to whatever frame the body shows. Changes of animation, hat or equipment end in
 * sync_anchored_visuals, which reads the body's current state and places each piece from the
 * accessory anchors. The anchors must therefore be set before equipment visuals are updated, or no
 * accessory sprite is made. The body is looked up among the avatar's children on each use, and
 * accessories are held through node references that may no longer resolve.
 */
#include "game/player/avatar_animator.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/resource_cache.hpp"
#include "engine/math/direction.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/picture_effects.hpp"
#include "engine/scene/picture_material.hpp"
#include "game/data/item_data.hpp"
#include "game/player/player_inventory.hpp"
#include "game/player/swf_accessory_visual.hpp"

namespace velmora::game {

using engine::AnimatedSpriteNode;
using engine::SpriteNode;
using engine::Variant;
using engine::Vec2;

namespace {

// Maps a cosmetic id to the slot it covers: "cosm_hat" gives "hat", and "hat" stays as it is.
std::string_view base_slot(std::string_view slot_id) {
    constexpr std::string_view COSMETIC = "cosm_";
    return slot_id.starts_with(COSMETIC) ? slot_id.substr(COSMETIC.size()) : slot_id;
}

bool is_anchored_slot(std::string_view slot) {
    return std::find(AvatarAnimator::ANCHORED_SLOTS.begin(), AvatarAnimator::ANCHORED_SLOTS.end(), slot) !=
           AvatarAnimator::ANCHORED_SLOTS.end();
}

// Accepts either form of offset, and gives none when a coordinate is missing, not a number or not
// finite, so a bad entry cannot push the body to an undefined position.
std::optional<Vec2> read_offset(const Variant& v) {
    double x = 0, y = 0;
    if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number()) {
        x = v[0].get<double>();
        y = v[1].get<double>();
    } else if (v.is_object() && v.contains("x") && v.contains("y") && v["x"].is_number() && v["y"].is_number()) {
        x = v["x"].get<double>();
        y = v["y"].get<double>();
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    return Vec2(x, y);
}

}  // namespace

int AvatarAnimator::direction_index(Vec2 v, int last) {
    // A vector without a direction (zero, NaN, infinite) keeps the facing.
    return engine::direction_index(v, last);
}

std::string AvatarAnimator::animation_name(std::string_view prefix, int index) {
    // The remainder of a negative number is negative in C++, hence the second step: -1 gives 7, so
    // "walk" becomes "walk_ne". Indices 1 and 3 both give "walk_se"; the mirroring that tells them
    // apart is applied in set_animation.
    const DirectionRow& row = DIRECTION_DATA[static_cast<size_t>(((index % 8) + 8) % 8)];
    std::string name(prefix);
    name += '_';
    name += row.suffix;
    return name;
}

AnimatedSpriteNode* AvatarAnimator::body() const {
    for (int i = 0; i < _avatar.child_count(); ++i) {
        auto* sprite = dynamic_cast<AnimatedSpriteNode*>(_avatar.child(i));
        // The name prefix is what marks an accessory, so show_accessory must keep using it for the
        // sprites it adds.
        if (sprite && !sprite->name().starts_with(ANCHORED_PREFIX)) return sprite;
    }
    return nullptr;
}

void AvatarAnimator::set_anim_offsets(const Variant& offsets) {
    // Old offsets go first, so data that is not an object leaves none. The body itself moves only
    // at the next set_animation.
    anim_offsets.clear();
    if (!offsets.is_object()) return;
    for (const auto& [name, value] : offsets.items())
        if (auto o = read_offset(value)) anim_offsets.emplace(name, *o);
}

void AvatarAnimator::set_animation(std::string_view prefix, int index) {
    AnimatedSpriteNode* sprite = body();
    if (!sprite || !sprite->frames()) return;
    const int facing = ((index % 8) + 8) % 8;
    const std::string name = animation_name(prefix, facing);
    // Every test comes before the first change, so a missing animation leaves flip, position and
    // playback untouched.
    if (!sprite->frames()->has_animation(name)) return;
    const bool mirrored = DIRECTION_DATA[static_cast<size_t>(facing)].mirrored;
    sprite->set_flip_h(mirrored);
    Vec2 offset;
    if (auto it = anim_offsets.find(prefix); it != anim_offsets.end()) offset = it->second;
    // An offset under the full name replaces the prefix's offset instead of adding to it, and only
    // this one is mirrored. With "walk_se" at (3, -5), index 1 uses (3, -5) and index 3 uses (-3,
    // -5).
    if (auto it = anim_offsets.find(name); it != anim_offsets.end()) {
        offset = it->second;
        if (mirrored) offset.x = -offset.x;
    }
    // Starts from the base position each time, so offsets do not accumulate from one animation to
    // the next.
    sprite->set_position(body_base_position + offset);
    sprite->play(name);
    // Must follow the flip, position and play calls, because the accessories are placed from those
    // values.
    sync_anchored_visuals();
}

double AvatarAnimator::animation_length(std::string_view prefix, int index) const {
    AnimatedSpriteNode* sprite = body();
    // Without a body, or with a body that has no frames yet, the plain set still gives a length.
    const engine::SpriteFrameSet* frames = sprite && sprite->frames() ? sprite->frames().get() : body_frames.get();
    if (!frames) return 0.0;
    const auto* anim = frames->find(animation_name(prefix, index));
    // Written as a negated comparison so that a NaN speed also gives 0. Otherwise 10 frames at 20
    // per second last 0.5 seconds.
    if (!anim || !(anim->fps > 0.0)) return 0.0;
    return static_cast<double>(anim->frames.size()) / anim->fps;
}

void AvatarAnimator::set_wearing_hat(bool wearing) {
    AnimatedSpriteNode* sprite = body();
    // A class without a hat set keeps its plain frames whatever is worn.
    if (!sprite || !body_frames || !body_frames_hat) return;
    const auto& wanted = wearing ? body_frames_hat : body_frames;
    if (sprite->frames() == wanted) return;
    // The playback state is copied out before set_frames, so restoring it does not depend on what
    // the swap leaves on the sprite.
    const std::string name = sprite->animation();
    const int frame = sprite->frame();
    const double progress = sprite->frame_progress();
    const bool playing = sprite->is_playing();
    sprite->set_frames(wanted);
    if (!name.empty() && wanted->has_animation(name)) {
        sprite->set_animation(name);
        sprite->set_frame(frame);
        if (playing) sprite->play(name);
        // Put back how far into the frame the walk cycle was, so a new hat never restarts it.
        if (progress > 0.0) sprite->advance(progress / std::max(1e-9, std::abs(sprite->speed_scale())));
    } else {
        // The new set lacks the animation: left alone, the body would show the set's first
        // animation (east), so it takes the same prefix, or the idle, in the avatar's facing.
        const std::string prefix = name.substr(0, name.rfind('_'));
        // The prefix is the name up to its last underscore, so "walk_se" gives "walk"; a name
        // without one is used whole.
        if (wanted->has_animation(animation_name(prefix, last_direction_index)))
            set_animation(prefix, last_direction_index);
        else
            set_animation("idle", last_direction_index);
        // set_animation does its own accessory sync when it takes effect.
        return;
    }
    sync_anchored_visuals();
}

const ItemData* AvatarAnimator::visible_item(const PlayerInventory* inventory, std::string_view slot) {
    if (!inventory) return nullptr;
    // The pointer returned aims into the equipped items, so use it before that entry can change.
    if (auto it = inventory->equipped.find("cosm_" + std::string(slot)); it != inventory->equipped.end())
        return &it->second;
    if (auto it = inventory->equipped.find(std::string(slot)); it != inventory->equipped.end()) return &it->second;
    return nullptr;
}

void AvatarAnimator::update_equip_visual(std::string_view slot_id, const PlayerInventory* inventory) {
    const std::string_view slot = base_slot(slot_id);
    if (!is_anchored_slot(slot)) return;
    const ItemData* shown = visible_item(inventory, slot);
    // The hat set depends on a hat being worn, not on its having drawings. It is swapped in before
    // the accessory is shown, so the piece is pinned against the frames that will be on screen.
    if (slot == "hat") set_wearing_hat(shown != nullptr);
    // An item without drawings, or a slot the anchors do not know, passes an empty path below,
    // which removes any sprite left from the previous item.
    const bool drawn = shown && !shown->swf_visual.empty() && accessory_anchors && accessory_anchors->has_slot(slot);
    show_accessory(slot, drawn ? shown->swf_visual : std::string());
}

SpriteNode* AvatarAnimator::accessory(std::string_view slot) const {
    auto it = _anchored_visuals.find(slot);
    return it == _anchored_visuals.end() ? nullptr : it->second.get();
}

void AvatarAnimator::show_accessory(std::string_view slot, const std::string& swf_visual) {
    SpriteNode* sprite = accessory(slot);
    // The dedicated server draws nothing: no accessory sprites to build or pin there.
    if (swf_visual.empty() || engine::Platform::shared().has_feature(engine::FEATURE_DEDICATED_SERVER)) {
        if (sprite) sprite->delete_later();
        // Forgotten at once although the deletion is deferred, so a later call makes a new sprite
        // instead of reusing one about to go.
        _anchored_visuals.erase(std::string(slot));
        return;
    }
    if (!sprite) {
        auto made = std::make_unique<SpriteNode>(std::string(ANCHORED_PREFIX) + std::string(slot));
        made->set_centred(false);
        // Each sprite gets its own material because the sync writes the anchor's colours into it;
        // a shared one would give every slot the last tint written.
        made->set_material(std::make_shared<engine::PictureMaterial>(engine::PictureEffects::TINT));
        sprite = _avatar.add_child(std::move(made));
        _anchored_visuals.insert_or_assign(std::string(slot), engine::NodeRef<SpriteNode>(sprite));
    }
    // The path is stored on the sprite because the sync reads it back to pick the drawing for each
    // anchor's direction.
    sprite->set_meta(SWF_VISUAL_META, swf_visual);
    auto visual = engine::ResourceCache::shared().load<SwfAccessoryVisual>(swf_visual);
    // Shifts the drawing so that its origin falls on the node's: an origin of (12, 30) gives an
    // offset of (-12, -30). A visual that did not load gets no shift.
    sprite->set_offset(visual ? visual->origin * -1.0 : Vec2());
    sync_anchored_visuals();
}

void AvatarAnimator::remove_accessories() {
    for (auto& [slot, ref] : _anchored_visuals)
        if (SpriteNode* sprite = ref.get()) sprite->delete_later();
    _anchored_visuals.clear();
}

void AvatarAnimator::sync_anchored_visuals() {
    if (_anchored_visuals.empty() || !accessory_anchors) return;
    AnimatedSpriteNode* sprite = body();
    if (!sprite || !sprite->frames()) return;
    const std::string& anim = sprite->animation();
    const int frame = sprite->frame();
    const bool has_body_texture = sprite->current_frame() != nullptr;
    const Vec2 body_size = sprite->frame_size();
    std::vector<engine::Node*> backs, fronts;
    for (std::string_view slot : ANCHORED_SLOTS) {
        SpriteNode* piece = accessory(slot);
        if (!piece) continue;
        const AccessoryAnchors::Anchor* anchor =
            has_body_texture ? accessory_anchors->get_anchor(anim, slot, frame) : nullptr;
        // A piece without a usable anchor is hidden but kept, so it can return on a later frame.
        // It also stays out of the ordering below.
        if (!anchor || anchor->hidden) {
            piece->hide();
            continue;
        }
        const Variant path = piece->get_meta(SWF_VISUAL_META, "");
        auto visual = path.is_string()
                          ? engine::ResourceCache::shared().load<SwfAccessoryVisual>(path.get<std::string>())
                          : nullptr;
        piece->set_texture(visual ? visual->texture_for(anchor->dir) : std::string());
        piece->set_local_transform(AccessoryAnchors::item_transform(anchor->t, body_size, sprite->position(),
                                                                    sprite->scale(), sprite->flip_h()));
        if (auto& material = piece->material()) {
            material->set_color("mul", anchor->mul);
            material->set_color("add", anchor->add);
        }
        piece->show();
        (anchor->front ? fronts : backs).push_back(piece);
    }
    // Within each group the pieces follow ANCHORED_SLOTS. With the cape behind and the rest in
    // front, the order is cape, body, shield, hat.
    std::vector<engine::Node*> order = backs;
    order.push_back(sprite);
    order.insert(order.end(), fronts.begin(), fronts.end());
    // The run begins at the lowest index its members already hold, so it stays near its place
    // among the avatar's other children. If the body is at 1, a back cape at 3 and a front hat at
    // 4, they go to 2, 1 and 3.
    int start = _avatar.child_count();
    for (engine::Node* n : order) start = std::min(start, n->index_in_parent());
    for (size_t i = 0; i < order.size(); ++i) {
        const int wanted = start + static_cast<int>(i);
        // Filling from the lowest index up leaves the places already set undisturbed, and a run
        // already in order causes no moves.
        if (order[i]->index_in_parent() != wanted) _avatar.move_child(order[i], wanted);
    }
}

}  // namespace velmora::game
