// PlayerCharacter: the body drawing, its facing, its class visuals and accessories.
#include "game/player/player_character.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/resource_cache.hpp"
#include "engine/platform/platform.hpp"
#include "engine/scene/animated_sprite_node.hpp"
#include "game/data/class_table.hpp"
#include "game/net/network_manager.hpp"
#include "game/player/avatar_walker.hpp"
#include "game/player/character_recolor.hpp"
#include "game/player/player_inventory.hpp"
#include "game/player/swf_accessory_visual.hpp"

namespace velmora::game {

using engine::Variant;
using engine::Vec2;

namespace {

// Reads a pair of numbers, or a single number used for both axes: 0.5 gives (0.5, 0.5). A missing
// key, another shape or a value that is not finite gives nothing, and the caller then keeps what
// it has.
std::optional<Vec2> read_vec(const Variant& info, const char* key) {
    auto it = info.find(key);
    if (it == info.end()) return std::nullopt;
    if (it->is_array() && it->size() == 2 && (*it)[0].is_number() && (*it)[1].is_number()) {
        Vec2 v((*it)[0].get<double>(), (*it)[1].get<double>());
        if (v.is_finite()) return v;
    } else if (it->is_number() && std::isfinite(it->get<double>())) {
        return Vec2(it->get<double>(), it->get<double>());
    }
    return std::nullopt;
}

std::shared_ptr<const engine::SpriteFrameSet> frames_at(const Variant& info, const char* key) {
    const std::string path = engine::variant_string(info, key);
    if (path.empty()) return nullptr;
    auto& cache = engine::ResourceCache::shared();
    // The loader has to be known to the cache before the first load of this type, whichever method
    // comes first.
    if (!cache.has_loader(typeid(engine::SpriteFrameSet))) engine::SpriteFrameSet::register_loader(cache);
    return cache.load<engine::SpriteFrameSet>(path);
}

}  // namespace

// Returns the animator's body when it has one and otherwise adds a new sprite node as a child.
engine::AnimatedSpriteNode* PlayerCharacter::body_sprite() {
    if (auto* body = _animator.body()) return body;
    return add_child(std::make_unique<engine::AnimatedSpriteNode>("AnimatedSprite"));
}

int PlayerCharacter::get_direction_index(Vec2 direction) const {
    return AvatarAnimator::direction_index(direction, _animator.last_direction_index);
}

double PlayerCharacter::cast_lock_timer() const { return _walker->cast_lock_timer; }

void PlayerCharacter::set_cast_lock_timer(double seconds) {
    // A negative or non-finite time becomes 0.0, which means no lock.
    _walker->cast_lock_timer = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
}

void PlayerCharacter::interrupt_movement() { _walker->stop(); }

void PlayerCharacter::_update_equip_visual(const std::string& slot_id) {
    _animator.update_equip_visual(slot_id, &inventory());
}

// Dresses the body from a class description. Frames, scale and position that are absent keep their
// present value, while the offsets, anchors and hat frames are replaced or cleared.
void PlayerCharacter::apply_class_visuals(const Variant& info) {
    if (!info.is_object()) return;
    engine::AnimatedSpriteNode* sprite = body_sprite();
    if (auto frames = frames_at(info, "sprite_frames")) sprite->set_frames(frames);
    if (auto scale = read_vec(info, "body_scale")) sprite->set_scale(*scale);
    if (auto at = read_vec(info, "body_position")) sprite->set_position(*at);
    // Read back from the sprite after the position was set, so it is right whether or not the
    // description gave one.
    _animator.body_base_position = sprite->position();
    _animator.set_anim_offsets(info.contains("anim_offsets") ? info["anim_offsets"] : Variant::object());
    const std::string anchors_path = engine::variant_string(info, "accessory_anchors");
    auto& cache = engine::ResourceCache::shared();
    AccessoryAnchors::register_loader(cache);
    SwfAccessoryVisual::register_loader(cache);
    _animator.accessory_anchors = anchors_path.empty() ? nullptr : cache.load<AccessoryAnchors>(anchors_path);
    _animator.body_frames = sprite->frames();
    _animator.body_frames_hat = frames_at(info, "sprite_frames_hat");
    _animator.set_animation("idle", _animator.last_direction_index);
    // The accessories are redrawn only now, because they depend on the anchors and frames set
    // above.
    for (std::string_view slot : AvatarAnimator::ANCHORED_SLOTS) _update_equip_visual(std::string(slot));
    recolor_body();
    if (is_remote_avatar())
        engine::log_debug(engine::format_text("[AVATAR] %s (%s) : dessiné en %s (%s)", name().c_str(),
                                              character_name.c_str(), class_id.c_str(),
                                              engine::variant_string(info, "sprite_frames").c_str()));
}

// True only on a client, for an avatar in the tree that is neither controlled here nor a hero of
// this peer. On the host and offline it is always false.
bool PlayerCharacter::is_remote_avatar() const {
    const NetworkManager* network = NetworkManager::of(this);
    if (!network || !network->is_active() || network->is_host() || !is_inside_tree() || is_controlled_here())
        return false;
    const auto hero_owner = hero_owner_of(this);
    return !hero_owner || *hero_owner != network->own_peer_id();
}

// Applies the visuals at once when their frames are at hand; otherwise it asks for them in the
// background, hides the body and leaves the rest to poll_class_visuals.
void PlayerCharacter::defer_class_visuals(const Variant& info) {
    auto& cache = engine::ResourceCache::shared();
    if (!cache.has_loader(typeid(engine::SpriteFrameSet))) engine::SpriteFrameSet::register_loader(cache);
    // A second call while one is waiting keeps the paths already asked for, adds its own, and
    // replaces the description, so the last one asked for is the one drawn.
    std::vector<std::string> paths = _pending_visuals ? _pending_visuals->paths : std::vector<std::string>();
    for (const char* key : {"sprite_frames", "sprite_frames_hat"}) {
        const std::string path = engine::variant_string(info, key);
        if (path.empty() || std::find(paths.begin(), paths.end(), path) != paths.end()) continue;
        // Frames already in the cache need no wait, and a path that does not exist is not worth
        // one.
        if (cache.cached<engine::SpriteFrameSet>(path) || !cache.exists<engine::SpriteFrameSet>(path)) continue;
        cache.request_background<engine::SpriteFrameSet>(path);
        paths.push_back(path);
    }
    if (paths.empty()) {
        _pending_visuals.reset();
        apply_class_visuals(info);
        return;
    }
    // The time already waited is carried over. After 2 s of waiting, a new call goes on from 2 and
    // not from 0, so repeated calls cannot keep the body hidden past the delay.
    const double waited = _pending_visuals ? _pending_visuals->waited : 0.0;
    _pending_visuals = PendingVisuals{info, std::move(paths), waited};
    _animator.accessory_anchors = nullptr;
    _animator.remove_accessories();
    if (auto* body = _animator.body()) body->hide();
}

// Counts the wait and applies the visuals once every requested path is complete or the delay has
// run out. A negative or non-finite delta adds nothing.
void PlayerCharacter::poll_class_visuals(double delta) {
    if (!_pending_visuals) return;
    auto& cache = engine::ResourceCache::shared();
    _pending_visuals->waited += std::isfinite(delta) ? std::max(0.0, delta) : 0.0;
    bool loading = false;
    for (const std::string& path : _pending_visuals->paths)
        loading = loading || cache.background_progress<engine::SpriteFrameSet>(path) < 1.0;
    // A load that never ends must not keep the avatar invisible: past the delay the plain
    // loads of apply_class_visuals take over.
    if (loading && _pending_visuals->waited < CLASS_VISUALS_FALLBACK_SECONDS) return;
    // The description is moved out before the pending record is destroyed, as the call at the end
    // still needs it. The body hidden by defer_class_visuals is shown again first.
    const Variant info = std::move(_pending_visuals->info);
    _pending_visuals.reset();
    if (auto* body = _animator.body()) body->show();
    apply_class_visuals(info);
}

void PlayerCharacter::recolor_body() {
    // Recolouring comes before any tint or statue: those are chained after this material.
    CharacterRecolor::apply(_animator.body(), colors, ClassTable::get_recolor_reference(class_id, gender));
}

// Loads the frames of every class and gender, with and without hat, through the given cache, so
// that defer_class_visuals can find them there instead of hiding the body.
void PlayerCharacter::preload_class_frames(engine::ResourceCache& cache) {
    if (!cache.has_loader(typeid(engine::SpriteFrameSet))) engine::SpriteFrameSet::register_loader(cache);
    for (std::string_view class_id : ClassTable::CLASS_IDS)
        for (std::string_view gender : ClassTable::GENDERS) {
            Variant visuals = ClassTable::get_class_visuals(class_id, gender);
            for (const char* key : {"sprite_frames", "sprite_frames_hat"}) {
                const std::string path = engine::variant_string(visuals, key);
                if (!path.empty()) cache.load<engine::SpriteFrameSet>(path);
            }
        }
}

}  // namespace velmora::game
