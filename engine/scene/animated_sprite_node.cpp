/*
 * Turns elapsed time into frame steps over a shared, read-only frame set and reports changes
 * through signals. The playing flag also switches per-frame updates, which feed advance; advance
 * then moves the frame index and the time spent in that frame. The animation is looked up by name
 * at each use, so no pointer into the set is stored. The methods keep the frame index at 0 or
 * below the current frame count, which lets advance index the frames directly. State is written
 * before a signal goes out, so handlers see the new values.
 */
#include "engine/scene/animated_sprite_node.hpp"

#include <cmath>

#include "engine/scene/texture_info.hpp"

namespace velmora::engine {

AnimatedSpriteNode::AnimatedSpriteNode(std::string name) : WorldNode(std::move(name)) {}

const SpriteFrameSet::Animation* AnimatedSpriteNode::current_animation() const {
    return _frames ? _frames->find(_animation) : nullptr;
}

void AnimatedSpriteNode::set_playing(bool on) {
    _playing = on;
    // The update does nothing but advance, which returns at once when not playing, so switching it
    // off loses nothing.
    set_update_enabled(on);
}

void AnimatedSpriteNode::set_frames(std::shared_ptr<const SpriteFrameSet> frames) {
    _frames = std::move(frames);
    if (!_frames || !_frames->has_animation(_animation)) {
        const bool had = !_animation.empty();
        _animation = (_frames && !_frames->animations().empty()) ? _frames->animations().front().name : std::string{};
        _frame = 0;
        _frame_time = 0.0;
        set_playing(false);
        if (had || !_animation.empty()) animation_changed.emit();
    } else if (_frame >= frame_count()) {
        // The kept animation may be shorter in the new set: frame 5 of a 4-frame animation
        // restarts at 0, still playing.
        _frame = 0;
        _frame_time = 0.0;
    }
    queue_redraw();
}

void AnimatedSpriteNode::set_frames_path(std::string_view packaged_path) {
    ResourceCache& cache = ResourceCache::shared();
    if (!cache.has_loader(typeid(SpriteFrameSet))) SpriteFrameSet::register_loader(cache);
    set_frames(cache.load<SpriteFrameSet>(packaged_path));
}

void AnimatedSpriteNode::set_animation(const std::string& name) {
    if (name == _animation) return;
    if (_frames && !_frames->has_animation(name)) return;
    if (!_frames) return;
    _animation = name;
    _frame = 0;
    _frame_time = 0.0;
    animation_changed.emit();
    frame_changed.emit();
    queue_redraw();
}

void AnimatedSpriteNode::play(const std::string& name, double speed) {
    if (!std::isfinite(speed)) speed = 1.0;
    const std::string wanted = name.empty() ? _animation : name;
    const SpriteFrameSet::Animation* anim = _frames ? _frames->find(wanted) : nullptr;
    if (!anim) return;
    const bool same = wanted == _animation && _playing;
    // Stored before the early return, so calling play again on the running animation changes its
    // speed without rewinding or emitting.
    _play_speed = speed;
    if (same) return;
    const bool changed = wanted != _animation;
    _animation = wanted;
    const int count = static_cast<int>(anim->frames.size());
    const bool resume_paused = !changed && !_playing && _frame > 0;
    if (!resume_paused) {
        // The sign of the product decides the direction: speed -1 with scale 1 starts a 5-frame
        // animation at frame 4, while -2 with scale -1 starts at 0.
        _frame = (speed * _speed_scale < 0.0 && count > 0) ? count - 1 : 0;
        _frame_time = 0.0;
    }
    set_playing(true);
    if (changed) animation_changed.emit();
    if (changed || !resume_paused) frame_changed.emit();
    queue_redraw();
}

void AnimatedSpriteNode::stop() {
    set_playing(false);
    const bool moved = _frame != 0;
    _frame = 0;
    _frame_time = 0.0;
    if (moved) frame_changed.emit();
    queue_redraw();
}

void AnimatedSpriteNode::pause() { set_playing(false); }

int AnimatedSpriteNode::frame_count() const {
    const auto* anim = current_animation();
    return anim ? static_cast<int>(anim->frames.size()) : 0;
}

void AnimatedSpriteNode::set_frame(int index) {
    const int count = frame_count();
    if (count == 0) return;
    index = index < 0 ? 0 : (index >= count ? count - 1 : index);
    // Selecting the frame already shown still restarts its time, but emits nothing.
    _frame_time = 0.0;
    if (index == _frame) return;
    _frame = index;
    frame_changed.emit();
    queue_redraw();
}

void AnimatedSpriteNode::set_speed_scale(double s) {
    if (std::isfinite(s)) _speed_scale = s;
}

const SpriteFrameSet::Frame* AnimatedSpriteNode::current_frame() const {
    const auto* anim = current_animation();
    if (!anim || _frame < 0 || _frame >= static_cast<int>(anim->frames.size())) return nullptr;
    return &anim->frames[static_cast<size_t>(_frame)];
}

Vec2 AnimatedSpriteNode::frame_size() const {
    const auto* f = current_frame();
    if (!f) return {};
    return f->region ? f->region->size : TextureInfo::size_of(f->texture);
}

Rect AnimatedSpriteNode::local_rect() const {
    const Vec2 size = frame_size();
    Vec2 top_left = _offset;
    // A centred 32 x 48 frame with no offset spans from (-16, -24) to (16, 24).
    if (_centred) top_left -= size * 0.5;
    return {top_left, size};
}

void AnimatedSpriteNode::advance(double seconds) {
    if (!_playing || !std::isfinite(seconds) || seconds <= 0.0) return;
    const auto* anim = current_animation();
    if (!anim || anim->frames.empty() || anim->fps <= 0.0) return;
    const double speed = _speed_scale * _play_speed;
    if (speed == 0.0) return;
    const bool backwards = speed < 0.0;
    const int count = static_cast<int>(anim->frames.size());
    double left = seconds * std::abs(speed);
    // A long hitch must not spin here for ever: past one full cycle only the remainder
    // matters for a looping animation.
    double cycle = 0.0;
    for (const auto& f : anim->frames) cycle += f.duration / anim->fps;
    // With three frames of 0.1 s, 0.75 s leaves 0.15 s: frame 0 at time 0 becomes frame 1 at 0.05
    // s. Frames of the skipped cycles emit no frame_changed.
    if (anim->loop && cycle > 0.0 && left > cycle) left = std::fmod(left, cycle);
    _frame_time += left;
    // The bound ends the loop even when frames have zero length and the time never runs out.
    for (int guard = 0; guard <= count + 1; ++guard) {
        const double length = anim->frames[static_cast<size_t>(_frame)].duration / anim->fps;
        if (_frame_time < length) break;
        const bool at_end = backwards ? _frame == 0 : _frame == count - 1;
        if (at_end && !anim->loop) {
            _frame_time = length;
            // Stopped before the signal, so a handler may call play again; returning right after
            // leaves whatever it started untouched.
            set_playing(false);
            queue_redraw();
            animation_finished.emit();
            return;
        }
        _frame_time -= length;
        _frame = at_end ? (backwards ? count - 1 : 0) : _frame + (backwards ? -1 : 1);
        queue_redraw();
        frame_changed.emit();
        // A handler may have paused the node or swapped the set that anim points into, so this
        // check must come before anim is used again.
        if (!_playing || current_animation() != anim) return;  // a handler changed things
    }
}

void AnimatedSpriteNode::on_ready() {
    if (!_autoplay.empty()) play(_autoplay);
}

void AnimatedSpriteNode::update(double delta) { advance(delta); }

}  // namespace velmora::engine
